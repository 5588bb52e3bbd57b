// Pixel work on DIB rows, without Windows headers: the image routines lock
// their blocks, check the layout (imagelib/dib_layout.h) and hand the rows
// here. Rows are bottom-up: row 0 is the bottom row of the picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvdib {

struct PixelRows {
    uint8_t* bits;     // the bottom row
    size_t stride;     // row bytes, a multiple of 4
    int width;
    int height;
    int bitCount;      // 1, 4, 8, 16, 24 or 32

    uint8_t* Row(int memoryRow) const { return bits + stride * static_cast<size_t>(memoryRow); }
};

// Colour index of pixel x of an indexed row (1 bit: most significant bit
// first; 4 bits: high nibble first).
inline unsigned IndexAt(const uint8_t* row, int x, int bits) {
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
    default: return row[x];
    }
}

inline void SetIndexAt(uint8_t* row, int x, int bits, unsigned index) {
    switch (bits) {
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(index & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case 4:
        row[x >> 1] = static_cast<uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | (index & 0x0F)
                                                   : (row[x >> 1] & 0x0F) | (index << 4));
        break;
    default: row[x] = static_cast<uint8_t>(index);
    }
}

// Geometry copies: `to` has the same depth as `from` (and, for the turns,
// exchanged width and height) and starts zeroed. Filler bytes at the row ends
// are never moved into the picture.
void MirrorPixels(const PixelRows& from, const PixelRows& to);  // 32 bits: alpha left 0
void FlipPixels(const PixelRows& from, const PixelRows& to);
void TurnPixelsLeft(const PixelRows& from, const PixelRows& to);   // counter-clockwise
void TurnPixelsRight(const PixelRows& from, const PixelRows& to);  // clockwise

// Inverts every byte of every row (filler bytes included).
void InvertRows(const PixelRows& rows);

// Colour tables as the block holds them: `entrySize` bytes per entry, blue,
// green, red first. Indices without an entry read as black.
struct ColorTable {
    const uint8_t* entries;
    uint32_t count;
    uint32_t entrySize;
};

// 1/4/8-bit rows to 24-bit rows through the colour table.
void ExpandIndexedTo24(const PixelRows& from, const ColorTable& table, const PixelRows& to);
// 32-bit rows to 24-bit rows (alpha dropped).
void Copy32To24(const PixelRows& from, const PixelRows& to);

// Copies the rectangle whose top-left pixel is x of row y counted from the top
// into `rgb`: top row first, red, green, blue, no filler. Indexed pixels go
// through `triplets` (red, green, blue per entry, `count` entries); 24- and
// 32-bit pixels are reordered. The caller has checked the rectangle.
void RectToRgb(const PixelRows& from, const uint8_t* triplets, uint32_t count, int x, int y,
               int width, int height, uint8_t* rgb);
// Packs an RGB buffer of to.width x to.height (top row first) into rows:
// 24-bit rows get blue, green, red; indexed rows the first of `count`
// triplets equal to the pixel, or 0 when none is.
void PackRgb(const uint8_t* rgb, const uint8_t* triplets, uint32_t count, const PixelRows& to);

// Grey of a colour: 0.30 red + 0.59 green + 0.11 blue, rounded.
inline uint8_t GreyOf(unsigned red, unsigned green, unsigned blue) {
    return static_cast<uint8_t>((30 * red + 59 * green + 11 * blue + 50) / 100);
}

// In-place colour work on 24- or 32-bit rows (alpha and filler unchanged).
void GreyPixels(const PixelRows& rows);
void FillPixels(const PixelRows& rows, uint8_t blue, uint8_t green, uint8_t red);

// Bilinear resize of 24- or 32-bit rows into 24-bit rows (floating point, for
// small images such as previews).
void ZoomBilinear(const PixelRows& from, const PixelRows& to);

// Popularity palette: counts colours as 5-6-5 keys and returns up to 256
// entries (blue, green, red, 0) of the most frequent keys, most frequent first.
struct ColorHistogram;
ColorHistogram* NewColorHistogram();  // nullptr when memory runs out
void FreeColorHistogram(ColorHistogram* histogram);
void CountHistogramColor(ColorHistogram* histogram, uint8_t blue, uint8_t green, uint8_t red);
void MostFrequentColors(ColorHistogram* histogram, uint8_t quads[256][4]);

// Channel masks of 16- and 32-bit pixels.
bool IsContiguousMask(uint32_t mask);
struct ChannelMask {
    uint32_t mask;   // reduced to its highest 8 bits
    int shift;       // lowest set bit
    int bits;
    uint8_t Value(uint32_t pixel) const {
        return static_cast<uint8_t>(((pixel & mask) >> shift) << (8 - bits));
    }
};
ChannelMask MakeChannelMask(uint32_t mask);  // mask must be non-zero

// Run-length coding of 8- or 4-bit rows (BI_RLE8, BI_RLE4). Returns the
// coded size, written into `out` of `capacity` bytes; 0 when it does not fit.
// RleCapacity bounds the coded size of any picture of that shape.
uint64_t RleCapacity(int bits, int width, int height);
uint64_t EncodeRle(const PixelRows& rows, uint8_t* out, uint64_t capacity);

}  // namespace qvdib
