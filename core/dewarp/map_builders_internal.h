// Shared between the plain radial sub-view builder and its vector path.
#pragma once

#include <cstddef>
#include <cmath>
#include <cstdint>

#include "core/dewarp/map_builders.h"

namespace builders_internal {

inline bool CurveUsable(const RadiusCurve& c) { return c.table != nullptr && c.count >= 0; }

// One radial sub-view build: the cell, its options and the fixed-point
// matrix entries that the builders read.
//
// Per pixel the ray (X, Y, Z) of the matrix, shifted right by `shift` so
// that no component reaches 2^26, becomes a source position through
// integers only (every shift and division floors):
//   h         = floor(sqrt(X^2 + Z^2)), the sum below 2^53 and so exact in
//               a double, its root rounded correctly;
//   elevation = atan2(Y, h) from the engine's arctangent steps at the ratio
//               |Y| / (|Y| + h) in 1/2^20, interpolated, in 1/256 lens
//               angle unit;
//   rr        = horizon - elevation, the radius in 1/16384 reference pixel
//               (through the radius curve when there is one);
//   cos, sin  = Z / h and X / h in 1/2^22 (one division: 2^52 / h);
//   offsets   = rr * cos and rr * sin scaled by the source scale, in 1/256
//               source pixel.
// So the azimuth is exact and the elevation is read between table steps: no
// step of a table shows as a step in the picture.
struct RadialJob {
    const DewarpEngine* engine;
    LookupMapRef map;
    const RadialViewOptions* options;
    int64_t m0, m2, m3, m4, m5, m6, m7, m8;
    int64_t rayBound;       // the largest ray component over the cell
    int shift;              // of the ray components
    int64_t horizonFine;    // horizon in 1/16384 reference pixel
    int64_t scaleX, scaleY; // engine.sourceScaleX, Y
    bool curved;
    bool bottomUp;  // computed row 0 lands on the cell's bottom row

    // Map index of the first entry of computed row i.
    size_t RowStart(int i) const {
        const PixelRect& cell = options->cell;
        const int pictureRow = cell.top + (bottomUp ? cell.height - 1 - i : i);
        return MapIndex(map, cell.left, pictureRow);
    }
    // Offset within the row of computed column c.
    size_t Column(int c) const {
        return static_cast<size_t>(options->flipH ? options->cell.width - 1 - c : c);
    }

    // Computed row i: the ray of its first column and where it lands.
    struct Row {
        int64_t X0, Y, Z0;  // the ray before the shift
        size_t start;       // RowStart(i)
    };
    Row RowAt(int i) const {
        const int64_t y = options->y0 + i;
        return Row{m0 * options->x0 + m3 * y + m6, m4 * y + m7, m2 * options->x0 + m5 * y + m8, RowStart(i)};
    }
};

// Ray components stay below this after the job's shift.
constexpr int kRayBits = 26;
// cos and sin of the azimuth in 1/2^22; the reciprocal of the length in
// 2^52 / h.
constexpr int kUnitBits = 22;
constexpr int kReciprocalBits = 52;
// The radius in 1/16384 reference pixel: 1/64 pixel lens units, 8 bits finer.
constexpr int kRadiusPixelBits = 6 + kAngleFractionBits;
// A radius curve step's delta (1/64 pixel) times the radius's part of a
// pixel (1/2^kRadiusPixelBits), in 1/2^kRadiusPixelBits pixel.
constexpr int kCurveDeltaShift = 6;
// rr x cos (1/2^kRadiusPixelBits reference pixel) times the source scale
// (1/2^kSourceScaleBits) to 1/256 source pixel.
constexpr int kToSourceBits = kSourceScaleBits + kRadiusPixelBits - 8;
constexpr int64_t kMaxFineRadius = int64_t(1) << 39;

// False (after marking the cell off-picture where there is one) when the
// cell cannot be built.
bool PrepareRadialJob(const DewarpEngine& engine, const LookupMapRef& map,
                      const RadialViewOptions* options, const PixelRect& cell, RadialJob* job);

// The arctangent at a ratio q in 1/2^20 (0 .. 2^20 - 1): the step's angle
// plus the fraction of the difference to the next.
inline int64_t ReadAtan(const int64_t* steps, int64_t q) {
    const int64_t packed = steps[q >> kRatioFractionBits];
    const int64_t angle = packed & ((int64_t{1} << kAtanValueBits) - 1);
    return angle + (((packed >> kAtanValueBits) * (q & ((1 << kRatioFractionBits) - 1))) >> kRatioFractionBits);
}

// floor(sqrt(a^2 + b^2)) for components below 2^26: the sum is exact in a
// double and its root correctly rounded, as in the vector paths.
inline int64_t RayLength(int64_t a, int64_t b) {
    return static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(a * a + b * b))));
}

