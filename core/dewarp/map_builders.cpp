/*
 * Builds LookupMaps in integer fixed point for 360-degree lenses and for plain source views.
 * ComputeRingFrame turns a camera record into a centre, radii in 1/256 source rows and an x
 * stretch. The strip builders walk rows of linearly interpolated radius, optionally reshaped by a
 * radius curve, over per-column cosine and sine, and write every entry through StoreMapEntry.
 * Radial views first pass through PrepareRadialJob, which checks the inputs and caches matrix
 * terms and a shift; then the vector rows or the integer reference rows run. A region that fails a
 * check is filled off-picture.
 */
#include "core/dewarp/map_builders.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/map_builders_internal.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Replaces a strip radius (8.8 source rows) through the strip curve: a radius
// beyond the table maps to the lens centre.
inline int64_t CurvedStripRadius(int64_t r, const RadiusCurve& curve) {
    // k is the whole-row part of the 8.8 radius and r & 255 is its fraction. The table has count +
    // 1 entries, so k == count is still a valid index. Example: r = 0x380 (3.5 rows) with entry
    // radius 10 and delta 64 gives 40 + ((128 * 64) >> 6) = 168.
    const int64_t k = r >> 8;
    if (k < 0 || k > curve.count) return 0;
    const RadiusCurveEntry& e = curve.table[k];
    return 4 * int64_t{e.radius} + (((r & 255) * e.delta) >> 6);
}

// The column angles of a strip, finer than the engine's 1/1024 column
// tables: the same angles (start, advanced by repeated addition of step),
// their cosine and sine in 1/2^30.
constexpr int kColumnBits = 30;
struct ColumnTrig {
    std::vector<int64_t> cos, sin;
    // A negative count gives empty tables instead of a huge allocation.
    ColumnTrig(int count, double start, double step) : cos(size_t(std::max(count, 0))), sin(cos.size()) {
        double angle = start;
        for (size_t j = 0; j < cos.size(); ++j) {
            // The values are scaled by 2^30, so cos(0) stores 1073741824. llround rounds to
            // nearest.
            cos[j] = std::llround(std::cos(angle) * (1 << kColumnBits));
            sin[j] = std::llround(std::sin(angle) * (1 << kColumnBits));
            angle += step;
        }
    }
};

// One strip row: radius r (8.8 source rows) over the columns of cosTab/sinTab
// (trigonometry in 1/2^30), written at memory row `memRow`.
void WriteStripRow(const LookupMapRef& map, int memRow, int64_t r, const RingFrame& f,
                   const int64_t* cosTab, const int64_t* sinTab, int width, int flipH) {
    // memRow is already a memory row; the caller picks the order, so MapIndex's picture-row flip
    // is not applied here.
    const size_t rowStart = static_cast<size_t>(memRow) * static_cast<size_t>(map.width);
    for (int j = 0; j < width; ++j) {
        // a is the vertical offset r * cos in 8.8 source rows. b is -r * sin, stretched by xsFine
        // / 65536 into source columns. At column 0 the angle is -pi, so a = -r and the point lies
        // above the centre. The arithmetic shift floors, which keeps the fraction in 0..255: b =
        // -384 (-1.5 columns) stores x offset -2 with fraction 128.
        const int64_t a = (cosTab[j] * r) >> kColumnBits;
        const int64_t b = (((-(sinTab[j] * r)) >> kColumnBits) * f.xsFine) >> 16;
        const int column = flipH ? width - 1 - j : j;
        StoreMapEntry(map, rowStart + static_cast<size_t>(column), f.cx + (b >> 8), f.cy + (a >> 8),
                      static_cast<uint32_t>(b & 255), static_cast<uint32_t>(a & 255));
    }
}

// Radii and aspect within what the row arithmetic holds (a radius of
// millions of pixels is no lens).
inline bool StripRadiiUsable(const RingFrame& f) {
    // Rejects a negative stretch and any radius or stretch of magnitude 2^32 or more; such frames
    // are filled off-picture.
    constexpr int64_t kLimit = int64_t(1) << 32;
    return std::llabs(f.rout) < kLimit && std::llabs(f.rin) < kLimit && f.xsFine >= 0 && f.xsFine < kLimit;
}

// Radius of strip row k of `rows` (8.8 source rows): Rin at row 0, Rout at
// the last row, linear between (not by a truncated step added up).
inline int64_t StripRadius(const RingFrame& f, int k, int rows) {
    // Callers reject rows < 2, so the divisor is never zero. Example: rin 2560, rout 25600, rows
    // 10: row 9 gives 2560 + 9 * 23040 / 9 = 25600 exactly.
    return f.rin + (int64_t{k} * (f.rout - f.rin)) / (rows - 1);
}

}  // namespace

