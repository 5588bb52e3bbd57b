// The capture threads of live views: one per view, its procedure chosen by
// the camera type, started by the view window with the ViewContext as its
// argument. Each runs the common start-up (set-up requests, colour tables,
// receive buffer, motion detector, DVR file object, event library) and then
// its kind's receive loop with the view's sink, until stopRequest.
#pragma once

#include <windows.h>

#include "core/capture/capture_kind.h"

struct ViewContext;

DWORD WINAPI MjpegPushThreadProc(LPVOID view);
DWORD WINAPI JpegLengthPollThreadProc(LPVOID view);
DWORD WINAPI JpegClosePollThreadProc(LPVOID view);

// The record's values as every capture kind uses them: autoPanSpeed outside
// -120..120 becomes 5, frameDelay outside 0..3000 becomes 0.
void ClampRecord(ViewContext& view);

// What a capture thread made for its view, freed once the thread has ended:
// the DVR file object, the motion detector, the event library, the receive
// buffer, the RTSP stream and decoder, and the view's entry in the
// same-camera table.
void FreeCaptureObjects(ViewContext* view);
