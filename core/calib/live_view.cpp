/*
 * Finds a window's view again and accepts it only while it has no stop request and still shows the
 * same camera, judged by type, id, port and every byte of the host buffer.
 */
#include "core/calib/live_view.h"

#include <cstring>

#include "core/view/view_capture.h"

namespace {

bool SameCamera(const CameraRecord& a, const CameraRecord& b) {
    return a.cameraType == b.cameraType && a.cameraId == b.cameraId &&
           std::memcmp(a.host, b.host, sizeof a.host) == 0 && a.httpPort == b.httpPort;
}

}  // namespace

ViewContext* LiveViewOf(HWND window, const CameraRecord& camera) {
    if (!window || !IsWindow(window)) return nullptr;
    ViewContext* view = ViewOf(window);
    if (!view || view->stopRequest || !SameCamera(view->record, camera)) return nullptr;
    return view;
}
