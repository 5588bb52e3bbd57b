// The picture utility's tables and rules, without windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "apps/zentriutil/language_files.h"
#include "apps/zentriutil/save_formats.h"
#include "apps/zentriutil/tab_layout.h"
#include "apps/zentriutil/thumb_layout.h"
#include "apps/zentriutil/util_placement.h"
#include "apps/zentriutil/util_tables.h"

namespace {

// ---- Placement ----

TEST(UtilPlacementTest, StoredValuesAreReadWithBlanksAndCommas) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // Five numbers separated by blanks, commas or both, checked against a 1024 x 736 full-screen
    // area: x from -8 to 1024, y at least -8 and no more than 736, width at least 200, and height
    // above 0.
    const Case cases[] = {
        {"100 120 800 600 0", true},
        {"100,120,800,600,1", true},
        {"100 , 120 , 800 , 600 , 0", true},
        {"-8 -8 800 600 0", true},
        {"-9 0 800 600 0", false},     // off the screen's left
        {"0 -9 800 600 0", false},
        {"1024 0 800 600 0", true},    // x up to the full-screen width
        {"1025 0 800 600 0", false},
        {"0 737 800 600 0", false},    // y past the full-screen height (736)
        {"0 0 199 600 0", false},      // narrower than 200
        {"0 0 200 600 0", true},
        {"0 0 0 600 0", false},
        {"0 0 800 0 0", false},
        {"100 120 800 600", false},    // four numbers
        {"", false},
        {"garbage", false},
    };
    for (const Case& c : cases) {
        // Filled with 7s so that a rejected text can be shown to leave the output untouched.
        UtilPlacement p{7, 7, 7, 7, 7};
        EXPECT_EQ(ParseUtilPlacement(c.text, 1024, 736, &p), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(p.x, 7) << "left alone: " << c.text;
        }
    }
    UtilPlacement p{};
    ASSERT_TRUE(ParseUtilPlacement("10,20 , 830 640 1", 1024, 736, &p));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    EXPECT_EQ(p.width, 830);
    EXPECT_EQ(p.height, 640);
    EXPECT_EQ(p.maximized, 1);
}

TEST(UtilPlacementTest, OnlyPlausibleFramesAreKept) {
    struct Case {
        int left, top, right, bottom;
        bool kept;
    };
    // Full-screen client area 1024 x 736.
    const Case cases[] = {
        {10, 10, 810, 610, true},
        {9, 10, 809, 610, false},       // too close to the left edge
        {10, 9, 810, 609, false},       // too close to the top
        {1014, 10, 1314, 410, true},    // left at the area's width - 10
        {1015, 10, 1315, 410, false},
        {10, 727, 410, 1127, false},    // top past the area's height - 10
        {100, 100, 399, 600, false},    // 299 wide
        {100, 100, 400, 600, true},     // 300 wide
        {100, 100, 500, 499, false},    // 399 high
        {100, 100, 500, 500, true},     // 400 high
        {0, 0, 1024, 736, false},       // a maximised frame's corner
        {10, 10, 1035, 746, false},     // wider than the area
        {10, 10, 1034, 746, true},
        {10, 10, 1034, 747, false},     // higher than the area
    };
    for (const Case& c : cases)
        EXPECT_EQ(UtilPlacementSavable(c.left, c.top, c.right, c.bottom, 1024, 736), c.kept)
            << c.left << "," << c.top << " " << c.right << "," << c.bottom;
    char text[64];
    // The text holds left, top, width and height: 830 - 10 = 820 and 660 - 20 = 640, then the
    // maximised flag.
    ASSERT_TRUE(FormatUtilPlacement(text, sizeof text, 10, 20, 830, 660, 0));
    EXPECT_STREQ(text, "10 20 820 640 0");
    // "10 20 820 640 0" needs 15 characters plus a terminator, so a buffer of 8 is refused.
    EXPECT_FALSE(FormatUtilPlacement(text, 8, 10, 20, 830, 660, 0)) << "does not fit";
}

