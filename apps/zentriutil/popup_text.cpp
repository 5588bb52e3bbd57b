/*
 * Keeps at most one tooltip popup, held in file-level state: its handle, owner, id, timer and a
 * copy of its text. ShowPopupText first copies the text, then measures it with the GUI font, then
 * pulls the point onto the primary screen. It then either moves and repaints the live popup or
 * creates a new one, and (re)starts its timer. The window procedure paints the text and ends the
 * popup on its timer or on any key. WM_DESTROY clears the handle and id, so any route that
 * destroys the window leaves no live-looking popup behind.
 */
#include "apps/zentriutil/popup_text.h"

#include <cwchar>
#include <new>

#include "apps/zentriutil/util_app.h"

namespace {

// Set from CreateWindowExA and cleared by this window's WM_DESTROY; readers still pair it with
// IsWindow before using it.
HWND g_popup = nullptr;
HWND g_popupOwner = nullptr;
// Id of the text showing; ShowPopupText never matches an id of 0, so such a call always replaces
// the text.
int g_popupId = 0;
// Only grows, so each RestartTimer asks SetTimer for an id not used before; g_timer keeps the id
// SetTimer returned, 0 when none runs.
UINT_PTR g_timerCounter = 0;
UINT_PTR g_timer = 0;
wchar_t* g_text = nullptr;   // grown as needed, never shrunk
size_t g_textCapacity = 0;   // characters, terminator included
RECT g_textRect{};    // the client area: the text and the painted border around it
SIZE g_windowSize{};  // the window: the client area and the window's own border
// Set by SuspendPopupText and checked first in ShowPopupText.
bool g_suspended = false;

constexpr DWORD kPopupStyle = WS_POPUP | WS_BORDER;
constexpr DWORD kPopupExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;

// Copies `text` with its terminator into g_text, growing the buffer only when it is too small. For
// example, a capacity of 20 and a 30-character text allocate 31 units. On allocation failure the
// old text and capacity stay and false is returned.
bool KeepText(const wchar_t* text) {
    const size_t needed = std::wcslen(text) + 1;
    if (needed > g_textCapacity) {
        auto* grown = new (std::nothrow) wchar_t[needed];
        if (!grown) return false;
        delete[] g_text;
        g_text = grown;
        g_textCapacity = needed;
    }
    std::wmemcpy(g_text, text, needed);
    return true;
}

// A stock object, so it is selected and deselected but never deleted.
HFONT PopupFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// DT_CALCRECT only measures, into r, without drawing. For example, a 100 x 13 text with 1-pixel
// border metrics gives a 102 x 15 client area, and AdjustWindowRectEx adds WS_BORDER's pixel on
// each side for a 104 x 17 window. g_text must already hold the new text.
void MeasureText() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, PopupFont());
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, g_text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    g_textRect = RECT{0, 0, r.right + 2 * GetSystemMetrics(SM_CXBORDER), r.bottom + 2 * GetSystemMetrics(SM_CYBORDER)};
    // The window's own border lies outside the client area, so the text
    // keeps its measured width inside the painted border.
    RECT window = g_textRect;
    AdjustWindowRectEx(&window, kPopupStyle, FALSE, kPopupExStyle);
    g_windowSize = SIZE{window.right - window.left, window.bottom - window.top};
}

// Clamps against the primary screen's size in pixels. For example, on a 1024-wide screen a
// 104-wide window asked for at x = 980 ends at x = 920.
POINT PlaceOnScreen(POINT at) {
    if (at.x < 0) at.x = 0;
    if (at.y < 0) at.y = 0;
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES);
    const int height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    if (at.x + g_windowSize.cx > width) at.x = width - g_windowSize.cx;
    if (at.y + g_windowSize.cy > height) at.y = height - g_windowSize.cy;
    // The second pair of clamps wins when the window is wider or taller than the screen, so its
    // top-left corner stays visible.
    if (at.x < 0) at.x = 0;
    if (at.y < 0) at.y = 0;
    return at;
}

// Kills the running timer first, so exactly one WM_TIMER source ends the popup. Callers call it
// only while g_popup is a live window.
void RestartTimer(int timeMs) {
    if (g_timer) KillTimer(g_popup, g_timer);
    g_timer = SetTimer(g_popup, ++g_timerCounter, static_cast<UINT>(timeMs), nullptr);
}

