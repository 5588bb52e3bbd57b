// Dewarping throughput on one thread: a 2048x1536 fisheye picture rendered
// into a 1920x1080 32-bit output through prebuilt maps (panorama strip, full
// panorama, perspective sub-view, plain source view), beside a memory copy of
// the same output bytes measured in the same run; and the time to rebuild the
// map of one full-screen PTZ sub-view, which runs on every drag step.
//
//   dewarp_bench [--maps DIR]
// --maps writes the source picture and each case's map into DIR (raw files,
// see WriteMap) and adds one "result" line per case, so that
// bench/dewarp/run_dewarp_bench can time OpenCV's remap on the same maps
// beside it.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/processor_time.h"
#include "core/dewarp/dewarp_tables.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/map_builders.h"
#include "core/dewarp/renderer.h"
#include "core/dewarp/view_dewarp.h"
#include "imagelib/qvdib7.h"

namespace {

constexpr int kSourceW = 2048, kSourceH = 1536;
constexpr int kOutW = 1920, kOutH = 1080;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Best of `runs` timings of fn, after one untimed warm-up call whose time is
// returned through firstSeconds.
double BestSeconds(int runs, const std::function<void()>& fn, double* firstSeconds = nullptr) {
    auto t0 = Clock::now();
    fn();
    if (firstSeconds) *firstSeconds = Seconds(Clock::now() - t0);
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        t0 = Clock::now();
        fn();
        best = std::min(best, Seconds(Clock::now() - t0));
    }
    return best;
}

// A new image of the image library, filled with a pattern.
HGLOBAL MakeDib(int w, int h, int bits) {
    const int stride = ((w * bits + 31) / 32) * 4;
    HGLOBAL g = CreateDIB(w, h, bits);
    auto* block = static_cast<uint8_t*>(GlobalLock(g));
    uint8_t* px = FindDIBBits(block);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < stride; ++x) px[size_t(y) * stride + x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
    GlobalUnlock(g);
    return g;
}

struct BenchView {
    ViewContext* v;
    std::vector<int16_t> coords;
    std::vector<uint8_t> fractions;

    BenchView() : v(new ViewContext{}) {
        coords.assign(size_t(kOutW + 5) * (kOutH + 5) * 2, 0);
        fractions.assign(size_t(kOutW + 5) * (kOutH + 5) * 2, 0);
        v->mapCoords = coords.data();
        v->mapFractions = fractions.data();
        v->outputWidth = kOutW;
        v->outputHeight = kOutH;
        v->frameWidth = kSourceW;
        v->frameHeight = kSourceH;
        v->currentFrame = MakeDib(kSourceW, kSourceH, 24);
        v->outputImage = MakeDib(kOutW, kOutH, 32);
        v->viewMutex = CreateMutexA(nullptr, FALSE, nullptr);
        CameraRecord& r = v->record;
        r.lensType = 2;
        r.centerX = kSourceW / 2;
        r.centerY = kSourceH / 2;
        r.outerRadius = 760;
        r.referenceWidth = r.sourceWidth = kSourceW;
        r.referenceHeight = r.sourceHeight = kSourceH;
        r.fovHalf = 90;
        for (auto& p : r.presets360) p = PresetSlot{{}, 90.0, 30.0, -40.0};
    }
    ~BenchView() {
        FreeDewarpEngine(v);
        DestroyDIB(v->currentFrame);
        DestroyDIB(v->outputImage);
        CloseHandle(v->viewMutex);
        delete v;
    }
    LookupMapRef Map() const { return LookupMapRef{v->mapCoords, v->mapFractions, kOutW, kOutH}; }
};

struct Pictures {
    SourcePixels source;
    OutputPixels output;
    HGLOBAL frame, image;
    explicit Pictures(ViewContext* v) : frame(v->currentFrame), image(v->outputImage) {
        auto* f = static_cast<uint8_t*>(GlobalLock(frame));
        auto* o = static_cast<uint8_t*>(GlobalLock(image));
        const int srcStride = ((kSourceW * 24 + 31) / 32) * 4;
        source = SourcePixels{f + sizeof(BITMAPINFOHEADER), size_t(srcStride) * kSourceH, srcStride, kSourceW, kSourceH};
        output = OutputPixels{o + sizeof(BITMAPINFOHEADER), kOutW * 4, kOutW, kOutH};
    }
    ~Pictures() {
        GlobalUnlock(frame);
        GlobalUnlock(image);
    }
};

bool WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The source picture as the rows of the picture from its top, 3 bytes a
// pixel (blue, green, red), no padding.
bool WriteSource(const std::string& dir, const Pictures& p) {
    std::vector<uint8_t> rows(size_t(kSourceW) * kSourceH * 3);
    for (int y = 0; y < kSourceH; ++y)
        std::memcpy(&rows[size_t(y) * kSourceW * 3], p.source.bits + size_t(kSourceH - 1 - y) * p.source.stride,
                    size_t(kSourceW) * 3);
    return WriteFile(dir + "\\source.bgr", rows.data(), rows.size());
}

// A map as the rows of the output picture from its top: per pixel int16
// source x, int16 source y (from the top of the source), uint8 x and y
// fractions in 1/256 pixel; the entries of the bottom-up map reordered,
// nothing else changed.
bool WriteMap(const std::string& dir, const char* key, const BenchView& b) {
    std::vector<uint8_t> out(size_t(kOutW) * kOutH * 6);
    uint8_t* o = out.data();
    for (int y = 0; y < kOutH; ++y) {
        const size_t row = size_t(kOutH - 1 - y) * kOutW;
        for (int x = 0; x < kOutW; ++x, o += 6) {
            std::memcpy(o, b.v->mapCoords + 2 * (row + x), 4);
            std::memcpy(o + 4, b.v->mapFractions + 2 * (row + x), 2);
        }
    }
    return WriteFile(dir + "\\" + key + ".map", out.data(), out.size());
}

