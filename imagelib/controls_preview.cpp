// "Brenvik Preview DIB": a square thumbnail of a picture, fitted and
// centred, that reports where it was clicked.
#include <windows.h>

#include <algorithm>

#include "imagelib/controls.h"
#include "imagelib/controls_internal.h"
#include "imagelib/controls_logic.h"
#include "imagelib/qvdib7.h"

namespace qvdib {
namespace {

// Fits the source into the square and renders it there; false (and the
// old preview kept) for a source that is no readable picture.
bool SetSource(PreviewState* s, DibHandle source) {
    if (!source) return false;
    void* header = GlobalLock(source);
    if (!header) return false;
    int width = DIBWidth(header);
    int height = DIBHeight(header);
    // The source is read only for its size here and unlocked at once; ZoomDIB later works from the
    // handle, and the control never keeps the source.
    GlobalUnlock(source);
    if (width <= 0 || height <= 0) return false;
    // Example from the tests: a 640 x 480 source in a side of 100 gives a 100 x 75 preview at
    // offset 0, 12.
    PreviewFit fit = FitIntoSquare(width, height, s->side);
    DibHandle preview = CreateDIB(static_cast<DWORD>(fit.width), fit.height, 24);
    if (!preview) return false;
    // The old preview is destroyed only after the new one exists, so a failed CreateDIB leaves the
    // control as it was.
    if (s->preview) DestroyDIB(s->preview);
    s->preview = preview;
    s->previewWidth = fit.width;
    s->previewHeight = fit.height;
    s->offsetX = fit.offsetX;
    s->offsetY = fit.offsetY;
    InvalidateRect(s->window, nullptr, TRUE);
    ZoomDIB(preview, source);
    return true;
}

}  // namespace

LRESULT CALLBACK PreviewDibWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        PreviewState* s = NewControlState<PreviewState>(window);
        if (!s) return -1;
        s->window = window;
        GetClientRect(window, &s->client);
        // The square's side is fixed at creation from the smaller client dimension; 100 x 130
        // gives 100.
        s->side = std::min(s->client.right - s->client.left, s->client.bottom - s->client.top);
        return 0;
    }
    PreviewState* s = ControlState<PreviewState>(window);
    if (!s) {
        // Without state the cursor switch is refused with 0 instead of the 1 returned otherwise.
        if (msg == WM_PREVIEW_SETCURSOR) return 0;
        return DefWindowProcA(window, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_PREVIEW_GETDIB:
            // The handle stays owned by the control; it is destroyed when replaced or on
            // WM_DESTROY.
            return reinterpret_cast<LRESULT>(s->preview);
        case WM_PREVIEW_SETSOURCE:
            return SetSource(s, reinterpret_cast<DibHandle>(wParam)) ? 1 : 0;
        case WM_PREVIEW_GETSTATE:
            return reinterpret_cast<LRESULT>(s);
        case WM_PREVIEW_SETCURSOR:
            s->cursorSwitch = static_cast<int>(wParam);
            return 1;
        case WM_SETCURSOR:
            if (s->cursorSwitch) SetCursor(g_previewCursor);
            return 1;
        case WM_LBUTTONUP: {
            s->parent = GetParent(window);
            // Click coordinates are made relative to the picture's top left, and the short casts
            // keep them signed; a click at 50, 62 with offset 0, 12 reports 50, 50.
            int x = static_cast<short>(LOWORD(lParam)) - s->offsetX;
            int y = static_cast<short>(HIWORD(lParam)) - s->offsetY;
            SendMessageA(s->parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)),
                         MAKELPARAM(x, y));
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            if (s->preview) {
                // Only the picture's rectangle is drawn; the margins keep the class background,
                // erased because SetSource invalidates with erase.
                RECT to = {s->offsetX, s->offsetY, s->offsetX + s->previewWidth,
                           s->offsetY + s->previewHeight};
                RECT from = {0, 0, s->previewWidth, s->previewHeight};
                PaintDIB(dc, &to, s->preview, &from, nullptr);
            }
            EndPaint(window, &ps);
            return 0;
        }
        case WM_DESTROY:
            if (s->preview) DestroyDIB(s->preview);
            FreeControlState<PreviewState>(window);
            return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace qvdib
