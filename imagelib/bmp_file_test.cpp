// BMP files: round trips, core headers, files without a head, hostile files
// and failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagelib/dib_test_support.h"
#include "tests/support/temp_folder.h"

using dibtest::Dib;
using dibtest::PatternImage;
using dibtest::Snapshot;
using zentri_test::NamesIn;
using zentri_test::ReadWholeFile;
using zentri_test::TempFolder;
using zentri_test::WriteWholeFile;

namespace {

// Reads a little-endian 32-bit field at byte offset at, low byte first; the top byte is cast to
// uint32_t so that shifting it by 24 cannot push into the sign bit of an int. For example, bytes
// 36 00 00 00 give 54.
uint32_t Field32(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24; }

// Writes v little-endian at offset at; the caller must leave four bytes of room, since operator[]
// does not check bounds.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes the low 16 bits of v, low byte first, at offset at and at + 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Colour table and pixels must come back exactly; the header too, but for a
// zero image size or colour count, which come back filled in.
void ExpectSameImage(const Snapshot& wrote, const Snapshot& read) {
    // A 5x3 image at 24 bits has a stride of 16, so a zero biSizeImage is expected back as 48. A
    // zero biClrUsed is expected back as the table length the snapshot reports.
    BITMAPINFOHEADER want = wrote.header();
    if (want.biSizeImage == 0) want.biSizeImage = static_cast<DWORD>(wrote.stride() * wrote.height());
    if (want.biClrUsed == 0) want.biClrUsed = wrote.colors();
    // Compares the whole 40-byte header byte for byte against the filled-in copy, not field by
    // field.
    EXPECT_EQ(std::memcmp(&read.header(), &want, sizeof want), 0);
    // The pixel offset must match, so that the range compared below covers the same bytes in both
    // snapshots.
    ASSERT_EQ(read.pixelOffset(), wrote.pixelOffset());
    const size_t end = wrote.pixelOffset() + wrote.stride() * wrote.height();
    ASSERT_GE(read.bytes.size(), end);
    // Starts at byte 40, skipping the header that was compared above with its adjustments. It
    // covers the colour table, any masks and every pixel row up to end.
    EXPECT_TRUE(std::equal(wrote.bytes.begin() + 40, wrote.bytes.begin() + end, read.bytes.begin() + 40));
}

TEST(BmpFiles, RoundTripKeepsTableAndPixels) {
    struct Shape {
        int width, height, bits;
        uint32_t used;
    };
    // Every bit depth appears. The {5, 3, 8, 17} case stores a table of 17 entries instead of 256,
    // to check that a short table survives.
    const Shape shapes[] = {{9, 3, 1, 0}, {5, 2, 4, 0}, {5, 3, 8, 0}, {5, 3, 8, 17},
                            {3, 3, 16, 0}, {5, 2, 24, 0}, {1, 1, 24, 0}, {3, 2, 32, 0}};
    TempFolder folder;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.bits << " bits, " << s.used << " used");
        Dib d = PatternImage(s.width, s.height, s.bits);
        if (s.used != 0) {
            // The header sits at the start of the DIB's global memory block; the block is unlocked
            // again before WriteDIB reads it.
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(d.get()));
            h->biClrUsed = s.used;
            GlobalUnlock(d.get());
        }
        const std::string path = folder.File("round.bmp");
        ASSERT_EQ(WriteDIB(path.c_str(), d.get()), 1);
        const Snapshot wrote(d.get());
        const std::vector<uint8_t> file = ReadWholeFile(path);
        // The file is the packed DIB with a 14-byte file head in front of it.
        ASSERT_EQ(file.size(), wrote.bytes.size() + 14);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        // Offset 2 holds the file size and offset 6 the two reserved words. Offset 10 counts the
        // pixel offset from the start of the file, hence 14 plus the offset within the packed DIB.
        EXPECT_EQ(Field32(file, 2), file.size());
        EXPECT_EQ(Field32(file, 6), 0u);
        EXPECT_EQ(Field32(file, 10), 14 + wrote.pixelOffset());
        EXPECT_TRUE(std::equal(wrote.bytes.begin(), wrote.bytes.end(), file.begin() + 14));

        Dib read(OpenDIB(path.c_str()));
        ASSERT_TRUE(read);
        ExpectSameImage(wrote, Snapshot(read.get()));

        // The same packed DIB without the file head reads the same.
        const std::string bare = folder.File("bare.dib");
        // Writing from byte 14 drops the file head, leaving only the packed DIB.
        ASSERT_TRUE(WriteWholeFile(bare, file.data() + 14, file.size() - 14));
        Dib readBare(OpenDIB(bare.c_str()));
        ASSERT_TRUE(readBare);
        EXPECT_EQ(Snapshot(readBare.get()).bytes, Snapshot(read.get()).bytes);
    }
}

