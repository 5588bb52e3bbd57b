// The "Lang" dialog that chooses the language of every module, and the
// switch after the program's message loop: the language libraries are
// unloaded, the chosen folder's ".r" files are copied into the program
// folder and the viewer program is started.
#pragma once

#include <windows.h>

#include <cstdint>

#include "apps/zentriutil/language_files.h"

struct LanguageEntry {
    char name[kLanguageNameChars];
    uint8_t* picture;        // the whole "Language.di" (owned), null when freed
    const uint8_t* pixels;   // picture + 1064
};

// Runs "Lang" modally; sets g_util.restart and g_util.restartFolder when
// a language was chosen with OK.
void ShowLanguageDialog(HWND owner);
INT_PTR CALLBACK LanguageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Lists the languages of "Language.lst" whose "Language.di" can be shown;
// selects the first. The number of items.
int FillLanguageList(HWND list);
// Frees the pictures of the listed languages.
void FreeLanguageList(HWND list);
void DrawLanguageItem(const DRAWITEMSTRUCT* item);

// Starts a program hidden, in the high priority class, and waits for it
// (at most timeoutMs). True with its exit code when it ended.
bool RunAndWait(const char* application, const char* commandLine, DWORD timeoutMs, DWORD* exitCode);

// The copy of a language's files: the system's "xcopy.exe" by its full
// path, copying "<program folder>\<name>\*.r" into the program folder,
// overwriting. False (with a message) when the folder is missing, the copy
// could not run or reported an error.
bool CopyLanguageFiles(const char* name);
// Starts "Zentriview.exe" of the program folder; false (with a message)
// when it could not be started.
bool StartViewerProgram();
