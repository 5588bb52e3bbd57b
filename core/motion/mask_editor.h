// The motion mask editor: a full-screen picture of the camera (window class
// "Halvornik Motion Mask") with its modeless "Mask" dialog. The operator
// drags rectangles over the picture, the left button to mask blocks and the
// right one to unmask them; OK stores the mask file and the sensitivity and
// hands the mask to the view's detector. An OK whose mask cannot be stored
// says why and leaves the editor open with the blocks as drawn, to be
// stored again (once the drive has room) or cancelled. One editor exists
// at a time, on the window's thread.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// Opens the editor on the view's current frame (the caller holds the
// view's capture thread while it opens; the editor stays open after the
// thread runs again). Nothing without a motion detector, without a frame
// or while an editor is open. 1 when the editor window was created.
int OpenMotionMaskEditor(ViewContext* view);

// True while the editor window exists (the user interface counts as busy
// meanwhile).
bool IsMotionMaskEditorOpen();

// The editor's window: null when none is open.
HWND MotionMaskEditorWindow();

// Closes an open editor (only the one on that view window, when one is given) as
// its Cancel does: nothing is stored.
void CloseMotionMaskEditor(HWND viewWindow);

LRESULT CALLBACK MotionMaskWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MotionMaskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sets the blocks under the last dragged rectangle to fill (1 masked, 0
// not) and shades the shown picture anew.
void FillMaskRect(int fill);

// Stores the editor's mask: with no masked block the camera's mask file is
// deleted and the detector loses its mask; otherwise the file is written
// whole and the detector takes the mask from its next frame. The detector
// and record are the view's only while that view still shows the camera
// the editor was opened for; the file is written in any case. A file that
// cannot be written or deleted (a full drive, a file held) is said over the
// "Mask" dialog with its name and the system's reason, and false returned:
// the earlier file and the detector's mask are then as they were.
bool SaveMotionMask();
