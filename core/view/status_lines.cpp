#include "core/view/status_lines.h"

#include <cstring>
#include <cwchar>

#include "core/startup/core_state.h"

namespace {

enum class Look { YellowOnRed, RedLabel };

void SetLook(HDC dc, Look look) {
    if (look == Look::YellowOnRed) {
        SetTextColor(dc, RGB(255, 255, 0));
        SetBkColor(dc, RGB(255, 0, 0));
        SetBkMode(dc, OPAQUE);
    } else {
        SetTextColor(dc, RGB(255, 0, 0));
        SetBkMode(dc, TRANSPARENT);
    }
}

// Window device contexts may be taken from any thread; a handle that no
// longer names a window gives none.
class StatusDC {
public:
    StatusDC(HWND window, Look look) : window_(window) {
        if (!window_ || !IsWindow(window_)) return;
        dc_ = GetDC(window_);
        if (!dc_) return;
        if (g_interfaceFont) oldFont_ = static_cast<HFONT>(SelectObject(dc_, g_interfaceFont));
        SetLook(dc_, look);
    }
    ~StatusDC() {
        if (!dc_) return;
        if (oldFont_) SelectObject(dc_, oldFont_);
        ReleaseDC(window_, dc_);
    }
    StatusDC(const StatusDC&) = delete;
    StatusDC& operator=(const StatusDC&) = delete;

    HDC dc() const { return dc_; }

private:
    HWND window_;
    HDC dc_ = nullptr;
    HFONT oldFont_ = nullptr;
};

void DrawWide(HWND window, const wchar_t* text, int line, Look look) {
    if (!text || !*text) return;
    StatusDC dc(window, look);
    if (dc.dc()) TextOutW(dc.dc(), kStatusLineX, StatusLineY(line), text, static_cast<int>(std::wcslen(text)));
}

// How long another thread waits for the window to paint a line's band.
constexpr UINT kClearWaitMs = 500;

// A status line replaces what an earlier, longer one left there: the band
// of the line is painted anew by the window (the view's picture, or its
// background) before the text goes on. The window's thread paints it; a
// capture thread (which may hold the view's mutex that the window's thread
// waits for) waits a bounded time and writes the text in any case.
void ClearLine(HWND window, int line) {
    RECT client;
    if (!window || !IsWindow(window) || !GetClientRect(window, &client)) return;
    int height = kStatusLineHeight;
    if (HDC dc = GetDC(window)) {
        HGDIOBJ old = g_interfaceFont ? SelectObject(dc, g_interfaceFont) : nullptr;
        TEXTMETRICW metrics;
        if (GetTextMetricsW(dc, &metrics) && metrics.tmHeight > height) height = metrics.tmHeight;
        if (old) SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    const RECT band = {kStatusLineX, StatusLineY(line), client.right, StatusLineY(line) + height};
    // Erased too: a window that paints no picture shows its background.
    InvalidateRect(window, &band, TRUE);
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        UpdateWindow(window);
        return;
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_PAINT, 0, 0, SMTO_NORMAL, kClearWaitMs, &result);
}

}  // namespace

void DrawViewTextA(HWND window, const char* text, int line) {
    if (!text || !*text) return;
    ClearLine(window, line);
    StatusDC dc(window, Look::YellowOnRed);
    if (dc.dc()) TextOutA(dc.dc(), kStatusLineX, StatusLineY(line), text, static_cast<int>(std::strlen(text)));
}

void DrawViewText(HWND window, const wchar_t* text, int line) {
    if (!text || !*text) return;
    ClearLine(window, line);
    DrawWide(window, text, line, Look::YellowOnRed);
}

void DrawViewLabel(HWND window, const wchar_t* text, int line) { DrawWide(window, text, line, Look::RedLabel); }

void PaintViewText(HDC dc, const wchar_t* text, int line) {
    if (!dc || !text || !*text) return;
    HGDIOBJ oldFont = g_interfaceFont ? SelectObject(dc, g_interfaceFont) : nullptr;
    SetLook(dc, Look::YellowOnRed);
    TextOutW(dc, kStatusLineX, StatusLineY(line), text, static_cast<int>(std::wcslen(text)));
    if (oldFont) SelectObject(dc, oldFont);
}
