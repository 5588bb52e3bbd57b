// What the receive loops of the capture kinds share: the pass structure
// every kind runs and the ways they report to their sink. Internal to
// core/capture.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "core/capture/camera_socket.h"
#include "core/capture/capture_sink.h"
#include "core/view/view_context.h"

inline void ShowStatusId(ViewContext& view, CaptureSink& sink, int line, int textId) {
    StatusLine s;
    s.line = line;
    s.textId = textId;
    sink.ShowStatus(view, s);
}

inline void ShowStatusText(ViewContext& view, CaptureSink& sink, int line, const char* text) {
    StatusLine s;
    s.line = line;
    s.text = text;
    sink.ShowStatus(view, s);
}

// Sets the view's cameraAddress.
void FillCameraAddress(ViewContext& view, const in_addr& address, int port);

class CaptureLoop {
protected:
    CaptureLoop(ViewContext& view, CaptureSink& sink) : view_(view), sink_(sink) {}
    virtual ~CaptureLoop() = default;

    // Passes until stopRequest: each pass resets secondCounter, idles while
    // the view is paused, hands a ready frame off, dispatches the thread's
    // messages and then runs the kind's Pass. Closes the camera socket at
    // the end and returns 1.
    int RunPasses();

    // Opens cameraSocket with the given receive buffer size and connects it
    // to cameraAddress. A failure draws text 1002 on line 1 and pauses for
    // retryMs. False on failure or stop.
    bool ConnectCameraSocket(int socketReceiveBytes, int retryMs);

    virtual void HandOffReadyFrame() = 0;
    virtual void Pass() = 0;

    // Room for the next frame of this size and the receive that ends it, so
    // that a camera's frames of one size grow the buffer with the first
    // only. Best effort: a frame that does not fit later ends its connection.
    void KeepRoomFor(size_t frameBytes);

    bool Stopped() const { return StopRequested(view_); }
    uint8_t* Buffer() { return view_.receiveBuffer; }
    SOCKET Socket() const { return view_.cameraSocket; }
    void Show(int line, int textId) { ShowStatusId(view_, sink_, line, textId); }
    void ShowText(int line, const char* text) { ShowStatusText(view_, sink_, line, text); }
    // idleSeconds goes to 0 on data and on every connect attempt. Frames
    // that arrive but cannot be shown do not keep a view alive, though: from
    // a dropped frame until the next picture nothing clears it, so the view's
    // watchdog reloads a camera whose every frame fails as it reloads a
    // silent one.
    void ClearIdle() {
        if (!droppedSincePicture_) SetIdleSeconds(view_, 0);
    }
    void ZeroCounters() {
        ClearIdle();
        SetSecondCounter(view_, 0);
    }
    void NotePicture() {
        droppedSincePicture_ = false;
        SetIdleSeconds(view_, 0);
    }
    void NoteDroppedFrame() { droppedSincePicture_ = true; }
    // The connection was given up for idleness, which the watchdog would
    // have acted on long before: the next connection starts afresh.
    void IdleConnectionGivenUp() { droppedSincePicture_ = false; }

    ViewContext& view_;
    CaptureSink& sink_;
    bool frameReady_ = false;

private:
    bool droppedSincePicture_ = false;
};
