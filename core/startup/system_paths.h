// Folders derived from the Windows folder.
#pragma once

#include <cstddef>

// The Windows folder cut after the backslash before its last component
// ("C:\Windows" -> "C:\", "D:\OS\Windows" -> "D:\OS\"); empty without a
// backslash.
void SystemDriveOfWindowsFolder(const char* windowsFolder, char* out, size_t outSize);

// The Windows folder cut after its first backslash ("D:\OS\Windows" -> "D:\").
void RootOfWindowsFolder(const char* windowsFolder, char* out, size_t outSize);

// SystemDriveOfWindowsFolder of this machine's Windows folder.
void SystemDrive(char* out, size_t outSize);

// Exported: the system drive text of SystemDriveOfWindowsFolder, in a
// static buffer.
extern "C" char* __stdcall ZentriGetSystemDrive();

// Fills g_windowsRoot.
void KeepWindowsRoot();

// Formats g_snapshotFolder as "<system drive>ZentriDVR\" (the library
// entry does this; nothing is made on the drive until a snapshot is taken).
void NameSnapshotFolder();
// Names the folder when it has no name yet, and creates it when missing; a
// failure is not reported.
void MakeSnapshotFolder();
