// Shared between the reference renderer and its fast path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dewarp/renderer.h"

namespace dewarp_internal {

// Rows of one rectangle: `rows` memory rows of `count` pixels, starting at
// map entry firstEntry and output byte dst; both advance one row per step.
struct RowJob {
    const int16_t* coords;
    const uint8_t* fractions;
    size_t mapWidth;
    size_t firstEntry;
    uint8_t* dst;
    ptrdiff_t dstStride;
    int rows;
    int count;
    const SourcePixels* source;
    ColorTables tables;
};

// The colour tables over n 32-bit pixels (blue, green, red, unused).
inline void ApplyTables(uint8_t* px, int n, ColorTables t) {
    for (int k = 0; k < n; ++k, px += 4) {
        px[0] = t[2][px[0]];
        px[1] = t[1][px[1]];
        px[2] = t[0][px[2]];
    }
}

bool PrepareRowJob(const LookupMapRef& map, const SourcePixels& source, const OutputPixels& output,
                   const PixelRect& rect, ColorTables tables, RowJob* job);
// One output pixel by the plain rule (colour tables applied when given).
void RenderPixel(const int16_t* coord, const uint8_t* frac, const SourcePixels& source, uint8_t* dst,
                 ColorTables tables);
void RenderRowsReference(const RowJob& job);
// The vector path; false when the processor or the picture does not allow it
// (the caller then renders with the reference). allowAvx512 false keeps to
// AVX2, so that both paths can be compared with the reference.
bool RenderRowsFast(const RowJob& job, bool allowAvx512 = true);

}  // namespace dewarp_internal
