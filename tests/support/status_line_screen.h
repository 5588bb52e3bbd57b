// Reading a view's status line off the screen: a status line is yellow
// text (255, 255, 0) on opaque red (255, 0, 0) at x 10, y (line + 2) x 16 of
// the window, in the interface font when there is one. What the screen
// shows there is compared with that text drawn so into a bitmap of our own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/on_screen.h"
#include "tests/support/window_pixels.h"

namespace zentri_test {

struct StatusLineReading {
    int matching = 0;  // pixels of the text's box that look as drawn
    int box = 0;       // pixels in the text's box
    int trailing = 0;  // pure red or yellow pixels in the 60 pixels after it
    bool Shows() const { return box > 0 && matching * 100 >= box * 97; }
};

// What the screen shows on status line `line` of `window`, against `text`
// drawn as a status line in `font` (null: the window's default font).
inline StatusLineReading ReadStatusLine(HWND window, int line, const std::wstring& text, HFONT font) {
    StatusLineReading r;
    HDC screen = GetDC(nullptr);
    if (!screen) return r;
    // The text as the line draws it, in a bitmap of its own.
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
    SIZE extent{};
    GetTextExtentPoint32W(memory, text.c_str(), static_cast<int>(text.size()), &extent);
    const int width = extent.cx, height = extent.cy;
    std::vector<uint32_t> expected;
    if (width > 0 && height > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (section) {
            HGDIOBJ oldBitmap = SelectObject(memory, section);
            SetTextColor(memory, RGB(255, 255, 0));
            SetBkColor(memory, RGB(255, 0, 0));
            SetBkMode(memory, OPAQUE);
            TextOutW(memory, 0, 0, text.c_str(), static_cast<int>(text.size()));
            GdiFlush();
            const auto* first = static_cast<const uint32_t*>(bits);
            expected.assign(first, first + static_cast<size_t>(width) * height);
            for (uint32_t& p : expected) p &= 0xFFFFFF;
            SelectObject(memory, oldBitmap);
            DeleteObject(section);
        }
    }
    if (oldFont) SelectObject(memory, oldFont);
    DeleteDC(memory);

    POINT at = {10, (line + 2) * 16};
    ClientToScreen(window, &at);
    constexpr int kTrail = 60;
    const std::vector<uint32_t> shown = CopyRect(screen, at.x, at.y, width + kTrail, height);
    ReleaseDC(nullptr, screen);
    if (expected.empty() || shown.size() != static_cast<size_t>(width + kTrail) * height) return r;
    auto similar = [](uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 64)
                return false;
        return true;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width + kTrail; ++x) {
            const uint32_t s = shown[static_cast<size_t>(y) * (width + kTrail) + x];
            if (x < width) {
                ++r.box;
                r.matching += similar(s, expected[static_cast<size_t>(y) * width + x]);
            } else {
                r.trailing += s == 0xFF0000 || s == 0xFFFF00;
            }
        }
    }
    return r;
}

// Whether status line `line` of `window` reads `text` on the screen. A
// window of another program over the view's top spoils a reading: it is
// taken again, a few times at most; `pump(ms)` lets the view paint before
// each reading.
template <class Pump>
bool StatusLineShows(HWND window, int line, const std::wstring& text, HFONT font, Pump pump) {
    auto covered = [&] {
        RECT r;
        GetWindowRect(window, &r);
        const POINT points[] = {{r.left + 8, r.top + 6}, {(r.left + r.right) / 2, r.top + 6}, {r.right - 8, r.top + 6}};
        for (const POINT& p : points)
            if (!OnTopAt(GetAncestor(window, GA_ROOT), p)) return true;
        return false;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        pump(60);
        if (ReadStatusLine(window, line, text, font).Shows()) return true;
        if (!covered()) return false;
    }
    return false;
}

inline std::wstring Widen(const char* text) {
    std::wstring w;
    for (const char* c = text; *c; ++c) w += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return w;
}

}  // namespace zentri_test
