#include "core/view/view_hold.h"

#include <cstdint>
#include <mutex>

#include "core/view/owner_view.h"

namespace {

// Dialogs nest a few deep at most (a command's dialog around the
// correction, a password prompt inside it).
constexpr int kMaxHolds = 16;
constexpr int kMaxWaiting = 16;

struct Hold {
    bool used = false;
    const ViewContext* view = nullptr;
    uint32_t handle = 0;
    DWORD thread = 0;
    bool gone = false;
    ViewHold::GoneFn gone_fn = nullptr;
    void* context = nullptr;
};

struct Waiting {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool anyView = false;
};

// Holds are made and ended on window threads; a view's context may be freed
// on the thread that waited for its capture thread to end.
std::mutex g_lock;
Hold g_holds[kMaxHolds];
Waiting g_waiting[kMaxWaiting];
int g_waitingCount = 0;

// With g_lock held: a hold of the view (null: of any view) is open.
bool HeldLocked(const ViewContext* view) {
    for (const Hold& h : g_holds)
        if (h.used && !h.gone && (!view || h.view == view)) return true;
    return false;
}

// With g_lock held: the message still waits for a hold.
bool WaitsLocked(const Waiting& w) {
    if (w.anyView) return HeldLocked(nullptr);
    // The view the window shows now (window long 0 of a view window).
    const auto* view = w.window ? reinterpret_cast<const ViewContext*>(GetWindowLongPtrA(w.window, 0)) : nullptr;
    return view && HeldLocked(view);
}

// Messages whose holds have ended go to their windows, in the order they
// came.
void PostReadyMessages() {
    Waiting ready[kMaxWaiting];
    int readyCount = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        int kept = 0;
        for (int i = 0; i < g_waitingCount; ++i) {
            if (WaitsLocked(g_waiting[i]))
                g_waiting[kept++] = g_waiting[i];
            else
                ready[readyCount++] = g_waiting[i];
        }
        g_waitingCount = kept;
    }
    for (int i = 0; i < readyCount; ++i)
        if (IsWindow(ready[i].window)) PostMessageA(ready[i].window, ready[i].message, ready[i].wParam, ready[i].lParam);
}

}  // namespace

ViewHold::ViewHold(ViewContext* view, GoneFn gone, void* context) {
    if (!view) return;
    const uint32_t handle = OwnerViewHandle(view);
    std::lock_guard<std::mutex> lock(g_lock);
    for (int i = 0; i < kMaxHolds; ++i) {
        if (g_holds[i].used) continue;
        g_holds[i] = Hold{true, view, handle, GetCurrentThreadId(), false, gone, context};
        slot_ = i;
        return;
    }
}

ViewHold::~ViewHold() {
    if (slot_ < 0) return;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_holds[slot_] = Hold{};
    }
    PostReadyMessages();
}

bool ViewHold::Alive() const {
    if (slot_ < 0) return false;
    const ViewContext* view = nullptr;
    uint32_t handle = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const Hold& h = g_holds[slot_];
        if (h.gone) return false;
        view = h.view;
        handle = h.handle;
    }
    return OwnerViewContext(handle) == view;
}

bool ViewHeld(const ViewContext* view) {
    if (!view) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    return HeldLocked(view);
}

bool AnyViewHeld() {
    std::lock_guard<std::mutex> lock(g_lock);
    return HeldLocked(nullptr);
}

bool WaitForViewHolds(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool anyView) {
    const Waiting asked{window, message, wParam, lParam, anyView};
    std::lock_guard<std::mutex> lock(g_lock);
    if (!WaitsLocked(asked)) return false;
    for (int i = 0; i < g_waitingCount; ++i) {
        const Waiting& w = g_waiting[i];
        if (w.window == window && w.message == message && w.wParam == wParam) return true;
    }
    // More than a dialog's time of commands: the oldest waits no more.
    if (g_waitingCount == kMaxWaiting) {
        for (int i = 1; i < kMaxWaiting; ++i) g_waiting[i - 1] = g_waiting[i];
        --g_waitingCount;
    }
    g_waiting[g_waitingCount++] = asked;
    return true;
}

void NoteViewGoing(const ViewContext* view) {
    if (!view) return;
    const DWORD thread = GetCurrentThreadId();
    for (;;) {
        Hold ending;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            for (Hold& h : g_holds) {
                if (!h.used || h.gone || h.view != view || h.thread != thread) continue;
                h.gone = true;
                ending = h;
                break;
            }
        }
        if (!ending.used) return;
        // Outside the lock: ending a dialog runs its window's messages.
        if (ending.gone_fn) ending.gone_fn(ending.context);
    }
}
