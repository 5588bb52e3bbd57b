// The "Save" dialog of the picture utility: what the active picture window
// shows, written as a picture file in one of seven formats and colour
// depths through the picture loader library's ConvertDIBEx.
#pragma once

#include <windows.h>

#include "apps/zentriutil/save_formats.h"

// Runs the dialog for `image` (the picture window's own output image, a
// DibHandle), asks before overwriting and writes the file; the outcome is
// shown in a message box.
void SaveActivePicture(HWND owner, HGLOBAL image);
INT_PTR CALLBACK SaveImageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Enables each depth button exactly when the format allows that depth.
void EnableColorDepths(HWND dialog, int format);
// Takes the depth from the buttons and checks it against the current
// format: 1, or 0 after telling the user.
int CheckColorDepth(HWND dialog);
// The file dialog for the name; its result.
BOOL BrowseSaveFileName(HWND dialog);
void SetDefaultSaveName(HWND nameControl);

// The state that lives as long as the program: the chosen file name (no
// folder), the folder it goes into (empty until a file dialog chose one:
// the current directory then), the last depth checked (-1 before) and the
// format when the file dialog was opened.
struct SaveState {
    char name[kSaveNameChars];
    char folder[kSaveNameChars];
    int depth;
    int browseFormat;
};
const SaveState& CurrentSaveState();
// The full path the dialog's choice is written to: the folder and the
// name; false when it does not fit.
bool SavePath(char* out, size_t size);
