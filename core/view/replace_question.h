// The question asked before a file the suite writes replaces a file that
// is at its name already.
#pragma once

#include <windows.h>

// "<path> already exists. Do you want to replace it?" over owner, with Yes,
// No (the default) and Cancel (Esc); the button pressed. Only Yes lets the
// file be replaced.
int AskToReplaceFile(HWND owner, const char* path, const wchar_t* caption);
