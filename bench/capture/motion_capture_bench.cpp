// Motion cameras with a slow event library: N loopback cameras push 640 x
// 480 MJPEG pictures that change from frame to frame (motion in nearly
// every frame) into N capture threads with the views' real frame hand-off,
// motion detection and recording on motion. The same run is made twice:
// without an event library, then with the event library double sleeping a
// given time in every call. Prints, per camera, the frames shown and
// recorded in both runs, and the calls the library made and the motion
// frames dropped for it; the camera's own count of pictures sent is the
// reference.
//
// Run through bench/capture/run_motion_capture_bench, which starts the
// loopback camera and runs this under Wine:
//   motion_capture_bench [cameras] [seconds] [fps] [sleep ms]   (default 8 20 15 200)
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_view.h"
#include "core/capture/camera_window_table.h"
#include "core/capture/capture_loops.h"
#include "core/capture/view_capture_sink.h"
#include "core/dvr/dvr_file.h"
#include "core/motion/event_library.h"
#include "core/motion/event_worker.h"
#include "core/motion/motion_handoff.h"
#include "core/startup/core_state.h"
#include "core/view/record_defaults.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/event_double_log.h"
#include "tests/support/recording_folder.h"

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kCellWidth = 480;
constexpr int kCellHeight = 270;

struct Camera {
    loopback::Camera loop;
    ViewContext* view = nullptr;
    std::unique_ptr<ViewCaptureSink> sink;
    HANDLE thread = nullptr;
};

// What one camera did in one run.
struct Figures {
    int sent = 0;
    long shown = 0;
    long recorded = 0;
    long called = 0;
    long dropped = 0;
};

DWORD WINAPI CaptureThread(LPVOID parameter) {
    auto* camera = static_cast<Camera*>(parameter);
    RunMjpegPushCapture(*camera->view, *camera->sink);
    return 0;
}

// A view as the view window prepares one, without a window, recording on
// motion as a live view of the grid does.
ViewContext* NewBenchView(int port, int id, const char* run) {
    ViewContext* view = NewViewContext();
    if (!view) return nullptr;
    DefaultCameraRecord();
    view->record = *CreateConfigure(1, kFrameWidth, kFrameHeight, "Bench");
    // Each run records into files of its own.
    std::snprintf(view->record.location, sizeof view->record.location, "Motion bench %s %d", run, id);
    std::strcpy(view->record.host, "127.0.0.1");
    view->record.httpPort = port;
    view->record.cameraType = 27;  // server push, "--myboundary"
    view->record.autoPanSpeed = 0;
    view->record.motionRecording = 1;
    view->record.motionSensitivity = 15;
    view->viewId = id;
    if (!PrepareBenchView(view, kCellWidth, kCellHeight)) return nullptr;
    RegisterCameraWindow(view);
    if (!AttachViewMotionDetector(*view)) return nullptr;
    view->dvrFile = CreateDVRFileObject(view);
    return view->dvrFile ? view : nullptr;
}

// The library double beside this program, its slow function, as the
// view's library: unloading it frees it.
bool LoadSlowLibrary(Camera& c) {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    *std::strrchr(path, '\\') = '\0';
    std::strcat(path, "\\");
    std::strcat(path, zentri_test::kEventDoubleLibrary);
    HMODULE library = LoadLibraryA(path);
    if (!library) return false;
    auto proc = reinterpret_cast<EventLibraryProc>(
        reinterpret_cast<void*>(GetProcAddress(library, zentri_test::kEventDoubleSlowFunction)));
    if (!proc) {
        FreeLibrary(library);
        return false;
    }
    c.view->record.eventOn = 1;
    return SetViewEventLibrary(*c.view, library, proc);
}