bool ComputeRingFrame(const CameraRecord& r, int frameWidth, int frameHeight, RingFrame* out) {
    // Calibration is checked before any division by the reference sizes below. *out is written
    // only on success.
    if (!LensCalibrationUsable(r) || frameWidth <= 0 || frameHeight <= 0) return false;
    RingFrame f;
    f.cx = int64_t{frameWidth} * r.centerX / r.referenceWidth;
    f.cy = int64_t{frameHeight} * r.centerY / r.referenceHeight;
    // Example: outerRadius 500 with frameHeight equal to referenceHeight gives 500 * 256 = 128000.
    f.rout = int64_t{r.outerRadius} * frameHeight * 256 / r.referenceHeight;
    const bool ring = IsRingLens(r.lensType);
    // For a non-ring lens the inner radius is a tenth of the outer.
    f.rin = ring ? int64_t{r.innerRadius} * frameHeight * 256 / r.referenceHeight : f.rout / 10;
    // This equals 65536 when the source has the same aspect as the reference.
    f.xsFine = std::llround(double(r.referenceHeight) * 65536.0 * r.sourceWidth /
                            (double(r.sourceHeight) * r.referenceWidth));
    *out = f;
    return true;
}

void BuildStripMap(const DewarpEngine& engine, const LookupMapRef& map, const RingFrame* frame,
                   const PixelRect& strip, const StripOptions& options) {
    if (!map.Valid()) return;
    const PixelRect region = ClipToMap(map, strip);
    if (region.Empty()) return;
    const int rows = region.height;
    const int W = map.width;
    const bool tablesReady = engine.columnCos && engine.columnSin && engine.columnWidth == W;
    // The strip must span the full width and end at the picture's bottom row, so it occupies
    // memory rows 0..rows-1, and the column tables must have been built for this width. Otherwise
    // only the clipped region is blanked.
    if (!frame || !StripRadiiUsable(*frame) || !tablesReady || rows < 2 || region.width != W ||
        region.top + region.height != map.height) {
        FillOffPicture(map, region);
        return;
    }
    const RingFrame& f = *frame;
    const bool curved = builders_internal::CurveUsable(options.curve);
    // The angles of the engine's column tables (no rotation).
    const ColumnTrig columns(W, -kPi, 2.0 * kPi / W);
    for (int k = 0; k < rows; ++k) {
        int64_t r = StripRadius(f, k, rows);
        if (curved) r = CurvedStripRadius(r, options.curve);
        // Row k = 0 (inner radius) is memory row 0, the picture's bottom row; flipV puts it at the
        // strip's top.
        const int memRow = options.flipV ? rows - 1 - k : k;
        WriteStripRow(map, memRow, r, f, columns.cos.data(), columns.sin.data(), W, options.flipH);
    }
}

void BuildFullPanoramaMap(const DewarpEngine& engine, const LookupMapRef& map,
                          const RingFrame* frame, const StripOptions& options) {
    if (!map.Valid()) return;
    const int W = map.width, H = map.height;
    const int half = H / 2;
    const bool tablesReady =
        engine.doubleColumnCos && engine.doubleColumnSin && engine.columnWidth == W;
    // Each half-height strip needs at least two rows for StripRadius.
    if (!frame || !StripRadiiUsable(*frame) || !tablesReady || half < 2) {
        FillOffPicture(map, WholeMap(map));
        return;
    }
    const RingFrame& f = *frame;
    const bool curved = builders_internal::CurveUsable(options.curve);
    // The angles of the engine's double column tables (with the rotation
    // they were built for).
    const double rotation = std::isfinite(engine.columnRotation) ? engine.columnRotation : 0.0;
    // 2W angles in steps of pi / W: the first W cover rotation - pi..rotation and the next W cover
    // rotation..rotation + pi. The offset W below selects that second range.
    const ColumnTrig columns(2 * W, rotation - kPi, kPi / W);
    for (int m = 0; m < H; ++m) {
        // Memory rows below half are the bottom half of the picture and take the first angle
        // range. Both halves restart at the inner radius.
        const bool upper = m >= half;
        const int k = upper ? m - half : m;
        int64_t r = StripRadius(f, k, half);
        if (curved) r = CurvedStripRadius(r, options.curve);
        const int offset = upper ? W : 0;
        const int memRow = options.flipV ? H - 1 - m : m;
        WriteStripRow(map, memRow, r, f, columns.cos.data() + offset, columns.sin.data() + offset, W,
                      options.flipH);
    }
}

