// The question asked before a file the suite writes replaces a file that
// is at its name already.
#pragma once

#include <windows.h>

#include <string>

// "<path> already exists. Do you want to replace it?" over owner, with Yes,
// No (the default) and Cancel (Esc); the button pressed. Only Yes lets the
// file be replaced.
int AskToReplaceFile(HWND owner, const char* path, const wchar_t* caption);

// The same about a file that a job would write over although the save
// dialog did not name it: the dialog asks about the name chosen, but the
// job writes another one (a pack's ".exe" beside the "report.pdf" typed),
// or more files beside it (a published page's ".cctv" and cabinet). IDYES
// without asking when `written` is the name the dialog named or no file has
// it. No is for choosing again, Cancel for ending the job; either leaves
// the file as it is.
int AskAboutUnnamedFile(HWND owner, const std::string& named, const std::string& written, const wchar_t* caption);
