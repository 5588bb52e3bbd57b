// Pixel work of the common-functions library on plain 24-bit rows (no
// Windows headers): the contrast stretch in HSV space, the blur, tiling one
// picture into another, the two-colour expansion of one-bit rows and the
// folder arithmetic of the file helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commonlib/cubic_zoom.h"

namespace qvcomm {

// Hue, saturation and value (0 ... 1) of the three bytes of a pixel taken
// in their stored order, and back; the same order both ways, so a pixel's
// bytes keep their places. Back: each component x 255, truncated.
void PixelToHsv(const uint8_t* pixel, double* hue, double* saturation, double* value);
void HsvToPixel(double hue, double saturation, double value, uint8_t* pixel);

// A rectangle of columns [left, right) and memory rows [firstRow, endRow).
struct RowRange {
    int32_t left, right;
    int32_t firstRow, endRow;
};

// The rectangle a caller's (left, top, right, bottom), top and bottom counted
// from the picture's top, stands for in a width x height bottom-up picture:
// the given one, or the whole picture when there is none or it is out of
// range, reversed or empty.
RowRange StretchRange(const int32_t* rect, int32_t width, int32_t height);

// Progress as a percentage (0 ... 99), for each row started.
using ProgressFn = void (*)(void* context, int percent);

// Stretches saturation and value of the pixels inside the range so that
// each spans 0 ... 1 (a channel whose range is a single value is kept):
// reads `source`, writes `target` (the same shape; may be the same rows).
void ContrastStretch(const Rgb24Rows& source, const Rgb24Rows& target, const RowRange& range,
                     ProgressFn progress, void* context);

// Smooths the pixels inside the range with the 3 x 3 binomial kernel
// (1 2 1 by 1 2 1, / 16), reading `source` (edges repeated at the range's
// borders) and writing `target`.
void BinomialBlur(const Rgb24Rows& source, const Rgb24Rows& target, const RowRange& range,
                  ProgressFn progress, void* context);

// Fills the whole target with the source repeated, the source pixel at
// (startX, startY) from its top-left corner going to the target's top-left
// corner. Returns the source row (from the top) after the last target row.
int32_t TileRows(const Rgb24Rows& target, const Rgb24Rows& source, int64_t startX, int64_t startY);

// One-bit rows (most significant bit first) to 24-bit rows: a set bit gives
// `rgb` (red, green, blue bytes), a clear one its inverse.
void ExpandBitsTo24(const uint8_t* bits, size_t bitStride, const Rgb24Rows& to, const uint8_t rgb[3]);

// `folder` + "\" (unless it already ends in one) + `sub` into `out` of
// `capacity` characters; false (out emptied) when it does not fit.
bool JoinFolder(char* out, size_t capacity, const char* folder, const char* sub);

// The folder part of a path: cut at its last backslash (kept whole without one).
void CutAtLastBackslash(char* path);

}  // namespace qvcomm
