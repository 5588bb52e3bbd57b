// Where the operator's event library may be loaded from: a local fixed drive
// or the program's own folder. A library on a share is code that whoever
// controls the share can change under a running system, and a record that
// names one arms that code on every machine it reaches, so a share path
// ("\\host\share\...", "\\?\UNC\...", "\\?\..." and "\\.\..." device
// forms), a mapped network drive, a removable or optical drive and a RAM
// disk are all refused.
#pragma once

// The drive type of a root such as "C:\" (a GetDriveTypeA result).
typedef unsigned (*LibraryDriveTypeQuery)(const char* root);

// The rule on text alone: fullPath is a full path "X:\..." (or any path
// inside programFolder, which may be null); it holds no "." or ".."
// component and no second colon; it lies inside programFolder (compared
// ignoring letter case) or on a drive that driveType reports as fixed.
bool IsLocalLibraryPath(const char* fullPath, const char* programFolder, LibraryDriveTypeQuery driveType);

// The rule for a library file as the system finds it: IsLocalLibraryPath
// with the core library's folder and the system's drive types, and, for a
// path outside that folder, the same test again on the file's final path
// (a link on a local drive that leads to a share is refused). False for a
// file that cannot be opened.
bool IsLocalLibraryFile(const char* fullPath);
