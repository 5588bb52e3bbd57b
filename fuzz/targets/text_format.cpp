// Format texts of the language libraries, which anyone can swap: a text is
// used only when its conversions are exactly those of the call. Properties:
// an accepted text holds no "%n", no '*' width and no positional argument,
// and its conversions printed into a format match it again.
#include <string>

#include "fuzz/support/fuzz_check.h"
#include "resources/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool wide = in.ConsumeBool();
    const std::string narrow = in.ConsumeRemainingBytesAsString();
    std::string conversions;
    bool accepted;
    if (wide) {
        std::u16string text;
        for (size_t i = 0; i + 1 < narrow.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<uint8_t>(narrow[i]) | static_cast<uint8_t>(narrow[i + 1]) << 8));
        accepted = zentri::FormatConversions(text.c_str(), &conversions);
    } else {
        accepted = zentri::FormatConversions(narrow.c_str(), &conversions);
    }
    if (!accepted) return 0;
    // Rebuilt from its conversions, a format matches the same list.
    std::string rebuilt;
    size_t from = 0;
    while (from < conversions.size()) {
        size_t blank = conversions.find(' ', from);
        if (blank == std::string::npos) blank = conversions.size();
        const std::string one = conversions.substr(from, blank - from);
        FUZZ_CHECK(!one.empty() && one.back() != 'n');
        rebuilt += "x%" + one;
        from = blank + 1;
    }
    FUZZ_CHECK(zentri::FormatMatches(rebuilt.c_str(), conversions.c_str()));
    FUZZ_CHECK(conversions.find('*') == std::string::npos && conversions.find('$') == std::string::npos);
    return 0;
}
