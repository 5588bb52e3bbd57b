// Reading and writing the settings trailer of picture and snapshot files.
// A file has a trailer when it is at least 2993 bytes long and its last
// 2993 bytes start with the tag; writers never touch the picture's bytes.
#pragma once

#include "core/view/view_context.h"

// 1 when the file at `path` has a trailer; its record (sanitised) is then
// in *record. 0 otherwise, *record untouched. The window is not used.
int ReadSnapshotTrailer(HWND unused, const char* path, CameraRecord* record);

// Replaces the record in the trailer of view->picturePath by `record`
// (account and password zeroed). 1 on success; 0 when the file has no
// trailer (nothing is appended) or cannot be written.
int RewriteSnapshotTrailer(ViewContext* view, const CameraRecord* record);

extern "C" {

// Stores view->record (account and password zeroed) as the trailer of
// view->picturePath: over the old trailer when there is one, else
// appended. 1 when the whole trailer was written, else 0.
int __stdcall PictureAppendCCTVData(ViewContext* view);

}  // extern "C"
