// The maximised place of a pop-up frame with a caption and a menu (the DVR
// player, the snapshot frame). The system's default puts a maximised window
// so that its borders lie just outside the screen; for a pop-up window with
// a menu it counts the menu bar as border too, and the caption ends up
// above the screen with its close, restore and minimise boxes, and with it
// the drop-down list that floats over the title or menu bar. Such a frame
// takes the work area of its monitor instead, the whole window on it.
#pragma once

#include <windows.h>

// For the frame's WM_GETMINMAXINFO: the maximised position and size are
// the work area of the monitor the frame is on (of the nearest one).
void KeepMaximizedOnWorkArea(HWND frame, MINMAXINFO* info);
