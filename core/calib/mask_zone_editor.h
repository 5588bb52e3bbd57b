// Privacy mask zones of a view: the per-frame application on the capture
// threads and the full-screen editor (window class "Halvornik MaskZome")
// with its modeless options dialog "MaskZone".
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// Lays the view's mask state out for its current frame size and unpacks
// the record's cells into it. 1.
int InitMaskZones(ViewContext* view);
// The record's cells into a state (the capture threads' start).
void UnpackMaskCells(ViewContext* view, MaskZoneState* state);
// The view state's cells into the record.
void PackMaskCells(ViewContext* view);
// Applies the mask of a state to a 24-bit picture in place (nothing when
// the picture is not of the size the state is laid out for).
void ApplyMaskZones(ViewContext* view, MaskZoneState* state, DibHandle picture, const uint8_t* cells);

// The frame hand-off's step, for the thread that holds the view mutex with
// the new frame current: with mask zones on, whatever the host, lays the
// grid out when it has none yet or the frame's size changed, and masks the
// current frame (keeping what it covered for the editor). Cells set in
// alreadyApplied (1024 bytes, may be null) are left alone: a recorded frame
// that carries them was masked when it was recorded. True when something
// was hidden; `applied` (may be null) then gets the grid, type and cells
// that were applied.
bool ApplyViewMaskZones(ViewContext* view, const uint8_t* alreadyApplied = nullptr,
                        MaskZoneState* applied = nullptr);
// Whether the view's record asks for privacy zones that hide something
// (mask on, a valid type, a cell set).
bool ViewMaskWanted(const ViewContext* view);
// A copy of the view's current frame as the camera sent it: the bytes its
// mask covers put back. Null without a frame or memory. Takes the view
// mutex.
DibHandle CleanFrameCopy(ViewContext* view);
// A capture thread's start: the record's cells into the view's state, the
// grid to be laid out for the first frame.
void StartViewMaskZones(ViewContext* view);

// Opens the editor over the whole screen on a copy of the view's current
// frame; an open editor is brought to the top instead. 1 when an editor is
// open. The editor's cells and type reach the view, under its mutex, when
// the editor closes (either button), provided the view's window still shows
// the same camera.
int OpenMaskZoneEditor(ViewContext* view);
// The editor window and its options dialog while open, else null.
HWND MaskZoneEditorWindow();
// Closes an open editor (only the one on that view window, when one is given) as
// either of its buttons does: the cells and type drawn reach the view (when
// it still shows the editor's camera).
void CloseMaskZoneEditor(HWND viewWindow);
HWND MaskZoneOptionsDialog();

LRESULT CALLBACK MaskZoneWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MaskZoneDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
