/*
 * Runs the window procedure of a four-state bitmap button whose state lives in a malloc'd block at
 * window long 0. WM_CREATE copies the creation data there, sizes the window to one state's cell,
 * and WM_DESTROY frees the block and the bitmap. Hover is tracked by taking the mouse capture on
 * hit test and dropping it when the pointer leaves unpressed. A press keeps the capture until the
 * release, which posts WM_COMMAND. A capture taken by any other window resets all state, told
 * apart from the button's own releases by g_releasing.
 */
#include "core/widgets/bitmap_button.h"

#include <windowsx.h>

#include <cstdlib>
#include <cstring>

#include "core/widgets/tooltip.h"
#include "core/widgets/widget_tables.h"

namespace {

// Null before WM_CREATE and after WM_DESTROY; ButtonWndProc then passes every message to
// DefWindowProcA.
BitmapButtonData* DataOf(HWND window) {
    return reinterpret_cast<BitmapButtonData*>(GetWindowLongPtrA(window, 0));
}

// Our own capture releases are told apart from a capture taken away (a
// dialog, a menu, another window), which ends the press and the hover.
bool g_releasing = false;

// The flag is set only around ReleaseCapture, so the WM_CAPTURECHANGED sent during that call keeps
// the button's state.
void ReleaseOwnCapture(HWND window) {
    if (GetCapture() != window) return;
    g_releasing = true;
    ReleaseCapture();
    g_releasing = false;
}

void Repaint(HWND window, bool erase) {
    InvalidateRect(window, nullptr, erase ? TRUE : FALSE);
    UpdateWindow(window);
}

LRESULT OnCreate(HWND window, const CREATESTRUCTA* create) {
    const auto* given = static_cast<const BitmapButtonData*>(create->lpCreateParams);
    // Returning -1 makes window creation fail.
    if (!given) return -1;
    auto* data = static_cast<BitmapButtonData*>(std::malloc(sizeof(BitmapButtonData)));
    if (!data) return -1;
    // The caller's whole struct is copied, so the button takes ownership of its bitmap; the state
    // fields are cleared whatever the caller passed.
    std::memcpy(data, given, sizeof *data);
    data->window = window;
    data->pressed = data->hover = data->inside = 0;
    BITMAP info = {};
    if (data->bitmap && GetObjectA(data->bitmap, sizeof info, &info)) {
        data->width = info.bmWidth;
        // Four stacked states: a 40x120 bitmap gives a 40x30 cell per state.
        data->stateHeight = info.bmHeight / 4;
    } else {
        // With no readable bitmap the window is sized 0x0, and DrawButtonBitmap paints nothing.
        data->width = data->stateHeight = 0;
    }
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(data));
    SetWindowPos(window, nullptr, 0, 0, data->width, data->stateHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// The pointer came over the button: it captures the mouse to see it leave,
// and shows its text as tooltip. A disabled button takes nothing: it would
// never see a mouse message to let the capture go.
LRESULT OnHitTest(HWND window, BitmapButtonData* data) {
    // Hit tests arrive on every pointer move; the capture check keeps the capture and tooltip
    // setup to once per entry.
    if (IsWindowEnabled(window) && GetCapture() != window) {
        SetCapture(window);
        data->hover = 1;
        // One character more than a tooltip shows, so that a longer text
        // is refused rather than cut.
        wchar_t text[kToolTipMaxChars + 2];
        text[0] = L'\0';
        GetWindowTextW(window, text, static_cast<int>(sizeof text / sizeof text[0]));
        RECT r;
        GetWindowRect(window, &r);
        ShowToolTip(window, &r, text, GetDlgCtrlID(GetParent(window)), 0);
    }
    return HTCLIENT;
}

void OnMouseMove(HWND window, BitmapButtonData* data, int x, int y) {
    const int inside = PointInClient(window, x, y) ? 1 : 0;
    const bool insideChanged = inside != data->inside;
    data->inside = inside;
    bool hoverChanged = false;
    // While pressed, the capture stays so the release is seen even outside; moving out and back
    // toggles between rows 0 and 2.
    if (!data->pressed && !inside) {
        ReleaseOwnCapture(window);
        hoverChanged = data->hover != 0;
        data->hover = 0;
    }
    if (insideChanged || hoverChanged) Repaint(window, false);
}

void OnButtonDown(HWND window, BitmapButtonData* data) {
    data->pressed = 1;
    data->inside = 1;
    Repaint(window, true);
    SetCapture(window);
    data->hover = 1;
}

void OnButtonUp(HWND window, BitmapButtonData* data, int x, int y) {
    ReleaseOwnCapture(window);
    const bool wasPressed = data->pressed != 0;
    data->pressed = 0;
    InvalidateRect(window, nullptr, TRUE);
    // Only a press and a release both over this button count: a release
    // that began on another button, or that ends outside, posts nothing.
    if (wasPressed && data->hover && data->inside && PointInClient(window, x, y) && data->commandWindow)
        PostMessageA(data->commandWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0),
                     reinterpret_cast<LPARAM>(window));
    // Capture is gone now, so a pointer still over the button retakes it at its next hit test.
    data->hover = 0;
    data->inside = 0;
    UpdateWindow(window);
}

}  // namespace

int PointInClient(HWND window, int x, int y) {
    RECT r;
    if (!GetClientRect(window, &r)) return 0;
    // Right and bottom are exclusive: in a 40-wide client, x = 40 is outside.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 1 : 0;
}

int ButtonStateRow(bool enabled, const BitmapButtonData& data) {
    if (!enabled) return 3;
    // Pressed with the pointer dragged outside shows row 0, not the hover row.
    if (data.pressed) return data.inside ? 2 : 0;
    return data.hover ? 1 : 0;
}

void DrawButtonBitmap(void*, HDC dc, const BitmapButtonData* data) {
    if (!data || !data->bitmap) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, data->bitmap);
    const int row = ButtonStateRow(IsWindowEnabled(data->window) != FALSE, *data);
    // Row 2 with stateHeight 30 copies the cell starting at y = 60.
    BitBlt(dc, 0, 0, data->width, data->stateHeight, memory, 0, row * data->stateHeight, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT CALLBACK ButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return OnCreate(window, reinterpret_cast<CREATESTRUCTA*>(lParam));
    BitmapButtonData* data = DataOf(window);
    if (!data) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            DrawButtonBitmap(nullptr, dc, data);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_NCHITTEST: return OnHitTest(window, data);
        case WM_MOUSEMOVE: OnMouseMove(window, data, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_LBUTTONDOWN: OnButtonDown(window, data); return 0;
        case WM_LBUTTONUP: OnButtonUp(window, data, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_CAPTURECHANGED:
            // lParam is the window gaining the capture; the button's own releases and its own
            // SetCapture calls keep the state.
            if (!g_releasing && reinterpret_cast<HWND>(lParam) != window) {
                data->pressed = data->hover = data->inside = 0;
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_ENABLE:
            // Disabling also drops the capture, since a disabled button gets no mouse message to
            // release it; enabling only repaints.
            if (!wParam) {
                ReleaseOwnCapture(window);
                data->pressed = data->hover = data->inside = 0;
            }
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_DESTROY:
            ReleaseOwnCapture(window);
            // Window long 0 is cleared before freeing, so any later message takes the
            // DefWindowProcA path.
            SetWindowLongPtrA(window, 0, 0);
            if (data->bitmap) DeleteObject(data->bitmap);
            std::free(data);
            return 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
