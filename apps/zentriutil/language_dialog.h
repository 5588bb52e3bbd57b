// The "Lang" dialog that chooses the language of every module, and the
// switch after the program's message loop: the language libraries are
// unloaded, the chosen folder's ".r" files are copied into the program
// folder (unless another program holds them) and the picture utility
// starts again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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
// Before the language libraries are unloaded for the switch: keeps the
// texts of its messages; forgetting them reads them from the library again.
void KeepSwitchTexts();
void ForgetSwitchTexts();
// Whether another program holds one of the program folder's files that the
// language `name` would replace (a library it loaded); *held names it.
bool LanguageFilesHeld(const char* name, std::string* held);
// The switch after the language libraries were unloaded: when another
// program holds the files it says so and changes nothing, else copies the
// language's files. True when the files were copied.
bool SwitchLanguageFiles(const char* name);
// Starts the running program again from its own path; false (with a
// message) when it could not be started.
bool StartProgramAgain();
