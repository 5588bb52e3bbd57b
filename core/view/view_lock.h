// Holding a view's mutex for a scope. The mutex is recursive, so a thread
// that already holds it (the capture thread in its hand-off) may take it
// again. A view without a mutex is not locked; an abandoned mutex is owned
// all the same.
//
// Every wait for and release of a Windows mutex is a system call (a round
// trip to the server under Wine), and a frame's hand-off takes its view's
// mutex again in the rendering it calls: a thread counts the levels it holds
// through ViewLock itself, and only the outermost acquires and the last
// release lets go.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

namespace view_lock_internal {

// The mutexes this thread holds through ViewLock, with their levels.
struct Held {
    HANDLE mutex;
    int levels;
};
constexpr int kHeldSlots = 8;
inline thread_local Held t_held[kHeldSlots] = {};

inline Held* Find(HANDLE mutex) {
    for (Held& h : t_held)
        if (h.levels > 0 && h.mutex == mutex) return &h;
    return nullptr;
}

inline Held* FreeSlot() {
    for (Held& h : t_held)
        if (h.levels == 0) return &h;
    return nullptr;
}

}  // namespace view_lock_internal

class ViewLock {
public:
    explicit ViewLock(const ViewContext* view) {
        using namespace view_lock_internal;
        if (!view || !view->viewMutex) return;
        if (Held* h = Find(view->viewMutex)) {
            ++h->levels;
            mutex_ = view->viewMutex;
            return;
        }
        const DWORD r = WaitForSingleObject(view->viewMutex, INFINITE);
        if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) return;
        mutex_ = view->viewMutex;
        // More views held at once than slots: this level is not counted and
        // is released by the system as any other.
        if (Held* h = FreeSlot()) *h = Held{mutex_, 1};
    }
    ~ViewLock() { Release(); }
    ViewLock(const ViewLock&) = delete;
    ViewLock& operator=(const ViewLock&) = delete;

    // Lets go before the end of the scope (once; later calls do nothing).
    void Release() {
        using namespace view_lock_internal;
        if (!mutex_) return;
        Held* h = Find(mutex_);
        if (!h || --h->levels == 0) ReleaseMutex(mutex_);
        mutex_ = nullptr;
    }

private:
    HANDLE mutex_ = nullptr;
};
