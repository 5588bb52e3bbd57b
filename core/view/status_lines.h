// Status lines that capture threads and the recording code write straight
// onto a view window, over the picture, until its next paint: line n at
// x 10, y (n + 2) x 16 in the interface font when there is one. The callers
// use lines -2 to 3.
//
// A window that is gone gets nothing: the lines are never written anywhere
// else on the screen.
#pragma once

#include <windows.h>

// Yellow on an opaque red background, over a line cleared first of any
// earlier text (the window repaints the line's band before the text goes
// on).
void DrawViewTextA(HWND window, const char* text, int line);
void DrawViewText(HWND window, const wchar_t* text, int line);
// Red on a transparent background.
void DrawViewLabel(HWND window, const wchar_t* text, int line);
// The yellow-on-red look of DrawViewText from the window's own paint, on
// the device context being painted (no band cleared first: the paint has
// just drawn it).
void PaintViewText(HDC dc, const wchar_t* text, int line);

// Where line n is written.
constexpr int kStatusLineX = 10;
inline int StatusLineY(int line) { return (line + 2) * 16; }
constexpr int kStatusLineHeight = 16;
