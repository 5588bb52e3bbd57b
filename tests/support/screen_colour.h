// How much of a window, as the screen shows it, is near one colour: tells
// which picture another process's window shows without reaching into it.
#pragma once

#include <windows.h>

#include <cstdlib>

namespace zentri_test {

// The share (0..1) of sample points of the window's client area whose
// screen pixel lies within `tolerance` of `colour` in each channel.
inline double ScreenColourShare(HWND window, COLORREF colour, int tolerance = 48) {
    RECT r;
    if (!GetClientRect(window, &r) || r.right < 8 || r.bottom < 8) return 0;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    int hits = 0, samples = 0;
    for (int y = 1; y < 16; ++y) {
        for (int x = 1; x < 16; ++x) {
            const COLORREF c = GetPixel(screen, r.left + (r.right - r.left) * x / 16, r.top + (r.bottom - r.top) * y / 16);
            ++samples;
            if (c != CLR_INVALID && std::abs(GetRValue(c) - GetRValue(colour)) <= tolerance &&
                std::abs(GetGValue(c) - GetGValue(colour)) <= tolerance &&
                std::abs(GetBValue(c) - GetBValue(colour)) <= tolerance)
                ++hits;
        }
    }
    ReleaseDC(nullptr, screen);
    return static_cast<double>(hits) / samples;
}

}  // namespace zentri_test
