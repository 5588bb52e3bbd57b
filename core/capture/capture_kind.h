// Which capture thread a camera type runs.
#pragma once

enum class CaptureKind {
    MjpegPush,      // MjpegPushThreadProc: multipart server push
    JpegLengthPoll, // JpegLengthPollThreadProc: one JPEG per request, Content-Length
    JpegClosePoll,  // JpegClosePollThreadProc: one JPEG per request, read until close
    Rtsp,           // RtspCameraThreadProc
};

// The table is complete: every code it does not list runs the push kind.
CaptureKind CaptureKindOf(int cameraType);

// Types shown as a plain camera picture: the view's copy of the record gets
// lens type 10 before the capture thread starts.
bool ShowsPlainPicture(int cameraType);
