// The ".Z360" layout, its header check, file names and list texts.
#include "core/dvr/dvr_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the 44-byte fixed head: ten tag bytes, so bytes 10 and 11 stay zero, then version at 12,
// count at 16 and compression at 20. Reserved and the start time stay zero.
std::vector<uint8_t> Head(const char* tag10, int32_t version, int32_t count, const char* compression) {
    std::vector<uint8_t> b(kDVRHeadBytes, 0);
    std::memcpy(b.data(), tag10, 10);
    std::memcpy(b.data() + 12, &version, 4);
    std::memcpy(b.data() + 16, &count, 4);
    std::memcpy(b.data() + 20, compression, 4);
    return b;
}

TEST(DvrFormat, HeaderBuildsTheStoredLayout) {
    CameraRecord record{};
    std::strcpy(record.location, "Gate");
    std::strcpy(record.user, "dXNlcg==");
    std::strcpy(record.password, "cGFzcw==");
    record.lensType = 2;
    const RecordTime start{2023, 12, 0, 31, 23, 59, 58, 999};
    auto header = std::make_unique<DVRFileHeader>();
    // The 0xEE fill makes any byte BuildDVRFileHeader leaves unwritten show up as a failed zero
    // check below.
    std::memset(header.get(), 0xEE, sizeof *header);
    BuildDVRFileHeader(start, record, header.get());

    const uint8_t* b = reinterpret_cast<const uint8_t*>(header.get());
    EXPECT_EQ(std::memcmp(b, "HALVORNIK\0\0\0", 12), 0);
    // 256 is 0x100, so its little-endian bytes are 00 01 00 00.
    EXPECT_EQ(std::memcmp(b + 12, "\x00\x01\x00\x00", 4), 0);     // 256
    EXPECT_EQ(std::memcmp(b + 16, "\0\0\0\0", 4), 0);
    // Eight bytes: "MJPG" and the zero reserved field behind it.
    EXPECT_EQ(std::memcmp(b + 20, "MJPG\0\0\0\0", 8), 0);
    EXPECT_EQ(std::memcmp(b + 28, &start, 16), 0);
    // The camera record starts at kDVRCameraOffset, 44.
    const CameraRecord* stored = reinterpret_cast<const CameraRecord*>(b + 44);
    EXPECT_STREQ(stored->location, "Gate");
    EXPECT_EQ(stored->lensType, 2);
    // Twenty bytes are read whole, zeros included, so a password that was only cut short with a
    // terminator still fails.
    for (uint8_t c : std::string(stored->user, 20)) EXPECT_EQ(c, 0);
    for (uint8_t c : std::string(stored->password, 20)) EXPECT_EQ(c, 0);
    // levelOne[0] points at block 0 inside the header (7124), and block 0's entry 0 points at the
    // first frame (15316).
    EXPECT_EQ(header->levelOne[0], 7124);
    EXPECT_EQ(header->blockZero[0], 15316);
    for (int i = 1; i < kDVRLevelOneEntries; ++i) ASSERT_EQ(header->levelOne[i], 0) << i;
    for (int i = 1; i < kDVRBlockEntries; ++i) ASSERT_EQ(header->blockZero[i], 0) << i;
    // The caller's record keeps its account.
    EXPECT_STREQ(record.user, "dXNlcg==");
}

// The level-one entry is 3028 + 8 * (n >> 10). For example, 1023 >> 10 = 0 gives 3028, while 1024
// and 1500 >> 10 = 1 give 3036.
TEST(DvrFormat, IndexPositions) {
    EXPECT_EQ(DVRLevelOneEntryOffset(0), 3028);
    EXPECT_EQ(DVRLevelOneEntryOffset(1023), 3028);
    EXPECT_EQ(DVRLevelOneEntryOffset(1024), 3036);
    EXPECT_EQ(DVRLevelOneEntryOffset(1500), 3036);
    // 524287 >> 10 = 511, the last of the 512 level-one entries.
    EXPECT_EQ(DVRLevelOneEntryOffset(kDVRMaxFrames - 1), 3028 + 8 * 511);
    EXPECT_EQ(DVREntryOffset(7124, 0), 7124);
    EXPECT_EQ(DVREntryOffset(7124, 1023), 7124 + 8 * 1023);
    // 1500 & 1023 = 476, so entry 476 of whichever block offset is passed.
    EXPECT_EQ(DVREntryOffset(100000, 1500), 100000 + 8 * 476);
}

