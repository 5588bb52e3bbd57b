// DVR recording and reading speed.
//
//   dvr_bench [reopen]
//
// 1. Frames appended per second with the flush of every frame, at 30, 100
//    and 300 KB, by one writer and by 32 writers in parallel (each its own
//    view and file, as capture threads record), with p50/p99 latency per
//    frame; beside it the same bytes written by plain sequential writes
//    (no index, no seeks) as the physical reference.
// 2. Random frame reads by index in a sparse file over 4 GB and in a small
//    file, warm: the time must not grow with the file.
// 3. The recorded-file list of a folder of 10,000 files.
// 4. Reopening an hour's file after a failed append, in a file of 10 frames
//    and of 90,000 (an hour at 25 fps), side by side: wall and processor
//    time of the frame that reopens, beside a plain append and beside the
//    first opening of the file (which reads its whole index once).
// Files go to folders of their own under the temporary folder and are
// removed afterwards.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_list.h"
#include "core/view/view_context.h"
#include "platform/zentriio64/zentri_io64.h"
#include "bench/support/processor_time.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/temp_folder.h"

namespace {

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

using zentri_test::TempFolder;

// Recordings of the following runs go to this folder, as network storage:
// no drive of the machine is scanned or written.
void RecordInto(const TempFolder& folder) {
    static dvrtest::FakeDrives noDrives;
    SetDvrDriveSystem(&noDrives);
    SetDVRNetworkStorage(1, (folder.path() + "\\").c_str());
    ScanDVRDrives();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

struct ViewFree {
    void operator()(ViewContext* v) const { std::free(v); }
};

// One writer's run: its own view and object, frames of one size.
void WriterRun(int id, int frames, const std::vector<uint8_t>* jpeg, std::vector<double>* latency,
               std::atomic<int>* failures) {
    std::unique_ptr<ViewContext, ViewFree> view(static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext))));
    std::snprintf(view->record.location, sizeof view->record.location, "Bench%02d", id);
    view->dvrFile = CreateDVRFileObject(view.get());
    latency->reserve(frames);
    for (int i = 0; i < frames; ++i) {
        const double t0 = Seconds();
        const int ok = RecordDVRFrame(view.get(), jpeg->data(), static_cast<int>(jpeg->size()));
        latency->push_back(Seconds() - t0);
        if (!ok) ++*failures;
    }
    ReleaseDVRFileObject(view->dvrFile);
}

// The same bytes as plain sequential writes: one call per frame, no index.
double PlainWriteSeconds(const TempFolder& folder, int writers, int frames, const std::vector<uint8_t>& jpeg) {
    std::vector<std::thread> threads;
    const double t0 = Seconds();
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            const std::string path = folder.File("plain" + std::to_string(w) + ".bin");
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD n;
            for (int i = 0; i < frames; ++i) WriteFile(h, jpeg.data(), static_cast<DWORD>(jpeg.size()), &n, nullptr);
            CloseHandle(h);
        });
    }
    for (auto& t : threads) t.join();
    return Seconds() - t0;
}