// The map entry of one sub-view pixel whose view direction is (X, Y, Z).
inline void RadialEntry(const RadialJob& job, int64_t X, int64_t Y, int64_t Z, size_t index) {
    const DewarpEngine& e = *job.engine;
    const RadialViewOptions& o = *job.options;
    X >>= job.shift;
    Y >>= job.shift;
    Z >>= job.shift;
    const int64_t ay = Y < 0 ? -Y : Y;
    const int64_t h = RayLength(X, Z);
    const int64_t magnitude = h == 0 ? e.atanQuarterFine : ReadAtan(e.atanSteps, (ay << kRatioBits) / (ay + h));
    const int64_t elevation = Y > 0 ? magnitude : -magnitude;
    int64_t rr = job.horizonFine - elevation;
    if (job.curved) {
        const int64_t k = rr >> kRadiusPixelBits;
        if (k >= 0 && k <= o.curve.count) {
            const RadiusCurveEntry& c = o.curve.table[k];
            rr = (int64_t{c.radius} << kAngleFractionBits) +
                 ((c.delta * (rr & ((1 << kRadiusPixelBits) - 1))) >> kCurveDeltaShift);
        }
    }
    // Only a curve of no lens reaches this; it keeps the products in range.
    if (rr > kMaxFineRadius) rr = kMaxFineRadius;
    if (rr < -kMaxFineRadius) rr = -kMaxFineRadius;
    int64_t cosine = 0, sine = 0;
    if (h > 0) {
        const int64_t reciprocal = (int64_t{1} << kReciprocalBits) / h;
        cosine = (Z * reciprocal) >> (kReciprocalBits - kUnitBits);
        sine = (X * reciprocal) >> (kReciprocalBits - kUnitBits);
    }
    // rr * cos in 1/16384 reference pixel, then to 1/256 source pixel.
    const int64_t vx = (((rr * cosine) >> kUnitBits) * job.scaleX) >> kToSourceBits;
    const int64_t vy = (((rr * sine) >> kUnitBits) * job.scaleY) >> kToSourceBits;
    StoreMapEntry(job.map, index, o.cx + (vx >> 8), o.cy + (vy >> 8), static_cast<uint32_t>(vx & 255),
                  static_cast<uint32_t>(vy & 255));
}

// The entries of a row from computed column `first` to the last, one at a
// time (the whole row of the plain builder, the last columns of a vector
// path).
inline void RadialEntries(const RadialJob& job, const RadialJob::Row& row, int first) {
    int64_t X = row.X0 + job.m0 * first, Z = row.Z0 + job.m2 * first;
    for (int c = first; c < job.options->cell.width; ++c, X += job.m0, Z += job.m2) {
        RadialEntry(job, X, row.Y, Z, row.start + job.Column(c));
    }
}

void RadialRowsReference(const RadialJob& job, int firstRow, int rowCount);
// The vector path (AVX-512 only when allowed); false when the processor or
// the value ranges do not allow it (the caller then builds with the
// reference).
bool RadialRowsFast(const RadialJob& job, bool allowAvx512 = true);

}  // namespace builders_internal