TEST(UtilPlacementTest, StartUsesTheStoredPlacementOnlyWhenItFitsTheScreenAndOpensInsideTheWorkArea) {
    const PlacementArea screen{0, 0, 1024, 768};
    // The fallback for 1024 x 768 is 1024 / 8 = 128, 768 / 8 = 96, 1024 * 4 / 5 = 819.2 cut to
    // 819, and 768 * 7 / 8 = 672.
    const UtilPlacement fallback{128, 96, 819, 672, 0};  // 1024 x 768: 1/8 of each side, 4/5 wide, 7/8 high
    struct Case {
        UtilPlacement stored;
        bool kept;
        UtilPlacement opened;  // a kept placement, moved into the work area
    };
    // A stored placement is kept when it is at least 400 x 350, no wider than the screen, and x
    // lies from -8 to 1024. It is then moved inside the work area. For example, 1024,768 at 400 x
    // 350 opens at 1024 - 400 = 624 and 768 - 350 = 418.
    const Case cases[] = {
        {{0, 0, 800, 600, 1}, true, {0, 0, 800, 600, 1}},
        {{-8, -8, 400, 350, 0}, true, {0, 0, 400, 350, 0}},
        {{0, 0, 399, 600, 0}, false, {}},   // narrower than 400
        {{0, 0, 800, 349, 0}, false, {}},   // lower than 350
        {{-9, 0, 800, 600, 0}, false, {}},
        {{0, 0, 1025, 600, 0}, false, {}},  // wider than the screen
        {{1024, 768, 400, 350, 0}, true, {624, 418, 400, 350, 0}},
        {{240, 240, 800, 600, 0}, true, {224, 168, 800, 600, 0}},  // runs over the right and bottom edges
        {{1025, 0, 400, 350, 0}, false, {}},
    };
    for (const Case& c : cases) {
        const UtilPlacement p = StartPlacement(&c.stored, 1024, 768, screen);
        const UtilPlacement& expected = c.kept ? c.opened : fallback;
        EXPECT_EQ(p.x, expected.x) << c.stored.x << "," << c.stored.y;
        EXPECT_EQ(p.y, expected.y) << c.stored.x << "," << c.stored.y;
        EXPECT_EQ(p.width, expected.width);
        EXPECT_EQ(p.height, expected.height);
        EXPECT_EQ(p.maximized, expected.maximized);
    }
    // 1920 x 1080: the first window lies inside the screen.
    const UtilPlacement none = StartPlacement(nullptr, 1920, 1080, PlacementArea{0, 0, 1920, 1080});
    EXPECT_EQ(none.x, 240);
    EXPECT_EQ(none.y, 135) << "the top from the height";
    EXPECT_EQ(none.width, 1536);
    EXPECT_EQ(none.height, 945);
    EXPECT_LE(none.y + none.height, 1080);
    // A task bar along the bottom and one along the left: inside what is left.
    struct Work {
        PlacementArea area;
        UtilPlacement expected;
    };
    // The fallback is taken from the work area and offset by its corner. For the left bar, 1860 /
    // 8 = 232 plus 60 gives 292, and 1860 * 4 / 5 = 1488. For the bottom bar, 1040 / 8 = 130 and
    // 1040 * 7 / 8 = 910.
    const Work works[] = {
        {{0, 0, 1920, 1040}, {240, 130, 1536, 910, 0}},
        {{60, 0, 1920, 1080}, {292, 135, 1488, 945, 0}},
    };
    for (const Work& w : works) {
        const UtilPlacement p = StartPlacement(nullptr, 1920, 1080, w.area);
        EXPECT_EQ(p.x, w.expected.x);
        EXPECT_EQ(p.y, w.expected.y);
        EXPECT_EQ(p.width, w.expected.width);
        EXPECT_EQ(p.height, w.expected.height);
        EXPECT_GE(p.x, w.area.left);
        EXPECT_LE(p.x + p.width, w.area.right);
        EXPECT_LE(p.y + p.height, w.area.bottom);
    }
    // A stored placement larger than the work area is sized down to it.
    const UtilPlacement big{0, 0, 1024, 768, 0};
    // The 768-high placement shrinks to the 728-high work area, keeping its top at 0.
    const UtilPlacement fitted = StartPlacement(&big, 1024, 768, PlacementArea{0, 0, 1024, 728});
    EXPECT_EQ(fitted.height, 728);
    EXPECT_EQ(fitted.y, 0);
}

// ---- Thumbnails ----