TEST(DvrFormat, HeadChecks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool allowEmpty;
        DVRHeadCheck want;
    };
    // Bytes 10 and 11 of the tag are set to nonzero values, which the check ignores.
    std::vector<uint8_t> padded = Head("HALVORNIK", 256, 3, "MJPG");
    padded[10] = 'x';
    padded[11] = 'y';
    // Ten characters are copied, so byte 9 is 'S' rather than the zero the tag needs.
    std::vector<uint8_t> unterminated = Head("HALVORNIKS", 256, 3, "MJPG");
    std::vector<uint8_t> shortHead = Head("HALVORNIK", 256, 3, "MJPG");
    // One byte short of kDVRHeadBytes.
    shortHead.resize(43);
    // A negative count stays kEmpty even with allowEmpty, and 524288 (kDVRMaxFrames) is still
    // accepted.
    const Case cases[] = {
        {"good", Head("HALVORNIK", 256, 3, "MJPG"), false, DVRHeadCheck::kOk},
        {"padding bytes ignored", padded, false, DVRHeadCheck::kOk},
        {"tag not terminated", unterminated, false, DVRHeadCheck::kBadTag},
        {"lower-case tag", Head("halvornik", 256, 3, "MJPG"), false, DVRHeadCheck::kBadTag},
        {"short tag", Head("HALVORN\0\0", 256, 3, "MJPG"), false, DVRHeadCheck::kBadTag},
        {"version 255", Head("HALVORNIK", 255, 3, "MJPG"), false, DVRHeadCheck::kBadVersion},
        {"empty", Head("HALVORNIK", 256, 0, "MJPG"), false, DVRHeadCheck::kEmpty},
        {"empty for the writer", Head("HALVORNIK", 256, 0, "MJPG"), true, DVRHeadCheck::kOk},
        {"negative count", Head("HALVORNIK", 256, -1, "MJPG"), true, DVRHeadCheck::kEmpty},
        {"count at the limit", Head("HALVORNIK", 256, 524288, "MJPG"), false, DVRHeadCheck::kOk},
        {"count past the limit", Head("HALVORNIK", 256, 524289, "MJPG"), false, DVRHeadCheck::kTooManyFrames},
        {"other codec", Head("HALVORNIK", 256, 3, "H264"), false, DVRHeadCheck::kBadCompression},
        {"cut head", shortHead, false, DVRHeadCheck::kTooShort},
    };
    for (const Case& c : cases) {
        DVRHead head{};
        EXPECT_EQ(CheckDVRHead(c.bytes.data(), c.bytes.size(), c.allowEmpty, &head), c.want) << c.name;
    }
    // Null bytes are reported as too short even with a size of 44, and a null out is accepted.
    EXPECT_EQ(CheckDVRHead(nullptr, 44, false, nullptr), DVRHeadCheck::kTooShort);
    EXPECT_STREQ(DVRHeadCheckMessage(DVRHeadCheck::kBadTag), "Bad DVR File !   ");
    EXPECT_STREQ(DVRHeadCheckMessage(DVRHeadCheck::kBadVersion), "Unsupport DVR Version");
    EXPECT_STREQ(DVRHeadCheckMessage(DVRHeadCheck::kEmpty), "DVR content is empty !");
    EXPECT_STREQ(DVRHeadCheckMessage(DVRHeadCheck::kBadCompression), "Unknown Compression Type !");
    // kTooManyFrames has no player message.
    EXPECT_EQ(DVRHeadCheckMessage(DVRHeadCheck::kTooManyFrames), nullptr);
}

