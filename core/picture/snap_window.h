// The snapshot and picture windows: a still picture in a window of its own,
// dewarped and steered like a live view. SnapFrameWndProc runs the top-level
// frames of the class "Brenvik Snapshot MainFrame" (the snapshot frame, the
// picture viewer frame, and the browser control's snapshot window, which
// forwards to it); SnapMDIChildWndProc runs the picture utility's MDI picture
// children. Each window owns a ViewContext (window long 0) and hands every
// message it does not take to HalvornikWndProc, whose navigation then
// steers the still.
//
// Creation data: null (an empty window) or a creation block, a ViewContext
// whose record, currentFrame, picturePath and pictureMode are set. The
// window copies what it keeps. A block of a live view (pictureMode 0) makes
// a snapshot: the window names and writes a new ".360" file from it, unless
// the caller id is 2 (the browser control, whose windows only show).
//
// All messages arrive on the host's window thread.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// Private messages.
constexpr UINT WM_SNAPFRAME_SHOWBLOCK = WM_USER;      // lParam: a creation block
constexpr UINT WM_SNAPFRAME_OPENFILE = 1025;         // lParam: path of a file with a settings trailer
constexpr UINT WM_SNAPFRAME_OPENLISTED = 1026;       // the same, from the snapshot list
constexpr UINT WM_SNAPFRAME_LOADDATA = 1027;         // wParam: byte count, lParam: the bytes of a snapshot file
constexpr UINT WM_SNAPFRAME_CLOSED = 1029;           // posted to the notification owner
// Command: the result is the window's 32-bit output image (owned by the
// window), or 0 without one.
constexpr int ID_GETPICTUREDIB = 2068;

// Texts of the windows' own messages.
constexpr char kBadSnapshotText[] = "Bad Snapshot File !!!";
constexpr char kSavePropertiesOkText[] = "Save Panoramic Properties OK !";
constexpr char kSavePropertiesFailText[] = "Save Panoramic Properties Fail !!!";
constexpr char kSnapshotNotSavedText[] = "The snapshot could not be saved.";
constexpr char kSnapshotNotDeletedText[] = "The snapshot file could not be deleted.";

extern "C" LRESULT CALLBACK SnapFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SnapMDIChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Posts WM_SNAPFRAME_OPENFILE with a copy of the path that the window owns
// until the message is handled (or the window is gone).
void PostSnapshotPath(HWND window, const char* path);

extern "C" {
// A snapshot of the view's current frame in a new snapshot frame (the
// previous snapshot frame is closed). The frame, or null when the view has
// no picture or is stopping.
HWND __stdcall Snapshot(HWND window, ViewContext* view);
// A snapshot frame for the file at `path`, or, without a path, for the
// newest snapshot of the folder; `owner` is told when the frame closes.
HWND __stdcall OpenSnapshot(HWND owner, const char* path);
// Packs the picture of a snapshot or picture window into a self-extracting
// program. Always 1.
int __stdcall SnapPack(ViewContext* view);
// Re-reads "MouseInvert". Always 1.
int __stdcall PlaySnapshot(intptr_t unused1, intptr_t unused2);
}