void BenchAppend() {
    std::printf("Append with a flush per frame (frames/s over all writers; latency of one RecordDVRFrame)\n");
    std::printf("%8s %8s %8s %12s %10s %10s %10s %14s\n", "frame", "writers", "frames", "frames/s", "MB/s",
                "p50 ms", "p99 ms", "plain MB/s");
    for (int kb : {30, 100, 300}) {
        std::vector<uint8_t> jpeg(kb * 1024);
        for (size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<uint8_t>(i * 31 + kb);
        for (int writers : {1, 32}) {
            // About 2 minutes of 30 fps video for one writer, 10 s per camera
            // for 32 (the disk has to hold them).
            const int frames = writers == 1 ? 3600 : (kb >= 300 ? 150 : 300);
            const TempFolder folder;
            RecordInto(folder);
            std::vector<std::vector<double>> latency(writers);
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            const double t0 = Seconds();
            for (int w = 0; w < writers; ++w)
                threads.emplace_back(WriterRun, w, frames, &jpeg, &latency[w], &failures);
            for (auto& t : threads) t.join();
            const double elapsed = Seconds() - t0;
            std::vector<double> all;
            for (auto& l : latency) all.insert(all.end(), l.begin(), l.end());
            const double total = double(writers) * frames;
            const double plain = PlainWriteSeconds(folder, writers, frames, jpeg);
            std::printf("%6d KB %8d %8d %12.0f %10.1f %10.3f %10.3f %14.1f%s\n", kb, writers, frames * writers,
                        total / elapsed, total * jpeg.size() / elapsed / 1e6, Percentile(all, 0.5) * 1e3,
                        Percentile(all, 0.99) * 1e3, total * jpeg.size() / plain / 1e6,
                        failures ? "  (frames dropped!)" : "");
            std::fflush(stdout);
        }
    }
}

// A file laid out as the writer lays it out, with frames `stride` bytes
// apart of which only the first `body` bytes are written: the gaps stay
// holes, so a file of several GB takes little disk.
bool WriteSparseRecording(const std::string& path, int32_t frames, int64_t stride, int32_t body) {
    ZentriIOStream* f = ZentriIO64.fopen(path.c_str(), "wb+");
    if (!f) return false;
    std::unique_ptr<DVRFileHeader> header(new DVRFileHeader);
    CameraRecord record{};
    std::strcpy(record.location, "Sparse");
    BuildDVRFileHeader(RecordTime{2024, 1, 1, 1, 0, 0, 0, 0}, record, header.get());
    header->frameCount = frames;
    std::vector<uint8_t> frame(24 + body);
    std::vector<int64_t> block(1024, 0);
    int64_t r = kDVRFirstFrameOffset;
    int64_t blockAt = kDVRBlockZeroOffset;
    bool ok = true;
    for (int32_t n = 0; n < frames && ok; ++n) {
        if ((n & 1023) == 0 && n > 0) {
            // Block k - 1 is complete: it goes where the writer put it.
            if (blockAt != kDVRBlockZeroOffset) {
                ok = ZentriIO64._fseeki64(f, blockAt, 0) == 0 && ZentriIO64.fwrite(block.data(), 8192, 1, f) == 1;
            } else {
                std::memcpy(header->blockZero, block.data(), 8192);
            }
            blockAt = r;
            header->levelOne[n >> 10] = blockAt;
            r += 8192;
            std::fill(block.begin(), block.end(), 0);
        }
        block[n & 1023] = r;
        int32_t size = body;
        std::memcpy(frame.data(), &size, 4);
        std::memcpy(frame.data() + 24, &n, 4);
        ok = ZentriIO64._fseeki64(f, r, 0) == 0 && ZentriIO64.fwrite(frame.data(), frame.size(), 1, f) == 1;
        r += stride;
    }
    block[frames & 1023] = r;
    if (ok && blockAt != kDVRBlockZeroOffset)
        ok = ZentriIO64._fseeki64(f, blockAt, 0) == 0 && ZentriIO64.fwrite(block.data(), 8192, 1, f) == 1;
    else if (ok)
        std::memcpy(header->blockZero, block.data(), 8192);
    ok = ok && ZentriIO64._fseeki64(f, 0, 0) == 0 && ZentriIO64.fwrite(header.get(), sizeof *header, 1, f) == 1;
    ZentriIO64.fclose(f);
    return ok;
}

void BenchRandomRead() {
    std::printf("\nRandom frame read by index (ReadDVRFrameAt, warm)\n");
    std::printf("%-28s %12s %10s %10s %10s\n", "file", "size", "mean us", "p50 us", "p99 us");
    struct File {
        const char* name;
        int32_t frames;
        int64_t stride;
    } const files[] = {
        {"small, 2,000 frames", 2000, 4096},
        {"sparse, 120,000 frames", 120000, 48 * 1024},  // 5.5 GB
    };
    for (const File& spec : files) {
        const TempFolder folder;
        const std::string path = folder.File("read.Z360");
        if (!WriteSparseRecording(path, spec.frames, spec.stride, 2048)) {
            std::printf("%-28s could not be written\n", spec.name);
            continue;
        }
        std::unique_ptr<ViewContext, ViewFree> player(
            static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext))));
        DVRFileObject* reader = CreateDVRFileObject(player.get());
        if (!OpenDVRFileForReading(reader, path.c_str(), player.get())) {
            std::printf("%-28s could not be opened\n", spec.name);
            ReleaseDVRFileObject(reader);
            continue;
        }
        ZentriIO64._fseeki64(reader->file, 0, 2);
        const int64_t size = ZentriIO64._ftelli64(reader->file);
        std::mt19937 random(11);
        std::vector<int32_t> order(20000);
        for (auto& n : order) n = static_cast<int32_t>(random() % spec.frames);
        // Warm: one pass over the same frames first.
        int bad = 0;
        for (int32_t n : order) {
            reader->currentIndex = -1;
            if (!ReadDVRFrameAt(reader, n)) ++bad;
        }
        std::vector<double> times;
        times.reserve(order.size());
        for (int32_t n : order) {
            reader->currentIndex = -1;
            const double t0 = Seconds();
            DVRFrameRead* r = ReadDVRFrameAt(reader, n);
            times.push_back(Seconds() - t0);
            int32_t carried = -1;
            if (r) std::memcpy(&carried, r->lastFrameData, 4);
            if (carried != n) ++bad;
        }
        double sum = 0;
        for (double t : times) sum += t;
        std::printf("%-28s %9.2f GB %10.1f %10.1f %10.1f%s\n", spec.name, size / 1e9, sum / times.size() * 1e6,
                    Percentile(times, 0.5) * 1e6, Percentile(times, 0.99) * 1e6, bad ? "  (bad reads!)" : "");
        ReleaseDVRFileObject(reader);
    }
}

