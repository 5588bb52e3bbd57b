/*
 * Implements the window procedure shared by the tool-bar button class and the link class, which
 * differ only in the toolButton flag. Each window owns a heap BmpButtonState, copied at WM_CREATE
 * from the state passed through CreateWindowExA. That state is kept at extra-byte offset 0 and
 * freed with its bitmap at WM_DESTROY. The hit test marks the button hot and captures the mouse.
 * Mouse moves track the inside flag, and a button-up on a hot button with the pointer inside posts
 * WM_COMMAND with the control id. Painting copies the face that ButtonFace picks out of the
 * vertical strip.
 */
#include "apps/zentriutil/bitmap_button.h"

#include <new>

#include "apps/zentriutil/popup_text.h"

namespace {

// Whether a point in the window's client coordinates lies in its client
// rectangle (left and top edges inside, right and bottom outside).
bool InClientArea(HWND window, int x, int y) {
    RECT client;
    if (!GetClientRect(window, &client)) return false;
    return PtInRect(&client, POINT{x, y}) != 0;
}

// Null before WM_CREATE has stored the state and after WM_DESTROY has cleared it; every handler
// checks for that.
BmpButtonState* StateOf(HWND window) { return reinterpret_cast<BmpButtonState*>(GetWindowLongPtrA(window, 0)); }

void RepaintNow(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

LRESULT CreateButton(HWND window, const CREATESTRUCTA* create) {
    const auto* given = static_cast<const BmpButtonState*>(create->lpCreateParams);
    auto* state = new (std::nothrow) BmpButtonState{};
    if (!state) return -1;
    // A null creation parameter leaves all fields zero; otherwise the copy takes over the caller's
    // bitmap, which this window then deletes.
    if (given) *state = *given;
    state->self = window;
    BITMAP info{};
    if (state->bitmap && GetObjectA(state->bitmap, sizeof info, &info)) {
        state->faceWidth = info.bmWidth;
        // The strip holds four faces stacked vertically: a 96-pixel-high bitmap gives 24-pixel
        // faces.
        state->faceHeight = info.bmHeight / 4;
    }
    // Any raster operation in the given state is replaced; only WM_USER changes it later.
    state->rasterOp = SRCCOPY;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
    // The window takes one face's size, whatever width and height it was created with.
    SetWindowPos(window, nullptr, 0, 0, state->faceWidth, state->faceHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// Shows the button's window text under it while the pointer rests on it.
void ShowButtonTip(HWND window) {
    wchar_t text[256];
    if (GetWindowTextW(window, text, 256) <= 0) return;
    RECT r;
    GetWindowRect(window, &r);
    ShowPopupText(window, POINT{r.left, r.bottom}, text, GetDlgCtrlID(window), 0);
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool toolButton) {
    BmpButtonState* state = StateOf(window);
    switch (message) {
    case WM_CREATE: return CreateButton(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        if (state) {
            if (state->bitmap) DeleteObject(state->bitmap);
            SetWindowLongPtrA(window, 0, 0);
            delete state;
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (state) PaintBmpButtonFace(window, dc, state);
        EndPaint(window, &ps);
        return 0;
    }
    // The background is not erased; the face drawn in WM_PAINT covers the client area.
    case WM_ERASEBKGND: return 1;
    case WM_USER:
        if (state) state->rasterOp = static_cast<DWORD>(lParam);
        return 0;
    case WM_NCHITTEST:
        if (!state) break;
        // Capturing here keeps WM_MOUSEMOVE arriving after the pointer leaves, which is how an
        // unpressed button notices leaving and drops its hot state.
        SetCapture(window);
        state->hot = 1;
        if (toolButton) ShowButtonTip(window);
        return HTCLIENT;
    case WM_MOUSEMOVE: {
        if (state) {
            // Captured coordinates can lie left of or above the window, so the words are read as
            // signed.
            const int x = static_cast<short>(LOWORD(lParam));
            const int y = static_cast<short>(HIWORD(lParam));
            const int inside = InClientArea(window, x, y) ? 1 : 0;
            // While pressed, capture is kept and only the pressed face toggles as the pointer
            // crosses the edge.
            if (state->pressed) {
                if (inside != state->inside) {
                    state->inside = inside;
                    RepaintNow(window);
                }
            } else if (!inside) {
                // An unpressed button lets go of capture on leaving, so the next hit test starts
                // tracking again.
                if (GetCapture() == window) ReleaseCapture();
                const bool wasInside = state->inside != 0;
                state->hot = 0;
                state->inside = 0;
                if (wasInside) RepaintNow(window);
            } else if (!state->inside) {
                state->inside = 1;
                RepaintNow(window);
            }
        }
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return 1;
    }
    case WM_SETCURSOR: SetCursor(LoadCursor(nullptr, IDC_ARROW)); return 1;
    case WM_LBUTTONDOWN:
        if (!state) return 0;
        state->inside = 1;
        state->pressed = 1;
        RepaintNow(window);
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP: {
        if (!state) return 0;
        if (GetCapture() == window) ReleaseCapture();
        state->pressed = 0;
        RepaintNow(window);
        // A click counts only when the hit test marked the button hot and the button was released
        // with the pointer inside.
        if (state->hot && state->inside) {
            // A tool button notifies its top-level window; a link button notifies the window
            // stored at creation, and nothing is posted when that is null.
            HWND target = toolButton ? GetAncestor(window, GA_ROOT) : state->notify;
            if (target)
                PostMessageA(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0), reinterpret_cast<LPARAM>(window));
        }
        // Both flags are cleared after every release, so the next click needs a new hit test.
        state->hot = 0;
        state->inside = 0;
        RepaintNow(window);
        return 0;
    }
    case WM_ENABLE: RepaintNow(window); return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int ButtonFace(bool enabled, const BmpButtonState& state) {
    // For example, a pressed button with the pointer dragged outside shows face 0, the same as at
    // rest.
    if (!enabled) return 3;
    if (state.pressed) return state.inside ? 2 : 0;
    return state.hot ? 1 : 0;
}

void PaintBmpButtonFace(HWND window, HDC dc, const BmpButtonState* state) {
    if (!state || !state->bitmap) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, state->bitmap);
    const int face = ButtonFace(IsWindowEnabled(window) != 0, *state);
    // The face index picks the source row: face 2 with 24-pixel faces copies from y = 48.
    BitBlt(dc, 0, 0, state->faceWidth, state->faceHeight, memory, 0, face * state->faceHeight, state->rasterOp);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT CALLBACK BmpBtnWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ButtonProc(window, message, wParam, lParam, true);
}

LRESULT CALLBACK LinkButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ButtonProc(window, message, wParam, lParam, false);
}

HWND CreateBitmapButton(const char* className, HWND parent, HINSTANCE instance, const char* bitmapName, int x,
                        int y, int width, int height, int id, HWND notify) {
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(instance, bitmapName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (!bitmap) return nullptr;
    BmpButtonState state{};
    state.notify = notify;
    state.bitmap = bitmap;
    HWND button = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height,
                                  parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, &state);
    // Without a window nothing owns the loaded bitmap, so it is freed here.
    if (!button) DeleteObject(bitmap);
    return button;
}
