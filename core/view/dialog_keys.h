// Dialog keys for a modeless dialog inside a message loop that is not its
// own: the host program's, or a modal dialog's that serves only that
// dialog. While the dialog is fed, a key message the thread's loop takes
// for the dialog or one of its controls goes through IsDialogMessage first
// (Tab, Enter, Esc, the arrows); once the dialog has handled it, the loop
// is left nothing to do with it.
#pragma once

#include <windows.h>

// Starts feeding the dialog's keys on the calling thread (the dialog's
// own). False when the thread's message hook cannot be set.
bool FeedDialogKeys(HWND dialog);
// Stops feeding them; the dialog may be gone already. Nothing for a dialog
// that is not fed.
void StopDialogKeys(HWND dialog);

// The dialog becomes the active window and its first control (else the
// dialog itself) takes the focus, so that Enter and Esc reach it.
void GiveKeyboardTo(HWND dialog);
