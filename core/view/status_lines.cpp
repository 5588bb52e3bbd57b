#include "core/view/status_lines.h"

#include <cstring>
#include <cwchar>

#include "core/startup/core_state.h"

namespace {

enum class Look { YellowOnRed, RedLabel };

// Window device contexts may be taken from any thread; a handle that no
// longer names a window gives none.
class StatusDC {
public:
    StatusDC(HWND window, Look look) : window_(window) {
        if (!window_ || !IsWindow(window_)) return;
        dc_ = GetDC(window_);
        if (!dc_) return;
        if (g_interfaceFont) oldFont_ = static_cast<HFONT>(SelectObject(dc_, g_interfaceFont));
        if (look == Look::YellowOnRed) {
            SetTextColor(dc_, RGB(255, 255, 0));
            SetBkColor(dc_, RGB(255, 0, 0));
            SetBkMode(dc_, OPAQUE);
        } else {
            SetTextColor(dc_, RGB(255, 0, 0));
            SetBkMode(dc_, TRANSPARENT);
        }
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

}  // namespace

void DrawViewTextA(HWND window, const char* text, int line) {
    if (!text || !*text) return;
    StatusDC dc(window, Look::YellowOnRed);
    if (dc.dc()) TextOutA(dc.dc(), kStatusLineX, StatusLineY(line), text, static_cast<int>(std::strlen(text)));
}

void DrawViewText(HWND window, const wchar_t* text, int line) { DrawWide(window, text, line, Look::YellowOnRed); }

void DrawViewLabel(HWND window, const wchar_t* text, int line) { DrawWide(window, text, line, Look::RedLabel); }