void BuildMode(BenchView& b, int mode) {
    b.v->record.viewMode360 = mode;
    RebuildPanorama(b.v);
    UpdatePanorama(b.v);
}

}  // namespace

int main(int argc, char** argv) {
    std::string mapsDir;
    if (argc == 3 && std::strcmp(argv[1], "--maps") == 0) {
        mapsDir = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: dewarp_bench [--maps DIR]\n");
        return 2;
    }
    InitDewarpTables();
    const double megapixels = double(kOutW) * kOutH / 1e6;
    const size_t outBytes = size_t(kOutW) * kOutH * 4;
    std::vector<uint8_t> from(outBytes, 1), to(outBytes, 0);
    const double copySeconds = BestSeconds(20, [&] { std::memcpy(to.data(), from.data(), outBytes); });
    std::printf("dewarp bench: %dx%d 24-bit fisheye -> %dx%d 32-bit, one thread\n", kSourceW, kSourceH, kOutW, kOutH);
    std::printf("  %-34s %8.3f ms  %8.1f MP/s\n", "memcpy of the output bytes", copySeconds * 1e3, megapixels / copySeconds);

    BenchView b;
    struct Case {
        const char* name;
        const char* key;
        int mode;  // view mode whose map fills the whole output
    };
    const Case cases[] = {
        {"panorama strip (whole output)", "strip", 2},
        {"full panorama (mode 6)", "panorama", 6},
        {"perspective sub-view (mode 7)", "subview", 7},
        {"plain source view (mode 5)", "source", 5},
    };
    if (!mapsDir.empty()) {
        Pictures p(b.v);
        if (!WriteSource(mapsDir, p)) {
            std::fprintf(stderr, "dewarp_bench: cannot write into %s\n", mapsDir.c_str());
            return 1;
        }
    }
    for (const Case& c : cases) {
        BuildMode(b, c.mode);
        if (c.mode == 2) {
            // A strip as tall as the output, so every pixel goes through it.
            RingFrame frame;
            ComputeRingFrame(b.v->record, kSourceW, kSourceH, &frame);
            StripOptions o{0, 0, RadiusCurve{nullptr, 0}};
            BuildStripMap(*b.v->engine, b.Map(), &frame, WholeMap(b.Map()), o);
        }
        Pictures p(b.v);
        double first = 0;
        const auto render = [&] { RenderMapRect(b.Map(), p.source, p.output, WholeMap(b.Map()), nullptr); };
        const double fast = BestSeconds(30, render, &first);
        const double cpu = SecondsPerCall(60, render);
        const double plain = BestSeconds(3, [&] { RenderMapRectReference(b.Map(), p.source, p.output, WholeMap(b.Map()), nullptr); });
        std::printf("  %-34s %8.3f ms  %8.1f MP/s   (processor time %.1f MP/s; plain reference %.1f MP/s; first frame %.3f ms)\n",
                    c.name, fast * 1e3, megapixels / fast, megapixels / cpu, megapixels / plain, first * 1e3);
        if (!mapsDir.empty()) {
            if (!WriteMap(mapsDir, c.key, b)) {
                std::fprintf(stderr, "dewarp_bench: cannot write into %s\n", mapsDir.c_str());
                return 1;
            }
            std::printf("result %s %.1f %.1f\n", c.key, megapixels / fast, megapixels / cpu);
        }
    }

    // One full-screen PTZ sub-view map, as a drag step rebuilds it.
    BuildMode(b, 7);
    double firstBuild = 0;
    const auto dragStep = [&] {
        b.v->record.presets360[3].pan += 1.0;
        RebuildSubViewMap(b.v, 3);
    };
    const double rebuild = BestSeconds(15, dragStep, &firstBuild);
    const double rebuildCpu = SecondsPerCall(40, dragStep);
    std::printf("  %-34s %8.3f ms  (processor time %.3f ms; first %.3f ms)\n", "sub-view map rebuild 1920x1080",
                rebuild * 1e3, rebuildCpu * 1e3, firstBuild * 1e3);
    {
        // The same map by the plain integer builder, which the vector one
        // must equal.
        RadialViewOptions o{};
        RingFrame f;
        ComputeRingFrame(b.v->record, kSourceW, kSourceH, &f);
        o.cx = f.cx;
        o.cy = f.cy;
        o.horizon = int64_t{b.v->record.outerRadius} * 64;
        o.lensScale = b.v->lensScale;
        o.x0 = -((kOutW - 1) / 2);
        o.y0 = -(kOutH / 2);
        o.cell = WholeMap(b.Map());
        const double plain = BestSeconds(3, [&] { BuildRadialViewMapReference(*b.v->engine, b.Map(), &o, o.cell); });
        std::printf("  %-34s %8.3f ms\n", "  plain integer builder", plain * 1e3);
    }

    // The whole per-frame update of a view in mode 2 (strip and one sub-view).
    BuildMode(b, 2);
    const double update = BestSeconds(20, [&] { UpdatePanorama(b.v); });
    std::printf("  %-34s %8.3f ms  %8.1f MP/s\n", "UpdatePanorama, mode 2, steady", update * 1e3, megapixels / update);
    return 0;
}