TEST(BmpFiles, MaskedImagesKeepTheirMasks) {
    // A hand-built 2x2 image at 16 bits: 14 head bytes, a 40-byte header, three 4-byte masks and
    // two rows of stride 4, so 82 bytes in all.
    std::vector<uint8_t> file(14 + 40 + 12 + 2 * 4 * 2, 0);
    file[0] = 'B', file[1] = 'M';
    Put32(file, 10, 14 + 40 + 12);
    Put32(file, 14, 40);
    Put32(file, 18, 2);
    Put32(file, 22, 2);
    Put16(file, 26, 1);
    Put16(file, 28, 16);
    Put32(file, 30, BI_BITFIELDS);
    // The masks at 54, 58 and 62 are the red, green and blue fields of a 5-6-5 pixel.
    Put32(file, 54, 0xF800), Put32(file, 58, 0x07E0), Put32(file, 62, 0x001F);
    // Each pixel byte holds its own offset, so a pixel read back shows where it came from.
    for (size_t i = 66; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i);
    TempFolder folder;
    const std::string path = folder.File("masks.bmp");
    ASSERT_TRUE(WriteWholeFile(path, file.data(), file.size()));
    Dib d(OpenDIB(path.c_str()));
    ASSERT_TRUE(d);
    const Snapshot s(d.get());
    // In the packed DIB the masks follow the 40-byte header, at 40, 44 and 48.
    EXPECT_EQ(Field32(s.bytes, 40), 0xF800u);
    EXPECT_EQ(Field32(s.bytes, 48), 0x001Fu);
    EXPECT_EQ(s.pixel(0, 1), 66u | 67u << 8);  // the bottom row comes first in the file
}

// Builds a file with a 12-byte core header, which has 16-bit width and height fields and 3-byte
// table entries. Only depths of 8 bits or fewer get a table, of 2^bits entries. The stride rounds
// each row up to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12, and at 8 bits gives 4.
std::vector<uint8_t> CoreFile(int width, int height, int bits) {
    const int entries = bits <= 8 ? 1 << bits : 0;
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // For example, 3x2 at 8 bits gives 14 + 12 + 768 + 8 = 802 bytes.
    std::vector<uint8_t> file(14 + 12 + entries * 3 + stride * height, 0);
    file[0] = 'B', file[1] = 'M';
    Put32(file, 2, static_cast<uint32_t>(file.size()));
    Put32(file, 10, static_cast<uint32_t>(14 + 12 + entries * 3));
    Put32(file, 14, 12);
    Put16(file, 18, static_cast<uint16_t>(width));
    Put16(file, 20, static_cast<uint16_t>(height));
    Put16(file, 22, 1);
    Put16(file, 24, static_cast<uint16_t>(bits));
    for (int i = 0; i < entries; ++i) {
        file[26 + 3 * i] = static_cast<uint8_t>(i);            // blue
        file[26 + 3 * i + 1] = static_cast<uint8_t>(255 - i);  // green
        file[26 + 3 * i + 2] = static_cast<uint8_t>(i / 2);    // red
    }
    // Pixel bytes are i * 7 truncated to 8 bits, so rows differ and misplaced data shows.
    for (size_t i = 26 + entries * 3; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7);
    return file;
}

