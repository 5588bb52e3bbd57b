// The in-memory picture of the loader: rows top-down, padded to 4 bytes
// like DIB rows, 1, 4 or 8-bit indices (leftmost pixel in the high bits)
// with a palette, or 24-bit blue-green-red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture/packed_dib.h"

struct PaletteColor {
    uint8_t blue, green, red;
    bool operator==(const PaletteColor& o) const { return blue == o.blue && green == o.green && red == o.red; }
};

struct RasterImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 1, 4, 8 or 24
    size_t stride = 0;
    std::vector<uint8_t> rows;
    std::vector<PaletteColor> palette;  // at most 2^bits entries; none for 24 bits

    uint8_t* Row(int y) { return rows.data() + static_cast<size_t>(y) * stride; }
    const uint8_t* Row(int y) const { return rows.data() + static_cast<size_t>(y) * stride; }
};

// Largest picture the loader makes: each side up to 32767 pixels and at
// most 1 GiB of 24-bit rows, checked before anything is allocated.
constexpr int kRasterMaxSide = 32767;
constexpr uint64_t kRasterMaxBytes = 1ull << 30;

inline bool RasterSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kRasterMaxSide && height <= kRasterMaxSide &&
           static_cast<uint64_t>(DibRowBytes(static_cast<int>(width), 24)) * static_cast<uint64_t>(height) <=
               kRasterMaxBytes;
}

// Sizes and clears the rows; false when the size is not allowed.
inline bool AllocateRaster(RasterImage* image, int width, int height, int bitsPerPixel) {
    if (!RasterSizeAllowed(width, height)) return false;
    image->width = width;
    image->height = height;
    image->bitsPerPixel = bitsPerPixel;
    image->stride = DibRowBytes(width, bitsPerPixel);
    image->rows.assign(image->stride * static_cast<size_t>(height), 0);
    image->palette.clear();
    return true;
}

// Index of pixel x in a row of 1, 4 or 8-bit indices.
inline int IndexAt(const uint8_t* row, int x, int bits) {
    const int perByte = 8 / bits;
    const int shift = (perByte - 1 - x % perByte) * bits;
    return (row[x / perByte] >> shift) & ((1 << bits) - 1);
}

inline void SetIndexAt(uint8_t* row, int x, int bits, int index) {
    const int perByte = 8 / bits;
    const int shift = (perByte - 1 - x % perByte) * bits;
    const int mask = ((1 << bits) - 1) << shift;
    row[x / perByte] = static_cast<uint8_t>((row[x / perByte] & ~mask) | ((index << shift) & mask));
}
