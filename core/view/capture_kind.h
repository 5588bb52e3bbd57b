// Which capture thread a camera type runs.
#pragma once

enum class CaptureKind {
    MjpegPush,       // multipart server push
    JpegLengthPoll,  // one JPEG per request, Content-Length body
    JpegClosePoll,   // one JPEG per request, body ends when the server closes
    Rtsp,            // the RTSP start thread
};

// The table is complete: every code it does not list runs the push kind.
CaptureKind CaptureKindOf(int cameraType);

// Mechanical PTZ cameras shown as a plain camera picture: the view's copy of
// the record gets lens type 10 before the capture thread starts.
bool ShowsPlainPicture(int cameraType);

// Lens type of the plain camera picture (no dewarping maps).
constexpr int kPlainCameraLens = 10;
