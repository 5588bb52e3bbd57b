// Whether the screen shows a window at all, judged the way a person would
// find out: look at its place, take it away, look again. The screen at its
// place is captured, the window moved off the screen, the place captured
// again once what lay beneath it has been drawn, and the window put back
// where it was. A window that is on the screen changes most of its place
// when it goes; one that the display keeps under another window (or that
// never reached the display) changes nothing. Nothing is redrawn or raised
// for the judgement: the move keeps the window's place in the order of
// windows. Callable from any thread; on the window's own thread its
// messages are handled while waiting.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/support/window_pixels.h"

namespace zentri_test {

namespace seen_detail {

inline void WaitHandling(HWND window, int milliseconds) {
    const bool own = GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
    const DWORD start = GetTickCount();
    do {
        if (own) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(m.wParam));
                    return;
                }
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
        Sleep(10);
    } while (GetTickCount() - start < static_cast<DWORD>(milliseconds));
}

// The screen at `r` once it has stopped changing (what was uncovered is
// drawn), within a few seconds.
inline std::vector<uint32_t> SettledScreen(HWND window, const RECT& r) {
    std::vector<uint32_t> last = ReadScreenPixels(r);
    for (int waited = 0; waited < 4000; waited += 100) {
        WaitHandling(window, 100);
        std::vector<uint32_t> now = ReadScreenPixels(r);
        if (now == last && waited >= 200) return now;
        last = std::move(now);
    }
    return last;
}

inline bool Differ(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return true;
    return false;
}

}  // namespace seen_detail

// The share (0..1) of the window's place (the part on the screen) whose
// pixels change when the window is moved away. 0 for a hidden window.
inline double SeenWhenMovedAway(HWND window) {
    RECT r{};
    if (!window || !IsWindowVisible(window) || !GetWindowRect(window, &r)) return 0;
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, place{};
    if (!IntersectRect(&place, &r, &screen)) return 0;
    // The place as the screen settles on it (a paint the window owes is
    // its own, and is given its time).
    const std::vector<uint32_t> with = seen_detail::SettledScreen(window, place);
    const UINT move = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    SetWindowPos(window, nullptr, -20000, -20000, 0, 0, move);
    const std::vector<uint32_t> without = seen_detail::SettledScreen(window, place);
    SetWindowPos(window, nullptr, r.left, r.top, 0, 0, move);
    seen_detail::WaitHandling(window, 100);
    if (with.empty() || with.size() != without.size()) return 0;
    size_t changed = 0;
    for (size_t i = 0; i < with.size(); ++i) changed += seen_detail::Differ(with[i], without[i]);
    return static_cast<double>(changed) / with.size();
}

// An ordinary window of another program over `area` (screen
// co-ordinates), brought to the front with the keyboard, as when the
// operator turns to another program; black, so that it tells on the
// screen. The caller destroys it.
inline HWND ForeignWindowOver(const RECT& area) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "Zentri Test Other Program";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, area.left, area.top,
                             area.right - area.left, area.bottom - area.top, nullptr, nullptr, wc.hInstance, nullptr);
    if (w) SetForegroundWindow(w);
    seen_detail::WaitHandling(w, 200);
    return w;
}

}  // namespace zentri_test
