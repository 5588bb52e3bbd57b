// Reading and writing the settings trailer of picture and snapshot files.
// A file has a trailer when it is at least 2993 bytes long and its last
// 2993 bytes start with the tag; writers never change the picture's bytes.
// A writer makes the whole file anew beside it (the picture's bytes, then
// the new end) and puts that in its place only once whole: a write that
// fails leaves the file byte for byte, and says why as the thread's last
// error and in LastTrailerWriteFailure.
#pragma once

#include "core/view/view_context.h"

// The last trailer write of the process that failed: the file and what the
// system said. `serial` counts such failures, so a caller that cannot take
// a writer's result where it is called learns afterwards that one failed.
struct TrailerWriteFailure {
    unsigned serial = 0;
    unsigned long error = 0;
    char path[MAX_PATH] = "";
};
const TrailerWriteFailure& LastTrailerWriteFailure();

// 1 when the file at `path` has a trailer; its record (sanitised) is then
// in *record. 0 otherwise, *record untouched. The window is not used.
int ReadSnapshotTrailer(HWND unused, const char* path, CameraRecord* record);

// Replaces the record in the trailer of view->picturePath by `record`
// (account and password zeroed). 1 on success; 0 when the file has no
// trailer (nothing is appended, nothing failed) or cannot be written.
int RewriteSnapshotTrailer(ViewContext* view, const CameraRecord* record);

extern "C" {

// Stores view->record (account and password zeroed) as the trailer of
// view->picturePath: over the old trailer when there is one, else
// appended. 1 when the whole trailer was written, else 0 with what the
// system said of it as the thread's last error.
int __stdcall PictureAppendCCTVData(ViewContext* view);

}  // extern "C"
