// The owner-drawn push button "Brenvik Halvornik Button": a bitmap of four
// states stacked from the top (normal, hover, pressed, disabled), the
// window text as its tooltip, and a WM_COMMAND posted to its command window
// when the operator presses and releases it over the button.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

constexpr char kButtonClassName[] = "Brenvik Halvornik Button";

// The creation parameter of a button, copied into a block of the button's
// own (window long 0) and freed when the button goes.
struct BitmapButtonData {
    HWND window;          // filled by the button
    HWND commandWindow;   // receives WM_COMMAND (low word the control id, lParam the button)
    int32_t pressed;
    int32_t unused0;
    int32_t hover;        // the button holds the mouse capture
    int32_t inside;       // the pointer is inside the client area
    HBITMAP bitmap;       // owned by the button, deleted with it
    int32_t width;        // filled by the button
    int32_t stateHeight;  // filled by the button: bitmap height / 4
    int32_t unused[5];
};

// Fields of a handle's width or 32 bits each, in this order: 14 words on
// 32-bit Windows.
static_assert(sizeof(void*) != 4 || sizeof(BitmapButtonData) == 56, "button creation data");
static_assert(offsetof(BitmapButtonData, bitmap) == 2 * sizeof(void*) + 4 * sizeof(int32_t));

LRESULT CALLBACK ButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Nonzero when the client point lies in the window's client rectangle.
int PointInClient(HWND window, int x, int y);

// Paints the button's current state: row 3 while disabled; pressed: row 2
// with the pointer inside, row 0 outside; else row 1 while hovering, row 0.
void DrawButtonBitmap(void* ignored, HDC dc, const BitmapButtonData* data);

// The state row DrawButtonBitmap paints.
int ButtonStateRow(bool enabled, const BitmapButtonData& data);