namespace builders_internal {

bool PrepareRadialJob(const DewarpEngine& engine, const LookupMapRef& map,
                      const RadialViewOptions* options, const PixelRect& cell, RadialJob* job) {
    if (!map.Valid()) return false;
    const PixelRect region = ClipToMap(map, cell);
    if (region.Empty()) return false;
    // A cell that reaches outside the map is refused; only its visible part is blanked.
    const bool whole = region.left == cell.left && region.top == cell.top &&
                       region.width == cell.width && region.height == cell.height;
    // The horizon limits keep horizonFine below within the range used later.
    if (!options || options->lensScale <= 0 || !engine.viewMatrixValid || !whole ||
        options->horizon > INT32_MAX || options->horizon < INT32_MIN) {
        FillOffPicture(map, region);
        return false;
    }
    const RadialViewOptions& o = *options;
    const int32_t* m = engine.viewMatrixFixed;
    if (engine.fineScale <= 0 || engine.sourceScaleX <= 0 || engine.sourceScaleY <= 0 ||
        o.horizonFraction < -255 || o.horizonFraction > 255) {
        FillOffPicture(map, region);
        return false;
    }
    // The job keeps pointers to engine and options, so it is valid only while both live, as within
    // the builder call.
    job->engine = &engine;
    job->map = map;
    job->options = &o;
    // No m1 is copied: by rayBound below, X = m0 x + m3 y + m6, Y = m4 y + m7 and Z = m2 x + m5 y
    // + m8, so Y does not vary along a row.
    job->m0 = m[0];
    job->m2 = m[2];
    job->m3 = m[3];
    job->m4 = m[4];
    job->m5 = m[5];
    job->m6 = m[6];
    job->m7 = m[7];
    job->m8 = m[8];
    // The largest ray component over the cell, and the shift that keeps the
    // components below 2^kRayBits.
    const auto absolute = [](int64_t v) { return v < 0 ? -v : v; };
    // x runs linearly from x0 to x0 + width - 1, so its largest magnitude lies at one end.
    // Example: x0 = -320, width 640 gives max(320, 319) = 320.
    const int64_t cols = std::max(absolute(o.x0), absolute(int64_t{o.x0} + cell.width - 1));
    const int64_t rows = std::max(absolute(o.y0), absolute(int64_t{o.y0} + cell.height - 1));
    job->rayBound = std::max({absolute(job->m0) * cols + absolute(job->m3) * rows + absolute(job->m6),
                              absolute(job->m4) * rows + absolute(job->m7),
                              absolute(job->m2) * cols + absolute(job->m5) * rows + absolute(job->m8)});
    job->shift = 0;
    while ((job->rayBound >> job->shift) >= (int64_t{1} << kRayBits)) ++job->shift;
    // The fraction carries the horizon's sign, so, for example, horizon -3 with fraction -128
    // stays wholly negative.
    job->horizonFine = o.horizon * (1 << kAngleFractionBits) + o.horizonFraction;
    job->scaleX = engine.sourceScaleX;
    job->scaleY = engine.sourceScaleY;
    job->curved = CurveUsable(o.curve);
    // upsideDown and flipV cancel: with both set, rows are computed top-down again.
    job->bottomUp = o.upsideDown != (o.flipV != 0);
    return true;
}

void RadialRowsReference(const RadialJob& job, int firstRow, int rowCount) {
    for (int i = firstRow; i < firstRow + rowCount; ++i) RadialEntries(job, job.RowAt(i), 0);
}

}  // namespace builders_internal

void BuildRadialViewMapReference(const DewarpEngine& engine, const LookupMapRef& map,
                                 const RadialViewOptions* options, const PixelRect& cell) {
    builders_internal::RadialJob job;
    if (!builders_internal::PrepareRadialJob(engine, map, options, cell, &job)) return;
    builders_internal::RadialRowsReference(job, 0, cell.height);
}

void BuildRadialViewMap(const DewarpEngine& engine, const LookupMapRef& map,
                        const RadialViewOptions* options, const PixelRect& cell) {
    builders_internal::RadialJob job;
    if (!builders_internal::PrepareRadialJob(engine, map, options, cell, &job)) return;
    // The fast path returns false without writing anything when it cannot run, and the reference
    // rows then build the whole cell.
    if (builders_internal::RadialRowsFast(job)) return;
    builders_internal::RadialRowsReference(job, 0, cell.height);
}

void BuildSourceMap(const LookupMapRef& map, int frameWidth, int frameHeight,
                    const PixelRect& region, int mirrorH, int mirrorV) {
    if (!map.Valid()) return;
    const PixelRect r = ClipToMap(map, region);
    if (r.Empty()) return;
    // A region partly outside the map is refused, with only its visible part blanked.
    if (frameWidth <= 0 || frameHeight <= 0 || r.width != region.width || r.height != region.height) {
        FillOffPicture(map, r);
        return;
    }
    // 16.16 steps; the last column and row land exactly on the last source
    // column and row when the division is exact.
    const int64_t stepX = r.width > 1 ? ((int64_t{frameWidth} << 16) - 65536) / (r.width - 1) : 0;
    const int64_t stepY = r.height > 1 ? ((int64_t{frameHeight} << 16) - 65536) / (r.height - 1) : 0;
    for (int i = 0; i < r.height; ++i) {
        const int64_t fy = i * stepY;
        // mirrorV reverses picture rows within the region; MapIndex turns them into memory rows.
        const int pictureRow = r.top + (mirrorV ? r.height - 1 - i : i);
        const size_t rowStart = MapIndex(map, r.left, pictureRow);
        for (int j = 0; j < r.width; ++j) {
            const int64_t fx = j * stepX;
            const int column = mirrorH ? r.width - 1 - j : j;
            // The whole pixel is the integer part of the 16.16 value, and bits 8..15 give the
            // fraction in 1/256 pixel.
            StoreMapEntry(map, rowStart + static_cast<size_t>(column), fx >> 16, fy >> 16,
                          static_cast<uint32_t>((fx >> 8) & 255), static_cast<uint32_t>((fy >> 8) & 255));
        }
    }
}
