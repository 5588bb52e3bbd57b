// The cost of privacy zones on a recording camera: pairs of loopback
// cameras push the same 1280 x 960 MJPEG at a fixed rate into capture
// threads with a view's real frame hand-off (decode, mask, dewarping) and
// recorder; one camera of each pair has privacy zones (about an eighth of
// the picture, black), so its frames are masked for the screen and again,
// block by block, for its recording. Prints the processor time per frame
// of both kinds side by side, their ratio, how the last masked frame was
// made, and a plain copy of a decoded frame's bytes as the reference.
//
// Run through bench/capture/run_masked_capture_bench, which starts the
// loopback camera and runs this under Wine:
//   masked_capture_bench [pairs] [seconds] [fps]     (default 2 30 15)
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_view.h"
#include "bench/support/processor_time.h"
#include "core/calib/mask_zone_editor.h"
#include "core/calib/mask_zones.h"
#include "core/capture/camera_window_table.h"
#include "core/capture/capture_loops.h"
#include "core/capture/view_capture_sink.h"
#include "core/dewarp/view_dewarp.h"
#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/picture/jpeg_bridge.h"
#include "core/picture/jpeg_mask.h"
#include "core/startup/core_state.h"
#include "core/view/record_defaults.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "core/view/view_geometry.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/recording_folder.h"

namespace {

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 960;
constexpr int kLoopbackPicture1280x960 = 4;
constexpr int kCellWidth = 480;
constexpr int kCellHeight = 270;

struct Camera {
    loopback::Camera loop;
    ViewContext* view = nullptr;
    std::unique_ptr<ViewCaptureSink> sink;
    HANDLE thread = nullptr;
    bool masked = false;
    double cpuSeconds = 0;
    long frames = 0;
};

DWORD WINAPI CaptureThread(LPVOID parameter) {
    auto* camera = static_cast<Camera*>(parameter);
    RunMjpegPushCapture(*camera->view, *camera->sink);
    return 0;
}

// Two zones: grid rows 4..9 by columns 4..11 and rows 20..27 by columns
// 18..27, 128 of the 1024 cells.
void SetZones(CameraRecord* r) {
    r->maskZoneFlags = 1;
    const auto set = [r](int row0, int column0, int row1, int column1) {
        for (int row = row0; row <= row1; ++row)
            for (int column = column0; column <= column1; ++column) {
                const int n = row * 32 + column;
                r->maskCells[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
            }
    };
    set(4, 4, 9, 11);
    set(20, 18, 27, 27);
}

// A view as the view window prepares one, without a window, recording as a
// live view of the grid does: record, output buffers, maps, mutex, its
// entry in the same-camera table and its recording file object.
ViewContext* NewBenchView(int port, int id, bool masked) {
    ViewContext* view = NewViewContext();
    if (!view) return nullptr;
    DefaultCameraRecord();
    view->record = *CreateConfigure(2, kFrameWidth, kFrameHeight, "Bench");
    std::snprintf(view->record.location, sizeof view->record.location, "Bench %d", id);
    std::strcpy(view->record.host, "127.0.0.1");
    view->record.httpPort = port;
    view->record.cameraType = 27;  // server push, "--myboundary"
    view->record.autoPanSpeed = 0;
    view->record.viewMode360 = 0;
    view->record.centerX = view->record.referenceWidth / 2;
    view->record.outerRadius = 236;
    if (masked) SetZones(&view->record);
    view->viewId = id;
    if (!PrepareBenchView(view, kCellWidth, kCellHeight)) return nullptr;
    StartViewMaskZones(view);
    RegisterCameraWindow(view);
    view->dvrFile = CreateDVRFileObject(view);
    return view->dvrFile ? view : nullptr;
}

double ThreadMilliseconds() { return 1000.0 * ThreadSeconds(); }

// The steps of a masked frame on their own, on this thread: decoding the
// camera's JPEG (as every frame is), and making the recording's frame from
// the masked picture.
void TimeSteps(const std::vector<uint8_t>& jpeg) {
    const int rounds = 100;
    DibHandle frame = nullptr;
    double t0 = ThreadMilliseconds();
    for (int i = 0; i < rounds; ++i) DecodeJPEGBufferInto(jpeg.data(), static_cast<int32_t>(jpeg.size()), &frame);
    const double decode = (ThreadMilliseconds() - t0) / rounds;
    CameraRecord record{};
    SetZones(&record);
    MaskZoneState zones{};
    zones.type = record.maskZoneFlags;
    LayoutMaskGrid(zones, kFrameWidth, kFrameHeight);
    UnpackMaskCells(record.maskCells, zones.cells);
    uint8_t* bits = static_cast<uint8_t*>(GlobalLock(frame));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bits);
    bits += header->biSize;
    ApplyMaskGrid(zones, zones.cells, bits, kFrameWidth, kFrameHeight, zones.stride);
    JpegMasker masker;
    t0 = ThreadMilliseconds();
    for (int i = 0; i < rounds; ++i)
        masker.Mask(jpeg.data(), jpeg.size(), PicturePixels{bits, zones.stride, true, kFrameWidth, kFrameHeight},
                    PictureZones{kFrameWidth, kFrameHeight, zones.columnWidths, zones.rowHeights, zones.cells},
                    zones.type, record.maskCells);
    const double mask = (ThreadMilliseconds() - t0) / rounds;
    GlobalUnlock(frame);
    GlobalFree(frame);
    std::printf("alone: decoding a frame %.2f ms, masking it for the recording %.2f ms\n", decode, mask);
}

// A plain copy of a decoded frame's bytes, as the physical reference.
double CopyMilliseconds() {
    const size_t bytes = static_cast<size_t>(kFrameWidth) * kFrameHeight * 3;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    const int rounds = 200;
    const double t0 = ThreadSeconds();
    for (int i = 0; i < rounds; ++i) {
        from[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        std::memcpy(to.data(), from.data(), bytes);
    }
    const double t1 = ThreadSeconds();
    volatile uint8_t keep = to[7];
    (void)keep;
    return 1000.0 * (t1 - t0) / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 2;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int fps = argc > 3 ? std::atoi(argv[3]) : 15;
    if (pairs < 1 || pairs > 16 || seconds < 1 || fps < 1) {
        std::fprintf(stderr, "usage: masked_capture_bench [pairs 1..16] [seconds] [fps]\n");
        return 2;
    }
    if (loopback::ControlPort() == 0) {
        std::fprintf(stderr, "masked_capture_bench: the loopback camera is not running "
                             "(run_masked_capture_bench starts it)\n");
        return 1;
    }
    const std::vector<uint8_t> picture = loopback::Picture(kLoopbackPicture1280x960);
    std::printf("masked capture bench: %d pairs of cameras (one with privacy zones on 128 of 1024 cells), "
                "%d x %d MJPEG (%zu bytes a picture) at %d fps, %d s, every frame recorded; views %d x %d; "
                "%lu processors\n",
                pairs, kFrameWidth, kFrameHeight, picture.size(), fps, seconds, kCellWidth, kCellHeight,
                static_cast<unsigned long>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));

    // The recordings go into a folder of the run's own, the only drive slot,
    // removed at the end.
    const zentri_test::RecordingFolder recordings;
    g_dvrRecording = 1;
    g_layoutCount = 2 * pairs;
    ClearCameraWindowTable();

    std::vector<Camera> cameras(static_cast<size_t>(2 * pairs));
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera& c = cameras[i];
        c.masked = i % 2 == 1;
        c.loop = loopback::NewCamera("frames=" + std::to_string(kLoopbackPicture1280x960) + "&fps=" +
                                     std::to_string(fps) + "&declared=myboundary");
        c.view = c.loop.id ? NewBenchView(c.loop.port, static_cast<int>(i), c.masked) : nullptr;
        if (!c.view) {
            std::fprintf(stderr, "masked_capture_bench: camera or view could not be made\n");
            return 1;
        }
        c.sink = std::make_unique<ViewCaptureSink>(CaptureKind::MjpegPush);
    }

