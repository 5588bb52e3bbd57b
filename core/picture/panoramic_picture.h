// Opening panoramic picture files of any image format: the picture loader
// "QvLoad5.dll" reads the file, the settings trailer (or defaults) gives it
// a record, and a picture window shows it.
//
// Everything here runs on the host's window thread; the openers' state is
// process-wide and unlocked.
#pragma once

#include "core/view/view_context.h"

constexpr int kPicturePathChars = 400;

// 1 when "QvLoad5.dll" is loaded with its "LoadDIB", else 0 (a library
// without it is freed again). Loads once; later calls reuse it.
int LoadImageLoader();

// Frees the picture loader (the snapshot and picture windows call this when
// they are destroyed).
void FreeImageLoader();

// Loads a picture into a new 24-bit image: the file at `path`, or, with no
// path, the one chosen in the open-file dialog (owned by `owner`, starting
// in `folder`, or in the core library's folder for the picture utility).
// Clears the picture record and remembers the path. Null on any failure.
DibHandle OpenPictureFile(HWND owner, const char* path, const char* folder);

// The trailer of the current picture path, as ReadSnapshotTrailer.
int ReadCCTVTrailer(CameraRecord* record);

// Give a loaded picture its record and a window: the picture viewer frame,
// or an MDI picture child of the picture utility. Both take and free the
// image; 0 when the picture is not 100..32000 pixels on each side or no
// window opened.
HWND ShowPictureInViewer(DibHandle image);
HWND AddPictureChild(HWND mdiClient, DibHandle image);

// Windows from a creation block (record, currentFrame, picturePath and
// pictureMode 1 set in an otherwise zeroed context).
HWND OpenSnapshotViewer(ViewContext* block);
HWND CreatePictureChild(HWND mdiClient, ViewContext* block, const char* title);

// The picture viewer frame forgets its handle when it is destroyed (nothing
// happens for any other window).
void ForgetPictureViewerFrame(HWND frame);

// The record and path of the latest opening.
const CameraRecord* CurrentPictureRecord();
const char* CurrentPicturePath();

extern "C" {

// Asks for a picture file and shows it in the picture viewer frame (one per
// process, owned by `owner`). The frame's handle, or 0.
HWND __stdcall ProcessPanoramicImage(HWND owner);

// Opens the picture at `path` (or asks for one when it is null, starting in
// `folder` when `useFolder` is nonzero) as a new MDI child of `mdiClient`.
// The child's handle, or 0.
HWND __stdcall AppendPanoramicImage(HWND mdiClient, const char* path, const char* folder, int useFolder);

}  // extern "C"
