// Backup of recordings and network storage: the "Backup", "Stop",
// "Playback" and "Advance" dialogs, the [Backup] and [DVR] network keys and
// the log-in into network storage at start.
#pragma once

#include <windows.h>

#include <cstdint>

// Copy state of the backup loop.
constexpr int kCopyIdle = 0;
constexpr int kCopyRunning = 1;
constexpr int kCopyStopRequested = 2;
extern int g_copyState;
extern int g_deleteAfterBackup;
extern char g_backupFolder[MAX_PATH];
extern HWND g_backupStopDialog;

extern "C" {
int __stdcall Backup(HWND owner);
int __stdcall LogIntoNAS();
}

INT_PTR CALLBACK BackupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BackupStopDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BackupPlayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AdvanceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void CopyBackupFiles(HWND dialog);
// 1 when the copy was made; the bytes copied show in control 1301.
int CopyLargeFile(HWND dialog, const char* source, const char* destination);
void DeleteBackupFiles(HWND dialog);
void FillBackupTexts(HWND shown, HWND names);
int ChooseBackupFolder(HWND dialog);
void ShowBackupProgress(HWND dialog, int showCommand);

// The full path of the backup copy selected in the "Playback" dialog, or
// null.
const char* SelectedBackupCopyPath();

void OpenAdvanceDialog(HWND owner);
// "NASConfig" is stored protected for the Windows user (never in the
// clear); a value stored in the clear before is read as it stands and
// stored protected at the next save. A protected value that cannot be read
// back reads as no command. WriteNASSettings is false when the command
// could not be protected: it is then not written (the key is emptied).
void ReadNASSettings();
bool WriteNASSettings();
const char* BrowseNASFolder(HWND owner, const char* title);

// Network settings as read and written.
struct NASSettings {
    int on;           // "NAS"
    char folder[261]; // "NASDir"
    char command[501];// "NASConfig"
    int launch;       // "NASLaunch"
};
extern NASSettings g_nas;

// What LogIntoNAS does, apart from running the command: the decision.
enum class NASLogin { kAlreadyRan, kNotNeeded, kRun };
NASLogin DecideNASLogin(bool alreadyRan, const NASSettings& settings, bool folderExists);
// How long start-up waits for the connect command.
constexpr DWORD kNASConnectWaitMs = 30000;
// Runs a command line; waits at most waitMs for it (handling sent messages
// meanwhile). 0 when it cannot be started, 1 when it ended, 2 when it still
// runs after the wait (it is left to finish by itself).
int RunCommandLine(const char* commandLine, bool visible, bool highPriority, DWORD waitMs);
// Replaces the command runner (tests); null restores it.
typedef int (*NASCommandRunner)(const char* commandLine, bool visible, bool highPriority, DWORD waitMs);
void SetNASCommandRunner(NASCommandRunner runner);
// Forgets that the connect command ran (tests).
void ResetNASLogin();
