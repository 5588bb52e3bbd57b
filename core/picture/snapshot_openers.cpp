// The exports that open the snapshot frame (for a live view, for a file or
// the newest snapshot) and the small pack and player exports.
#include "core/dvr/dvr_settings.h"
#include "core/picture/snap_frame_create.h"
#include "core/picture/snap_window.h"
#include "core/picture/snapshot_browser.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

HWND CreateSnapshotFrame(HWND owner, ViewContext* block, bool* maximized) {
    return CreateSnapFrameWindow(SnapFrameKind::Snapshot, LoadResStringA(Z360_IDS_SNAPSHOT_TITLE), Z360_MENU_SNAP,
                                 owner, block, maximized);
}

void ShowFrame(HWND frame, bool maximized) {
    ShowWindow(frame, maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(frame);
}

}  // namespace

extern "C" {

HWND __stdcall Snapshot(HWND window, ViewContext* view) {
    EnsureHalvornikStarted();
    g_deleteConfirmed = 0;
    if (!view || !view->currentFrame || view->stopRequest) return nullptr;
    const bool live = view->threadHandle != nullptr;
    if (live) HoldCaptureThread(view);

    HWND owner = g_frameWindow;
    const int caller = GetCallerId();
    if (caller == kBrowserCallerId) {
        owner = window;
    } else if (caller == kInitialCallerId) {
        owner = view->dialogOwner;
    }
    // The new frame is made before the old one goes: the view may be the
    // old frame's own context.
    HWND previous = g_snapshotFrameWindow;
    bool maximized = false;
    HWND frame = CreateSnapshotFrame(owner, view, &maximized);
    if (live) ResumeCaptureThread(view);
    if (previous && previous != frame && IsWindow(previous)) DestroyWindow(previous);
    if (!frame) return nullptr;
    g_snapshotFrameWindow = frame;
    if (g_packFlag) EnableMenuItem(GetMenu(frame), Z360_ID_EXPORT_SNAPSHOT, MF_BYCOMMAND | MF_GRAYED);
    ShowFrame(frame, maximized);
    return frame;
}

HWND __stdcall OpenSnapshot(HWND owner, const char* path) {
    EnsureHalvornikStarted();
    g_deleteConfirmed = 0;
    g_snapshotNotifyOwner = owner;
    bool maximized = false;
    HWND frame = CreateSnapshotFrame(owner, nullptr, &maximized);
    if (!frame) return nullptr;
    g_snapshotFrameWindow = frame;
    if (path && *path) {
        // The caller's path need not outlive this call.
        PostSnapshotPath(frame, path);
    } else if (HWND list = SnapshotListOf(frame)) {
        PostMessageA(list, WM_COMMAND, 0, 0);
    }
    ShowFrame(frame, maximized);
    return frame;
}

int __stdcall SnapPack(ViewContext* view) {
    EnsureHalvornikStarted();
    ReadMouseInvert();
    if (view) PackSnapshots(view, view->viewWindow);
    return 1;
}

int __stdcall PlaySnapshot(intptr_t, intptr_t) {
    EnsureHalvornikStarted();
    ReadMouseInvert();
    return 1;
}

}  // extern "C"