// The timer is killed before DestroyWindow so no WM_TIMER arrives for a dead handle; g_popup and
// g_popupId are cleared by WM_DESTROY.
void EndPopup(HWND window) {
    if (g_timer) KillTimer(window, g_timer);
    g_timer = 0;
    g_popupOwner = nullptr;
    DestroyWindow(window);
}

}  // namespace

ATOM RegisterPopupClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PopupWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // With a null background brush nothing is erased; WM_PAINT covers the whole client area
    // itself.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kPopupClass;
    return RegisterClassA(&wc);
}

void HidePopupText() {
    if (g_popup && IsWindow(g_popup)) EndPopup(g_popup);
}

void SuspendPopupText(bool suspended) {
    g_suspended = suspended;
    if (suspended) HidePopupText();
}

void ShowPopupText(HWND owner, POINT at, const wchar_t* text, int id, int timeMs) {
    if (!text || !*text) return;
    // No tooltip over a menu being tracked, nor over a dialog or box that
    // disabled the owner's window.
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    if (g_suspended || (root && !IsWindowEnabled(root))) return;
    if (timeMs == 0) timeMs = kPopupDefaultMs;
    // Same non-zero id while showing: only the time is extended; the text, owner and position stay
    // as they were.
    if (g_popup && IsWindow(g_popup) && id != 0 && id == g_popupId) {
        RestartTimer(timeMs);
        return;
    }
    // KeepText must run before MeasureText, which reads g_text, and MeasureText before
    // PlaceOnScreen, which uses g_windowSize.
    if (!KeepText(text)) return;
    g_popupOwner = owner;
    MeasureText();
    const POINT place = PlaceOnScreen(at);
    g_popupId = id;
    // A popup already showing for another id is moved, resized and repainted at once instead of
    // being recreated.
    if (g_popup && IsWindow(g_popup)) {
        RestartTimer(timeMs);
        SetWindowPos(g_popup, HWND_TOPMOST, place.x, place.y, g_windowSize.cx, g_windowSize.cy, SWP_NOACTIVATE);
        InvalidateRect(g_popup, nullptr, TRUE);
        UpdateWindow(g_popup);
        return;
    }
    // While the popup is created, the owner's root window holds the capture; it then takes the
    // focus and releases the capture, and the capture that was there before is restored.
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    const HWND hadCapture = GetCapture();
    if (top) SetCapture(top);
    g_popup = CreateWindowExA(kPopupExStyle, kPopupClass, "", kPopupStyle, place.x, place.y, g_windowSize.cx,
                              g_windowSize.cy, owner,
                              nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE)), nullptr);
    if (top) {
        SetFocus(top);
        ReleaseCapture();
    }
    // The button that asked keeps tracking the pointer.
    if (hadCapture && IsWindow(hadCapture)) SetCapture(hadCapture);
    if (!g_popup) return;
    RestartTimer(timeMs);
    ShowWindow(g_popup, SW_SHOWNOACTIVATE);
}

// WM_PAINT draws a black pen outline filled with the info background colour, then the text inset
// by one border on each side, matching the size MeasureText reserved.
LRESULT CALLBACK PopupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_INFOBK));
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
        HGDIOBJ oldFont = SelectObject(dc, PopupFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        RECT text = client;
        InflateRect(&text, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
        if (g_text) DrawTextW(dc, g_text, -1, &text, DT_NOPREFIX);
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        EndPaint(window, &ps);
        return 0;
    }
    // HTTRANSPARENT lets pointer input fall through to the window beneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_SETFOCUS:
        // wParam is the window that lost the focus; it gets the focus back, so the popup never
        // keeps it.
        if (wParam) SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_TIMER:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: EndPopup(window); return 0;
    case WM_DESTROY:
        // Only the tracked popup clears the shared state, so an older window destroyed late cannot
        // reset a newer one.
        if (g_popup == window) {
            g_popup = nullptr;
            g_popupId = 0;
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// IsWindow makes a handle whose window is gone read as no popup, with id 0.
HWND CurrentPopup() { return g_popup && IsWindow(g_popup) ? g_popup : nullptr; }
int CurrentPopupId() { return CurrentPopup() ? g_popupId : 0; }
const wchar_t* CurrentPopupText() { return CurrentPopup() && g_text ? g_text : L""; }
