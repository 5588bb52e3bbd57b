// A window as the operator meets it, judged from any thread: how much of it
// the screen shows (the screen's own pixels against what the window drew,
// at points where the window is the one on top), whether it lies on the
// work area, and whether it holds its thread's keyboard.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "tests/support/window_pixels.h"

namespace zentri_test {

inline bool IsOrHolds(HWND window, HWND other) { return other && (other == window || IsChild(window, other)); }

// The share (0..1) of a 12 x 12 grid of points over the window (2 pixels in
// from its edges) where the screen shows the window: the window, or one of
// its controls, is the one on top there, and the screen's pixel is the one
// the window drew. A window under another one, or off the screen, scores
// low.
inline double ShownShare(HWND window) {
    RECT r{};
    if (!window || !IsWindowVisible(window) || !GetWindowRect(window, &r)) return 0;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width < 8 || height < 8) return 0;
    HDC own = GetWindowDC(window);
    if (!own) return 0;
    const std::vector<uint32_t> drawn = ReadDcPixels(own, width, height);
    ReleaseDC(window, own);
    const std::vector<uint32_t> screen = ReadScreenPixels(r);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (drawn.size() != static_cast<size_t>(width) * height || screen.size() != drawn.size()) return 0;
    int shown = 0, samples = 0;
    for (int j = 0; j < 12; ++j) {
        for (int i = 0; i < 12; ++i) {
            const int x = 2 + (width - 5) * i / 11, y = 2 + (height - 5) * j / 11;
            ++samples;
            const POINT at{r.left + x, r.top + y};
            if (at.x < 0 || at.y < 0 || at.x >= screenWidth || at.y >= screenHeight) continue;
            const size_t n = static_cast<size_t>(y) * width + x;
            if (IsOrHolds(window, WindowFromPoint(at)) && screen[n] == drawn[n]) ++shown;
        }
    }
    return static_cast<double>(shown) / samples;
}

// The primary monitor's work area.
inline RECT WorkArea() {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

inline bool OnWorkArea(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    const RECT work = WorkArea();
    return r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom;
}

inline bool Overlap(HWND a, HWND b) {
    RECT ra{}, rb{}, both{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return IntersectRect(&both, &ra, &rb) != 0;
}

// The active window and the keyboard focus of a thread (any thread may ask).
struct ThreadInput {
    HWND active = nullptr;
    HWND focus = nullptr;
};

inline ThreadInput InputOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info)) return {};
    return ThreadInput{info.hwndActive, info.hwndFocus};
}

// The window is its thread's active window and holds the keyboard focus.
inline bool TakesTheKeyboard(HWND window, DWORD thread) {
    const ThreadInput input = InputOf(thread);
    return input.active == window && IsOrHolds(window, input.focus);
}

// Esc as the keyboard gives it, to whatever holds the thread's focus.
inline void PressEsc(DWORD thread) {
    HWND focus = InputOf(thread).focus;
    if (!focus) return;
    PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

}  // namespace zentri_test