void BenchList() {
    const int count = 10000;
    const TempFolder folder;
    const std::string files = folder.path() + "\\";
    for (int i = 0; i < count; ++i) {
        char name[64];
        const int k = (i * 7919) % count;
        // Ten cameras, every hour of two months, in a scrambled order.
        std::snprintf(name, sizeof name, "2024%02d%02d%02d00Cam%d.Z360", 1 + k / 6720, 1 + (k / 240) % 28,
                      (k / 10) % 24, k % 10);
        HANDLE h = CreateFileA((files + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    RecordInto(folder);
    GetDVRInfo();  // warm the folder once
    // Best of five, the list and the folder listing alone (the reference)
    // taken in turns.
    double listed = 1e9, listing = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double t0 = Seconds();
        GetDVRInfo();
        listed = std::min(listed, Seconds() - t0);
        const double t1 = Seconds();
        DefaultDvrDirectoryLister()->List((files + "*.Z360").c_str(), [](const char*) { return true; });
        listing = std::min(listing, Seconds() - t1);
    }
    int n = 0;
    for (DvrFileNode* node = DVRFileListHead()->next; node && node != DVRFileListTail(); node = node->next) ++n;
    std::printf("\nRecorded-file list of %d files: %.1f ms (%d listed); the folder listing alone %.1f ms\n", count,
                listed * 1e3, n, listing * 1e3);
    FreeDVRInfo();
}

struct ReopenFigures {
    double firstOpenMs = 0;
    double appendUs = 0, appendCpuUs = 0;
    double reopenUs = 0, reopenCpuUs = 0;
    bool ok = false;
};

ReopenFigures ReopenRun(int32_t frames) {
    constexpr int kCycles = 400;
    ReopenFigures f;
    TempFolder folder;
    RecordInto(folder);
    dvrtest::FakeSystem clock;
    clock.Set(2024, 3, 1, 15, 10);
    dvrtest::FailingFileIO io(DefaultDvrFileIO());
    std::unique_ptr<ViewContext, ViewFree> view(static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext))));
    std::strcpy(view->record.location, "Bench");
    const std::string path = folder.path() + "\\202403011500Bench.Z360";
    const std::vector<uint8_t> jpeg(2000, 0x5A);
    if (!dvrtest::MakeHourFile(path, frames, clock.time, view->record, [&](uint32_t) { return jpeg; })) return f;
    view->dvrFile = CreateDVRFileObject(view.get(), &io, &clock);
    auto record = [&] { return RecordDVRFrame(view.get(), jpeg.data(), static_cast<int>(jpeg.size())); };
    double t0 = Seconds();
    f.ok = record() == 1;
    f.firstOpenMs = (Seconds() - t0) * 1e3;
    // Plain appends.
    double cpu0 = ThreadSeconds();
    t0 = Seconds();
    for (int i = 0; i < kCycles; ++i) f.ok = record() == 1 && f.ok;
    f.appendUs = (Seconds() - t0) / kCycles * 1e6;
    f.appendCpuUs = (ThreadSeconds() - cpu0) / kCycles * 1e6;
    // A failed append, then the frame that reopens the file.
    double wall = 0, cpu = 0;
    for (int i = 0; i < kCycles; ++i) {
        io.failWrites = true;
        f.ok = record() == 0 && f.ok;
        io.failWrites = false;
        cpu0 = ThreadSeconds();
        t0 = Seconds();
        f.ok = record() == 1 && f.ok;
        wall += Seconds() - t0;
        cpu += ThreadSeconds() - cpu0;
    }
    f.reopenUs = wall / kCycles * 1e6;
    f.reopenCpuUs = cpu / kCycles * 1e6;
    ReleaseDVRFileObject(view->dvrFile);
    view->dvrFile = nullptr;
    return f;
}

void BenchReopen() {
    std::printf("\nReopening the hour's file after a failed append (2 KB frames; us per frame, processor us in brackets)\n");
    std::printf("%10s %16s %22s %22s\n", "frames", "first open ms", "plain append", "reopen after failure");
    double reopen[2] = {0, 0};
    const int32_t sizes[2] = {10, 90000};
    for (int k = 0; k < 2; ++k) {
        const ReopenFigures f = ReopenRun(sizes[k]);
        reopen[k] = f.reopenUs;
        std::printf("%10d %16.2f %12.1f (%6.1f) %12.1f (%6.1f)%s\n", sizes[k], f.firstOpenMs, f.appendUs, f.appendCpuUs,
                    f.reopenUs, f.reopenCpuUs, f.ok ? "" : "  FAILED");
    }
    std::printf("reopen at 90,000 frames / at 10 frames: %.2f (target <= 2)\n", reopen[0] > 0 ? reopen[1] / reopen[0] : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // "dvr_bench reopen" runs only the reopening figures.
    if (argc > 1 && std::strcmp(argv[1], "reopen") == 0) {
        BenchReopen();
        return 0;
    }
    BenchAppend();
    BenchRandomRead();
    BenchList();
    BenchReopen();
    return 0;
}
