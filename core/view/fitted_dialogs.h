// Dialogs of a language library as they fit the screen, whatever its size
// and its fonts (120 or 144 dots per inch): a dialog whose template font
// would make it larger than the work area of its owner's monitor is made
// with a smaller size of that font (the whole dialog scales with it), and
// once its procedure has set its texts, a label whose text runs past it is
// widened into the free room beside it, and the dialog is kept on the work
// area. Modal and modeless, A and W procedures alike; nothing changes for a
// dialog that fits.
#pragma once

#include <windows.h>

INT_PTR FittedDialogBox(HMODULE library, const char* name, HWND owner, DLGPROC proc, LPARAM parameter);
INT_PTR FittedDialogBoxW(HMODULE library, const wchar_t* name, HWND owner, DLGPROC proc, LPARAM parameter);
HWND FittedCreateDialog(HMODULE library, const char* name, HWND owner, DLGPROC proc, LPARAM parameter);

// The steps after the procedure's initialisation, for a dialog made
// otherwise.
void FitLabelsToText(HWND dialog);
void KeepOnWorkArea(HWND dialog);

// The work area (the screen without the task bar) of the monitor nearest
// the window; of the primary monitor for none.
RECT WorkAreaOf(HWND window);
