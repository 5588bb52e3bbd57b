// A window as the operator meets it, judged from any thread: the screen and
// its work area, whether the window is the one on top at a point of the
// screen, how much of it the screen shows (the screen's own pixels against
// what the window drew), whether it holds its thread's keyboard, and keys
// given to whatever holds that thread's focus. The screen judges of the
// tests (operator_window.h, walkthrough_judge.h) are made of these.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/window_pixels.h"

namespace zentri_test {

// `other` is the window or one of its child windows (its controls).
inline bool IsOrHolds(HWND window, HWND other) { return other && (other == window || IsChild(window, other)); }

// The window, or one of its controls, is the one on top at a point of the
// screen: a click there would reach it.
inline bool OnTopAt(HWND window, POINT at) { return IsOrHolds(window, WindowFromPoint(at)); }

// The primary screen, and its work area (the screen less the task bar).
inline RECT ScreenRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

inline RECT WorkArea() {
    RECT work = ScreenRect();
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// `r` lies wholly within `area`.
inline bool Within(const RECT& r, const RECT& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

inline bool OnWorkArea(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return Within(r, WorkArea());
}

inline bool Overlap(HWND a, HWND b) {
    RECT ra{}, rb{}, both{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return IntersectRect(&both, &ra, &rb) != 0;
}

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
    const RECT whole = ScreenRect();
    if (drawn.size() != static_cast<size_t>(width) * height || screen.size() != drawn.size()) return 0;
    int shown = 0, samples = 0;
    for (int j = 0; j < 12; ++j) {
        for (int i = 0; i < 12; ++i) {
            const int x = 2 + (width - 5) * i / 11, y = 2 + (height - 5) * j / 11;
            ++samples;
            const POINT at{r.left + x, r.top + y};
            if (!PtInRect(&whole, at)) continue;
            const size_t n = static_cast<size_t>(y) * width + x;
            if (OnTopAt(window, at) && screen[n] == drawn[n]) ++shown;
        }
    }
    return static_cast<double>(shown) / samples;
}

// The active window, the keyboard focus and the menu and move-size state of
// a thread (any thread may ask).
struct ThreadInput {
    HWND active = nullptr;
    HWND focus = nullptr;
    DWORD flags = 0;  // GUI_INMENUMODE, GUI_POPUPMENUMODE, ...
};

inline ThreadInput InputOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info)) return {};
    return ThreadInput{info.hwndActive, info.hwndFocus, info.flags};
}

// What holds the keyboard focus of the window's thread.
inline HWND FocusOf(HWND window) { return InputOf(GetWindowThreadProcessId(window, nullptr)).focus; }

// The window is its thread's active window and holds the keyboard focus.
inline bool TakesTheKeyboard(HWND window, DWORD thread) {
    const ThreadInput input = InputOf(thread);
    return input.active == window && IsOrHolds(window, input.focus);
}

// The thread tracks a menu (a menu bar's or a popup menu).
inline bool InMenuMode(DWORD thread) {
    return (InputOf(thread).flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0;
}

// A key pressed and let go as the keyboard gives it to a window, posted to
// its queue (for a thread held in a modal loop; real_input.h types keys
// through the system's input).
inline void PostKey(HWND to, WORD key) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(to, WM_KEYDOWN, key, scan | 1);
    PostMessageA(to, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u) | scan);
}

// Esc so, to whatever holds the thread's focus.
inline void PressEsc(DWORD thread) {
    HWND focus = InputOf(thread).focus;
    if (focus) PostKey(focus, VK_ESCAPE);
}

// A window's class name and title.
inline std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

inline std::string TitleOf(HWND window) {
    char text[128] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace zentri_test
