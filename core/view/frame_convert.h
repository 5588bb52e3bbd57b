// The copies of a view's 32-bit output image that a host's frame callback
// asks for, on plain rows (bottom-up in both images).
#pragma once

#include <cstddef>
#include <cstdint>

// Formats of hostCallbackFormat that give a copy:
//   0  24 bits, the same row order;
//   1  24 bits, rows in reverse order, red and blue exchanged;
//   3  32 bits, red and blue exchanged.
// Bits per pixel of a format's copy; 0 for a format without one.
int ConvertedBitsPerPixel(int format);

// Converts width x height pixels of 32-bit source rows into the rows of a
// copy of the format. False for a format without a copy.
bool ConvertOutputRows(const uint8_t* source, size_t sourceStride, int width, int height, int format,
                       uint8_t* target, size_t targetStride);
