#include "apps/zentriutil/popup_text.h"

#include <cwchar>
#include <new>

#include "apps/zentriutil/util_app.h"

namespace {

HWND g_popup = nullptr;
HWND g_popupOwner = nullptr;
int g_popupId = 0;
UINT_PTR g_timerCounter = 0;
UINT_PTR g_timer = 0;
wchar_t* g_text = nullptr;   // grown as needed, never shrunk
size_t g_textCapacity = 0;   // characters, terminator included
RECT g_textRect{};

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

HFONT PopupFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void MeasureText() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, PopupFont());
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, g_text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    g_textRect = RECT{0, 0, r.right + 2 * GetSystemMetrics(SM_CXBORDER), r.bottom + 2 * GetSystemMetrics(SM_CYBORDER)};
}

POINT PlaceOnScreen(POINT at) {
    if (at.x < 0) at.x = 0;
    if (at.y < 0) at.y = 0;
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES);
    const int height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    if (at.x + g_textRect.right > width) at.x = width - g_textRect.right;
    if (at.y + g_textRect.bottom > height) at.y = height - g_textRect.bottom;
    if (at.x < 0) at.x = 0;
    if (at.y < 0) at.y = 0;
    return at;
}

void RestartTimer(int timeMs) {
    if (g_timer) KillTimer(g_popup, g_timer);
    g_timer = SetTimer(g_popup, ++g_timerCounter, static_cast<UINT>(timeMs), nullptr);
}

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
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kPopupClass;
    return RegisterClassA(&wc);
}

void ShowPopupText(HWND owner, POINT at, const wchar_t* text, int id, int timeMs) {
    if (!text || !*text) return;
    if (timeMs == 0) timeMs = kPopupDefaultMs;
    if (g_popup && IsWindow(g_popup) && id != 0 && id == g_popupId) {
        RestartTimer(timeMs);
        return;
    }
    if (!KeepText(text)) return;
    g_popupOwner = owner;
    MeasureText();
    const POINT place = PlaceOnScreen(at);
    g_popupId = id;
    if (g_popup && IsWindow(g_popup)) {
        RestartTimer(timeMs);
        SetWindowPos(g_popup, HWND_TOPMOST, place.x, place.y, g_textRect.right, g_textRect.bottom, SWP_NOACTIVATE);
        InvalidateRect(g_popup, nullptr, TRUE);
        UpdateWindow(g_popup);
        return;
    }
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    const HWND hadCapture = GetCapture();
    if (top) SetCapture(top);
    g_popup = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, "",
                              WS_POPUP | WS_BORDER, place.x, place.y, g_textRect.right, g_textRect.bottom, owner,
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
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_SETFOCUS:
        if (wParam) SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_TIMER:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: EndPopup(window); return 0;
    case WM_DESTROY:
        if (g_popup == window) {
            g_popup = nullptr;
            g_popupId = 0;
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CurrentPopup() { return g_popup && IsWindow(g_popup) ? g_popup : nullptr; }
int CurrentPopupId() { return CurrentPopup() ? g_popupId : 0; }
const wchar_t* CurrentPopupText() { return CurrentPopup() && g_text ? g_text : L""; }
