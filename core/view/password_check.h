// The root password prompt ("Check" dialog) of every module that guards
// actions with the root password: the core and the configuration library
// carry it from this one source and show it from their own language
// library, whose "CHECK" template has the entry 3400 (at most 10
// characters) and whose text 2400 says that the entry is wrong.
#pragma once

#include <windows.h>

constexpr char kPasswordPromptDialog[] = "CHECK";
constexpr int kPasswordPromptEntry = 3400;
constexpr int kWrongPasswordText = 2400;

// lParam of WM_INITDIALOG: the language library the dialog came from (its
// wrong-password text).
INT_PTR CALLBACK CheckPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// 1 at once when no root password is set (the copy of "User.dat" in
// memory); otherwise the prompt from `texts`, owned by `owner`: 1 for the
// password, 0 for Cancel, for a damaged "User.dat" (said in a message box)
// or when the prompt cannot be shown.
int AskRootPassword(HWND owner, HMODULE texts);

// "User.dat" cannot be read whole: said in a message box.
void ShowUserDataDamaged(HWND owner);
