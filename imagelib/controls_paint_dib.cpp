// "Brenvik Paint DIB": shows a caller's picture, stretched over the control
// or, with style bit 0, unscaled at its top left.
#include <windows.h>

#include "imagelib/controls.h"
#include "imagelib/controls_internal.h"
#include "imagelib/qvdib7.h"

namespace qvdib {
namespace {

// State of one control, made on WM_CREATE and freed on WM_DESTROY; width and height are read once
// from the locked header in Show.
struct PaintDibState {
    HWND window;
    DibHandle dib;      // the caller's; kept locked while shown
    HPALETTE palette;
    void* header;       // the locked block
    int width;
    int height;
};

// Returns the state to empty; the unlock runs only when Show's lock succeeded, and the palette is
// deleted because the control made it.
void Release(PaintDibState* s) {
    if (s->dib && s->header) GlobalUnlock(s->dib);
    if (s->palette) DeleteObject(s->palette);
    s->dib = nullptr;
    s->header = nullptr;
    s->palette = nullptr;
    s->width = s->height = 0;
}

void Show(PaintDibState* s, DibHandle dib) {
    // Releasing first means a null or unlockable new handle still lets go of the previous picture
    // and leaves the control blank.
    Release(s);
    if (!dib) return;
    void* header = GlobalLock(dib);
    if (!header) return;
    s->dib = dib;
    s->header = header;
    s->width = DIBWidth(header);
    s->height = DIBHeight(header);
    s->palette = CreateDIBPalette(dib);
}

void Paint(HWND window, HDC dc, PaintDibState* s) {
    if (!s->dib || s->width <= 0 || s->height <= 0) return;
    // Style bit 0: the bits are copied one to one at the client's top left, and the rest of the
    // client is not painted here.
    if (GetWindowLongA(window, GWL_STYLE) & 1) {
        SetDIBitsToDevice(dc, 0, 0, s->width, s->height, 0, 0, 0, s->height,
                          FindDIBBits(s->header), static_cast<BITMAPINFO*>(s->header),
                          DIB_RGB_COLORS);
        return;
    }
    RECT client;
    GetClientRect(window, &client);
    RECT source = {0, 0, s->width, s->height};
    // Otherwise the whole picture is stretched over the client; in the tests a 4 x 4 picture fills
    // a 40 x 40 control.
    PaintDIB(dc, &client, s->dib, &source, s->palette);
}

}  // namespace

LRESULT CALLBACK PaintDibWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        PaintDibState* s = NewControlState<PaintDibState>(window);
        if (!s) return -1;
        s->window = window;
        return 0;
    }
    PaintDibState* s = ControlState<PaintDibState>(window);
    if (!s) return DefWindowProcA(window, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINTDIB_SETDIB:
            Show(s, reinterpret_cast<DibHandle>(wParam));
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_PAINTDIB_RESETPALETTE:
            if (s->palette) DeleteObject(s->palette);
            // Rebuilds the palette from the picture now shown, or clears it when there is none.
            s->palette = s->dib ? CreateDIBPalette(s->dib) : nullptr;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            Paint(window, dc, s);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_DESTROY:
            Release(s);
            FreeControlState<PaintDibState>(window);
            return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace qvdib
