// The modeless "DVRFile" dialog: the recorded-file list beside the DVR
// player, with delete (root password), select all and the player's
// commands.
#pragma once

#include <windows.h>

// Command that opens the selected recording (or, with a name in lParam,
// the one of that name) in the player.
constexpr int kDVRFileOpenSelected = 102;

// The open "DVRFile" dialog, 0 when none.
extern HWND g_dvrFileDialog;

// Creates the dialog owned by the DVR frame; name (or null) is the
// recording to select. Null when the list is empty or the dialog cannot be
// made.
HWND CreateDVRFileDlg(HWND owner, const char* name);
INT_PTR CALLBACK DVRFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Deletes the selected recordings whose files can be deleted, with their
// list items and nodes, and opens a neighbour in the player.
void DeleteSelectedDVRFiles(HWND dialog, HWND list);
