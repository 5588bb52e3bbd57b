/*
 * Renders a rectangle of the output by looking up, for each output pixel, a source position and
 * fraction in the map and blending the 2x2 source neighbourhood there. Compatible checks that map,
 * source and output fit together, and PrepareRowJob clips the rectangle into a RowJob over
 * bottom-up memory rows. RenderPixel holds the per-pixel rule, reading neighbours outside the
 * source as black and applying colour tables last. RenderMapRect tries the vector path first and
 * falls back to the row-by-row reference.
 */
#include "core/dewarp/renderer.h"

#include "core/dewarp/dewarp_tables.h"
#include "core/dewarp/renderer_internal.h"

namespace {

// Read in place of any neighbour that lies outside the source, so it blends as zero.
constexpr uint8_t kBlack[3] = {0, 0, 0};

bool Compatible(const LookupMapRef& map, const SourcePixels& s, const OutputPixels& o) {
    if (!map.Valid() || !s.bits || !o.bits) return false;
    if (s.width <= 0 || s.height <= 0 || s.stride < 3 * int64_t{s.width}) return false;
    // Multiplied in 64 bits so that stride * height cannot wrap before it is compared with size.
    if (static_cast<uint64_t>(s.stride) * static_cast<uint64_t>(s.height) > s.size) return false;
    // Output pixels are 4 bytes and the output must match the map exactly.
    if (o.width != map.width || o.height != map.height || o.stride < 4 * int64_t{o.width}) return false;
    return true;
}

}  // namespace

void BlendPixelBilinear(uint8_t* dst, const uint8_t* a0, const uint8_t* a1, const uint8_t* b0,
                        const uint8_t* b1, unsigned fx, unsigned fy) {
    static const ProductRow* const P = DewarpProductTable();
    // The two weights of an axis always sum to kBlendWeightOne.
    const unsigned wx = kBlendWeightOne - fx, wy = kBlendWeightOne - fy;
    for (int c = 0; c < 3; ++c) {
        // Horizontal stage per source row, rounded to nearest by adding 128 before the shift; the
        // vertical stage then blends the two rounded results.
        const unsigned top = (P[wx][a0[c]] + P[fx][a1[c]] + 128) >> 8;
        const unsigned bottom = (P[wx][b0[c]] + P[fx][b1[c]] + 128) >> 8;
        dst[c] = static_cast<uint8_t>((P[wy][top] + P[fy][bottom] + 128) >> 8);
    }
}

namespace dewarp_internal {

void RenderPixel(const int16_t* coord, const uint8_t* frac, const SourcePixels& s, uint8_t* dst,
                 ColorTables tables) {
    const int sx = coord[0], sy = coord[1];
    const int w = s.width, h = s.height;
    // -1 and w - 1 are still accepted: one column or row of the neighbourhood lies inside and the
    // other reads black.
    if (sx < -1 || sx > w - 1 || sy < -1 || sy > h - 1) {
        dst[0] = dst[1] = dst[2] = 0;
        return;
    }
    // Rows counted from the top of the source; memory is bottom-up.
    const uint8_t* upper = sy >= 0 ? s.bits + static_cast<size_t>(h - 1 - sy) * s.stride : nullptr;
    // The lower row is one memory row below the upper. For h = 4 and sy = 0, upper is memory row 3
    // and lower is row 2; sy = h - 1 leaves lower null.
    const uint8_t* lower = sy + 1 < h ? s.bits + static_cast<size_t>(h - 2 - sy) * s.stride : nullptr;
    const bool left = sx >= 0, right = sx + 1 < w;
    const uint8_t* a0 = upper && left ? upper + 3 * sx : kBlack;
    const uint8_t* a1 = upper && right ? upper + 3 * (sx + 1) : kBlack;
    const uint8_t* b0 = lower && left ? lower + 3 * sx : kBlack;
    const uint8_t* b1 = lower && right ? lower + 3 * (sx + 1) : kBlack;
    BlendPixelBilinear(dst, a0, a1, b0, b1, frac[0], frac[1]);
    // Pixels rejected above return before this, so off-picture black bypasses the tables.
    if (tables) ApplyTables(dst, 1, tables);
}

void RenderRowsReference(const RowJob& job) {
    for (int r = 0; r < job.rows; ++r) {
        const size_t entry = job.firstEntry + static_cast<size_t>(r) * job.mapWidth;
        const int16_t* coord = job.coords + 2 * entry;
        const uint8_t* frac = job.fractions + 2 * entry;
        uint8_t* dst = job.dst + static_cast<ptrdiff_t>(r) * job.dstStride;
        for (int c = 0; c < job.count; ++c) {
            RenderPixel(coord + 2 * c, frac + 2 * c, *job.source, dst + 4 * c, job.tables);
        }
    }
}

bool PrepareRowJob(const LookupMapRef& map, const SourcePixels& source, const OutputPixels& output,
                   const PixelRect& rect, ColorTables tables, RowJob* job) {
    if (!Compatible(map, source, output)) return false;
    const PixelRect r = ClipToMap(map, rect);
    if (r.Empty()) return false;
    // Memory rows run bottom-up: the rectangle's bottom picture row is the
    // first memory row.
    const int firstMemRow = map.height - (r.top + r.height);
    job->coords = map.coords;
    job->fractions = map.fractions;
    job->mapWidth = static_cast<size_t>(map.width);
    job->firstEntry = static_cast<size_t>(firstMemRow) * map.width + r.left;
    job->dst = output.bits + static_cast<size_t>(firstMemRow) * output.stride + 4 * static_cast<size_t>(r.left);
    job->dstStride = output.stride;
    job->rows = r.height;
    job->count = r.width;
    job->source = &source;
    job->tables = tables;
    return true;
}

}  // namespace dewarp_internal

void RenderMapRectReference(const LookupMapRef& map, const SourcePixels& source,
                            const OutputPixels& output, const PixelRect& rect,
                            ColorTables colorTables) {
    dewarp_internal::RowJob job;
    if (!dewarp_internal::PrepareRowJob(map, source, output, rect, colorTables, &job)) return;
    dewarp_internal::RenderRowsReference(job);
}

void RenderMapRect(const LookupMapRef& map, const SourcePixels& source, const OutputPixels& output,
                   const PixelRect& rect, ColorTables colorTables) {
    dewarp_internal::RowJob job;
    if (!dewarp_internal::PrepareRowJob(map, source, output, rect, colorTables, &job)) return;
    // False when the processor or the picture rules out the vector path; the same job is then
    // rendered by the reference.
    if (dewarp_internal::RenderRowsFast(job)) return;
    dewarp_internal::RenderRowsReference(job);
}
