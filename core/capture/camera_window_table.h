// The same-camera table: of two views that show the camera at the same
// position text, only one records. One entry per view of the grid, indexed
// by the view's control id.
//
// The window's thread registers and recomputes; a capture thread reads its
// own entry's sameCamera flag once per frame without a lock (a plain int).
// A view's context is forgotten by its entry when the context is freed, so
// a recomputation never reaches a context that no longer exists.
#pragma once

#include <cstddef>
#include <cstdint>

struct ViewContext;

constexpr int kCameraWindowEntries = 32;
constexpr int kLocationTextSize = 80;

// The position text that names a view's recordings: its location as a file
// name holds it, with " (n)" added when another camera's text comes out as
// the same file name ("a/b" and "a_b", "Gate" and "GATE").
constexpr int kRecordingNameSize = kLocationTextSize + 16;

struct CameraWindowEntry {
    ViewContext* view;
    char location[kLocationTextSize];  // a copy of the record's location
    int32_t sameCamera;                // 1: this view does not record
    char recordingName[kRecordingNameSize];
};

// Zeroes every entry (the frame builds a new grid).
void ClearCameraWindowTable();
// The view's entry from its control id (ignored outside 0..views - 1): the
// view, its location, and sameCamera set when an earlier registered view
// with the same location records already.
void RegisterCameraWindow(ViewContext* view);
// Registers, then recomputes every flag so that of each location the
// highest-numbered view that is not stopped records.
void RefreshSameCameraFlags(ViewContext* view);
// The view's context goes away: its entry no longer names it.
void ForgetCameraWindow(ViewContext* view);

// Read access for the views' capture threads and tests.
const CameraWindowEntry* CameraWindowAt(int index);
// True when the view may record under the table: it has an entry and the
// entry's sameCamera is 0.
bool CameraWindowMayRecord(const ViewContext& view);
// The view's recording name (see CameraWindowEntry) into out; false, with
// out empty, when the view has no entry.
bool CameraWindowRecordingName(const ViewContext& view, char* out, size_t outSize);
