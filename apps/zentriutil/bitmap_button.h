// The bitmap push button of the picture utility's tool bar and of the
// about box's links: a strip of four equal faces (normal, hot, pressed
// with the pointer inside, disabled), tracked with the mouse captured.
// A tool button shows its window text as a tooltip while the pointer
// rests on it and posts its command to its top-level window; a link
// button posts its command to the window named at its creation.
#pragma once

#include <windows.h>

struct BmpButtonState {
    HWND self;
    HWND notify;     // receives a link button's command
    int pressed;     // the left button went down on it
    int hot;         // the pointer is over it (set by the hit test)
    int inside;      // the pointer is inside while tracked
    HBITMAP bitmap;  // owned: deleted with the button
    int faceWidth;
    int faceHeight;
    DWORD rasterOp;  // message WM_USER sets it
};

// Which face a button shows: 3 disabled; pressed: 2 while the pointer is
// inside, else 0; otherwise 1 while hot, else 0.
int ButtonFace(bool enabled, const BmpButtonState& state);

LRESULT CALLBACK BmpBtnWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LinkButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintBmpButtonFace(HWND window, HDC dc, const BmpButtonState* state);

// Creates a button of `className` (child, visible, clipping siblings) at
// (x, y) with the bitmap resource `bitmapName` of `instance`; the button
// takes the size of one face. Null when the bitmap or the window cannot
// be had (the bitmap is then freed).
HWND CreateBitmapButton(const char* className, HWND parent, HINSTANCE instance, const char* bitmapName, int x,
                        int y, int width, int height, int id, HWND notify);