    const ULONGLONG start = GetTickCount64();
    for (Camera& c : cameras) c.thread = CreateThread(nullptr, 0, CaptureThread, &c, 0, nullptr);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    for (Camera& c : cameras) {
        c.cpuSeconds = ThreadSeconds(c.thread);
        c.frames = c.sink->framesHandedOn();
    }
    for (Camera& c : cameras) {
        InterlockedExchange(&c.view->stopRequest, 1);
        WakeCapture(*c.view);
    }
    for (Camera& c : cameras) {
        WaitForSingleObject(c.thread, INFINITE);
        CloseHandle(c.thread);
    }
    const double wall = static_cast<double>(GetTickCount64() - start) / 1000.0;

    std::printf("\n camera  zones  frames  CPU s  ms per frame  recorded\n");
    double cpu[2] = {}, frames[2] = {};
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera& c = cameras[i];
        const int32_t recorded = c.view->dvrFile ? c.view->dvrFile->frameCount : 0;
        std::printf(" %6zu  %5s  %6ld  %5.2f  %12.2f  %8d\n", i, c.masked ? "yes" : "no", c.frames, c.cpuSeconds,
                    c.frames ? 1000.0 * c.cpuSeconds / static_cast<double>(c.frames) : 0.0, recorded);
        cpu[c.masked] += c.cpuSeconds;
        frames[c.masked] += static_cast<double>(c.frames);
        loopback::CloseCamera(c.loop);
    }
    const double plain = frames[0] > 0 ? 1000.0 * cpu[0] / frames[0] : 0;
    const double masked = frames[1] > 0 ? 1000.0 * cpu[1] / frames[1] : 0;
    std::printf("\nprocessor time per frame over %.1f s: without zones %.2f ms, with zones %.2f ms: %.2f times\n", wall,
                plain, masked, plain > 0 ? masked / plain : 0.0);
    const char* ways[] = {"none", "its scan rewritten MCU by MCU", "its coefficients rewritten by libjpeg",
                          "coded whole"};
    for (const Camera& c : cameras)
        if (c.masked) {
            std::printf("masked frames: %s\n", ways[static_cast<int>(c.sink->maskWay())]);
            break;
        }
    TimeSteps(picture);
    std::printf("reference: a plain copy of a decoded frame's %d bytes takes %.2f ms\n", kFrameWidth * kFrameHeight * 3,
                CopyMilliseconds());

    for (Camera& c : cameras) {
        ReleaseDVRFileObject(c.view->dvrFile);
        c.view->dvrFile = nullptr;
        ForgetCameraWindow(c.view);
        FreeReceiveBuffer(*c.view);
        FreeBenchView(c.view);
    }
    ClearCameraWindowTable();
    return 0;
}
