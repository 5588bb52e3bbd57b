// What the capture loops share: the receive buffer, the sink's defaults,
// waking and closing.
#include <windows.h>

#include <cstdlib>

#include "core/capture/camera_socket.h"
#include "core/capture/capture_kind.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/view/view_context.h"

bool EnsureReceiveBuffer(ViewContext& view) {
    if (!view.receiveBuffer) view.receiveBuffer = static_cast<uint8_t*>(std::calloc(kReceiveBufferSize, 1));
    return view.receiveBuffer != nullptr;
}

void FreeReceiveBuffer(ViewContext& view) {
    std::free(view.receiveBuffer);
    view.receiveBuffer = nullptr;
}

int EffectiveFrameDelay(const ViewContext& view) {
    const int delay = view.record.frameDelay;
    return delay < 0 || delay > 3000 ? 0 : delay;
}

int RunHttpCapture(ViewContext& view, CaptureSink& sink) {
    switch (CaptureKindOf(view.record.cameraType)) {
        case CaptureKind::MjpegPush: return RunMjpegPushCapture(view, sink);
        case CaptureKind::JpegLengthPoll: return RunJpegLengthPollCapture(view, sink);
        case CaptureKind::JpegClosePoll: return RunJpegClosePollCapture(view, sink);
        case CaptureKind::Rtsp: break;
    }
    return 0;
}

void WakeCapture(ViewContext& view) { ShutdownViewSockets(view); }

int CloseCameraSocket(ViewContext& view) { return CloseViewSocket(view, &ViewContext::cameraSocket); }

void SleepUnlessStopped(ViewContext& view, int milliseconds) {
    if (milliseconds <= 0) return;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
        if (StopRequested(view)) return;
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        const ULONGLONG left = end - now;
        Sleep(left < 50 ? static_cast<DWORD>(left) : 50);
    }
}

void CaptureSink::DispatchMessages(ViewContext&) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CaptureSink::Pause(ViewContext& view, int milliseconds) { SleepUnlessStopped(view, milliseconds); }
