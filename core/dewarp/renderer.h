// Renderers: copy source pixels into the output through the LookupMap with a
// bilinear blend. Integer arithmetic only; no allocation.
//
// Per output pixel, with (sx, sy) and (fx, fy) from its map entry:
//   - 0 <= sx < width - 1 and 0 <= sy < height - 1: blend the 2x2
//     neighbourhood whose top-left pixel is (sx, sy) (rows from the top);
//   - else -1 <= sx <= width - 1 and -1 <= sy <= height - 1: the same, with
//     the pixels outside the source taken as black;
//   - else blue, green and red 0 (the off-picture marker lands here).
// The blend weighs the two pixels of an axis with 256 - f and f, so the
// weights sum to exactly one and a flat colour renders unchanged; each of the
// two stages rounds to the nearest step. The fourth byte of an output pixel
// is never written.
//
// RenderMapRect picks the fastest path the processor has; its output is
// identical to RenderMapRectReference, the plain implementation kept as the
// reference the tests compare against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dewarp/lookup_map.h"

// A 24-bit bottom-up source picture: `size` bytes are readable at `bits`,
// and stride * height <= size.
struct SourcePixels {
    const uint8_t* bits;
    size_t size;
    int stride;
    int width;
    int height;
};

// A 32-bit bottom-up output image of the map's size.
struct OutputPixels {
    uint8_t* bits;
    int stride;
    int width;
    int height;
};

// Colour balance tables: [0] red, [1] green, [2] blue; null for none. Pixels
// that render black because they lie off the picture bypass the tables.
using ColorTables = const uint8_t (*)[256];

// Renders the output pixels of `rect` (picture coordinates; clipped to the
// map and the output) through the map entries at the same positions. Does
// nothing when the source, output and map do not fit together.
void RenderMapRect(const LookupMapRef& map, const SourcePixels& source, const OutputPixels& output,
                   const PixelRect& rect, ColorTables colorTables);
void RenderMapRectReference(const LookupMapRef& map, const SourcePixels& source,
                            const OutputPixels& output, const PixelRect& rect,
                            ColorTables colorTables);

// Blends one output pixel (blue, green, red) from a 2x2 neighbourhood: a0, a1
// the left and right pixel of the upper row, b0, b1 of the lower row.
void BlendPixelBilinear(uint8_t* dst, const uint8_t* a0, const uint8_t* a1, const uint8_t* b0,
                        const uint8_t* b1, unsigned fx, unsigned fy);
