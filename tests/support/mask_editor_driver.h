// The motion mask editor (core/motion/mask_editor.h) driven as the mouse
// drives it: drags between picture positions, given to its full-screen
// window at the screen positions that show them.
#pragma once

#include <windows.h>

#include "core/motion/mask_editor.h"

namespace zentri_test {

// The screen position that shows a position of a frame of this size.
inline POINT MaskEditorScreenPoint(int x, int y, int frameWidth, int frameHeight) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    return POINT{static_cast<LONG>((x * sw + frameWidth - 1) / frameWidth),
                 static_cast<LONG>((y * sh + frameHeight - 1) / frameHeight)};
}

// A drag of the left (mask) or right (unmask) button between two picture
// positions, handled before it returns.
inline void DragOnMaskEditor(bool left, POINT from, POINT to, int frameWidth, int frameHeight) {
    HWND w = MotionMaskEditorWindow();
    const POINT a = MaskEditorScreenPoint(from.x, from.y, frameWidth, frameHeight);
    const POINT b = MaskEditorScreenPoint(to.x, to.y, frameWidth, frameHeight);
    SendMessageA(w, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, MAKELPARAM(a.x, a.y));
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM((a.x + b.x) / 2, (a.y + b.y) / 2));
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(b.x, b.y));
    SendMessageA(w, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELPARAM(b.x, b.y));
    UpdateWindow(w);
}

}  // namespace zentri_test
