// Throughput of DecodeFromJPEGBuffer on camera frames of three sizes, on
// one thread and on one thread per core, in frames and megapixels per
// second. Each size also shows the decode into a reused image (the steady
// state of a capture thread), the first frame's cost, and a plain copy of
// the decoded bytes as the machine's physical reference.
//
// Run from the build's bin folder: picture_bench.exe [seconds per figure]
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/picture/jpeg_bridge.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

std::string BinFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\'));
}

struct Rate {
    double framesPerSecond;
    double megapixelsPerSecond;
};

// Decodes on `threads` threads for `seconds`, after one untimed frame per
// thread (so a reused slot is already faulted in); every thread keeps its
// own slot when `reuse` is set.
Rate Measure(const std::vector<uint8_t>& jpeg, int width, int height, int threads, bool reuse, double seconds) {
    std::atomic<long> frames{0};
    std::atomic<bool> failed{false};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            DibHandle slot = nullptr;
            auto decode = [&] {
                if (reuse) {
                    if (!DecodeJPEGBufferInto(jpeg.data(), static_cast<int32_t>(jpeg.size()), &slot)) failed = true;
                } else {
                    DibHandle image = DecodeFromJPEGBuffer(jpeg.data(), static_cast<int32_t>(jpeg.size()));
                    if (!image) failed = true;
                    GlobalFree(image);
                }
            };
            decode();
            ++ready;
            while (!go) std::this_thread::yield();
            long mine = 0;
            while (Seconds(start, Clock::now()) < seconds) {
                decode();
                ++mine;
            }
            if (slot) GlobalFree(slot);
            frames += mine;
        });
    }
    while (ready < threads) std::this_thread::yield();
    start = Clock::now();
    go = true;
    for (std::thread& t : pool) t.join();
    const double elapsed = Seconds(start, Clock::now());
    if (failed) fprintf(stderr, "a decode failed\n");
    const double fps = static_cast<double>(frames.load()) / elapsed;
    return Rate{fps, fps * width * height / 1e6};
}

// Milliseconds per copy of `bytes` bytes between two buffers that are
// already faulted in.
double CopyMilliseconds(size_t bytes) {
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    int rounds = 0;
    const auto start = Clock::now();
    do {
        memcpy(b.data(), a.data(), bytes);
        a[static_cast<size_t>(rounds) % bytes] ^= b[bytes / 2];
        ++rounds;
    } while (Seconds(start, Clock::now()) < 0.3);
    return Seconds(start, Clock::now()) * 1000.0 / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    printf("DecodeFromJPEGBuffer, %d cores, %.1f s per figure\n", cores, seconds);
    const struct {
        int width, height;
    } sizes[] = {{1280, 960}, {2048, 1536}, {4000, 3000}};
    for (const auto& s : sizes) {
        const std::string name = "camera_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".jpg";
        const std::vector<uint8_t> jpeg = ReadFile(BinFolder() + "\\fixtures\\bench\\" + name);
        if (jpeg.empty()) {
            fprintf(stderr, "missing %s\n", name.c_str());
            return 1;
        }
        const double mp = s.width * s.height / 1e6;
        printf("\n%s: %.1f MP, %zu KiB of JPEG\n", name.c_str(), mp, jpeg.size() / 1024);

        const auto t0 = Clock::now();
        DibHandle first = DecodeFromJPEGBuffer(jpeg.data(), static_cast<int32_t>(jpeg.size()));
        const double firstMs = Seconds(t0, Clock::now()) * 1000.0;
        GlobalFree(first);
        const size_t imageBytes = static_cast<size_t>((s.width * 3 + 3) & ~3) * s.height;
        const double copyMs = CopyMilliseconds(imageBytes);
        printf("  first frame                 %8.1f ms\n", firstMs);
        printf("  memcpy of the %5.1f MB image %7.2f ms  (%.0f MB/s)\n", imageBytes / 1e6, copyMs,
               imageBytes / 1e3 / copyMs);

        for (bool reuse : {false, true}) {
            for (int threads : {1, cores}) {
                const Rate r = Measure(jpeg, s.width, s.height, threads, reuse, seconds);
                printf("  %-20s %2d thread%s %8.1f frames/s %8.1f MP/s  %7.2f ms/frame/thread\n",
                       reuse ? "reused image" : "new image per frame", threads, threads == 1 ? " " : "s",
                       r.framesPerSecond, r.megapixelsPerSecond, 1000.0 * threads / r.framesPerSecond);
            }
        }
    }
    return 0;
}
