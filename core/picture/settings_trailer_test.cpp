// The trailer format on byte spans, and the packed-DIB reader.
#include "core/picture/settings_trailer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/picture/packed_dib.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text, numbers, an unnamed byte and a timestamp, so the round trips check each kind of field; the
// account fields are filled to show that writing drops them.
CameraRecord SampleRecord() {
    CameraRecord r{};
    r.cameraType = 7;
    strcpy(r.host, "192.168.7.20");
    strcpy(r.user, "YWRtaW4=");
    strcpy(r.password, "c2VjcmV0");
    strcpy(r.location, "Lobby");
    r.lensType = 8;
    r.outerRadius = 240;
    r.unnamed880[5] = 0x5a;  // bytes no field names travel unchanged
    r.snapshotTime.year = 2024;
    return r;
}

// Picture bytes of 0xAB followed by a trailer; with 0 picture bytes the file is the bare 2993-byte
// trailer.
Bytes FileWithTrailer(size_t pictureBytes, const CameraRecord& record) {
    Bytes file(pictureBytes, 0xAB);
    uint8_t trailer[kTrailerSize];
    MakeTrailerBytes(record, trailer);
    file.insert(file.end(), trailer, trailer + kTrailerSize);
    return file;
}

TEST(SettingsTrailer, WrittenBytesAreTagThenRecordWithoutCredentials) {
    const CameraRecord record = SampleRecord();
    uint8_t bytes[kTrailerSize];
    MakeTrailerBytes(record, bytes);
    // The tag takes the first 9 bytes with no terminator, and the record follows at offset 9.
    EXPECT_EQ(memcmp(bytes, "Halvornik", 9), 0);
    CameraRecord stored;
    memcpy(&stored, bytes + 9, sizeof(stored));
    for (uint8_t b : stored.user) EXPECT_EQ(b, 0);
    for (uint8_t b : stored.password) EXPECT_EQ(b, 0);
    // Everything else as in memory, and the caller's record keeps its account.
    CameraRecord expected = record;
    memset(expected.user, 0, sizeof(expected.user));
    memset(expected.password, 0, sizeof(expected.password));
    // The whole-record memcmp also covers unnamed bytes and padding, which the writer copies
    // unchanged.
    EXPECT_EQ(memcmp(&stored, &expected, sizeof(stored)), 0);
    // The writer zeroes a copy, so the caller's record keeps its account.
    EXPECT_STREQ(record.user, "YWRtaW4=");
}

