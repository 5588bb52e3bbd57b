// The "Root" dialog that sets the root password and the "Check" dialog that
// asks for it before protected actions.
#pragma once

#include <windows.h>

#include "core/view/password_check.h"  // CheckPasswordDlgProc

INT_PTR CALLBACK RootPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Exported. The Root dialog's result (it ends with 0), or -1 when it cannot
// be shown.
extern "C" INT_PTR __stdcall SetRootPassword(HWND owner);
// Exported. 1 at once when no root password is set; else 1 for a matching
// entry, 0 for Cancel or when the dialog cannot be shown.
extern "C" INT_PTR __stdcall CheckPassword(HWND owner);