TEST(BmpFiles, CoreHeadersBecomeInfoHeaders) {
    TempFolder folder;
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const std::vector<uint8_t> file = CoreFile(3, 2, bits);
        const std::string path = folder.File("core.bmp");
        ASSERT_TRUE(WriteWholeFile(path, file.data(), file.size()));
        Dib d(OpenDIB(path.c_str()));
        ASSERT_TRUE(d);
        const Snapshot s(d.get());
        // The 8-bit file's 256 three-byte entries should come back as biClrUsed 256; a 24-bit file
        // has no table.
        const int entries = bits == 8 ? 256 : 0;
        EXPECT_EQ(s.header().biSize, 40u);
        EXPECT_EQ(s.width(), 3);
        EXPECT_EQ(s.height(), 2);
        EXPECT_EQ(s.bits(), bits);
        EXPECT_EQ(s.header().biClrUsed, static_cast<DWORD>(entries));
        EXPECT_EQ(s.header().biSizeImage, s.stride() * 2);
        // Each 3-byte core entry must become a 4-byte entry in the same blue, green, red order,
        // with its fourth byte zero.
        for (int i = 0; i < entries; ++i) {
            const uint8_t* e = s.entry(static_cast<uint32_t>(i));
            ASSERT_EQ(e[0], i);
            ASSERT_EQ(e[1], 255 - i);
            ASSERT_EQ(e[2], i / 2);
            ASSERT_EQ(e[3], 0);
        }
        const size_t pixels = 26 + entries * 3;
        // Core and info headers share the row layout, so the pixel bytes must be copied unchanged.
        EXPECT_TRUE(std::equal(file.begin() + pixels, file.end(), s.bytes.begin() + s.pixelOffset()));
    }
}

TEST(BmpFiles, ReadsPixelsWhereTheHeadSays) {
    Dib d = PatternImage(5, 3, 24);
    TempFolder folder;
    const std::string path = folder.File("gap.bmp");
    ASSERT_EQ(WriteDIB(path.c_str(), d.get()), 1);
    std::vector<uint8_t> file = ReadWholeFile(path);
    // At 24 bits with no table the pixels start at 54 = 14 + 40. Inserting ten bytes moves them to
    // 64, and the offset field at 10 is set to match.
    file.insert(file.begin() + 54, 10, 0xCC);  // ten bytes between header and pixels
    Put32(file, 10, 64);
    ASSERT_TRUE(WriteWholeFile(path, file.data(), file.size()));
    Dib read(OpenDIB(path.c_str()));
    ASSERT_TRUE(read);
    ExpectSameImage(Snapshot(d.get()), Snapshot(read.get()));
}

// A hostile variant of a valid file: OpenDIB must refuse it.
struct Hostile {
    const char* what;
    int bits;  // of the valid file it starts from
    void (*spoil)(std::vector<uint8_t>& file);
};

