// What the recording list and settings dialogs call in the DVR player and
// in the network-storage settings. Defined there; until those parts are in
// the build, stand-ins in core/startup/pending/ (pending_dvr_player.cpp,
// pending_storage.cpp) do nothing: no recording opens in a player, the
// advanced button opens no dialog.
#pragma once

#include <windows.h>

struct DvrFileNode;

// 1 while the player runs its playback loop: a chosen recording is then
// opened with OpenDVRFile instead of starting a second loop.
extern int g_playLoopRunning;

// Open a recording in the player of the DVR frame.
void OpenDVRFile(HWND frame, const char* path, int slot);
void PlayDVRFile(HWND frame, const char* path, int slot);
// Removes the frame's drop-down entries that hold the node.
void RemoveComboFile(DvrFileNode* node);

// The modal "Advance" dialog of the network-storage settings.
void OpenAdvanceDialog(HWND owner);
