// What the live-view tests share: loopback records, pumping the window's
// messages while the capture threads run, and counting threads.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <functional>

#include "core/view/record_defaults.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "tests/support/core_in_process.h"

namespace capture_test {

using zentri_test::PumpMessages;

constexpr int kHangLimitMs = 20000;  // guards against a hang, never a timing check
constexpr int kPushType = 27;        // server push, "--myboundary"

// A camera record for a loopback camera showing its 640 x 480 pictures.
inline CameraRecord LoopbackRecord(int cameraId, const char* location, int port, int lensType = 1) {
    CameraRecord r = zentri_test::PlainCameraRecord(cameraId, location, 640, 480);
    r.cameraType = kPushType;
    r.httpPort = port;
    r.lensType = lensType;
    if (lensType == 2) {
        // The presets of a new record, and a fisheye circle centred in the
        // picture, touching its top and bottom.
        DefaultPTZPresentation1(&r);
        r.centerX = 320;
        r.centerY = 240;
        r.outerRadius = 236;
        r.fovHalf = 90;
    }
    return r;
}

// Runs the window's messages until done() or the hang limit; the capture
// threads' repaints need this thread's messages handled.
inline bool PumpUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > static_cast<DWORD>(kHangLimitMs)) return false;
        PumpMessages(10);
    }
    return true;
}

inline int ThreadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return n;
}

inline bool HasFrame(HWND window) {
    ViewContext* view = ViewOf(window);
    return view && view->currentFrame && view->frameWidth > 0;
}

}  // namespace capture_test
