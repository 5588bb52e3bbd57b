// Image handles and the header routines: shapes, colour counts, sizes.
#include <gtest/gtest.h>

#include "imagelib/dib_layout.h"
#include "imagelib/dib_test_support.h"

#include <cstring>
#include <utility>

using namespace qvdib;

using dibtest::Dib;
using dibtest::Snapshot;

namespace {

// Each case gives a requested depth, the depth it must round up to, and the colour-table entries
// that depth gets. Depths round up to the next of 1, 4, 8, 16 or 24. Anything above 24, including
// 33 and -1, gives 32. A requested depth of 5 becomes 8 bits with 256 entries, and 9 becomes 16
// bits with no table.
TEST(CreateDIB, RoundsDepthAndStartsBlack) {
    struct Case {
        int requested;
        int bits;
        uint32_t entries;
    };
    const Case cases[] = {
        {0, 1, 2},   {1, 1, 2},   {2, 4, 16},  {4, 4, 16},  {5, 8, 256}, {8, 8, 256},  {9, 16, 0},
        {16, 16, 0}, {17, 24, 0}, {24, 24, 0}, {25, 32, 0}, {32, 32, 0}, {33, 32, 0}, {-1, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        Dib d(CreateDIB(5, 3, c.requested));
        ASSERT_TRUE(d);
        Snapshot s(d.get());
        const BITMAPINFOHEADER& h = s.header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, 3);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biClrUsed, 0u);
        EXPECT_EQ(s.colors(), c.entries);
        // A block is header, then 4 bytes per table entry, then stride × 3 rows. For 8 bits at
        // width 5 with an 8-byte stride, that is 40 + 1024 + 24 = 1088.
        const size_t expected = 40 + c.entries * 4 + s.stride() * 3;
        EXPECT_EQ(GetDIBSize(5, 3, c.requested), expected);
        EXPECT_EQ(GetHDIBSize(d.get()), expected);
        EXPECT_GE(s.bytes.size(), expected);
        // Every byte after the header must be zero, both table and pixels, so a new image starts
        // with black entries and black pixels. The loop runs over the whole snapshot, which may be
        // longer than the computed size.
        for (size_t i = 40; i < s.bytes.size(); ++i) ASSERT_EQ(s.bytes[i], 0) << "byte " << i;
        EXPECT_EQ(GetDIBBitCount(d.get()), c.bits);
        EXPECT_EQ(IsValidDIB(d.get()), 1);
    }
}

// A negative height, a width that overflows, a 65536 × 65536 × 32 block past the size limit, and a
// side of 0 are all refused. GetDIBSize reports 0 for the same shapes.
TEST(CreateDIB, RefusesImpossibleShapes) {
    EXPECT_EQ(CreateDIB(10, -1, 24), nullptr);
    EXPECT_EQ(CreateDIB(0xFFFFFFFFu, 1, 32), nullptr);
    EXPECT_EQ(CreateDIB(65536, 65536, 32), nullptr);  // 16 GiB
    EXPECT_EQ(GetDIBSize(65536, 65536, 32), 0u);
    EXPECT_EQ(GetDIBSize(10, -1, 24), 0u);
    // No pixel routine can work on a side of 0.
    EXPECT_EQ(CreateDIB(0, 1000, 24), nullptr);
    EXPECT_EQ(CreateDIB(1000, 0, 8), nullptr);
    EXPECT_EQ(CreateDIB(0, 0, 32), nullptr);
}

// A block from another module with a side of 0 (the other side as large as
// a header can state): refused by every routine instead of being walked.
TEST(ZeroSidedBlocks, AreRefusedByThePixelRoutines) {
    // Each block holds only the 40-byte header and no pixels. One shape has width 0 with the
    // largest height, the other a large width with height 0. Every routine below must return its
    // failure value without touching pixel rows.
    for (const auto& shape : {std::pair<int, int>{0, 0x7FFFFFFF}, std::pair<int, int>{0x7FFFFFF0, 0}}) {
        SCOPED_TRACE(shape.first);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40);
        ASSERT_TRUE(block);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = shape.first;
        h.biHeight = shape.second;
        h.biPlanes = 1;
        h.biBitCount = 24;
        std::memcpy(GlobalLock(block), &h, sizeof h);
        GlobalUnlock(block);
        // All seven modes are tried, including the half turn, which DuplicateDIB builds from a
        // mirror and a flip.
        for (int mode : {DUPLICATE_COPY, DUPLICATE_MIRROR, DUPLICATE_FLIP, DUPLICATE_NEGATIVE, DUPLICATE_TURN_LEFT,
                         DUPLICATE_TURN_HALF, DUPLICATE_TURN_RIGHT})
            EXPECT_EQ(DuplicateDIB(block, mode), nullptr) << mode;
        EXPECT_EQ(Duplicate24BitsDIB(block), nullptr);
        EXPECT_EQ(ClipDIBRect(block, 0, 0, 1, 1), nullptr);
        EXPECT_EQ(GrayDIB(block), 0);
        GlobalFree(block);
    }
}

