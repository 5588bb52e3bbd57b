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

// The time a call in progress gets when the Event dialog unloads the view's
// library: a call that has not returned by then is left behind
// (core/motion/event_worker.h). A view that goes or is made anew (a layout
// change, full screen, a reload, the watchdog's reconnect) gives it none.
constexpr DWORD kEventCallGraceMs = 2000;

// What the view's status line says about its event library
// (ViewContext::eventNotice), on the event library's line.
enum EventNotice : LONG {
    kEventNoticeNone = 0,
    // A call did not return in time and was left behind; the library is not
    // called (nor loaded again) while that call runs.
    kEventNoticeLeftBehind = 1,
    kEventNoticeFaulted = 2,  // a call faulted: the view's event library is off
};
constexpr int kEventNoticeLine = -2;
// The notice's text; null for none.
const wchar_t* EventNoticeText(LONG notice);
// Sets the notice and has the view paint it (from any thread).
void SetEventNotice(ViewContext& view, LONG notice);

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
// unloads it again. A library that a call left behind still runs in is not
// taken, nor one whose call faulted in this process (the view's status line
// says why it has none). 1 when the view has its event function afterwards;
// a library taken clears the view's notice.
int LoadViewEventLibrary(ViewContext& view);

// A motion frame of the capture thread: a view that found its library still
// in a call left behind takes it again once such a call has returned (and
// the notice goes); while the call runs, or while a dialog works on the
// view, nothing is tried. Cheap when there is nothing to do.
void RetakeViewEventLibrary(ViewContext& view);

// Makes a loaded library and its function the view's, under the view mutex.
// A view that has a library meanwhile keeps it, and the new one is freed
// (false).
bool SetViewEventLibrary(ViewContext& view, HMODULE module, EventLibraryProc proc);

// Unloads the view's library and clears eventModule and eventProc under the
// view mutex; the view's event worker drops the frames still waiting and
// goes, and the library is freed after it. The capture thread keeps running
// meanwhile, and the caller never waits on the library for long: a call in
// progress gets kEventCallGraceMs, and one that has not returned by then
// is left behind with its worker and its library (the view's status line
// says so), as is one whose thread the library ended. A library whose call
// faulted (in any view) is off for the rest of the process (said on the
// status line) and stays loaded; the record's switch is the operator's and
// stays as it is. False when something was left behind.
bool UnloadViewEventLibrary(ViewContext& view);

// The same for a view that goes or is made anew: a call in progress is left
// behind at once, so the rebuild costs the other cameras nothing (the
// library is taken again once that call has returned).
bool DropViewEventLibrary(ViewContext& view);

// With the view mutex held: the view's library is to be dropped, since a
// call of it faulted (in this view or any other) or the library ended the
// thread of this view's call.
bool ViewEventLibraryGone(const ViewContext& view);
