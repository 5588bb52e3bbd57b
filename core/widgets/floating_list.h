// A drop-down list that floats over its owner's title or menu bar (the
// player's recordings, the snapshot frame's snapshots): a pop-up combo box
// owned by a top-level window, which the operator must see whenever the
// owner is seen.
//
// The system counts an owned pop-up above its owner, but the display does
// not always follow. The display stacks a window anew when that window
// becomes the first of all windows, and it puts a top-level window over
// every other one whenever the keyboard focus moves into it (a click in
// the picture, a window of the owner taking the focus back after a dialog,
// menu or activation). Each time, the owner covers the list on the display
// while the system still counts the list on top and hands it the clicks
// at its place: the list is there, unseen. A floating list is put back on
// the display above its owner after each of these: it goes through the
// topmost windows (a real move to the first place, which the display
// follows) and back to its owner's band, at its front. It is hidden while
// its owner is hidden, and shown again with it.
#pragma once

#include <windows.h>

// Makes `list` (an owned pop-up) a floating list of its owner; on the
// thread that owns both. DetachFloatingList when the list goes.
void AttachFloatingList(HWND list);
void DetachFloatingList(HWND list);

// To be called by the owner's window procedure with every message it gets:
// activation, showing, hiding and bringing forward.
void FollowListOwner(HWND owner, HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// Puts the list on the display above its owner now and keeps it there,
// while the owner is seen and is its thread's active window (or the list
// is).
void RaiseFloatingList(HWND list);

// Puts an owned window at the front of its owner's band now, on the
// display as well as in the system's order of windows.
void RaiseOnDisplay(HWND window);

// The dialogs `owner` owns (its modeless windows) are kept on the display
// above it the same way, after every activation, minimise, restore and
// maximise of the owner: to be called by the owner's window procedure with
// every message it gets. They are followed from their first sight on.
void FollowOwnedDialogs(HWND owner, UINT message, WPARAM wParam, LPARAM lParam);

// The windows `owner` owns that the operator works in (another frame, a
// browser of its own; not its tool windows) are kept on the display above
// it after every activation of the owner and after it is shown or brought
// forward, without being hidden or shown with it: to be called by the
// owner's window procedure with every message it gets.
void FollowOwnedWindows(HWND owner, UINT message, WPARAM wParam, LPARAM lParam);