TEST(ThumbLayoutTest, PicturesAreLetterboxedInTheirBox) {
    struct Case {
        int w, h, box;
        ThumbPlacement expected;
    };
    // The longer side fills the 66 box and the other side is scaled with rounding. The spare space
    // is halved, rounding up, and 1 is added. For 1920 x 100, the height is 3, (66 - 3) / 2 = 31.5
    // rounds to 32, and 32 + 1 = 33.
    const Case cases[] = {
        {400, 300, 66, {1, 9, 66, 50}},    // MulDiv rounds 49.5 up
        {300, 400, 66, {9, 1, 50, 66}},
        {640, 640, 66, {1, 1, 66, 66}},
        {1920, 100, 66, {1, 33, 66, 3}},   // 3.4375 rounds down
        {1, 1000, 66, {34, 1, 0, 66}},     // 0.066 rounds to nothing
        {0, 300, 66, {1, 1, 0, 0}},        // no picture: nothing to draw
        {300, 0, 66, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const ThumbPlacement p = LetterboxThumbnail(c.w, c.h, c.box);
        EXPECT_EQ(p.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(p.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(ThumbLayoutTest, MulDivRoundsHalvesAwayFromZero) {
    // Behaves like the Windows MulDiv: a 64-bit product, halves rounded away from zero, and -1 for
    // a zero divisor or a result beyond int.
    EXPECT_EQ(MulDivRound(300, 66, 400), 50);
    EXPECT_EQ(MulDivRound(-300, 66, 400), -50);
    EXPECT_EQ(MulDivRound(1, 1, 3), 0);
    EXPECT_EQ(MulDivRound(2, 1, 3), 1);
    EXPECT_EQ(MulDivRound(5, 7, 0), -1);
    EXPECT_EQ(MulDivRound(2000000000, 2000000000, 1), -1) << "does not fit an int";
    EXPECT_EQ(MulDivRound(2000000000, 2000000000, 2000000000), 2000000000);
}

// ---- Language list and pictures ----

std::vector<std::string> ParseText(const std::string& text) {
    // The bytes go in as they are, without any conversion.
    return ParseLanguageList(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(LanguageFilesTest, ListLinesBecomeCheckedFolderNames) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const std::string long59(59, 'a');
    const std::string long60(60, 'b');
    // Lines may end in CRLF, LF or CR, and empty lines are skipped. A UTF-8 byte order mark and
    // trailing blanks or tabs are dropped. A name that is a path, "." or "..", or that holds a
    // wildcard or reserved character, is refused. 39 characters pass and 40 do not, and a refused
    // long line does not swallow the line after it.
    const Case cases[] = {
        {"English\r\nDeutsch\r\n", {"English", "Deutsch"}},
        {"English\nDeutsch", {"English", "Deutsch"}},          // last line without its end
        {"English\r\rDeutsch\n\n\n", {"English", "Deutsch"}},  // empty lines
        {"\xEF\xBB\xBFItaliano\n", {"Italiano"}},              // a UTF-8 mark
        {"Espanol  \t\n", {"Espanol"}},                        // blanks at the end
        {"..\\Windows\nC:\\Temp\nsub/dir\n..\n.\nok\n", {"ok"}},
        {"a*b\na?b\na\"b\na|b\na<b\na>b\n", {}},
        {std::string(39, 'x') + "\n" + std::string(40, 'y') + "\n", {std::string(39, 'x')}},
        {long59 + "\n" + long60 + "\nafter\n", {"after"}},     // too long for the name or the line
        {std::string("one\0two\n", 8), {"one"}},               // a zero byte ends the text
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseText(c.text), c.names) << c.text;
}

TEST(LanguageFilesTest, AtMostSixtyLanguagesAreListed) {
    std::string text;
    // Of 75 lines only the first 60 are kept, so the last is Lang59.
    for (int i = 0; i < 75; ++i) text += "Lang" + std::to_string(i) + "\n";
    const auto names = ParseText(text);
    ASSERT_EQ(names.size(), 60u);
    EXPECT_EQ(names.back(), "Lang59");
    // Null data yields nothing even when a size is given.
    EXPECT_TRUE(ParseLanguageList(nullptr, 10).empty());
}

TEST(LanguageFilesTest, CutLineEndKeepsTheTextBeforeTheLineEnd) {
    // The return value is the text's length before the cut (9, 7 and 5 here); the text then ends
    // at its first line end.
    char a[] = "English\r\n";
    EXPECT_EQ(CutLineEnd(a), 9u);
    EXPECT_STREQ(a, "English");
    char b[] = "Deutsch";
    EXPECT_EQ(CutLineEnd(b), 7u);
    EXPECT_STREQ(b, "Deutsch");
    char c[] = "\nrest";
    EXPECT_EQ(CutLineEnd(c), 5u);
    EXPECT_STREQ(c, "");
}

std::vector<uint8_t> LanguagePicture() {
    // A BITMAPINFOHEADER for a 250 x 40, 8-bit, one-plane, bottom-up picture with every other
    // field zero. Its rows pad to 252 bytes, so its pixels take 252 * 40 = 10080 bytes.
    std::vector<uint8_t> bytes(kLanguagePictureBytes, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); };
    put32(0, 40);
    put32(4, 250);
    put32(8, 40);
    put16(12, 1);
    put16(14, 8);
    return bytes;
}

TEST(LanguageFilesTest, PictureHeadersAreCheckedBeforeUse) {
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int width;  // bytes written
        bool valid;
    };
    // Only this exact layout is accepted: a 40-byte header, 250 x 40 bottom-up, 1 plane, 8 bits
    // and uncompressed. The image size may be 0 or 10080, and the colour count 0 or 256. Important
    // colours above 256 are refused.
    const Case cases[] = {
        {"as made", 0, 40, 4, true},
        {"header size", 0, 124, 4, false},
        {"width", 4, 251, 4, false},
        {"height", 8, 41, 4, false},
        {"top-down", 8, static_cast<uint32_t>(-40), 4, false},
        {"planes", 12, 2, 2, false},
        {"depth 24", 14, 24, 2, false},
        {"depth 4", 14, 4, 2, false},
        {"run-length coded", 16, 1, 4, false},
        {"image size given", 20, 10080, 4, true},
        {"image size wrong", 20, 20000, 4, false},
        {"256 colours named", 32, 256, 4, true},
        {"16 colours named", 32, 16, 4, false},
        {"too many colours", 32, 100000, 4, false},
        {"important colours", 36, 300, 4, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = LanguagePicture();
        // Each case overwrites width bytes of the field at offset, 2 for the 16-bit fields.
        std::memcpy(bytes.data() + c.offset, &c.value, static_cast<size_t>(c.width));
        EXPECT_EQ(LanguagePictureValid(bytes.data(), bytes.size()), c.valid) << c.what;
    }
    const std::vector<uint8_t> good = LanguagePicture();
    // A buffer ending at the pixel offset still passes, since the missing pixels count as zeros.
    // One byte shorter cuts the colour table and fails, as do a header shorter than 40 bytes and
    // null data.
    EXPECT_TRUE(LanguagePictureValid(good.data(), kLanguagePixelOffset)) << "pixels padded with zeros";
    EXPECT_FALSE(LanguagePictureValid(good.data(), kLanguagePixelOffset - 1)) << "colour table cut short";
    EXPECT_FALSE(LanguagePictureValid(good.data(), 39));
    EXPECT_FALSE(LanguagePictureValid(nullptr, 11144));
}

// ---- Popup menus, caption and commands ----

int MarkedItem(const std::vector<PopupItem>& items) {
    // Returns the id of the single checked item, or 0 when none is checked; a second mark fails
    // the test.
    int marked = 0;
    for (const PopupItem& i : items)
        if (i.checked) {
            EXPECT_EQ(marked, 0) << "one mark at most";
            marked = i.id;
        }
    return marked;
}

std::vector<int> Ids(const std::vector<PopupItem>& items) {
    std::vector<int> ids;
    for (const PopupItem& i : items) ids.push_back(i.id);
    return ids;
}

TEST(UtilTablesTest, TheLensPopupMarksThePicturesLens) {
    struct Case {
        int lensType, flipH, flipV;
        int marked;
    };
    // The item order never changes. Lens type 2 marks 2202 unless both flips are set (then 2203),
    // and types 9 and 10 mark nothing.
    const Case cases[] = {
        {2, 0, 0, 2202}, {2, 1, 0, 2202}, {2, 0, 1, 2202}, {2, 1, 1, 2203}, {3, 0, 0, 2204}, {4, 0, 0, 2205},
        {5, 0, 0, 2206}, {6, 0, 0, 2302}, {7, 0, 0, 2305}, {8, 1, 1, 2207}, {9, 0, 0, 0},    {10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto items = LensPopupItems(c.lensType, c.flipH, c.flipV);
        EXPECT_EQ(Ids(items), (std::vector<int>{2202, 2203, 2207, 0, 2205, 2204, 2206, 2302, 2305}));
        EXPECT_EQ(MarkedItem(items), c.marked) << "lens " << c.lensType << " flips " << c.flipH << c.flipV;
    }
}

TEST(UtilTablesTest, TheModePopupFollowsTheLensKind) {
    const std::vector<int> wide{2670, 2665, 2655, 2666, 2669, 2667, 2664};
    const std::vector<int> wideModes{5, 0, 6, 2, 4, 3, 1};
    const std::vector<int> ring{2657, 2659, 931, 2662, 2661, 2671, 2672, 2673, 2656, 2668};
    const std::vector<int> ringModes{3, 1, 5, 4, 2, 8, 9, 10, 7, 6};
    // Lenses 8 and 9 mark by the third argument. The second argument is set to 1 exactly when the
    // third is 0, which shows it has no effect on the mark.
    for (int lens : {8, 9}) {
        for (size_t i = 0; i < wide.size(); ++i) {
            const auto items = ModePopupItems(lens, wideModes[i] == 0 ? 1 : 0, wideModes[i]);
            EXPECT_EQ(Ids(items), wide);
            EXPECT_EQ(MarkedItem(items), wide[i]) << "wideMode " << wideModes[i] << " marks, viewMode360 does not";
        }
    }
    // Lenses 2, 3 and 7 mark by the second argument, with the third held at 6; mode 0 has no item.
    for (int lens : {2, 3, 7}) {
        for (size_t i = 0; i < ring.size(); ++i) {
            const auto items = ModePopupItems(lens, ringModes[i], 6);
            EXPECT_EQ(Ids(items), ring);
            EXPECT_EQ(MarkedItem(items), ring[i]);
        }
        EXPECT_EQ(MarkedItem(ModePopupItems(lens, 0, 0)), 0) << "mode 0 has no item";
    }
}

TEST(UtilTablesTest, ThePopupsOfTheOtherButtons) {
    EXPECT_EQ(Ids(WindowPopupItems()), (std::vector<int>{8053, 0, 8050, 8051}));
    EXPECT_EQ(Ids(AlignPopupItems()), (std::vector<int>{909, 0, 8054}));
    const auto manuals = ManualPopupItems();
    EXPECT_EQ(Ids(manuals), (std::vector<int>{8002, 1071, 1069, 0, 8007, 0, 8006}));
    // ManualFileFor maps each manual id to its PDF name and gives null for any other id.
    EXPECT_EQ(manuals[1].textId, 909) << "the alignment manual is labelled with the alignment's text";
    EXPECT_STREQ(ManualFileFor(1069), "WebPublish.pdf");
    EXPECT_STREQ(ManualFileFor(1071), "Alignment.pdf");
    EXPECT_STREQ(ManualFileFor(8002), "ZentriUtil.pdf");
    EXPECT_STREQ(ManualFileFor(8006), "Galleries.pdf");
    EXPECT_STREQ(ManualFileFor(8007), "PartnerProgram.pdf");
    EXPECT_EQ(ManualFileFor(8008), nullptr);
}

TEST(UtilTablesTest, CaptionTextsPerLensType) {
    struct Case {
        int lensType, flipH, flipV;
        const wchar_t* line;
    };
    // The lens name stands in as the text of its id.
    const Case cases[] = {
        {1, 0, 0, L"Unknown"},
        {2, 1, 1, L"Picture (640 X 480)  2203"},
        {2, 1, 0, L"Picture (640 X 480)  2202"},
        {2, 0, 0, L"Picture (640 X 480)  2202"},
        {3, 0, 0, L"Picture (640 X 480)  2204"},
        {4, 0, 0, L"Picture (640 X 480)  2205"},
        {5, 0, 0, L"Picture (640 X 480)  2206"},
        {6, 0, 0, L"Picture (640 X 480)  2302"},
        {7, 0, 0, L"Picture (640 X 480)  2305"},
        {8, 0, 0, L"Picture (640 X 480)  2207"},
        {9, 0, 0, L"Unknown"},
        {10, 0, 0, L"Unknown"},
    };
    for (const Case& c : cases) {
        const int id = LensTextId(c.lensType, c.flipH, c.flipV);
        const std::wstring name = std::to_wstring(id);
        wchar_t line[100];
        // When LensTextId gives 0 (types 1, 9 and 10), a null name is passed, and the whole line
        // reads "Unknown".
        BuildCaptionLine(line, 100, L"Picture (%d X %d)  %s", 640, 480, id ? name.c_str() : nullptr);
        EXPECT_STREQ(line, c.line) << "lens " << c.lensType;
    }
}

TEST(UtilTablesTest, ACaptionFormatWithOtherConversionsIsNotUsed) {
    wchar_t line[100];
    // A format with any conversion outside this %d, %d, %s pattern is replaced by the built-in
    // "Picture (%d X %d)  %s".
    BuildCaptionLine(line, 100, L"%s %s %s %n", 640, 480, L"Fisheye");
    EXPECT_STREQ(line, L"Picture (640 X 480)  Fisheye");
    BuildCaptionLine(line, 100, L"Bild %dx%d, %s", 640, 480, L"Fisheye");
    EXPECT_STREQ(line, L"Bild 640x480, Fisheye");
    BuildCaptionLine(line, 100, L"%5d|%-4d|%-4s|%%", 640, 480, L"F");
    EXPECT_STREQ(line, L"  640|480 |F   |%") << "flags, width and %% as the library writes them";
    // A 12-character buffer keeps 11 characters and the terminator.
    BuildCaptionLine(line, 12, L"Picture (%d X %d)  %s", 640, 480, L"Fisheye");
    EXPECT_EQ(std::wcslen(line), 11u) << "cut to the buffer";
    // Wide printf reads %s and %c as narrow in standard C libraries but as wide in the Microsoft
    // one; %ls and %lc read wide in both. An escaped %%s stays as it is.
    EXPECT_EQ(PortableWideFormat(L"%s %c %ls %10s %%s"), L"%ls %lc %ls %10ls %%s");
}

TEST(UtilTablesTest, ToolButtonsFollowTheOpenPicture) {
    const int pictureButtons[] = {2057, 2064, 2065, 8000, 8001, 8004, 8005};
    for (int id : pictureButtons) {
        EXPECT_TRUE(ToolButtonEnabled(id, true)) << id;
        EXPECT_FALSE(ToolButtonEnabled(id, false)) << id;
    }
    // 8098 is enabled only while no picture is open; the four ids in the next loop are always
    // enabled.
    EXPECT_FALSE(ToolButtonEnabled(8098, true));
    EXPECT_TRUE(ToolButtonEnabled(8098, false));
    for (int id : {8097, 8008, 1006, 907}) {
        EXPECT_TRUE(ToolButtonEnabled(id, true));
        EXPECT_TRUE(ToolButtonEnabled(id, false));
    }
    int rows = 0;
    // The table ends with a row whose name is empty, and that row is not counted.
    for (const ToolButtonDef* b = kToolButtons; b->name[0]; ++b) ++rows;
    EXPECT_EQ(rows, 12);
}

TEST(UtilTablesTest, CommandsThatGoOnToThePicture) {
    const std::vector<int> forwarded{931,  2202, 2203, 2204, 2205, 2206, 2207, 2302, 2305, 2655, 2656, 2657,
                                     2659, 2661, 2662, 2664, 2665, 2666, 2667, 2668, 2669, 2670, 2671, 2672,
                                     2673, 8099};
    // Every id from 900 to 8999 is checked, so any id forwarded but not listed here fails.
    for (int id = 900; id < 9000; ++id) {
        const bool expected = std::find(forwarded.begin(), forwarded.end(), id) != forwarded.end();
        EXPECT_EQ(IsForwardedCommand(id), expected) << id;
    }
    for (int id : {909, 938, 2057, 2064, 2065, 8000, 8001, 8004, 8005, 8050, 8051, 8053, 8054, 8100})
        EXPECT_TRUE(CommandNeedsPicture(id)) << id;
    for (int id : {907, 1006, 1069, 1071, 8002, 8006, 8007, 8008, 8097, 8098, 21500})
        EXPECT_FALSE(CommandNeedsPicture(id)) << id;
}

// ---- Annotation ----

TEST(AnnotationTest, SeventyNineCharactersFillTheFieldAndNoMore) {
    // Filled with 0xA5 so that any byte written outside the field shows. The field covers bytes
    // 720 to 879, which is 80 UTF-16 units: 79 characters and a terminator. Characters past the
    // 79th are dropped.
    CameraRecord r;
    std::memset(&r, 0xA5, sizeof r);
    const std::wstring text(79, L'\x263A');
    WriteAnnotation(&r, (text + L"overflow").c_str());
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        if (i < 720 || i >= 880) {
            ASSERT_EQ(bytes[i], 0xA5) << "byte " << i << " outside the field";
        }
    EXPECT_EQ(bytes[720 + 158], 0);
    EXPECT_EQ(bytes[720 + 159], 0) << "terminator";
    wchar_t back[kAnnotationChars];
    EXPECT_EQ(ReadAnnotation(r, back), 79u);
    EXPECT_EQ(std::wstring(back), text);
}

// A view stores its camera's name as ANSI text where the utility keeps its
// UTF-16 annotation: each reads back as what it was stored as.
TEST(AnnotationTest, ACamerasAnsiNameAndTheUtilitysTextEachReadAsStored) {
    struct Case {
        const char* ansi;  // stored by a view, or null
        std::wstring wide;  // stored by the utility
        bool wide_;
    };
    const Case cases[] = {
        {"Gate 3 North", L"", false},
        {"AB", L"", false},
        {"ABC", L"", false},  // its zero falls in the high byte of a UTF-16 unit
        {"A", L"", true},     // one Latin character reads alike either way
        {nullptr, L"Lobby, north door", true},
        {nullptr, L"\u65E5\u672C", true},               // first byte pair has no zero: stored after a mark
        {nullptr, L"\u65E5\u4E00\u672C", true},         // a zero low byte inside
        {nullptr, std::wstring(79, L'\x263A'), true},    // no room for a mark: no zero in the 80 bytes
        {nullptr, std::wstring(78, L'\u65E5'), true},
        {nullptr, L"", true},  // nothing reads as nothing either way
    };
    // Each record is stored the way it would be in use, by snprintf for a view's name or by
    // WriteAnnotation for the utility's text. Only the matching reader is then checked.
    for (const Case& c : cases) {
        CameraRecord r{};
        if (c.ansi) {
            std::snprintf(r.location, sizeof r.location, "%s", c.ansi);
        } else {
            WriteAnnotation(&r, c.wide.c_str());
        }
        SCOPED_TRACE(c.ansi ? c.ansi : "wide");
        EXPECT_EQ(AnnotationIsWide(r), c.wide_);
        if (c.ansi && !c.wide_) {
            char back[kAnnotationChars];
            ReadAnsiLocation(r, back);
            EXPECT_STREQ(back, c.ansi);
        } else if (!c.ansi) {
            wchar_t back[kAnnotationChars];
            ReadAnnotation(r, back);
            EXPECT_EQ(std::wstring(back), c.wide.substr(0, 79));
        }
    }
}

TEST(AnnotationTest, ShortTextsClearTheRestAndUnterminatedFieldsReadBounded) {
    CameraRecord r;
    // With no terminator in the field, ReadAnnotation stops at 79 characters.
    std::memset(&r, 0x41, sizeof r);
    wchar_t back[kAnnotationChars];
    EXPECT_EQ(ReadAnnotation(r, back), 79u) << "no terminator: read up to the field's end";
    WriteAnnotation(&r, L"Lobby");
    EXPECT_EQ(ReadAnnotation(r, back), 5u);
    EXPECT_STREQ(back, L"Lobby");
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    // After "Lobby" (10 bytes) the rest of the field is zeroed, while byte 880 outside the field
    // keeps its 0x41.
    for (size_t i = 720 + 10; i < 880; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[880], 0x41);
    WriteAnnotation(&r, nullptr);
    EXPECT_EQ(ReadAnnotation(r, back), 0u);
}

// ---- Tab strip geometry ----

TEST(TabLayoutTest, RowsShiftByHalfATabAndGrowUpwards) {
    // 7 tabs of 50 in 260: row 0 holds 5, because 250 fits and 300 does not. Row 1 starts half a
    // tab in, at 25, and sits above row 0. The strip is 2 * 20 high.
    TabBox boxes[kMaxTabs];
    const TabRows rows = LayoutTabRows(7, 50, 20, 260, boxes);
    EXPECT_EQ(rows.rows, 2);
    EXPECT_EQ(rows.stripHeight, 40);
    const int lefts[] = {0, 50, 100, 150, 200, 25, 75};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(boxes[i].left, lefts[i]) << i;
        EXPECT_EQ(boxes[i].right, lefts[i] + 50) << i;
        EXPECT_EQ(boxes[i].top, i < 5 ? 20 : 0) << "row 1 lies above row 0: " << i;
        EXPECT_EQ(boxes[i].bottom, i < 5 ? 40 : 20) << i;
    }
}

TEST(TabLayoutTest, LayoutTable) {
    struct Case {
        int count, tabWidth, availWidth;
        int rows;
        std::vector<int> lefts;
    };
    // Each row starts half a tab further in than the one below it. With 6 tabs of 40 in 100, rows
    // start at 0, 20, 40 and 60, and the last two hold one tab each, because 40 + 80 and 60 + 80
    // exceed 100.
    const Case cases[] = {
        {0, 50, 260, 0, {}},
        {1, 50, 260, 1, {0}},
        {5, 50, 250, 1, {0, 50, 100, 150, 200}},     // ends exactly at the edge
        {3, 50, 30, 3, {0, 25, 50}},                 // narrower than a tab: one per row
        {4, 40, 100, 2, {0, 40, 20, 60}},
        {6, 40, 100, 4, {0, 40, 20, 60, 40, 60}},    // row 2 starts at 40 and holds one
    };
    for (const Case& c : cases) {
        TabBox boxes[kMaxTabs];
        const TabRows rows = LayoutTabRows(c.count, c.tabWidth, 18, c.availWidth, boxes);
        EXPECT_EQ(rows.rows, c.rows) << c.count << " tabs of " << c.tabWidth << " in " << c.availWidth;
        EXPECT_EQ(rows.stripHeight, c.rows * 18);
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(boxes[i].left, c.lefts[static_cast<size_t>(i)]) << i;
    }
}

TEST(TabLayoutTest, HitsPreferTheCurrentTabAndMissBelowTheStrip) {
    // The boxes overlap between x = 40 and 50. The current tab is tried before index order, and y
    // = 30 on the bottom edge misses.
    TabBox boxes[3] = {{0, 10, 50, 30}, {40, 10, 90, 30}, {80, 10, 130, 30}};
    EXPECT_EQ(HitTestTabBoxes(boxes, 3, 0, 30, 45, 15), 0) << "overlap: index order";
    EXPECT_EQ(HitTestTabBoxes(boxes, 3, 1, 30, 45, 15), 1) << "overlap: the current tab first";
    EXPECT_EQ(HitTestTabBoxes(boxes, 3, 1, 30, 100, 15), 2);
    EXPECT_EQ(HitTestTabBoxes(boxes, 3, 1, 30, 100, 30), -1) << "below the strip";
    EXPECT_EQ(HitTestTabBoxes(boxes, 3, 1, 30, 200, 15), -1);
    EXPECT_EQ(HitTestTabBoxes(boxes, 0, -1, 30, 10, 15), -1);
}

TEST(TabLayoutTest, ArrowsWrapAndTextsSplitAtSemicolons) {
    // Stepping wraps at both ends, -1 steps forward to 0, and zero tabs give -1.
    EXPECT_EQ(NeighbourTab(0, 7, false), 6);
    EXPECT_EQ(NeighbourTab(6, 7, true), 0);
    EXPECT_EQ(NeighbourTab(3, 7, true), 4);
    EXPECT_EQ(NeighbourTab(3, 7, false), 2);
    EXPECT_EQ(NeighbourTab(-1, 7, true), 0);
    EXPECT_EQ(NeighbourTab(0, 0, true), -1);
    EXPECT_EQ(SplitTabText("JPEG;BMP;PNG;PCX;TIFF;TGA;GIF"),
              (std::vector<std::string>{"JPEG", "BMP", "PNG", "PCX", "TIFF", "TGA", "GIF"}));
    // A trailing semicolon yields an empty last text; empty or null input yields none.
    EXPECT_EQ(SplitTabText("A;"), (std::vector<std::string>{"A", ""}));
    EXPECT_EQ(SplitTabText("One"), (std::vector<std::string>{"One"}));
    EXPECT_TRUE(SplitTabText("").empty());
    EXPECT_TRUE(SplitTabText(nullptr).empty());
}

// ---- Save formats ----

TEST(SaveFormatsTest, DepthMatrix) {
    // Rows in tab order; columns 1, 4, 8, 24 bits.
    const bool expected[kSaveFormatCount][4] = {
        {false, false, false, true}, {true, true, true, true},   {true, true, true, true}, {true, true, true, true},
        {false, false, true, true},  {true, true, true, true},   {true, true, true, false},
    };
    // JPEG takes only 24 bits, TIFF takes 8 and 24, GIF all but 24, and the rest all four depths.
    // 16 and 32 bits and indexes outside 0 to 6 are never allowed.
    const char* extensions[] = {"jpg", "bmp", "png", "pcx", "tif", "tga", "gif"};
    for (int f = 0; f < kSaveFormatCount; ++f) {
        for (int d = 0; d < 4; ++d) EXPECT_EQ(FormatAllowsDepth(f, kSaveDepthBits[d]), expected[f][d]) << f << "/" << d;
        EXPECT_FALSE(FormatAllowsDepth(f, 16));
        EXPECT_FALSE(FormatAllowsDepth(f, 32));
        EXPECT_STREQ(kSaveFormats[f].extension, extensions[f]);
        // The filter: description, pattern, and an empty string after them.
        const char* description = kSaveFormats[f].filter;
        // The filter is laid out for the common file dialog: description, NUL, pattern, NUL, and a
        // final NUL.
        const char* pattern = description + std::strlen(description) + 1;
        EXPECT_EQ(std::string(pattern), std::string("*.") + extensions[f]);
        EXPECT_EQ(pattern[std::strlen(pattern) + 1], '\0');
    }
    EXPECT_FALSE(FormatAllowsDepth(-1, 24));
    EXPECT_FALSE(FormatAllowsDepth(7, 24));
}

TEST(SaveFormatsTest, TheChosenDepthIsTheFirstEnabledAndCheckedButton) {
    struct Case {
        bool enabled[4];
        bool checked[4];
        int bits;
    };
    // The first button that is both enabled and checked gives the depth. A checked but disabled
    // button is passed over, and no such button at all gives 24.
    const Case cases[] = {
        {{true, true, true, true}, {true, false, false, false}, 1},
        {{false, false, false, true}, {true, false, false, false}, 24},  // "2 Colors" left checked, disabled
        {{true, true, true, true}, {false, true, false, false}, 4},
        {{false, false, true, true}, {false, false, true, false}, 8},
        {{true, true, true, false}, {false, false, false, true}, 24},    // GIF: "True Color" disabled
        {{true, true, true, true}, {false, false, false, false}, 24},
    };
    for (const Case& c : cases) EXPECT_EQ(ChosenDepth(c.enabled, c.checked), c.bits);
}

TEST(SaveFormatsTest, FixFileExtensionReplacesOnlyTheLastExtension) {
    struct Case {
        const char* name;
        int format;
        const char* fixed;
    };
    // Only a dot after the last backslash counts. The text after it is replaced, and a name
    // without one gets the extension appended. ".hidden" counts as all extension.
    const Case cases[] = {
        {"Captured", 0, "Captured.jpg"},
        {"photo.old.bmp", 2, "photo.old.png"},
        {"C:\\pics.v2\\shot", 4, "C:\\pics.v2\\shot.tif"},    // the dot is the folder's
        {"C:\\pics.v2\\shot.bmp", 6, "C:\\pics.v2\\shot.gif"},
        {"name.", 5, "name.tga"},
        {".hidden", 1, ".bmp"},
        {"", 3, ".pcx"},
    };
    for (const Case& c : cases) {
        char name[kSaveNameChars];
        std::strcpy(name, c.name);
        ASSERT_TRUE(FixFileExtension(name, sizeof name, c.format)) << c.name;
        EXPECT_STREQ(name, c.fixed);
    }
    // "abcd.jpg" fills the 9-byte buffer exactly with its terminator.
    char tight[9] = "abcd.bmp";
    EXPECT_TRUE(FixFileExtension(tight, sizeof tight, 0));
    EXPECT_STREQ(tight, "abcd.jpg");
    // "abcdefgh.jpg" would need 13 bytes, so the call fails and leaves the name as it was. An
    // unterminated buffer and format 7 fail as well.
    char full[9] = "abcdefgh";
    EXPECT_FALSE(FixFileExtension(full, sizeof full, 0)) << "no room for the extension";
    EXPECT_STREQ(full, "abcdefgh");
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(FixFileExtension(unterminated, sizeof unterminated, 0));
    char bad[16] = "x.bmp";
    EXPECT_FALSE(FixFileExtension(bad, sizeof bad, 7));
    EXPECT_STREQ(FileNamePart("C:\\a\\b.jpg"), "b.jpg");
    EXPECT_STREQ(FileNamePart("b.jpg"), "b.jpg");
}

}  // namespace