// One run of `seconds` over fresh cameras and views.
bool Run(int count, int seconds, int fps, bool withLibrary, std::vector<Figures>* out) {
    ClearCameraWindowTable();
    std::vector<Camera> cameras(static_cast<size_t>(count));
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera& c = cameras[i];
        c.loop = loopback::NewCamera("frames=0,1,2,3&fps=" + std::to_string(fps) + "&declared=myboundary");
        c.view = c.loop.id ? NewBenchView(c.loop.port, static_cast<int>(i), withLibrary ? "library" : "plain") : nullptr;
        if (!c.view || (withLibrary && !LoadSlowLibrary(c))) {
            std::fprintf(stderr, "motion_capture_bench: camera, view or library could not be made\n");
            return false;
        }
        c.sink = std::make_unique<ViewCaptureSink>(CaptureKind::MjpegPush);
    }
    for (Camera& c : cameras) c.thread = CreateThread(nullptr, 0, CaptureThread, &c, 0, nullptr);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    for (Camera& c : cameras) {
        InterlockedExchange(&c.view->stopRequest, 1);
        WakeCapture(*c.view);
    }
    for (Camera& c : cameras) {
        WaitForSingleObject(c.thread, INFINITE);
        CloseHandle(c.thread);
    }
    out->assign(cameras.size(), Figures{});
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera& c = cameras[i];
        Figures& f = (*out)[i];
        f.sent = loopback::Stats(c.loop).parts;
        f.shown = c.sink->framesHandedOn();
        f.recorded = c.view->dvrFile ? c.view->dvrFile->frameCount : 0;
        f.dropped = c.sink->eventFramesDropped();
        if (c.view->eventWorker) f.called = c.view->eventWorker->called();
        loopback::CloseCamera(c.loop);
        UnloadViewEventLibrary(*c.view);
        ReleaseDVRFileObject(c.view->dvrFile);
        c.view->dvrFile = nullptr;
        DeleteViewMotionDetector(*c.view);
        ForgetCameraWindow(c.view);
        FreeReceiveBuffer(*c.view);
        FreeBenchView(c.view);
    }
    ClearCameraWindowTable();
    return true;
}

double Percent(long part, long whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0; }

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 8;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const int fps = argc > 3 ? std::atoi(argv[3]) : 15;
    const int sleepMs = argc > 4 ? std::atoi(argv[4]) : 200;
    if (count < 1 || count > 32 || seconds < 1 || fps < 1 || sleepMs < 0 || sleepMs > 10000) {
        std::fprintf(stderr, "usage: motion_capture_bench [cameras 1..32] [seconds] [fps] [sleep ms]\n");
        return 2;
    }
    if (loopback::ControlPort() == 0) {
        std::fprintf(stderr, "motion_capture_bench: the loopback camera is not running "
                             "(run_motion_capture_bench starts it)\n");
        return 1;
    }
    std::printf("motion capture bench: %d cameras, %d x %d MJPEG pictures changing every frame at %d fps, %d s a run, "
                "recording on motion; event library sleeping %d ms a call; %lu processors\n",
                count, kFrameWidth, kFrameHeight, fps, seconds, sleepMs,
                static_cast<unsigned long>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));

    // The recordings go into a folder of the run's own, the only drive slot,
    // removed at the end.
    const zentri_test::RecordingFolder recordings;
    g_dvrRecording = 1;
    g_layoutCount = count;
    SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, std::to_string(sleepMs).c_str());

    std::vector<Figures> without, with;
    if (!Run(count, seconds, fps, false, &without) || !Run(count, seconds, fps, true, &with)) return 1;

    std::printf("\n         without a library           with the library (%d ms a call)\n", sleepMs);
    std::printf(" camera   sent  shown  recorded      sent  shown  recorded  calls  dropped\n");
    Figures a, b;
    for (size_t i = 0; i < without.size(); ++i) {
        const Figures& x = without[i];
        const Figures& y = with[i];
        std::printf(" %6zu %6d %6ld %9ld    %6d %6ld %9ld %6ld %8ld\n", i, x.sent, x.shown, x.recorded, y.sent, y.shown,
                    y.recorded, y.called, y.dropped);
        a.sent += x.sent, a.shown += x.shown, a.recorded += x.recorded;
        b.sent += y.sent, b.shown += y.shown, b.recorded += y.recorded, b.called += y.called, b.dropped += y.dropped;
    }
    std::printf("\nwithout a library: sent %d, shown %ld (%.2f%% of sent), recorded %ld (%.2f%%)\n", a.sent, a.shown,
                Percent(a.shown, a.sent), a.recorded, Percent(a.recorded, a.sent));
    std::printf("with the library:  sent %d, shown %ld (%.2f%% of sent), recorded %ld (%.2f%%); "
                "library calls %ld, motion frames dropped for it %ld\n",
                b.sent, b.shown, Percent(b.shown, b.sent), b.recorded, Percent(b.recorded, b.sent), b.called, b.dropped);
    std::printf("with against without: shown %.2f%%, recorded %.2f%%\n", Percent(b.shown, a.shown),
                Percent(b.recorded, a.recorded));
    return 0;
}
