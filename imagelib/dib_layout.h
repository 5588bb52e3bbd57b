// The packed DIB layout, described from its header bytes alone (no Windows
// headers), so that header arithmetic and block validation can be tested and
// reused without the graphics device interface.
//
// A packed DIB: a 40-byte info header (or a 12-byte core header), then the
// colour table (three 32-bit masks in front of it with BI_BITFIELDS), then the
// pixel rows bottom row first, each padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvdib {

// BITMAPINFOHEADER, spelled out with fixed-width fields.
struct DibInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
static_assert(sizeof(DibInfoHeader) == 40);
static_assert(offsetof(DibInfoHeader, bitCount) == 14);
static_assert(offsetof(DibInfoHeader, compression) == 16);
static_assert(offsetof(DibInfoHeader, sizeImage) == 20);
static_assert(offsetof(DibInfoHeader, clrUsed) == 32);

// BITMAPCOREHEADER.
struct DibCoreHeader {
    uint32_t size;
    uint16_t width;
    uint16_t height;
    uint16_t planes;
    uint16_t bitCount;
};
static_assert(sizeof(DibCoreHeader) == 12);
static_assert(offsetof(DibCoreHeader, bitCount) == 10);

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kMaskBytes = 12;

constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitfields = 3;

// No block the library makes or accepts is larger: every size fits the
// 32-bit results of the size routines and a 32-bit address space.
constexpr uint64_t kMaxDibBlockBytes = 0x7FFFFFFF;

// A 40-byte header as the library makes it: planes 1, resolutions and colour
// counts 0.
DibInfoHeader MakeInfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                             uint32_t sizeImage);

// Whether a depth (1, 4, 8, 16, 24 or 32) may have this compression.
bool CompressionFitsDepth(uint16_t bits, uint32_t compression);

// Requested bits per pixel rounded up to 1, 4, 8, 16, 24 or 32, compared as
// an unsigned 16-bit value (so a negative request gives 32).
uint16_t NormaliseBitCount(int bits);

// Bytes of one pixel row: ((width x bits + 31) / 32) x 4, bits normalised.
uint64_t DIBRowBytes(int bits, uint64_t width);

// The header routines' arithmetic on a header's bytes. A header whose size
// field is not 40 is read as a core header.
uint32_t HeaderWidth(const void* header);
uint32_t HeaderHeight(const void* header);
uint16_t HeaderBitCount(const void* header);
uint32_t DibNumColorsOf(const void* header);
uint32_t DibPaletteSizeOf(const void* header);
// Bytes between header and pixels as the file and conversion routines count
// them: entries x 3 after a core header, entries x 4 + 12 with BI_BITFIELDS,
// entries x 4 otherwise.
uint32_t DIBColorTableBytes(const void* header);

// Bytes of a packed DIB as CreateDIB makes it (40-byte header, 2^bits colour
// entries up to 8 bits); 0 when negative or larger than kMaxDibBlockBytes.
uint64_t PackedDibBytes(uint64_t width, int64_t height, int bits);

// Where everything lies in one block, checked against the block's size.
struct DibLayout {
    uint32_t headerSize;     // 40 or 12
    int32_t width;           // >= 0
    int32_t height;          // >= 0
    uint16_t bitCount;       // 1, 4, 8, 16, 24 or 32
    uint32_t compression;
    uint32_t colors;         // colour-table entries
    uint32_t entrySize;      // 4 (RGBQUAD) or 3 (RGBTRIPLE, core header)
    uint32_t entriesOffset;  // first colour entry (after the masks)
    uint32_t pixelOffset;    // first byte of the bottom row
    uint64_t rowBytes;
    uint64_t pixelBytes;     // rows x height; the coded size of an RLE image
    bool Indexed() const { return bitCount <= 8; }
};

// Describes a block of `size` bytes. False when the header is neither a 40-
// nor a 12-byte header, has a negative size or a side of 0, an unknown depth
// or compression,
// more colour entries than its depth can index, or when the pixels would not
// fit in the block.
bool DescribeDib(const uint8_t* block, size_t size, DibLayout* layout);

}  // namespace qvdib
