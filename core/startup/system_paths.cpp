/*
 * Derives folders from the Windows folder by cutting its text at a backslash: the system drive
 * ends at the last backslash and the root at the first. CopyPrefix does the bounded copy for both.
 * SystemDrive, ZentriGetSystemDrive, KeepWindowsRoot and NameSnapshotFolder apply the cuts to the
 * folder GetWindowsDirectoryA reports, and use an empty text when that call fails or the path does
 * not fit. MakeSnapshotFolder names the snapshot folder when it has no name yet, then creates it.
 */
#include "core/startup/system_paths.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/startup/core_state.h"

namespace {

// Copies at most outSize - 1 bytes and always terminates the output. An outSize of 0 writes
// nothing. For example, a length of 6 into a 3-byte buffer keeps 2 bytes ("D:").
void CopyPrefix(const char* text, size_t length, char* out, size_t outSize) {
    if (outSize == 0) return;
    if (length >= outSize) length = outSize - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

}  // namespace

void SystemDriveOfWindowsFolder(const char* windowsFolder, char* out, size_t outSize) {
    const char* slash = std::strrchr(windowsFolder, '\\');
    // The length includes the slash itself: in "D:\OS\Windows" the last backslash is at index 5,
    // so 6 bytes "D:\OS\" are kept. Without a backslash the length is 0, so the result is empty.
    CopyPrefix(windowsFolder, slash ? static_cast<size_t>(slash - windowsFolder) + 1 : 0, out, outSize);
}

void RootOfWindowsFolder(const char* windowsFolder, char* out, size_t outSize) {
    const char* slash = std::strchr(windowsFolder, '\\');
    // Without a backslash the whole text is kept, so "Windows" stays "Windows".
    CopyPrefix(windowsFolder, slash ? static_cast<size_t>(slash - windowsFolder) + 1 : std::strlen(windowsFolder),
               out, outSize);
}

void SystemDrive(char* out, size_t outSize) {
    char folder[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    // A return of 0 is a failure, and a return not below the buffer size is the size that would be
    // needed. In both cases the folder becomes empty, so the derived drive is empty too.
    if (n == 0 || n >= sizeof folder) folder[0] = '\0';
    SystemDriveOfWindowsFolder(folder, out, outSize);
}

extern "C" char* __stdcall ZentriGetSystemDrive() {
    // One static buffer serves every caller and is rewritten on each call.
    static char drive[MAX_PATH];
    SystemDrive(drive, sizeof drive);
    return drive;
}

void KeepWindowsRoot() {
    char folder[sizeof g_windowsRoot];
    const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) folder[0] = '\0';
    RootOfWindowsFolder(folder, g_windowsRoot, sizeof g_windowsRoot);
}

void NameSnapshotFolder() {
    // The entry runs this for every thread, so it keeps off the exported
    // function's shared buffer.
    char drive[MAX_PATH];
    SystemDrive(drive, sizeof drive);
    std::snprintf(g_snapshotFolder, sizeof g_snapshotFolder, "%sZentriDVR\\", drive);
}

void MakeSnapshotFolder() {
    if (!g_snapshotFolder[0]) NameSnapshotFolder();
    // The folder is created only when it has no attributes. The result of CreateDirectoryA is not
    // checked.
    if (GetFileAttributesA(g_snapshotFolder) == INVALID_FILE_ATTRIBUTES) CreateDirectoryA(g_snapshotFolder, nullptr);
}
