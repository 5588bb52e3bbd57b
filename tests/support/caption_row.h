// A window's title bar as the operator meets it: where the system places
// its caption and its boxes (minimise, maximise or restore, close), judged
// by the system's own hit test, and whether the screen shows the caption
// there (its pixels in the caption's colours, on the screen). A click on a
// box is given as a person gives it, from a second thread, since the
// system tracks the pressed box in the window's own thread until the
// button is let go; the calling thread handles its messages meanwhile.
// Bounded waits throughout.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/support/on_screen.h"
#include "tests/support/real_input.h"
#include "tests/support/window_pixels.h"

namespace zentri_test {

// The points of the window's top `depth` rows, every `step` pixels, where
// the system's hit test answers `hit` (HTCAPTION, HTMAXBUTTON, ...).
inline std::vector<POINT> HitPoints(HWND window, LRESULT hit, int depth = 48, int step = 4) {
    std::vector<POINT> points;
    RECT r{};
    if (!GetWindowRect(window, &r)) return points;
    const int bottom = std::min<int>(r.bottom, r.top + depth);
    for (int y = r.top; y < bottom; y += step)
        for (int x = r.left; x < r.right; x += step) {
            const LPARAM at = MAKELPARAM(static_cast<short>(x), static_cast<short>(y));
            if (SendMessageA(window, WM_NCHITTEST, 0, at) == hit) points.push_back(POINT{x, y});
        }
    return points;
}

// The middle of a box of the title bar; false when the window has none.
inline bool BoxCentre(HWND window, LRESULT hit, POINT* centre) {
    const std::vector<POINT> points = HitPoints(window, hit);
    if (points.empty()) return false;
    long long sx = 0, sy = 0;
    for (const POINT& p : points) {
        sx += p.x;
        sy += p.y;
    }
    *centre = POINT{static_cast<LONG>(sx / static_cast<long long>(points.size())),
                    static_cast<LONG>(sy / static_cast<long long>(points.size()))};
    return true;
}

inline bool PointOnScreen(POINT p) {
    const RECT screen = ScreenRect();
    return PtInRect(&screen, p) != 0;
}

// The box lies on the screen, where a click reaches it.
inline bool BoxOnScreen(HWND window, LRESULT hit) {
    POINT centre{};
    return BoxCentre(window, hit, &centre) && PointOnScreen(centre) && OnTopAt(window, centre);
}

namespace caption_detail {

// Within the span of two colours (0x00BBGGRR), give or take a little.
inline bool Between(COLORREF a, COLORREF b, uint32_t rgb) {
    const int have[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                         static_cast<int>(rgb & 0xFF)};
    const int from[3] = {GetRValue(a), GetGValue(a), GetBValue(a)};
    const int to[3] = {GetRValue(b), GetGValue(b), GetBValue(b)};
    for (int i = 0; i < 3; ++i)
        if (have[i] < std::min(from[i], to[i]) - 24 || have[i] > std::max(from[i], to[i]) + 24) return false;
    return true;
}

}  // namespace caption_detail

// The share (0..1) of the caption's points (the system's hit test) that the
// screen shows as a caption: on the screen, the window on top there, and
// the pixel in the colours of a caption (active or not; its text is thin).
// A caption above the screen, or under another window, scores low.
inline double CaptionShownShare(HWND window) {
    const std::vector<POINT> points = HitPoints(window, HTCAPTION);
    if (points.empty()) return 0;
    RECT r{};
    GetWindowRect(window, &r);
    RECT band{r.left, r.top, r.right, std::min<LONG>(r.bottom, r.top + 48)};
    const RECT screen = ScreenRect();
    RECT seen{};
    IntersectRect(&seen, &band, &screen);
    const std::vector<uint32_t> pixels = ReadScreenPixels(seen);
    const int width = seen.right - seen.left;
    size_t shown = 0;
    for (const POINT& p : points) {
        if (!PtInRect(&seen, p) || !OnTopAt(window, p)) continue;
        const size_t at = static_cast<size_t>(p.y - seen.top) * width + (p.x - seen.left);
        if (at >= pixels.size()) continue;
        const uint32_t px = pixels[at];
        if (caption_detail::Between(GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_GRADIENTACTIVECAPTION), px) ||
            caption_detail::Between(GetSysColor(COLOR_INACTIVECAPTION), GetSysColor(COLOR_GRADIENTINACTIVECAPTION), px))
            ++shown;
    }
    return static_cast<double>(shown) / static_cast<double>(points.size());
}

// A click with the left button at a screen point, given from a second
// thread while this one handles its messages (a box of this thread's
// window tracks the press in this thread). `twice` for a double click.
inline void ClickHandling(POINT at, bool twice = false) {
    std::atomic<bool> done{false};
    std::thread clicker([&] {
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            RealInput::LeftDown(at);
            RealInput::LeftUp(at);
        }
        done = true;
    });
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 20000) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(5);
    }
    clicker.join();
}

// A click on a box of the window's title bar; false when it has none.
inline bool ClickBox(HWND window, LRESULT hit) {
    POINT centre{};
    if (!BoxCentre(window, hit, &centre)) return false;
    ClickHandling(centre);
    return true;
}

}  // namespace zentri_test
