#include "core/view/view_capture.h"

#include <new>

#include "core/capture/capture_loops.h"
#include "core/startup/core_state.h"
#include "core/view/owner_view.h"
#include "core/view/view_buffers.h"
#include "core/view/view_calls.h"
#include "core/view/view_hold.h"

namespace {

// A capture thread tests stopRequest after every blocking step and is
// woken from them, so it ends within a fraction of a second; one stuck in a
// system call that cannot be woken (name resolution) is left to end alone.
constexpr DWORD kStopWaitMs = 5000;
constexpr DWORD kSafePointPollMs = 10;

// Frees everything of a stopped view once its thread has ended.
void ReleaseStoppedView(ViewContext* view) {
    FreeCaptureObjects(view);
    FreeViewFrameBuffers(view);
    if (view->viewMutex) CloseHandle(view->viewMutex);
    view->viewMutex = nullptr;
    DeleteViewContext(view);
}

DWORD WINAPI ReleaseWhenEnded(LPVOID parameter) {
    auto* view = static_cast<ViewContext*>(parameter);
    WaitForSingleObject(view->threadHandle, INFINITE);
    CloseHandle(view->threadHandle);
    view->threadHandle = nullptr;
    ReleaseStoppedView(view);
    return 0;
}

}  // namespace

ViewContext* NewViewContext() { return new (std::nothrow) ViewContext(); }

void DeleteViewContext(ViewContext* view) {
    if (!view) return;
    // A dialog still working on it ends first, as its Cancel would.
    NoteViewGoing(view);
    ForgetOwnerView(view);
    delete view;
}

ViewContext* ViewOf(HWND window) {
    return window ? reinterpret_cast<ViewContext*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

HANDLE CreateViewMutex() { return CreateMutexA(nullptr, FALSE, nullptr); }

int StartCaptureThread(ViewContext* view, LPTHREAD_START_ROUTINE procedure) {
    if (!view || !procedure) return 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, procedure, view, CREATE_SUSPENDED, &id);
    if (!thread) return 0;
    view->threadHandle = thread;
    view->threadId = id;
    view->threadProc = procedure;
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    ResumeThread(thread);
    view->idleSeconds = 0;
    return 1;
}

DWORD WaitHandlingSentMessages(HANDLE object, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD remaining = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs) return WaitForSingleObject(object, 0);
            remaining = timeoutMs - elapsed;
        }
        const DWORD r = MsgWaitForMultipleObjects(1, &object, FALSE, remaining, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) return r;
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

int EndCaptureThread(ViewContext* view) {
    if (!view) return 1;
    InterlockedExchange(&view->stopRequest, 1);
    HANDLE thread = view->threadHandle;
    if (!thread) return 1;
    WakeCapture(*view);
    if (WaitHandlingSentMessages(thread, kStopWaitMs) != WAIT_OBJECT_0) return 0;
    CloseHandle(thread);
    view->threadHandle = nullptr;
    return 1;
}

void HoldCaptureThread(ViewContext* view) {
    if (!view) return;
    InterlockedIncrement(&view->holdRequest);
    // The hand-off may show its frame through a message to this thread. A
    // hold made by the capture thread itself (from a frame callback) has no
    // hand-off of another thread to wait for.
    const bool ownThread = view->threadHandle && GetThreadId(view->threadHandle) == GetCurrentThreadId();
    const ULONGLONG until = GetTickCount64() + kStopWaitMs;
    while (!ownThread && view->inHandOff && !view->stopRequest && GetTickCount64() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kSafePointPollMs, QS_SENDMESSAGE);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (!view->viewMutex) return;
    const DWORD r = WaitHandlingSentMessages(view->viewMutex, INFINITE);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(view->viewMutex);
}

void ResumeCaptureThread(ViewContext* view) {
    if (!view) return;
    LONG held = view->holdRequest;
    while (held > 0) {
        const LONG seen = InterlockedCompareExchange(&view->holdRequest, held - 1, held);
        if (seen == held) return;
        held = seen;
    }
}

bool CaptureThreadHeld(const ViewContext* view) { return view && view->holdRequest > 0; }

void WaitAtSafePoint(ViewContext* view) {
    while (view->holdRequest > 0 && !view->stopRequest) Sleep(kSafePointPollMs);
}

HandOffScope::HandOffScope(ViewContext* view) : view_(view) {
    for (;;) {
        WaitAtSafePoint(view);
        InterlockedExchange(&view->inHandOff, 1);
        // A hold that came in between is waited for, not run past.
        if (view->holdRequest <= 0 || view->stopRequest) return;
        InterlockedExchange(&view->inHandOff, 0);
    }
}

HandOffScope::~HandOffScope() { InterlockedExchange(&view_->inHandOff, 0); }

void DiscardViewContext(HWND window, ViewContext* view) {
    if (!view) return;
    NoteViewGoing(view);
    view->stopped = 1;
    if (window) SetWindowLongPtrA(window, 0, 0);
    if (g_activeView == view) g_activeView = nullptr;
    ReleaseStoppedView(view);
}

void StopCamera(ViewContext* view) {
    if (!view) return;
    // Whatever works on the view ends before the view stops, as its Cancel
    // would: the context is freed here or once its thread has ended.
    NoteViewGoing(view);
    InterlockedExchange(&view->stopRequest, 1);
    if (view->viewWindow && ViewOf(view->viewWindow) == view) SetWindowLongPtrA(view->viewWindow, 0, 0);
    if (g_activeView == view) g_activeView = nullptr;
    if (EndCaptureThread(view)) {
        ReleaseStoppedView(view);
        return;
    }
    // The thread still uses the context: free it once the thread has ended.
    // Should not even a waiting thread start, the context is left alone.
    if (HANDLE waiter = CreateThread(nullptr, 0, ReleaseWhenEnded, view, 0, nullptr)) CloseHandle(waiter);
}
