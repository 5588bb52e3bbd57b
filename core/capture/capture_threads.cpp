#include "core/capture/capture_threads.h"

#include "core/capture/camera_socket.h"
#include "core/capture/camera_window_table.h"
#include "core/capture/capture_loops.h"
#include "core/capture/view_capture_sink.h"
#include "core/calib/mask_zone_editor.h"
#include "core/dvr/dvr_file.h"
#include "core/motion/event_library.h"
#include "core/motion/motion_handoff.h"
#include "core/startup/build_variant.h"
#include "core/startup/core_state.h"
#include "core/view/view_calls.h"
#include "core/view/view_context.h"
#include "core/view/view_window.h"

namespace {

// No critical-error, fault or open-file boxes on a capture thread: a camera
// thread must never stop on a dialog. (The alignment-fault bit of the
// classic mode is process-wide and not the thread's to change.)
constexpr DWORD kCaptureErrorMode = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;
constexpr int kAutoPanLimit = 120;
constexpr int kAutoPanDefault = 5;

}  // namespace

void ClampRecord(ViewContext& view) {
    CameraRecord& r = view.record;
    if (r.autoPanSpeed < -kAutoPanLimit || r.autoPanSpeed > kAutoPanLimit) r.autoPanSpeed = kAutoPanDefault;
    r.frameDelay = EffectiveFrameDelay(view);
}

namespace {

// The start-up every HTTP capture kind shares. False: the thread ends.
bool StartHttpCapture(ViewContext& view, CaptureKind kind, CaptureSink& sink) {
    DWORD oldMode = 0;
    SetThreadErrorMode(kCaptureErrorMode, &oldMode);
    StartViewMaskZones(&view);
    // The window's resize builds the tables too, under the view mutex.
    const auto buildColorTables = [&view] { WithViewMutex(view, [&view] { BuildViewColorTables(&view); }); };
    if (kind == CaptureKind::JpegLengthPoll) buildColorTables();
    // Every kind keeps the privacy mask the record asks for.
    ConfigureCameraStream(view, sink);
    if (kind != CaptureKind::JpegLengthPoll) buildColorTables();
    view.captureStarted = 1;
    view.pauseState = 0;
    SetIdleSeconds(view, 0);
    // The window's thread reads and writes the record and the rebuild
    // request under the view mutex (its resize); so does this thread.
    WithViewMutex(view, [&view] { ClampRecord(view); });
    if (!EnsureReceiveBuffer(view)) return false;
    WithViewMutex(view, [&view] { view.rebuildLevel = 1; });
    StartViewMotionDetection(view, HostForbidsRecording());
    ReleaseDVRFileObject(view.dvrFile);
    view.dvrFile = CreateDVRFileObject(&view);
    LoadViewEventLibrary(view);
    return true;
}

DWORD RunCaptureThread(LPVOID parameter, CaptureKind kind) {
    auto* view = static_cast<ViewContext*>(parameter);
    if (!view) return 1;
    // Sockets for the set-up requests as well as the loop.
    WinsockUse winsock;
    ViewCaptureSink sink(kind);
    if (!view->stopRequest && StartHttpCapture(*view, kind, sink)) {
        switch (kind) {
            case CaptureKind::MjpegPush: RunMjpegPushCapture(*view, sink); break;
            case CaptureKind::JpegLengthPoll: RunJpegLengthPollCapture(*view, sink); break;
            case CaptureKind::JpegClosePoll: RunJpegClosePollCapture(*view, sink); break;
            case CaptureKind::Rtsp: break;
        }
    }
    // Only this thread closes its sockets.
    CloseCameraSocket(*view);
    CloseSetupSocket(*view);
    return 1;
}

}  // namespace

DWORD WINAPI MjpegPushThreadProc(LPVOID view) { return RunCaptureThread(view, CaptureKind::MjpegPush); }
DWORD WINAPI JpegLengthPollThreadProc(LPVOID view) { return RunCaptureThread(view, CaptureKind::JpegLengthPoll); }
DWORD WINAPI JpegClosePollThreadProc(LPVOID view) { return RunCaptureThread(view, CaptureKind::JpegClosePoll); }

// The RTSP kinds' thread is the build's (core/startup/build_variant.h).
LPTHREAD_START_ROUTINE CaptureThreadProcFor(CaptureKind kind) {
    switch (kind) {
        case CaptureKind::MjpegPush: return MjpegPushThreadProc;
        case CaptureKind::JpegLengthPoll: return JpegLengthPollThreadProc;
        case CaptureKind::JpegClosePoll: return JpegClosePollThreadProc;
        case CaptureKind::Rtsp: return VariantStreamThreadProc();
    }
    return nullptr;
}

void FreeCaptureObjects(ViewContext* view) {
    if (!view) return;
    ReleaseDVRFileObject(view->dvrFile);
    view->dvrFile = nullptr;
    DeleteViewMotionDetector(*view);
    DropViewEventLibrary(*view);
    VariantFreeStreamObjects(view);
    FreeReceiveBuffer(*view);
    ForgetCameraWindow(view);
}

