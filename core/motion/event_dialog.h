// The "Event" dialog: names the view's event library and function and
// switches the event call on or off.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// Runs the dialog for the view on the caller's thread while the view's
// capture thread goes on showing and recording; the library is swapped
// under the view mutex. 1 after OK, 0 after Cancel.
INT_PTR EditEventAction(HWND parent, ViewContext* view);

INT_PTR CALLBACK EventDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
