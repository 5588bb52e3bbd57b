// Shared between the plain radial sub-view builder and its vector path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dewarp/map_builders.h"

namespace builders_internal {

inline bool CurveUsable(const RadiusCurve& c) { return c.table != nullptr && c.count >= 0; }

// One radial sub-view build: the cell, its options and the fixed-point
// matrix entries that the builders read.
struct RadialJob {
    const DewarpEngine* engine;
    LookupMapRef map;
    const RadialViewOptions* options;
    int64_t m0, m2, m3, m4, m5, m6, m7, m8;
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
};

// False (after marking the cell off-picture where there is one) when the
// cell cannot be built.
bool PrepareRadialJob(const DewarpEngine& engine, const LookupMapRef& map,
                      const RadialViewOptions* options, const PixelRect& cell, RadialJob* job);

// The map entry of one sub-view pixel whose view direction is (X, Y, Z):
// azimuth and elevation through the engine's tables, the radius from the
// horizon (through the curve when there is one), then the source position.
inline void RadialEntry(const RadialJob& job, int64_t X, int64_t Y, int64_t Z, size_t index) {
    const DewarpEngine& e = *job.engine;
    const RadialViewOptions& o = *job.options;
    const int64_t azimuth = e.EngineAtan2(X, Z);
    const int64_t hyp = e.FastHypot(Z < 0 ? -Z : Z, X < 0 ? -X : X);
    const int64_t elevation = e.EngineAtan2(Y, hyp);
    int64_t rr = o.horizon - elevation;
    if (job.curved) {
        const int64_t k = rr >> 6;
        if (k >= 0 && k <= o.curve.count) {
            const RadiusCurveEntry& c = o.curve.table[k];
            rr = c.radius + ((c.delta * (rr & 63)) >> 6);
        }
    }
    const int64_t idx = ((azimuth << 14) / o.lensScale) & (kTrigSteps - 1);
    const int64_t vx = e.cosTable[idx] * rr;
    const int64_t vy = e.sinTable[idx] * rr;
    StoreMapEntry(job.map, index, o.cx + (vx >> 17), o.cy + (vy >> 17),
                  static_cast<uint32_t>((vx >> 9) & 255), static_cast<uint32_t>((vy >> 9) & 255));
}

void RadialRowsReference(const RadialJob& job, int firstRow, int rowCount);
// The vector path (AVX-512 only when allowed); false when the processor or
// the value ranges do not allow it (the caller then builds with the
// reference).
bool RadialRowsFast(const RadialJob& job, bool allowAvx512 = true);

}  // namespace builders_internal
