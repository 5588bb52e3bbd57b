// The view's side of its capture thread: the context's life, starting the
// thread, holding it at its safe point, ending it and stopping the camera.
//
// Threads end only cooperatively: stopRequest is set, the thread is woken
// from any blocking call (WakeCapture) and tests stopRequest after every
// blocking step. No thread is suspended or terminated from outside.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// A zeroed context, or null.
ViewContext* NewViewContext();
// Frees a context that no window and no thread uses any more; it is
// forgotten as an owner of records.
void DeleteViewContext(ViewContext* view);
// A view whose creation failed before its capture thread ran: the window
// keeps no context, the view is no longer the active one, and everything of
// the context is freed (its same-camera entry included).
void DiscardViewContext(HWND window, ViewContext* view);

// The context in window long 0, or null.
ViewContext* ViewOf(HWND window);

// An unowned mutex for a view. Unnamed: a name would be shared by every
// process of the session, so two running instances would lock each other's
// views.
HANDLE CreateViewMutex();

// Creates the capture thread suspended with the context as argument, gives
// it normal priority, lets it run and clears idleSeconds. 1 when running.
int StartCaptureThread(ViewContext* view, LPTHREAD_START_ROUTINE procedure);

// Sets stopRequest, wakes the thread and waits for it to end (handling the
// messages sent to the calling thread meanwhile, since a capture thread's
// repaint sends one to the window's thread), then closes its handle. 1 when
// the thread has ended (or there was none); 0 when it still runs after the
// bounded wait, its handle kept in threadHandle.
int EndCaptureThread(ViewContext* view);

// The hold at a safe point, around dialogs that work on a view: the caller
// sets the hold request, waits (handling the messages sent to it) for a
// hand-off in progress to finish, its decoding included, and takes and
// releases the view mutex once. A hand-off that has not finished within the
// bounded wait (its thread stuck, or the caller holding the view mutex) is
// left to the mutex. Holds nest; each Hold needs a Resume.
void HoldCaptureThread(ViewContext* view);
void ResumeCaptureThread(ViewContext* view);
bool CaptureThreadHeld(const ViewContext* view);
// Called by the capture thread before each frame hand-off, holding no
// lock: returns once no hold is requested or once stopRequest is set.
void WaitAtSafePoint(ViewContext* view);

// A frame hand-off of the capture thread, taken holding no lock: waits at
// the safe point, then marks the view as in a hand-off until its end, so
// that a hold made meanwhile waits for the frame to be shown rather than
// letting it land on the view after the hold has begun.
class HandOffScope {
public:
    explicit HandOffScope(ViewContext* view);
    ~HandOffScope();
    HandOffScope(const HandOffScope&) = delete;
    HandOffScope& operator=(const HandOffScope&) = delete;

private:
    ViewContext* view_;
};

// Stops the camera of a view: sets stopRequest, detaches the context from
// its window (window long 0 becomes 0) and from the active view, ends the
// capture thread, then frees the capture objects, maps, images, engine and
// mutex and the context itself. A thread that has not ended within the
// bounded wait keeps its context: everything is freed once it ends. A null
// context does nothing.
void StopCamera(ViewContext* view);

// Waits for an object while handling messages sent to this thread. Returns
// WaitForSingleObject's results.
DWORD WaitHandlingSentMessages(HANDLE object, DWORD timeoutMs);
