// Dialogs and editors that work on a view across a message loop hold it
// for that time. Whatever would re-make the view (a reload, another camera,
// a stop) or drop the views (a layout, full screen, a changed camera list)
// and arrives meanwhile waits for the holds to end and then runs as it was
// asked for. A view that goes all the same (its window destroyed from
// outside: a host that replaces the frame, a closed snapshot window) ends
// whatever holds it as its Cancel would, without touching the gone view.
//
// Holds live on the window's thread.
#pragma once

#include <windows.h>

struct ViewContext;

class ViewHold {
public:
    // Called once when the view goes while held, before it is freed; it
    // must end the dialog (as its Cancel would) and not touch the view.
    using GoneFn = void (*)(void* context);

    explicit ViewHold(ViewContext* view, GoneFn gone = nullptr, void* context = nullptr);
    ~ViewHold();
    ViewHold(const ViewHold&) = delete;
    ViewHold& operator=(const ViewHold&) = delete;

    // The held view is still there, the same one it began with.
    bool Alive() const;

private:
    int slot_ = -1;
};

// Some dialog holds this view / any view.
bool ViewHeld(const ViewContext* view);
bool AnyViewHeld();

// While the window's view (anyView: any view) is held, the message waits:
// it is posted to the window once the holds have ended, and true is
// returned. False when nothing holds it: the caller acts now. A message
// already waiting is not queued twice.
bool WaitForViewHolds(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool anyView);

// The view is going (its context is about to be freed): the holds of this
// thread on it end their dialogs. Safe to call for views nobody holds.
void NoteViewGoing(const ViewContext* view);
