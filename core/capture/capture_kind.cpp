/*
 * Maps a numeric camera type to the capture loop that serves it by checking fixed code lists in
 * order; a type found in no list runs the server-push loop.
 */
#include "core/capture/capture_kind.h"

#include "core/capture/type_list.h"

CaptureKind CaptureKindOf(int t) {
    if (TypeIn(t, {16, 17, 18, 19, 20, 21, 61, 90, 91, 92, 280})) return CaptureKind::JpegLengthPoll;
    if (TypeIn(t, {49, 50, 51, 52, 53, 54, 85, 86, 87, 340}) || (t >= 72 && t <= 79))
        return CaptureKind::JpegClosePoll;
    if (TypeIn(t, {33, 56, 160, 251, 252, 254, 255, 300, 301, 302, 303})) return CaptureKind::Rtsp;
    return CaptureKind::MjpegPush;
}

bool ShowsPlainPicture(int cameraType) { return TypeIn(cameraType, {131, 198, 199}); }
