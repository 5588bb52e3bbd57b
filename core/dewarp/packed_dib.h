// The pixel rows of a packed DIB (a BITMAPINFOHEADER, the colour table or
// masks, then bottom-up rows padded to 4 bytes) held in a locked memory
// block, found through bounds-checked reads of the header.
#pragma once

#include <cstddef>
#include <cstdint>

struct PackedDibPixels {
    uint8_t* bits;  // first byte of the bottom row
    size_t size;    // bytes from bits to the end of the block
    int width;
    int height;
    int bitCount;
    int stride;     // bytes per row
};

// False unless the block holds a bottom-up DIB of `bitCount` bits per pixel
// (24 or 32, uncompressed or with bit-field masks) whose rows all lie within
// the block's `blockSize` bytes.
bool ParsePackedDib(uint8_t* block, size_t blockSize, int bitCount, PackedDibPixels* out);
