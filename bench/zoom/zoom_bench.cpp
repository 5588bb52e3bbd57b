// Throughput of ZoomDIBEx (cubic B-spline resampling) on a large camera
// picture: shrinking to the correction dialogs' 480-line preview and to half
// size, and enlarging to double size, beside a plain copy of the source's
// bytes as the machine's physical reference. The first call of each size is
// shown apart, then the steady state with the thread's processor time and
// the cost of the new (zeroed) target image alone, which every call pays.
//
// Run from the build's bin folder: zoom_bench.exe [seconds per figure]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/support/processor_time.h"
#include "commonlib/qv_varo4.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A 24-bit picture with smooth gradients and sensor-like noise.
DibHandle CameraPicture(int width, int height) {
    DibHandle dib = CreateDIB(static_cast<DWORD>(width), height, 24);
    if (!dib) return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    BYTE* bits = FindDIBBits(header);
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = bits + stride * y + 3 * x;
            const int noise = static_cast<int>(random() % 25) - 12;
            p[0] = static_cast<BYTE>(std::min(255, std::max(0, x * 255 / width + noise)));
            p[1] = static_cast<BYTE>(std::min(255, std::max(0, y * 255 / height + noise)));
            p[2] = static_cast<BYTE>(std::min(255, std::max(0, ((x ^ y) & 0xFF) + noise)));
        }
    GlobalUnlock(dib);
    return dib;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int width = 2048, height = 1536;
    DibHandle source = CameraPicture(width, height);
    if (!source) {
        std::printf("cannot make the source picture\n");
        return 1;
    }
    const size_t bytes = GlobalSize(source);

    // Reference: copying the source's bytes into a buffer already touched.
    std::vector<BYTE> copy(bytes);
    const void* from = GlobalLock(source);
    std::memcpy(copy.data(), from, bytes);
    long copies = 0;
    const Clock::time_point c0 = Clock::now();
    while (Seconds(c0, Clock::now()) < seconds) {
        std::memcpy(copy.data(), from, bytes);
        ++copies;
    }
    const double copySeconds = Seconds(c0, Clock::now()) / copies;
    GlobalUnlock(source);
    std::printf("source %dx%d 24-bit, %.1f MB\n", width, height, bytes / 1e6);
    std::printf("memcpy of the source: %8.3f ms  %8.0f MB/s  %8.1f Mpx/s\n", copySeconds * 1e3,
                bytes / copySeconds / 1e6, width * static_cast<double>(height) / copySeconds / 1e6);

    const struct {
        int width, height;
        const char* what;
    } targets[] = {{640, 480, "preview, 480 lines"}, {1024, 768, "half size"}, {4096, 3072, "double size"}};
    for (const auto& t : targets) {
        Clock::time_point a = Clock::now();
        DibHandle first = ZoomDIBEx(source, t.width, t.height);
        const double firstMs = Seconds(a, Clock::now()) * 1e3;
        if (!first) {
            std::printf("%s: ZoomDIBEx failed\n", t.what);
            continue;
        }
        DestroyDIB(first);
        long calls = 0;
        a = Clock::now();
        const double cpu0 = ThreadSeconds();
        while (Seconds(a, Clock::now()) < seconds) {
            DibHandle zoomed = ZoomDIBEx(source, t.width, t.height);
            if (!zoomed) break;
            DestroyDIB(zoomed);
            ++calls;
        }
        const double each = Seconds(a, Clock::now()) / (calls ? calls : 1);
        const double cpu = (ThreadSeconds() - cpu0) / (calls ? calls : 1);
        // The share of a fresh target image (each of its pages written for
        // the first time), which the caller receives and so cannot be reused.
        long made = 0;
        const Clock::time_point m0 = Clock::now();
        while (Seconds(m0, Clock::now()) < seconds / 2) {
            DibHandle target = CreateDIB(static_cast<DWORD>(t.width), t.height, 24);
            if (!target) break;
            auto* block = static_cast<volatile BYTE*>(GlobalLock(target));
            const SIZE_T size = GlobalSize(target);
            for (SIZE_T at = 0; at < size; at += 4096) block[at] = 1;
            GlobalUnlock(target);
            DestroyDIB(target);
            ++made;
        }
        const double create = Seconds(m0, Clock::now()) / (made ? made : 1);
        std::printf("%-20s %4dx%-4d  first %7.1f ms  steady %7.1f ms (cpu %6.1f ms, new target %6.1f ms)"
                    "  in %6.1f Mpx/s  out %6.1f Mpx/s  (%.0fx memcpy)\n",
                    t.what, t.width, t.height, firstMs, each * 1e3, cpu * 1e3, create * 1e3,
                    width * static_cast<double>(height) / each / 1e6, t.width * static_cast<double>(t.height) / each / 1e6,
                    each / copySeconds);
    }
    DestroyDIB(source);
    return 0;
}
