// The operator's event library: a library and function named in the camera
// record, called on frames with motion with the C calling convention as
// function(the view's record, 1, JPEG bytes, length); its result is
// ignored.
//
// It is code the record names, so it is only taken from where the local
// operator put it: a bare file name found in the core library's folder, or
// the full path the operator gave (never a relative path, never the
// system's library search, so never the current folder), for a record whose
// library and function are the ones the local camera store holds for that
// camera, and never under the browser control (caller id 2). Records read
// from pictures, DVR files or downloads therefore never load anything
// unless the local store already names the same library for that camera.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// The event kind passed to the library: a frame with motion.
constexpr int kEventMotion = 1;

// False under the browser control (caller id 2), whose records come from
// web pages, and always in the web build: no event library is loaded there.
bool EventLibrariesAllowed();

// True for a plain file name: not empty, no folder, drive or stream part
// ("\", "/", ":"), not "." or "..".
bool IsBareLibraryName(const char* name);

// True for a full path: "X:\..." from a drive's root or "\\server\share\...",
// without a stream part.
bool IsFullLibraryPath(const char* name);

// Loads a bare file name from the core library's folder, or a full path as
// it stands when it lies on a local fixed drive or in that folder
// (IsLocalLibraryFile); null for any other name or when it cannot be
// loaded.
HMODULE LoadProgramFolderLibrary(const char* name);

// True when the local camera store ("Config.ure" in the core library's
// folder) has the record's camera, with the event library switched on and
// the same library and function names.
bool EventLibraryFromStore(const CameraRecord& record);

// The capture thread's loading: when eventOn is set, both names are given,
// no library is loaded yet, the caller id is not 2 and the names are the
// store's, loads the library and takes the function; a missing function
// unloads it again. 1 when the view has its event function afterwards.
int LoadViewEventLibrary(ViewContext& view);

// Unloads the view's library and clears eventModule and eventProc.
void UnloadViewEventLibrary(ViewContext& view);
