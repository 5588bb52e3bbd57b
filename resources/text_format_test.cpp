/*
 * Tests the format checker that guards swappable language texts. One table of narrow texts, each
 * with its expected verdict and conversion list, drives both the narrow and the wide parse.
 * FormatMatches and FormatOrBuiltIn are then tested on whole texts.
 */
#include "resources/text_format.h"

#include <gtest/gtest.h>

namespace {

// The conversion list is compared only when ok is true, because a rejected text leaves whatever
// was collected before the failure.
struct FormatCase {
    const char* text;
    bool ok;
    const char* conversions;
};

// Flags, width and precision are dropped: "%-08.3f" skips "-0", width 8 and ".3", then yields "f".
// "trailing %" and "%5" fail because the terminator follows where a conversion letter is required.
const FormatCase kCases[] = {
    {"", true, ""},
    {"plain text", true, ""},
    {"100 %% done", true, ""},
    {"%d %%", true, "d"},
    {"(%d X %d) %s", true, "d d s"},
    {"%-08.3f|%+5d|% x|%#o", true, "f d x o"},
    {"%I64d bytes", true, "I64d"},
    {"%ld %lld %hu %ls %zu", true, "ld lld hu ls zu"},
    {"%s%s%s%s", true, "s s s s"},
    {"%c%p%X%e%g", true, "c p X e g"},
    {"%n", false, ""},          // writes through an argument
    {"%*d", false, ""},         // takes a width argument
    {"%.*s", false, ""},        // takes a precision argument
    {"%1$s", false, ""},        // positional
    {"trailing %", false, ""},  // dangling
    {"%y", false, ""},          // unknown conversion
    {"%5", false, ""},
};

TEST(TextFormat, ConversionsOfNarrowTexts) {
    for (const FormatCase& c : kCases) {
        std::string got;
        EXPECT_EQ(zentri::FormatConversions(c.text, &got), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.conversions) << c.text;
        }
    }
}

TEST(TextFormat, WideTextsParseLikeNarrowOnes) {
    for (const FormatCase& c : kCases) {
        // Each char is widened to a wchar_t one by one, which keeps the text unchanged only
        // because every table text is ASCII.
        std::wstring wide(c.text, c.text + std::char_traits<char>::length(c.text));
        std::string got;
        EXPECT_EQ(zentri::FormatConversions(wide.c_str(), &got), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.conversions) << c.text;
        }
    }
}

TEST(TextFormat, MatchesOnlyTheExactArgumentList) {
    EXPECT_TRUE(zentri::FormatMatches(L"%s and %s, %s", "s s s"));
    EXPECT_FALSE(zentri::FormatMatches(L"%s and %s", "s s s"));      // too few
    EXPECT_FALSE(zentri::FormatMatches(L"%s %s %s %s", "s s s"));    // too many
    EXPECT_FALSE(zentri::FormatMatches(L"%d %s %s", "s s s"));       // wrong type
    // The trailing "%n" rejects the whole text even though the two "%s" match the expected list.
    EXPECT_FALSE(zentri::FormatMatches(L"%s %s %n", "s s"));         // never
    EXPECT_TRUE(zentri::FormatMatches(L"no placeholder", ""));
    EXPECT_TRUE(zentri::FormatMatches(L"no placeholder", nullptr));
    EXPECT_FALSE(zentri::FormatMatches(L"one %s", ""));
    // A null text has no conversions, so it matches "". FormatOrBuiltIn still returns the built-in
    // text for null because it checks the text first.
    EXPECT_TRUE(zentri::FormatMatches(static_cast<const wchar_t*>(nullptr), ""));
}

TEST(TextFormat, FallsBackToTheBuiltInText) {
    const wchar_t* builtIn = L"(%d X %d) %s";
    const wchar_t* good = L"Size (%d X %d) lens %s";
    EXPECT_EQ(zentri::FormatOrBuiltIn(good, "d d s", builtIn), good);
    // Rejected because the first conversion is "s" where "d" is expected, even though the count is
    // right.
    EXPECT_EQ(zentri::FormatOrBuiltIn(L"Size (%s X %d) %s", "d d s", builtIn), builtIn);
    EXPECT_EQ(zentri::FormatOrBuiltIn(L"%d %d %s %s", "d d s", builtIn), builtIn);
    EXPECT_EQ(zentri::FormatOrBuiltIn(static_cast<const wchar_t*>(nullptr), "d d s", builtIn), builtIn);
}

}  // namespace