// Each dot of a run becomes '_'. For example, "..\..\" turns into six underscores, while a single
// inner dot as in "v1.2" stays.
TEST(DvrFormat, PositionTextsBecomeSafeNames) {
    struct Case {
        std::string location;
        const char* want;
    } const cases[] = {
        {"Front Gate", "Front Gate"},
        {"Cam-1 (east) #2", "Cam-1 (east) #2"},
        {"v1.2 lobby", "v1.2 lobby"},
        {"a/b\\c", "a_b_c"},
        {"..\\..\\Windows\\x", "______Windows_x"},
        {"a..b", "a__b"},
        {"C:evil", "C_evil"},
        {"x<y>z|?*\"", "x_y_z____"},
        {std::string("tab\there\x01", 10), "tab_here_"},
        {"gate. ", "gate__"},
        {"gate...", "gate___"},
        {"", ""},
    };
    // out must hold size + 1 bytes, and 128 covers every case here.
    for (const Case& c : cases) {
        char out[128];
        SanitizeDVRLocation(c.location.c_str(), c.location.size(), out);
        EXPECT_STREQ(out, c.want) << c.location;
    }
    // A text that fills its field without a terminator is read to the
    // field's end only.
    char field[80];
    // Eighty 'A's with no terminator: the size argument alone stops the read, and out has 81 bytes
    // for the added zero.
    std::memset(field, 'A', sizeof field);
    char out[81];
    SanitizeDVRLocation(field, sizeof field, out);
    EXPECT_EQ(std::strlen(out), 80u);
}

TEST(DvrFormat, HourlyFileName) {
    char path[260];
    // Only 2024, 3, 7 and 9 reach the name; the 5 and the minutes and seconds do not, and the
    // fixed "00" follows the hour.
    const RecordTime t{2024, 3, 5, 7, 9, 59, 59, 0};
    ASSERT_TRUE(FormatDVRFileName(path, sizeof path, "D:\\ZENTRIDVR\\", t, "Gate", 80));
    EXPECT_STREQ(path, "D:\\ZENTRIDVR\\2024030709" "00Gate.Z360");
    ASSERT_TRUE(FormatDVRFileName(path, sizeof path, "D:\\ZENTRIDVR\\", t, "../x", 80));
    // "../x" becomes "___x": the dot run gives two underscores and the slash a third.
    EXPECT_STREQ(path, "D:\\ZENTRIDVR\\2024030709" "00___x.Z360");
    char small[20];
    // Twenty bytes cannot hold the 13-character folder plus stamp, location and extension.
    EXPECT_FALSE(FormatDVRFileName(small, sizeof small, "D:\\ZENTRIDVR\\", t, "Gate", 80));
}

// The fields are cut by position. "ab.Z360" yields year "ab.Z", month "36", day "0", and then the
// name runs out.
TEST(DvrFormat, ListTexts) {
    struct Case {
        const char* name;
        const char* want;
    } const cases[] = {
        {"202403070900Gate.Z360", "2024/03/07 09:00  -- Gate"},
        {"202403070900Gate.v2.Z360", "2024/03/07 09:00  -- Gate.v2"},
        {"202403070900.Z360", "2024/03/07 09:00  -- "},
        {"2024030709", "2024/03/07 09:  -- "},
        {"ab.Z360", "ab.Z/36/0 :  -- "},
        {"", "// :  -- "},
    };
    for (const Case& c : cases) {
        char out[200];
        FormatDVRListText(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.want) << c.name;
    }
    // Output is cut to outSize - 1 characters, so 8 bytes give "2024/03".
    char tiny[8];
    FormatDVRListText("202403070900Gate.Z360", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "2024/03");
}

TEST(DvrFormat, Extension) {
    EXPECT_TRUE(HasDVRExtension("a.Z360"));
    EXPECT_TRUE(HasDVRExtension("a.z360"));
    EXPECT_TRUE(HasDVRExtension(".Z360"));
    // Only the end of the name counts.
    EXPECT_FALSE(HasDVRExtension("a.Z360.damaged"));
    EXPECT_FALSE(HasDVRExtension("Z360"));
    EXPECT_FALSE(HasDVRExtension("a.360"));
    // A null name is not a recording.
    EXPECT_FALSE(HasDVRExtension(nullptr));
}

}  // namespace
