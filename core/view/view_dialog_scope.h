// Work on a view from its window's thread while its capture thread waits
// at its safe point and the view counts as busy (dialogs, editors). The
// scope holds the view: a reload or a layout that comes meanwhile waits
// for it. A modal dialog runs a message loop, so the view may still be
// destroyed from outside before the work returns: the scope then leaves
// the context alone.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/view/owner_view.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "core/view/view_hold.h"

class ViewDialogScope {
public:
    // `hold` false marks the view busy without holding its capture thread.
    ViewDialogScope(HWND window, ViewContext* view, bool hold = true)
        : window_(window), view_(view), handle_(OwnerViewHandle(view)), hold_(hold), viewHold_(view) {
        view_->busy = 1;
        if (hold_) HoldCaptureThread(view_);
    }
    ~ViewDialogScope() { End(); }
    ViewDialogScope(const ViewDialogScope&) = delete;
    ViewDialogScope& operator=(const ViewDialogScope&) = delete;

    // The context is still the one of the window it was taken from.
    bool Alive() const {
        return viewHold_.Alive() && IsWindow(window_) && ViewOf(window_) == view_ &&
               OwnerViewContext(handle_) == view_;
    }

    // Lets the thread run again and clears busy (once).
    void End() {
        if (ended_) return;
        ended_ = true;
        if (!Alive()) return;
        if (hold_) ResumeCaptureThread(view_);
        view_->busy = 0;
    }

private:
    HWND window_;
    ViewContext* view_;
    uint32_t handle_;
    bool hold_;
    bool ended_ = false;
    ViewHold viewHold_;
};
