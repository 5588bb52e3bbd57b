/*
 * Keeps one tooltip pop-up in a file-local state record. ShowToolTip copies and measures the text,
 * places it below the control with PlaceToolTip, then either reuses the open window or creates
 * one, and starts a display timer under a new id. The window procedure paints the text, passes the
 * mouse through and never takes activation, and destroys the window on a key or when its current
 * timer fires. WM_DESTROY clears the shared state only for the window that is recorded.
 * SuppressToolTips blocks every later ShowToolTip until it is turned off.
 */
#include "core/widgets/tooltip.h"

#include <cwchar>

#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/widgets/widget_tables.h"

namespace {

// Shared by the window procedure and the public calls; window is null while no tooltip is open.
struct ToolTipState {
    HWND window;
    HWND control;
    wchar_t text[kToolTipMaxChars + 1];
    int width;   // text rectangle with the borders
    int height;
    UINT_PTR timerId;  // the running display timer; every showing takes a new one
    int suppressed;
};
ToolTipState g_tip = {};

// The same font is used for measuring and for painting, so the window fits the text it draws.
HFONT ToolTipFont() {
    return g_interfaceFont ? g_interfaceFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// DT_CALCRECT widens the empty rectangle to the text without drawing it; one border width is then
// added on each side, e.g. 80 x 16 text with 1-pixel borders gives 82 x 18.
void MeasureText(const wchar_t* text, int* width, int* height) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ToolTipFont());
    RECT r = {0, 0, 0, 0};
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    *width = r.right - r.left + 2 * GetSystemMetrics(SM_CXBORDER);
    *height = r.bottom - r.top + 2 * GetSystemMetrics(SM_CYBORDER);
}

// Fills the client with a white rectangle outlined by the black pen, then draws the text in black
// from the top left with a transparent background.
void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    HGDIOBJ oldFont = SelectObject(dc, ToolTipFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT text = client;
    DrawTextW(dc, g_tip.text, -1, &text, DT_LEFT | DT_TOP | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    EndPaint(window, &ps);
}

}  // namespace

ATOM RegisterToolTipClass(HINSTANCE instance) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ToolTipWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A hollow brush leaves the background unerased; Paint covers the whole client itself.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    wc.lpszClassName = kToolTipClassName;
    return RegisterClassExA(&wc);
}

LRESULT CALLBACK ToolTipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: Paint(window); return 0;
        // Mouse input goes to the window underneath, so a click never lands on the tooltip instead
        // of the control.
        case WM_NCHITTEST: return HTTRANSPARENT;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_SETFOCUS:
            // If the focus lands here anyway, it goes straight back to the window that lost it,
            // given in wParam.
            if (wParam && IsWindow(reinterpret_cast<HWND>(wParam))) SetFocus(reinterpret_cast<HWND>(wParam));
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: DestroyWindow(window); return 0;
        case WM_TIMER:
            // Only the current id closes the window, so a WM_TIMER of an earlier showing still in
            // the queue does not end a newer text.
            if (wParam == g_tip.timerId) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            // A stale window destroyed after a newer one was recorded leaves the newer state
            // alone.
            if (g_tip.window == window) {
                KillTimer(window, g_tip.timerId);
                g_tip.window = nullptr;
                g_tip.control = nullptr;
                g_tip.text[0] = L'\0';
            }
            return 0;
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND ShowToolTip(HWND control, const RECT* controlRect, const wchar_t* text, int, int displayMs) {
    // While suppressed, any open tooltip closes and nothing new shows.
    if (g_tip.suppressed) {
        HideToolTip();
        return nullptr;
    }
    if (!controlRect || !ToolTipTextFits(text)) return nullptr;
    // Zero or a negative time falls back to kToolTipDefaultMs.
    if (displayMs <= 0) displayMs = kToolTipDefaultMs;

    // ToolTipTextFits already capped the text at 99 characters; the explicit terminator keeps the
    // buffer ended either way.
    std::wcsncpy(g_tip.text, text, kToolTipMaxChars);
    g_tip.text[kToolTipMaxChars] = L'\0';
    g_tip.control = control;
    MeasureText(g_tip.text, &g_tip.width, &g_tip.height);
    HDC screen = GetDC(nullptr);
    const int screenWidth = GetDeviceCaps(screen, HORZRES);
    const int screenHeight = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    const TipPlace at =
        PlaceToolTip(controlRect->left, controlRect->bottom, g_tip.width, g_tip.height, screenWidth, screenHeight);

    // An open tooltip is reused: its timer restarts under a new id, the window moves and resizes
    // for the new text and repaints, and null is returned.
    if (g_tip.window && IsWindow(g_tip.window)) {
        KillTimer(g_tip.window, g_tip.timerId);
        SetTimer(g_tip.window, ++g_tip.timerId, displayMs, nullptr);
        SetWindowPos(g_tip.window, HWND_TOPMOST, at.x, at.y, g_tip.width, g_tip.height, SWP_NOACTIVATE);
        InvalidateRect(g_tip.window, nullptr, TRUE);
        return nullptr;
    }
    // The tooltip never takes the activation or the keyboard focus from
    // the window the operator works in, nor a capture the control holds.
    HWND tip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kToolTipClassName, "", WS_POPUP | WS_BORDER, at.x,
                               at.y, g_tip.width, g_tip.height, control, nullptr, g_moduleHandle, nullptr);
    if (!tip) return nullptr;
    g_tip.window = tip;
    SetTimer(tip, ++g_tip.timerId, displayMs, nullptr);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    return tip;
}

// DestroyWindow runs WM_DESTROY, which clears the rest of the state; window is also nulled here
// when the handle was already gone.
void HideToolTip() {
    if (g_tip.window && IsWindow(g_tip.window)) DestroyWindow(g_tip.window);
    g_tip.window = nullptr;
}

void SuppressToolTips(int on) {
    g_tip.suppressed = on;
    if (on) HideToolTip();
}

HWND CurrentToolTip() { return g_tip.window; }
// Gives an empty text while no window is open, even if the buffer still holds one.
const wchar_t* CurrentToolTipText() { return g_tip.window ? g_tip.text : L""; }
