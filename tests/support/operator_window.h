// A window as the operator meets it, judged from outside its program: on the
// screen (what the display shows at its place, not its own device context),
// above every other window there, holding the keyboard, walking its controls
// with Tab and closing with Esc typed on the keyboard. Works on windows of
// the test's own process and of others alike; bounded waits throughout.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/on_screen.h"
#include "tests/support/real_input.h"
#include "tests/support/window_pixels.h"

namespace zentri_test {

struct DialogSearch {
    DWORD process;
    std::vector<HWND> found;
};

inline BOOL CALLBACK CollectDialog(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<DialogSearch*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == s->process && IsWindowVisible(w) && ClassOf(w) == "#32770") s->found.push_back(w);
    return TRUE;
}

// The dialogs and message boxes ("#32770") of a process that are visible.
inline std::vector<HWND> VisibleDialogsOf(DWORD process) {
    DialogSearch search{process, {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A visible dialog of the process other than `other`, within timeoutMs.
inline HWND WaitForDialogOf(DWORD process, HWND other = nullptr, int timeoutMs = 15000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        for (HWND w : VisibleDialogsOf(process))
            if (w != other) return w;
        Sleep(50);
    }
    return nullptr;
}

// The window is what the screen shows over most of its area: at points
// spread over it the display has this window (or one of its children) on
// top, and a good part of the screen's pixels there are not plain black (a
// window that was never drawn, or one hidden under a video picture).
inline bool ShownOnTopNow(HWND window, std::string* why) {
    RECT r;
    if (!IsWindow(window) || !IsWindowVisible(window) || !GetWindowRect(window, &r)) {
        if (why) *why = "not a visible window";
        return false;
    }
    int onTop = 0, samples = 0;
    for (int y = 1; y < 8; ++y) {
        for (int x = 1; x < 8; ++x) {
            const POINT p{r.left + (r.right - r.left) * x / 8, r.top + (r.bottom - r.top) * y / 8};
            ++samples;
            if (OnTopAt(window, p)) ++onTop;
        }
    }
    const std::vector<uint32_t> shown = ReadScreenPixels(r);
    size_t lit = 0;
    for (uint32_t p : shown) lit += p != 0;
    const bool ok = onTop * 10 >= samples * 9 && !shown.empty() && lit * 4 > shown.size();
    if (!ok && why)
        *why = "on top at " + std::to_string(onTop) + " of " + std::to_string(samples) + " points, " +
               std::to_string(lit) + " of " + std::to_string(shown.size()) + " pixels drawn";
    return ok;
}

// The same, given the window a few seconds to be drawn after it appeared.
inline bool ShownOnTop(HWND window, std::string* why = nullptr) {
    for (int waited = 0; waited < 8000; waited += 100) {
        if (ShownOnTopNow(window, why)) return true;
        Sleep(100);
    }
    return false;
}

// The window is the active window of the foreground and holds the focus (or
// one of its controls does).
inline bool TakesKeyboard(HWND window) {
    for (int waited = 0; waited < 5000; waited += 50) {
        if (GetForegroundWindow() == window &&
            TakesTheKeyboard(window, GetWindowThreadProcessId(window, nullptr)))
            return true;
        Sleep(50);
    }
    return false;
}

// Tab typed on the keyboard moves the focus to another control of the
// window (a window with one control keeps it there).
inline bool TabWalks(HWND window) {
    HWND before = FocusOf(window);
    RealInput::Key(VK_TAB);
    for (int waited = 0; waited < 5000; waited += 50) {
        HWND now = FocusOf(window);
        if (now && now != before && IsChild(window, now)) return true;
        Sleep(50);
    }
    return false;
}

// Esc typed on the keyboard closes the window (it is destroyed or hidden).
inline bool ClosesWithEsc(HWND window) {
    RealInput::Key(VK_ESCAPE);
    for (int waited = 0; waited < 10000; waited += 50) {
        if (!IsWindow(window) || !IsWindowVisible(window)) return true;
        Sleep(50);
    }
    return false;
}

// What holds the foreground, for a failure message: its class, title and
// process, and the window its thread has active with the focus.
inline std::string ForegroundHolder() {
    HWND holder = GetForegroundWindow();
    if (!holder) return "nothing holds the foreground";
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(holder, &process);
    const ThreadInput input = InputOf(thread);
    return "the foreground is \"" + ClassOf(holder) + "\" \"" + TitleOf(holder) + "\" of process " +
           std::to_string(process) + " (its active window \"" + ClassOf(input.active) + "\" \"" +
           TitleOf(input.active) + "\")";
}

// Everything above at once, with a message that says what failed.
inline std::string OperatorMeets(HWND window, bool tab = true) {
    std::string why;
    if (!ShownOnTop(window, &why)) return "not shown on top: " + why;
    if (!TakesKeyboard(window)) return "does not take the keyboard: " + ForegroundHolder();
    if (tab && !TabWalks(window)) return "Tab does not walk its controls";
    if (!ClosesWithEsc(window)) return "Esc does not close it";
    return "";
}

}  // namespace zentri_test