TEST(SettingsTrailer, FoundOnlyAtTheVeryEnd) {
    const CameraRecord record = SampleRecord();
    const Bytes good = FileWithTrailer(500, record);
    Bytes moved = good;
    moved.push_back(0);  // one byte after the trailer: the tag is no longer at size - 2993
    Bytes wrongTag = good;
    // Byte 500 is the first tag byte after 500 picture bytes; a change of case there is enough to
    // refuse the trailer.
    wrongTag[500] = 'h';
    const Bytes onlyTrailer = FileWithTrailer(0, record);
    // The 2992-byte case is a trailer without its first byte, refused by size before any tag
    // check.
    struct Case {
        const char* what;
        Bytes bytes;
        bool found;
    } const cases[] = {
        {"picture then trailer", good, true},
        {"trailer alone, 2993 bytes", onlyTrailer, true},
        {"a byte after the trailer", moved, false},
        {"tag differs in case", wrongTag, false},
        {"2992 bytes", Bytes(good.end() - 2992, good.end()), false},
        {"empty", Bytes(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraRecord read;
        // Filled with 0x77 so that a refused parse can be seen to leave every byte as it was.
        memset(&read, 0x77, sizeof(read));
        EXPECT_EQ(ParseSnapshotTrailer(c.bytes.data(), c.bytes.size(), &read), c.found);
        if (c.found) {
            // Fields outside the sanitised ones come back exactly as written.
            EXPECT_EQ(read.outerRadius, 240);
            EXPECT_EQ(read.unnamed880[5], 0x5a);
            EXPECT_EQ(read.snapshotTime.year, 2024);
        } else {
            EXPECT_EQ(read.cameraType, 0x77777777);  // untouched
        }
    }
}

TEST(SettingsTrailer, RecordsFromFilesAreMadeSafe) {
    CameraRecord hostile;
    // Every byte is 'A', so no text field has a terminator and every flag and number is nonzero.
    memset(&hostile, 'A', sizeof(hostile));
    hostile.eventOn = 1;
    CameraRecord safe = hostile;
    SanitizeTrailerRecord(&safe);
    // Every text ends inside its field.
    EXPECT_EQ(strnlen(safe.host, sizeof(safe.host)), sizeof(safe.host) - 1);
    // No camera account read from a picture: both fields all zeros.
    EXPECT_EQ(std::string(safe.user, sizeof(safe.user)), std::string(sizeof(safe.user), '\0'));
    EXPECT_EQ(std::string(safe.password, sizeof(safe.password)), std::string(sizeof(safe.password), '\0'));
    // Ending a text at its last byte leaves N - 1 characters.
    EXPECT_EQ(strnlen(safe.alias, sizeof(safe.alias)), sizeof(safe.alias) - 1);
    EXPECT_EQ(strnlen(safe.macText, sizeof(safe.macText)), sizeof(safe.macText) - 1);
    EXPECT_EQ(strnlen(safe.recordTag, sizeof(safe.recordTag)), sizeof(safe.recordTag) - 1);
    // The location may run on over the annotation bytes, and ends there.
    EXPECT_EQ(strnlen(safe.location, 160), 158u);
    // No library or function named by a picture.
    EXPECT_EQ(safe.eventOn, 0);
    // The event library and function are zeroed entirely, not merely ended.
    EXPECT_EQ(safe.eventLibrary[0], 0);
    EXPECT_EQ(safe.eventFunction[0], 0);
    EXPECT_EQ(safe.ownerView, 0u);
    // Numbers and unnamed bytes are left as they came.
    EXPECT_EQ(memcmp(safe.maskCells, hostile.maskCells, sizeof(safe.maskCells)), 0);
    // Numbers are not range-checked: lensType keeps whatever the file held.
    EXPECT_EQ(safe.lensType, hostile.lensType);
    EXPECT_EQ(memcmp(safe.unnamed880, hostile.unnamed880, sizeof(safe.unnamed880)), 0);
}

// 79 UTF-16 characters and a terminator are 160 bytes from location on; sanitising zeroes only the
// last two of them, which already hold the terminator, so the text survives.
TEST(SettingsTrailer, AnnotationOf79CharactersSurvivesReading) {
    CameraRecord record = SampleRecord();
    wchar_t annotation[80];
    // Letters cycle a to z, so no character is zero before the terminator.
    for (int i = 0; i < 79; ++i) annotation[i] = static_cast<wchar_t>(L'a' + i % 26);
    annotation[79] = 0;
    memcpy(record.location, annotation, sizeof(annotation));
    const Bytes file = FileWithTrailer(10, record);
    CameraRecord read;
    ASSERT_TRUE(ParseSnapshotTrailer(file.data(), file.size(), &read));
    EXPECT_EQ(memcmp(read.location, annotation, sizeof(annotation)), 0);
}

TEST(SettingsTrailer, WritersGoOverAnOldTrailerOrAfterThePicture) {
    struct Case {
        uint64_t size;
        bool hasTrailer;
        uint64_t offset;
    } const cases[] = {
        {10000, true, 10000 - 2993}, {10000, false, 10000}, {2993, true, 0}, {100, false, 100}, {0, false, 0},
        {100, true, 100},  // a short file cannot hold one
    };
    // The offset is fileSize - 2993 only when there is a trailer and the file can hold one, else
    // the end of the file.
    for (const Case& c : cases) EXPECT_EQ(TrailerWriteOffset(c.size, c.hasTrailer), c.offset) << c.size;
}

// Packed DIBs: a block with a header, a table and rows of one test image.
Bytes PackedDib(int width, int height, int bits, int entries, uint32_t compression = kDibRgb) {
    // The block is a 40-byte header, 12 mask bytes for bitfields, 4 bytes per table entry, then
    // rows padded to DibRowBytes.
    const size_t stride = DibRowBytes(width, bits);
    Bytes block(40 + (compression == kDibBitfields ? 12 : 0) + entries * 4 + stride * height, 0);
    WriteDibInfoHeader(block.data(), width, height, bits, entries);
    // Byte 16 of the header is the compression field, set after WriteDibInfoHeader has written the
    // rest.
    block[16] = static_cast<uint8_t>(compression);
    return block;
}

TEST(PackedDib, ReadsLayoutsAndRefusesBlocksTooSmallForThem) {
    struct Case {
        const char* what;
        Bytes block;
        bool ok;
    };
    std::vector<Case> cases;
    cases.push_back({"24 bits", PackedDib(5, 3, 24, 0), true});
    cases.push_back({"8 bits, full table", PackedDib(5, 3, 8, 256), true});
    cases.push_back({"4 bits, 3 colours used", PackedDib(5, 3, 4, 3), true});
    cases.push_back({"32 bits with masks", PackedDib(5, 3, 32, 0, kDibBitfields), true});
    Bytes shortRows = PackedDib(5, 3, 24, 0);
    // One byte short of the last row.
    shortRows.pop_back();
    cases.push_back({"one byte short", shortRows, false});
    Bytes negative = PackedDib(5, 3, 24, 0);
    // Setting the height's top byte makes it negative, and such a block is refused.
    negative[11] = 0xFF;  // height -
    cases.push_back({"negative height", negative, false});
    Bytes hugeTable = PackedDib(5, 3, 8, 256);
    // Colours used, at offset 32, becomes 65535, a table of 262140 bytes, far past the block.
    hugeTable[32] = 0xFF;  // 65535 colours used
    hugeTable[33] = 0xFF;
    cases.push_back({"table past the block", hugeTable, false});
    Bytes rle = PackedDib(5, 3, 8, 256);
    // Compression 1 is run-length coding, which the reader refuses.
    rle[16] = 1;
    cases.push_back({"run-length", rle, false});
    Bytes wide = PackedDib(5, 3, 24, 0);
    // A top width byte of 0x7F makes the row size far larger than the block.
    wide[7] = 0x7F;  // width 2^31 - ...
    cases.push_back({"enormous width", wide, false});
    const Bytes whole = PackedDib(5, 3, 24, 0);
    // The header alone leaves no room for table or rows.
    cases.push_back({"header only", Bytes(whole.begin(), whole.begin() + 40), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DibLayout layout;
        EXPECT_EQ(ParsePackedDib(c.block.data(), c.block.size(), &layout), c.ok);
    }
}

TEST(PackedDib, ExpandsEveryDepthToBlueGreenRed) {
    // 1 bit: two table colours.
    Bytes mono = PackedDib(9, 1, 1, 2);
    const uint8_t table[8] = {10, 20, 30, 0, 200, 210, 220, 0};
    memcpy(&mono[40], table, 8);
    mono[48] = 0x80;  // pixel 0 set
    mono[49] = 0x80;  // pixel 8 set
    DibLayout layout;
    ASSERT_TRUE(ParsePackedDib(mono.data(), mono.size(), &layout));
    uint8_t row[27];
    ExpandDibRowToBgr24(layout, 0, row);
    EXPECT_EQ(row[0], 200);
    EXPECT_EQ(row[3], 10);
    EXPECT_EQ(row[24], 200);
    EXPECT_EQ(row[26], 220);

    // 4 bits with 3 used colours: index 5 is past the table and gives black.
    Bytes nibble = PackedDib(2, 1, 4, 3);
    // The table takes 12 bytes, so the row starts at 52; 0x25 gives pixel 0 entry 2 (blue 99) and
    // pixel 1 index 5, past the table, so black.
    nibble[40 + 4 * 2] = 99;
    nibble[40 + 12] = 0x25;
    ASSERT_TRUE(ParsePackedDib(nibble.data(), nibble.size(), &layout));
    ExpandDibRowToBgr24(layout, 0, row);
    EXPECT_EQ(row[0], 99);
    EXPECT_EQ(row[3], 0);

    // 16 bits, 5-5-5: full red.
    Bytes high = PackedDib(1, 1, 16, 0);
    // 0x7C00 in little-endian order sets the five red bits of 5-5-5, and red 31 expands to 255.
    high[40] = 0x00;
    high[41] = 0x7C;
    ASSERT_TRUE(ParsePackedDib(high.data(), high.size(), &layout));
    ExpandDibRowToBgr24(layout, 0, row);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[2], 255);

    // 32 bits: alpha dropped.
    Bytes full = PackedDib(1, 1, 32, 0);
    // Stored as blue, green, red and alpha; the alpha byte 4 is dropped.
    const uint8_t pixel[4] = {1, 2, 3, 4};
    memcpy(&full[40], pixel, 4);
    ASSERT_TRUE(ParsePackedDib(full.data(), full.size(), &layout));
    ExpandDibRowToBgr24(layout, 0, row);
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 2);
    EXPECT_EQ(row[2], 3);
}

}  // namespace