// Rows are padded to whole 4-byte words after the depth rounds up as in CreateDIB. At 1 bit, 33
// pixels are 33 bits, two words, 8 bytes. At 2 bits (counted as 4), 9 pixels are 36 bits, 8 bytes.
// At 17 bits (counted as 24), 1 pixel is 4 bytes. Width 0 gives 0.
TEST(DIBRowBytes, PadsRowsToFourBytes) {
    struct Case {
        int bits;
        uint64_t width;
        uint64_t bytes;
    };
    const Case cases[] = {
        {24, 1, 4}, {1, 33, 8}, {1, 32, 4}, {4, 3, 4},  {4, 9, 8},   {8, 5, 8},
        {16, 3, 8}, {24, 3, 12}, {32, 3, 12}, {2, 9, 8}, {17, 1, 4}, {24, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DIBRowBytes(c.bits, c.width), c.bytes) << c.bits << " x " << c.width;
}

// A header in a buffer of its own, with room for a table and pixels.
struct RawHeader {
    alignas(4) uint8_t bytes[2048] = {};
    RawHeader(uint32_t size, int width, int height, int bits, uint32_t used = 0, uint32_t compression = 0) {
        std::memcpy(bytes, &size, 4);
        if (size == 40) {
            BITMAPINFOHEADER h{};
            h.biSize = 40;
            h.biWidth = width;
            h.biHeight = height;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(bits);
            h.biCompression = compression;
            h.biClrUsed = used;
            std::memcpy(bytes, &h, sizeof h);
        } else {
            BITMAPCOREHEADER h{};
            h.bcSize = size;
            h.bcWidth = static_cast<WORD>(width);
            h.bcHeight = static_cast<WORD>(height);
            h.bcPlanes = 1;
            h.bcBitCount = static_cast<WORD>(bits);
            std::memcpy(bytes, &h, sizeof h);
        }
    }
};

// A set biClrUsed gives the colour count; only its low 16 bits count, so 0x10011 reads as 17.
// Otherwise depths up to 8 get 2^bits entries, and 0 bits counts one entry. Core entries are 3
// bytes, so 16 colours need 48. BI_BITFIELDS adds 12 mask bytes to the table bytes but nothing to
// PaletteSize.
TEST(HeaderRoutines, CountColoursAndTableBytes) {
    struct Case {
        const char* what;
        RawHeader header;
        int width, height, bits;
        int colors;
        uint32_t paletteSize;
        uint32_t tableBytes;
    };
    const Case cases[] = {
        {"8 bits, 17 used", RawHeader(40, 7, 2, 8, 17), 7, 2, 8, 17, 68, 68},
        {"8 bits, all", RawHeader(40, 7, 2, 8), 7, 2, 8, 256, 1024, 1024},
        {"24 bits", RawHeader(40, 7, 2, 24), 7, 2, 24, 0, 0, 0},
        {"no bits counts one", RawHeader(40, 7, 2, 0), 7, 2, 0, 1, 4, 4},
        {"used keeps its low 16 bits", RawHeader(40, 7, 2, 8, 0x10011), 7, 2, 8, 17, 68, 68},
        {"core 4 bits", RawHeader(12, 300, 200, 4), 300, 200, 4, 16, 48, 48},
        {"core 24 bits", RawHeader(12, 3, 2, 24), 3, 2, 24, 0, 0, 0},
        {"32-bit masks", RawHeader(40, 3, 2, 32, 0, BI_BITFIELDS), 3, 2, 32, 0, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const void* h = c.header.bytes;
        EXPECT_EQ(DIBWidth(h), c.width);
        EXPECT_EQ(DIBHeight(h), c.height);
        EXPECT_EQ(GetDIBBits(h), c.bits);
        EXPECT_EQ(DIBNumColors(h), c.colors);
        EXPECT_EQ(PaletteSize(h), c.paletteSize);
        EXPECT_EQ(DIBColorTableBytes(h), c.tableBytes);
        // The header size is read from byte 0 alone, which is enough for 40 and 12.
        const uint32_t headerSize = c.header.bytes[0];
        // The pixels are taken to start right after the header and PaletteSize bytes; the masks
        // are not counted.
        EXPECT_EQ(FindDIBBits(const_cast<uint8_t*>(c.header.bytes)), c.header.bytes + headerSize + c.paletteSize);
    }
    EXPECT_EQ(GetDIBBits(nullptr), 0);
}

TEST(HeaderRoutines, OtherHeaderSizesReadAsCoreHeaders) {
    // A core header reads its width and height as two 16-bit words at offset 4. Once the size is
    // patched to 108, the 32-bit width 0x00C80064 splits into 0x0064 = 100 and 0x00C8 = 200.
    RawHeader h(40, 0x00C80064, 0, 8);  // biWidth's halves 100 and 200 as a core header reads them
    const uint32_t v4 = 108;
    std::memcpy(h.bytes, &v4, 4);
    EXPECT_EQ(DIBWidth(h.bytes), 100);
    EXPECT_EQ(DIBHeight(h.bytes), 200);
}

TEST(HeaderRoutines, MaskedPixelsLieAfterTheMasks) {
    // FindDIBBits leaves the masks out: the pixels lie 12 bytes further on.
    RawHeader h(40, 3, 2, 32, 0, BI_BITFIELDS);
    // Here FindDIBBits gives byte 40, while the pixels start at 40 + 12 = 52.
    EXPECT_EQ(FindDIBBits(h.bytes) + 12, h.bytes + 40 + DIBColorTableBytes(h.bytes));
}

// A block passes only if its size covers header, table and pixels. An 8-bit 5 × 2 image needs 40 +
// 1024 + 2 rows of 8, so one byte less fails. A core 1-bit 9 × 2 image needs 12 + 2 × 3 + 2 × 4. A
// 32-bit masked 5 × 2 image needs 40 + 12 + 2 × 20. Refused: negative or zero sides, v4 headers,
// 12 bits, RLE8 on 4 bits, compression 4, masks on 24 bits, more colours than the depth indexes,
// and a short header.
TEST(DescribeDib, RefusesBlocksWhoseLayoutDoesNotFit) {
    struct Case {
        const char* what;
        RawHeader header;
        size_t size;
        bool ok;
    };
    const Case cases[] = {
        {"exact 8-bit", RawHeader(40, 5, 2, 8), 40 + 1024 + 16, true},
        {"one byte short", RawHeader(40, 5, 2, 8), 40 + 1024 + 15, false},
        {"more colours than 4 bits index", RawHeader(40, 5, 2, 4, 17), 2048, false},
        {"v4 header", RawHeader(108, 5, 2, 24), 2048, false},
        {"negative height", RawHeader(40, 5, -2, 24), 2048, false},
        {"negative width", RawHeader(40, -5, 2, 24), 2048, false},
        {"12 bits", RawHeader(40, 5, 2, 12), 2048, false},
        {"RLE8 on 4 bits", RawHeader(40, 5, 2, 4, 0, BI_RLE8), 2048, false},
        {"JPEG inside", RawHeader(40, 5, 2, 24, 0, 4), 2048, false},
        {"masks on 24 bits", RawHeader(40, 5, 2, 24, 0, BI_BITFIELDS), 2048, false},
        {"masks on 32 bits", RawHeader(40, 5, 2, 32, 0, BI_BITFIELDS), 40 + 12 + 40, true},
        {"core 1 bit", RawHeader(12, 9, 2, 1), 12 + 6 + 8, true},
        {"core short", RawHeader(12, 9, 2, 1), 12 + 6 + 7, false},
        {"huge height", RawHeader(40, 5, 0x7FFFFFFF, 24), 2048, false},
        {"width 0, huge height", RawHeader(40, 0, 0x7FFFFFFF, 24), 2048, false},
        {"height 0", RawHeader(40, 5, 0, 24), 2048, false},
        {"core header, width 0", RawHeader(12, 0, 2, 1), 2048, false},
        {"header only", RawHeader(40, 5, 2, 24), 39, false},
    };
    for (const Case& c : cases) {
        DibLayout layout;
        EXPECT_EQ(DescribeDib(c.header.bytes, c.size, &layout), c.ok) << c.what;
    }
}

// Every routine given a null handle returns its failure value, and FreeAlpha accepts null.
TEST(HandleRoutines, NullIsHarmless) {
    EXPECT_EQ(DestroyDIB(nullptr), 0);
    EXPECT_EQ(GetHDIBSize(nullptr), 0u);
    EXPECT_EQ(GetDIBBitCount(nullptr), 0);
    EXPECT_EQ(IsValidDIB(nullptr), 0);
    EXPECT_EQ(IsTrueColorDIB(nullptr), 0);
    EXPECT_EQ(CopyDIB(nullptr), nullptr);
    EXPECT_EQ(DIBOpaque(nullptr), 0);
    EXPECT_EQ(GetDIBRGBQuad(nullptr), nullptr);
    EXPECT_EQ(CreateDIBPalette(nullptr), nullptr);
    EXPECT_EQ(DuplicateDIB(nullptr, 1), nullptr);
    EXPECT_EQ(ClipDIBRect(nullptr, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(GrayDIB(nullptr), 0);
    EXPECT_EQ(BlackDIB(nullptr), 0);
    EXPECT_EQ(SingleColorDIB(nullptr, 0), 0);
    EXPECT_EQ(AllocAlpha(nullptr), nullptr);
    FreeAlpha(nullptr);
}

}  // namespace
