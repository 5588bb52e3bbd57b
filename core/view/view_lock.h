// Holding a view's mutex for a scope. The mutex is recursive, so a thread
// that already holds it (the capture thread in its hand-off) may take it
// again. A view without a mutex is not locked; an abandoned mutex is owned
// all the same.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

class ViewLock {
public:
    explicit ViewLock(const ViewContext* view) {
        if (!view || !view->viewMutex) return;
        const DWORD r = WaitForSingleObject(view->viewMutex, INFINITE);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) mutex_ = view->viewMutex;
    }
    ~ViewLock() { Release(); }
    ViewLock(const ViewLock&) = delete;
    ViewLock& operator=(const ViewLock&) = delete;

    // Lets go before the end of the scope (once; later calls do nothing).
    void Release() {
        if (mutex_) ReleaseMutex(mutex_);
        mutex_ = nullptr;
    }

private:
    HANDLE mutex_ = nullptr;
};