// The offsets are those of the file head and info header: 14 size, 18 width, 22 height, 26 planes,
// 28 bit count, 30 compression, 34 image size and 46 colours used. The cuts at 14 + 40 + 1024 and
// 14 + 40 + 100 keep all, or only part, of the 8-bit file's 256-entry table. An offset of 54 for
// an 8-bit file points into that table.
const Hostile kHostile[] = {
    {"108-byte header", 24, [](std::vector<uint8_t>& f) { Put32(f, 14, 108); }},
    {"124-byte header", 24, [](std::vector<uint8_t>& f) { Put32(f, 14, 124); }},
    {"header size 0", 24, [](std::vector<uint8_t>& f) { Put32(f, 14, 0); }},
    {"no planes", 24, [](std::vector<uint8_t>& f) { Put16(f, 26, 0); }},
    {"two planes", 24, [](std::vector<uint8_t>& f) { Put16(f, 26, 2); }},
    {"0 bits", 24, [](std::vector<uint8_t>& f) { Put16(f, 28, 0); }},
    {"7 bits", 8, [](std::vector<uint8_t>& f) { Put16(f, 28, 7); }},
    {"64 bits", 24, [](std::vector<uint8_t>& f) { Put16(f, 28, 64); }},
    {"JPEG inside", 24, [](std::vector<uint8_t>& f) { Put32(f, 30, 4); }},
    {"PNG inside", 24, [](std::vector<uint8_t>& f) { Put32(f, 30, 5); }},
    {"RLE8 on 4 bits", 4, [](std::vector<uint8_t>& f) { Put32(f, 30, BI_RLE8); }},
    {"masks on 8 bits", 8, [](std::vector<uint8_t>& f) { Put32(f, 30, BI_BITFIELDS); }},
    {"unknown compression", 24, [](std::vector<uint8_t>& f) { Put32(f, 30, 99); }},
    {"257 colours", 8, [](std::vector<uint8_t>& f) { Put32(f, 46, 257); }},
    {"17 colours in 4 bits", 4, [](std::vector<uint8_t>& f) { Put32(f, 46, 17); }},
    {"no width", 24, [](std::vector<uint8_t>& f) { Put32(f, 18, 0); }},
    {"negative width", 24, [](std::vector<uint8_t>& f) { Put32(f, 18, static_cast<uint32_t>(-5)); }},
    {"no height", 24, [](std::vector<uint8_t>& f) { Put32(f, 22, 0); }},
    {"top-down", 24, [](std::vector<uint8_t>& f) { Put32(f, 22, static_cast<uint32_t>(-3)); }},
    {"huge width", 24, [](std::vector<uint8_t>& f) { Put32(f, 18, 0x7FFFFFFF); }},
    {"huge height", 32, [](std::vector<uint8_t>& f) { Put32(f, 22, 0x40000000); }},
    {"width times height overflows", 32, [](std::vector<uint8_t>& f) { Put32(f, 18, 0x10000), Put32(f, 22, 0x10000); }},
    {"last byte missing", 24, [](std::vector<uint8_t>& f) { f.pop_back(); }},
    {"no pixels", 8, [](std::vector<uint8_t>& f) { f.resize(14 + 40 + 1024); }},
    {"colour table cut", 8, [](std::vector<uint8_t>& f) { f.resize(14 + 40 + 100); }},
    {"header only", 24, [](std::vector<uint8_t>& f) { f.resize(54); }},
    {"header cut", 24, [](std::vector<uint8_t>& f) { f.resize(30); }},
    {"ten bytes", 24, [](std::vector<uint8_t>& f) { f.resize(10); }},
    {"empty", 24, [](std::vector<uint8_t>& f) { f.clear(); }},
    {"pixels inside the colour table", 8, [](std::vector<uint8_t>& f) { Put32(f, 10, 54); }},
    {"pixels beyond the end", 24, [](std::vector<uint8_t>& f) { Put32(f, 10, 0x7FFFFFF0); }},
    {"coded without a size", 8, [](std::vector<uint8_t>& f) { Put32(f, 30, BI_RLE8), Put32(f, 34, 0); }},
    {"coded size beyond the end", 8, [](std::vector<uint8_t>& f) { Put32(f, 30, BI_RLE8), Put32(f, 34, 100000); }},
};

TEST(BmpFiles, RefusesHostileFiles) {
    TempFolder folder;
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.what);
        // The same 5x3 shape is used at the bit depth each case names.
        Dib d = PatternImage(5, 3, h.bits);
        const std::string path = folder.File("hostile.bmp");
        ASSERT_EQ(WriteDIB(path.c_str(), d.get()), 1);
        std::vector<uint8_t> file = ReadWholeFile(path);
        h.spoil(file);
        ASSERT_TRUE(WriteWholeFile(path, file.data(), file.size()));
        Dib read(OpenDIB(path.c_str()));
        // Dib tests false when OpenDIB returned no handle.
        EXPECT_FALSE(read);
    }
    // A file that does not exist and a null path also give a null handle, not a crash.
    EXPECT_EQ(OpenDIB(folder.File("missing.bmp").c_str()), nullptr);
    EXPECT_EQ(OpenDIB(nullptr), nullptr);
}

