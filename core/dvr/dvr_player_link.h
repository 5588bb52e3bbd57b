// What the recording list, the settings dialogs and the player call of each
// other: the player (core/dvr), network storage and backup (core/storage)
// and the packs (core/storage).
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

// The modal "Advance" dialog of the network-storage settings. Its command
// may hold the storage's password: the dialog opens only after the root
// password (CheckPassword: no prompt when none is set), unless it is opened
// from a dialog that was opened after it (NASCommandUnlock).
void OpenAdvanceDialog(HWND owner);

// For its lifetime, with `given` true, "Advance" opens without asking.
class NASCommandUnlock {
public:
    explicit NASCommandUnlock(bool given);
    ~NASCommandUnlock();
    NASCommandUnlock(const NASCommandUnlock&) = delete;
    NASCommandUnlock& operator=(const NASCommandUnlock&) = delete;

private:
    bool previous_;
};

// The modeless "Playback" dialog of backup copies beside the player (null
// when it cannot be made), and the open one (null when none).
HWND OpenBackupPlayDialog(HWND owner);
extern HWND g_backupPlayDialog;

// Packs of the player's export command: the current item of the "DVRFile"
// dialog, or the backup copy selected in the "Playback" dialog.
void PackSelectedDVRFile(HWND owner);
void PackSelectedBackupFile(HWND owner);
