// Rebuild time of a 1920 x 1080 lookup map of a 180-degree lens: the
// panorama window (every lens model, two projections) and the whole-output
// perspective sub-view, each by the column-and-row tables with threads and
// by the per-pixel formula on one thread, beside a plain copy of the map's
// bytes. Maps are allocated and touched once before timing; the first
// build into fresh memory is reported apart.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/wide_maps.h"
#include "core/dewarp/wide_models.h"
#include "core/view/camera_record.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kRuns = 5;

// Indexed by the lens model number that the loops below pass to Record, so the row names follow
// the model order.
const char* const kModelNames[kLensModelCount] = {"orthographic", "equal-area", "equidistant", "stereographic",
                                                   "linear longitude", "gnomonic", "vertical perspective"};

// memset zeroes every field not set below. The result describes a 1920 x 1080 source whose image
// circle is centred at (960, 540) with radius 540 (half the height) and a 90-degree half-field, so
// 180 degrees across.
CameraRecord Record(int model, int projection, int mode) {
    CameraRecord r;
    std::memset(&r, 0, sizeof r);
    r.lensType = 8;
    r.lensModel = model;
    r.outputProjection = projection;
    r.wideMode = mode;
    r.wideAnglePresets = 1;
    r.referenceWidth = r.sourceWidth = 1920;
    r.referenceHeight = r.sourceHeight = 1080;
    r.centerX = 960;
    r.centerY = 540;
    r.outerRadius = 540;
    r.fovHalf = 90;
    r.horizontalAngle180 = 180;
    r.verticalAngle180 = 180;
    r.perspectiveDistance = 10;
    return r;
}

// Both buffers hold (1920 + 5) * (1080 + 5) * 2 = 4,177,250 entries filled with 1, so their pages
// are written once before any timing.
struct Map {
    std::vector<int16_t> coords;
    std::vector<uint8_t> fractions;
    Map() : coords(size_t(kWidth + 5) * (kHeight + 5) * 2, 1), fractions(size_t(kWidth + 5) * (kHeight + 5) * 2, 1) {}
    // The target holds only pointers into this Map's vectors, so the Map must outlive every build
    // that uses it.
    WideMapTarget Target() {
        return WideMapTarget{LookupMapRef{coords.data(), fractions.data(), kWidth, kHeight}, kWidth, kHeight, 1920,
                             1080};
    }
};

// Runs fn kRuns times and keeps the fastest wall time, so a run slowed by other load does not
// raise the figure.
template <class Fn>
double BestMs(const Fn& fn) {
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

// Example: 10 ms gives 2.0736 Mpx / 0.01 s = 207.4 Mpx/s.
double Mpix(double ms) { return kWidth * double(kHeight) / 1e6 / (ms / 1e3); }

}  // namespace

int main() {
    std::printf("wide lens map rebuild, %d x %d, %u threads, best of %d\n", kWidth, kHeight,
                std::thread::hardware_concurrency(), kRuns);
    // map receives the table-and-thread builds and reference the per-pixel builds, so each pair
    // can be compared entry by entry.
    Map map, reference;
    // coords are int16_t, two bytes each: 8,354,500 + 4,177,250 = 12,531,750 bytes, the same
    // amount the copy moves.
    size_t bytes = map.coords.size() * 2 + map.fractions.size();
    std::vector<uint8_t> from(bytes, 3), to(bytes, 0);
    double copyMs = BestMs([&] { std::memcpy(to.data(), from.data(), bytes); });
    std::printf("  %-48s %8.2f ms  (%zu bytes)\n", "memory copy of the map's bytes", copyMs, bytes);

    bool identical = true;
    double worstFast = 0;
    // Two projections times every lens model, one output row each.
    for (int projection : {kOutputCylEquidistant, kOutputMercator}) {
        for (int model = 0; model < kLensModelCount; ++model) {
            CameraRecord r = Record(model, projection, 1);
            WideLens lens;
            SelectWideLensProjection(&lens, &r);
            double fast = BestMs([&] { BuildWidePanoramaMap(lens, &r, map.Target(), 3); });
            double direct = BestMs([&] { BuildWidePanoramaMapDirect(lens, &r, reference.Target(), 3); });
            // Vector equality compares sizes and every element, so a single differing entry marks
            // the row DIFFERENT and makes the exit code 1.
            bool same = map.coords == reference.coords && map.fractions == reference.fractions;
            identical = identical && same;
            worstFast = std::max(worstFast, fast);
            char name[96];
            std::snprintf(name, sizeof name, "panorama %s, %s", kModelNames[model],
                          projection == kOutputMercator ? "Mercator" : "cyl. equidistant");
            std::printf("  %-48s %8.2f ms %7.1f Mpx/s   per pixel, one thread %8.2f ms  %s\n", name, fast, Mpix(fast),
                        direct, same ? "identical" : "DIFFERENT");
        }
    }

    for (int model = 0; model < kLensModelCount; ++model) {
        CameraRecord r = Record(model, kOutputCylEquidistant, 4);
        WideLens lens;
        SelectWideLensProjection(&lens, &r);
        // Both builds below read this one engine, so the tables and per-pixel paths start from the
        // same angle tables, lens and view matrix.
        DewarpEngine engine(nullptr);
        engine.BuildAngleTables(61440, 0, 0, nullptr);
        engine.wide = lens;
        engine.SetViewMatrix(100, 20, 10, 0, kWidth, 1);
        double fast = BestMs([&] { BuildWidePerspectiveMap(engine, &r, map.Target(), 4); });
        double direct = BestMs([&] { BuildWidePerspectiveMapDirect(engine, &r, reference.Target(), 4); });
        bool same = map.coords == reference.coords && map.fractions == reference.fractions;
        identical = identical && same;
        worstFast = std::max(worstFast, fast);
        char name[96];
        std::snprintf(name, sizeof name, "perspective %s", kModelNames[model]);
        std::printf("  %-48s %8.2f ms %7.1f Mpx/s   per pixel, one thread %8.2f ms  %s\n", name, fast, Mpix(fast),
                    direct, same ? "identical" : "DIFFERENT");
    }

    // First build into a map that has never been touched.
    {
        // The timed span includes allocating and zero-filling the two vectors, and the build's
        // first writes to those pages, unlike the steady rows above.
        CameraRecord r = Record(kLensEquidistant, kOutputCylEquidistant, 1);
        WideLens lens;
        SelectWideLensProjection(&lens, &r);
        auto t0 = std::chrono::steady_clock::now();
        std::vector<int16_t> coords(size_t(kWidth + 5) * (kHeight + 5) * 2);
        std::vector<uint8_t> fractions(size_t(kWidth + 5) * (kHeight + 5) * 2);
        // The target is copied and only its two pointers are swapped, so sizes stay those of Map
        // while the data goes to the fresh vectors.
        WideMapTarget t = map.Target();
        t.map.coords = coords.data();
        t.map.fractions = fractions.data();
        BuildWidePanoramaMap(lens, &r, t, 3);
        auto t1 = std::chrono::steady_clock::now();
        std::printf("  %-48s %8.2f ms\n", "first build into fresh memory (equidistant)",
                    std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // worstFast is the largest best-of-five table time over all rows, panorama and perspective
    // alike.
    std::printf("slowest steady rebuild %.2f ms (target 50 ms); tables and threads %s the per-pixel formula\n",
                worstFast, identical ? "equal" : "DIFFER FROM");
    // A nonzero exit marks any pair of builds that did not match.
    return identical ? 0 : 1;
}