TEST(WriteDIB, FailureLeavesNoFileBehind) {
    TempFolder folder;
    Dib d = PatternImage(5, 3, 24);
    // The subfolder named in the path does not exist, so the write fails; the folder stays empty,
    // with no part file either.
    EXPECT_EQ(WriteDIB(folder.File("no such folder\\x.bmp").c_str(), d.get()), 0);
    EXPECT_TRUE(NamesIn(folder.path()).empty());

    // A folder of that name cannot be replaced by the file.
    ASSERT_TRUE(CreateDirectoryA(folder.File("taken").c_str(), nullptr));
    // The folder of that name stays and no other name appears beside it.
    EXPECT_EQ(WriteDIB(folder.File("taken").c_str(), d.get()), 0);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"taken"});

    // A null DIB and a null path each fail with 0.
    EXPECT_EQ(WriteDIB(folder.File("null.bmp").c_str(), nullptr), 0);
    EXPECT_EQ(WriteDIB(nullptr, d.get()), 0);
}

TEST(WriteDIB, ReplacesAnOlderFile) {
    TempFolder folder;
    const std::string path = folder.File("old.bmp");
    // The older file is 38 bytes, a different size from the new one, so a leftover tail would show
    // in the size check below.
    ASSERT_TRUE(WriteWholeFile(path, "older and longer contents of this file", 38));
    Dib d = PatternImage(2, 2, 24);
    ASSERT_EQ(WriteDIB(path.c_str(), d.get()), 1);
    // The file must be exactly the DIB's global block plus the 14-byte head, with nothing of the
    // longer old contents kept.
    EXPECT_EQ(ReadWholeFile(path).size(), GlobalSize(d.get()) + 14);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"old.bmp"});
}

TEST(WriteDIBEx, WritesUnchangedWhenNothingChanges) {
    TempFolder folder;
    Dib d = PatternImage(5, 3, 24);
    ASSERT_EQ(WriteDIB(folder.File("plain.bmp").c_str(), d.get()), 1);
    ASSERT_EQ(WriteDIBEx(folder.File("same.bmp").c_str(), d.get(), 24, BI_RGB), 1);
    // A depth of 0 and a compression of 0, like 24 and BI_RGB for a 24-bit image, must give bytes
    // identical to plain WriteDIB.
    ASSERT_EQ(WriteDIBEx(folder.File("zero.bmp").c_str(), d.get(), 0, 0), 1);
    const auto plain = ReadWholeFile(folder.File("plain.bmp"));
    EXPECT_EQ(ReadWholeFile(folder.File("same.bmp")), plain);
    EXPECT_EQ(ReadWholeFile(folder.File("zero.bmp")), plain);
    // RLE4 at 8 bits is refused, as is a null DIB.
    EXPECT_EQ(WriteDIBEx(folder.File("bad.bmp").c_str(), d.get(), 8, BI_RLE4), 0);
    EXPECT_EQ(WriteDIBEx(folder.File("null.bmp").c_str(), nullptr, 24, 0), 0);
}

// A part that a writer killed mid-write left beside a picture goes with the
// next write of that kind of file into the folder; other files stay.
TEST(WriteDIB, APartLeftByAKilledWriterGoesWithTheNextWrite) {
    TempFolder folder;
    // The part file belongs to scene.bmp, yet writing next.bmp must remove it, while notes.txt
    // stays.
    ASSERT_TRUE(WriteWholeFile(folder.File("scene.bmp.0badf00d.part"), "half", 4));
    ASSERT_TRUE(WriteWholeFile(folder.File("notes.txt"), "kept", 4));
    Dib d = PatternImage(5, 3, 24);
    ASSERT_EQ(WriteDIB(folder.File("next.bmp").c_str(), d.get()), 1);
    std::vector<std::string> names = NamesIn(folder.path());
    // Sorted, so the check does not depend on the order in which NamesIn lists the folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"next.bmp", "notes.txt"}));
}

}  // namespace
