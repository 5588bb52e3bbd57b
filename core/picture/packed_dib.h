// Reading a packed device-independent bitmap (the layout inside a
// DibHandle: header, colour table or masks, bottom-up rows padded to 4
// bytes) from a block of known size, without windows.h. Blocks come from
// other modules and other libraries, so every offset is checked against the
// block's size before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kDibRgb = 0;        // BI_RGB
constexpr uint32_t kDibBitfields = 3;  // BI_BITFIELDS
constexpr size_t kDibInfoHeaderSize = 40;

struct DibLayout {
    int width;
    int height;               // rows are bottom-up
    int bitsPerPixel;         // 1, 4, 8, 16, 24 or 32
    uint32_t masks[3];        // red, green, blue for 16 and 32 bits
    const uint8_t* palette;   // blue, green, red, reserved entries
    int paletteEntries;
    const uint8_t* bits;      // first (bottom) row
    size_t stride;            // bytes per row, a multiple of 4
};

// Row bytes of an image: ((width * bits + 31) / 32) * 4.
inline size_t DibRowBytes(int width, int bitsPerPixel) {
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32) * 4;
}

// Validates the header and checks that colour table, masks and rows lie
// inside the block. Accepts 40, 108 and 124-byte headers, uncompressed or
// with bit fields (16 and 32 bits), positive heights only.
bool ParsePackedDib(const uint8_t* block, size_t size, DibLayout* layout);

// Blue, green, red bytes of row `memoryRow` (0 = bottom) into dst
// (3 * width bytes). Palette indices beyond the table give black.
void ExpandDibRowToBgr24(const DibLayout& layout, int memoryRow, uint8_t* dst);

// Writes a 40-byte header for a new uncompressed image into out.
void WriteDibInfoHeader(uint8_t out[kDibInfoHeaderSize], int width, int height, int bitsPerPixel,
                        int paletteEntries);
