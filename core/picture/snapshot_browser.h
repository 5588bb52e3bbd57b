// The snapshot browser: the snapshot folder, new snapshot names, the list
// of the folder's snapshots that each snapshot frame shows over its title
// bar, and the snapshot file chooser.
//
// Everything here runs on the host's window thread; the state is
// process-wide and unlocked.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// The frame that OpenSnapshot opened reports its end (message 1029) and the
// about command (1006) to this window; null when none is to be told.
extern HWND g_snapshotNotifyOwner;

// "<system drive>ZentriDVR\": where snapshots are written, listed and
// chosen from.
const char* SnapshotFolder();

// The name of a new snapshot of the view, taken now, in the snapshot
// folder; a process-wide buffer that the next call overwrites. Null when
// the name would not fit a path.
char* MakeSnapshotFileName(const ViewContext* view);

// Creates the snapshot list of a snapshot frame: a drop-down list, an owned
// pop-up of the frame placed over its title bar, filled from the folder with
// the newest snapshot selected. Choosing an entry loads it into the frame
// (message 1026). Null when it cannot be created.
HWND CreateSnapshotList(HWND frame);
// The frame's snapshot list, or null.
HWND SnapshotListOf(HWND frame);
// Forgets the frame's list (the frame is going; the list goes with it).
void ForgetSnapshotList(HWND frame);

// Refills the list from the folder and selects its last (newest) entry.
void FillSnapshotList(HWND list);
// The path of the list's selected entry, in a process-wide buffer; null
// when nothing is selected or the entry names no snapshot.
const char* GetSelectedSnapshotPath(HWND list);
// The list's window procedure: every WM_COMMAND it receives (its drop-down
// list's selection changes, or a post of (0, 0) that forces a reload) loads
// the selected snapshot into the frame.
LRESULT CALLBACK SnapListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// Moves the list over the frame's title bar, 425 pixels left of its right
// edge, keeping its size.
void PlaceSnapshotList(HWND frame, HWND list);

// The open-file dialog of snapshot files, starting in the snapshot folder.
// The chosen path (a process-wide buffer), or null when cancelled.
const char* ChooseSnapshotFile(HWND owner);
