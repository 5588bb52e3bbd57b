// The DVR player's speed in its real windows.
//
//   dvr_player_bench [frames]
//
// 1. Random frame display: a recording of `frames` frames (500,000 by
//    default) over 4 GB, written sparse in the temporary folder (small
//    frames with holes between them, a real 640x480 JPEG every 250th frame),
//    is opened in the player, paused, and frames picked at random among the
//    JPEG ones are shown one by one: read by index, decoded, dewarped and
//    painted. Beside it the JPEG's decode alone is the reference.
// 2. Following a recording: while the player rests at the end of a file, a
//    frame is appended; the time until the player shows it is taken (the
//    script polls from a 5 ms timer, so figures carry up to a timer tick).
// Files go to folders of their own and are removed afterwards. The
// playback speed is set to its fastest for the run and put back.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_format.h"
#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_player.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/jpeg_bridge.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/startup.h"
#include "core/view/view_context.h"
#include "platform/zentriio64/zentri_io64.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/picture_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::TempFolder;

constexpr int32_t kJpegEvery = 250;
constexpr int64_t kStride = 10000;  // bytes between small frames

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

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double t : v) sum += t;
    return v.empty() ? 0 : sum / v.size();
}

// A recording laid out as the writer lays it out: every kJpegEvery-th frame
// holds the JPEG, the others a few bytes, with holes up to kStride between.
bool WriteSparseRecording(const std::string& path, int32_t frames, const Bytes& jpeg) {
    ZentriIOStream* f = ZentriIO64.fopen(path.c_str(), "wb+");
    if (!f) return false;
    std::unique_ptr<DVRFileHeader> header(new DVRFileHeader);
    CameraRecord record{};
    std::strcpy(record.location, "Sparse");
    record.lensType = 1;
    record.sourceWidth = 640;
    record.sourceHeight = 480;
    BuildDVRFileHeader(RecordTime{2024, 1, 1, 1, 0, 0, 0, 0}, record, header.get());
    header->frameCount = frames;
    std::vector<uint8_t> big(24 + jpeg.size(), 0), small(24 + 16, 0);
    const int32_t bigSize = static_cast<int32_t>(jpeg.size()), smallSize = 16;
    std::memcpy(big.data(), &bigSize, 4);
    std::memcpy(big.data() + 24, jpeg.data(), jpeg.size());
    std::memcpy(small.data(), &smallSize, 4);
    std::vector<int64_t> block(kDVRBlockEntries, 0);
    int64_t r = kDVRFirstFrameOffset;
    int64_t blockAt = kDVRBlockZeroOffset;
    bool ok = true;
    for (int32_t n = 0; n < frames && ok; ++n) {
        if ((n & 1023) == 0 && n > 0) {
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
        const std::vector<uint8_t>& frame = n % kJpegEvery == 0 ? big : small;
        ok = ZentriIO64._fseeki64(f, r, 0) == 0 && ZentriIO64.fwrite(frame.data(), frame.size(), 1, f) == 1;
        r += std::max<int64_t>(kStride, static_cast<int64_t>(frame.size()));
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

// The player's script: a timer dispatched by the player's own loop runs
// the current step until it returns true.
std::vector<std::function<bool()>> g_steps;
size_t g_step = 0;
DWORD g_deadline = 0;

void CALLBACK RunScript(HWND, UINT, UINT_PTR, DWORD) {
    static bool inside = false;
    if (inside || g_step >= g_steps.size()) return;
    inside = true;
    if (GetTickCount() > g_deadline) {
        std::printf("  (the run did not finish in time at step %zu)\n", g_step);
        g_step = g_steps.size();
        if (g_dvrFrameWindow) DestroyWindow(g_dvrFrameWindow);
    } else if (g_steps[g_step]()) {
        ++g_step;
    }
    inside = false;
}

void RunPlayer(HWND host, int timeoutMs) {
    g_step = 0;
    g_deadline = GetTickCount() + timeoutMs;
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, RunScript);
    PlayDVR(host, nullptr);
    KillTimer(nullptr, timer);
}

void Command(int id) { SendMessageA(g_dvrFrameWindow, WM_COMMAND, id, 0); }

int ShownWidth() {
    ViewContext* view = PlayerContext();
    return view && view->currentFrame ? view->frameWidth : -1;
}

HWND MakeHost() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DvrPlayerBenchHost";
    RegisterClassA(&wc);
    return CreateWindowA(wc.lpszClassName, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 150, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

void BenchRandomDisplay(HWND host, int32_t frames) {
    std::printf("Random frame display, paused (read by index + decode + dewarp + paint of a 640x480 frame)\n");
    const TempFolder folder;
    dvrtest::FakeDrives drives;
    dvrtest::UseFolderAsOnlySlot(&drives, folder.path() + "\\");
    const Bytes jpeg = MakeJpeg(MakeScene(640, 480), JpegMakeOptions{});
    const std::string path = folder.File("202401010100Sparse.Z360");
    const double w0 = Seconds();
    if (!WriteSparseRecording(path, frames, jpeg)) {
        std::printf("  the recording could not be written\n");
        return;
    }
    const double written = Seconds() - w0;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    const double size = double((int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    GetDVRInfo();

    std::mt19937 random(7);
    std::vector<double> times, firstTimes;
    int wrong = 0;
    const int32_t jpegFrames = (frames + kJpegEvery - 1) / kJpegEvery;
    g_steps = {
        [&] { return ShownWidth() == 640; },
        [&] {
            Command(Z360_ID_STOP);
            Command(kDVRSpeedCommands[0]);
            return g_playerPaused == 1;
        },
        [&] {
            ViewContext* view = PlayerContext();
            DVRFileObject* o = view->dvrFile;
            // 50 cold-ish picks (pages of the file's index not yet read), then
            // 400 more.
            for (int i = 0; i < 450; ++i) {
                o->position = static_cast<int32_t>(random() % jpegFrames) * kJpegEvery;
                o->currentIndex = -1;
                const double t0 = Seconds();
                ReadDVRFrame(g_dvrFrameWindow);
                (i < 50 ? firstTimes : times).push_back(Seconds() - t0);
                if (ShownWidth() != 640) ++wrong;
            }
            Command(907);
            return true;
        },
    };
    RunPlayer(host, 60000);
    // The reference: the same JPEG decoded alone, into a reused image.
    DibHandle slot = nullptr;
    std::vector<double> decode;
    for (int i = 0; i < 200; ++i) {
        const double t0 = Seconds();
        DecodeJPEGBufferInto(jpeg.data(), static_cast<int>(jpeg.size()), &slot);
        decode.push_back(Seconds() - t0);
    }
    if (slot) GlobalFree(slot);
    std::printf("  file: %d frames, %.2f GB (written in %.1f s)\n", frames, size / 1e9, written);
    std::printf("  %-34s %10s %10s %10s\n", "", "mean ms", "p50 ms", "p99 ms");
    std::printf("  %-34s %10.2f %10.2f %10.2f\n", "first 50 frames shown", Mean(firstTimes) * 1e3,
                Percentile(firstTimes, 0.5) * 1e3, Percentile(firstTimes, 0.99) * 1e3);
    std::printf("  %-34s %10.2f %10.2f %10.2f%s\n", "next 400 frames shown", Mean(times) * 1e3,
                Percentile(times, 0.5) * 1e3, Percentile(times, 0.99) * 1e3, wrong ? "  (frames not shown!)" : "");
    std::printf("  %-34s %10.2f %10.2f %10.2f\n", "reference: JPEG decode alone", Mean(decode) * 1e3,
                Percentile(decode, 0.5) * 1e3, Percentile(decode, 0.99) * 1e3);
    FreeDVRInfo();
}

void BenchFollow(HWND host) {
    std::printf("\nFrame written -> frame shown, the player at the end of a recording still being written\n");
    const TempFolder folder;
    dvrtest::FakeDrives drives;
    dvrtest::UseFolderAsOnlySlot(&drives, folder.path() + "\\");
    dvrtest::FakeSystem clock;
    std::unique_ptr<ViewContext, decltype(&std::free)> writer(
        static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext))), &std::free);
    std::strcpy(writer->record.location, "Follow");
    writer->record.lensType = 1;
    writer->record.sourceWidth = 640;
    writer->record.sourceHeight = 480;
    writer->dvrFile = CreateDVRFileObject(writer.get(), nullptr, &clock);
    // Frame k is 320 + 4 k pixels wide: the width shown names the frame.
    std::vector<Bytes> jpegs;
    constexpr int kSamples = 40;
    for (int k = 0; k < kSamples + 2; ++k) jpegs.push_back(MakeJpeg(MakeScene(320 + 4 * k, 240), JpegMakeOptions{}));
    for (int k = 0; k < 2; ++k)
        RecordDVRFrame(writer.get(), jpegs[k].data(), static_cast<int>(jpegs[k].size()));
    GetDVRInfo();

    std::vector<double> latency;
    int next = 2;
    double writtenAt = 0, waitUntil = 0;
    std::mt19937 random(3);
    g_steps = {
        [&] {
            Command(kDVRSpeedCommands[0]);
            return ShownWidth() == 320 + 4;
        },
        [&] {
            const double now = Seconds();
            if (writtenAt == 0) {
                if (now < waitUntil) return false;
                RecordDVRFrame(writer.get(), jpegs[next].data(), static_cast<int>(jpegs[next].size()));
                writtenAt = Seconds();
                return false;
            }
            if (ShownWidth() != 320 + 4 * next) return false;
            latency.push_back(now - writtenAt);
            writtenAt = 0;
            // The next frame at a random moment of the player's end poll.
            waitUntil = now + 0.02 + (random() % 300) / 1000.0;
            if (++next < kSamples + 2) return false;
            Command(907);
            return true;
        },
    };
    RunPlayer(host, 60000);
    ReleaseDVRFileObject(writer->dvrFile);
    std::printf("  %d frames: mean %.0f ms, p50 %.0f ms, p99 %.0f ms, max %.0f ms (timer tick about 5-16 ms)\n",
                static_cast<int>(latency.size()), Mean(latency) * 1e3, Percentile(latency, 0.5) * 1e3,
                Percentile(latency, 0.99) * 1e3, latency.empty() ? 0.0 : *std::max_element(latency.begin(), latency.end()) * 1e3);
    FreeDVRInfo();
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t frames = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 500000;
    g_moduleHandle = GetModuleHandleA(nullptr);
    GetModuleFolder();
    if (EnsureHalvornikStarted() != 1) {
        std::printf("the core could not start (language library beside the program?)\n");
        return 1;
    }
    char speed[32] = "";
    GetPrivateProfileStringA("DVR", "Speed", "\x01", speed, sizeof speed, "zentrirc.ini");
    HWND host = MakeHost();
    BenchRandomDisplay(host, frames);
    BenchFollow(host);
    DestroyWindow(host);
    // The speed set for the run goes; the operator's own comes back.
    WritePrivateProfileStringA("DVR", "Speed", std::strcmp(speed, "\x01") == 0 ? nullptr : speed, "zentrirc.ini");
    SetDVRNetworkStorage(0, "");
    return 0;
}
