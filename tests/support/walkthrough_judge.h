// An operator's walk through a program's windows, judged on the screen: a
// second thread waits for each window that a command opens on the test's
// thread, then checks that the screen shows it (a screen capture compared
// with the one taken before the command, and the system placing that
// window at those points), that it lies inside the screen above its owner,
// that it has the keyboard, and that Esc, pressed as a person presses it,
// closes it. The test's thread meanwhile runs the command and whatever
// modal loop it opens. Bounded waits throughout.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/on_screen.h"
#include "tests/support/real_input.h"
#include "tests/support/window_pixels.h"

namespace zentri_walk {

constexpr char kMenuClass[] = "#32768";

// What one window of the walk showed.
struct Judgement {
    bool appeared = false;
    bool insideScreen = false;
    double changedShare = 0;  // sample points where the screen changed from before the command
    double placedShare = 0;   // sample points where the system places the window (or its children)
    bool aboveOwner = false;
    bool keyboard = false;
    bool closedByEsc = false;
    HWND window = nullptr;
    std::string className;
};

inline BOOL CALLBACK CollectVisible(HWND w, LPARAM out) {
    if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
}

// The visible top-level windows of a thread, and the visible menus of the
// desktop (a tracked menu's window is the system's).
inline std::vector<HWND> VisibleWindows(DWORD thread) {
    std::vector<HWND> found;
    EnumThreadWindows(thread, CollectVisible, reinterpret_cast<LPARAM>(&found));
    for (HWND m = FindWindowExA(nullptr, nullptr, kMenuClass, nullptr); m;
         m = FindWindowExA(nullptr, m, kMenuClass, nullptr))
        if (IsWindowVisible(m)) found.push_back(m);
    return found;
}

class Walk {
public:
    explicit Walk(DWORD uiThread) : ui_(uiThread) {}

    // Runs `command` on this (the test's) thread while `script` runs on a
    // second one; this thread keeps handling messages until the script
    // ended. Whatever the script left open is closed afterwards.
    void Run(const std::function<void()>& command, const std::function<void(Walk&)>& script) {
        Before();
        std::atomic<bool> done{false};
        std::thread driver([&] {
            script(*this);
            CloseLeftovers();
            done = true;
        });
        command();
        const DWORD start = GetTickCount();
        while (!done && GetTickCount() - start < 90000) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) continue;
                if (pump_ && pump_(&m)) continue;
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            Sleep(5);
        }
        driver.join();
    }

    // A filter each message of Run's loop goes through first (accelerators).
    void SetMessageFilter(std::function<bool(MSG*)> filter) { pump_ = std::move(filter); }

    // The windows and the screen as they are before a command.
    void Before() {
        known_.clear();
        for (HWND w : VisibleWindows(ui_)) known_.insert(w);
        before_ = zentri_test::ReadScreenPixels(zentri_test::ScreenRect());
    }

    // The next visible window that was not there before (of the class when
    // one is given); null after timeoutMs.
    HWND WaitForNew(const char* className = nullptr, int timeoutMs = 15000) {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            for (HWND w : VisibleWindows(ui_))
                if (!known_.count(w) && !seen_.count(w) && (!className || zentri_test::ClassOf(w) == className)) {
                    seen_.insert(w);
                    return w;
                }
            Sleep(20);
        }
        return nullptr;
    }

    // Judges a window that appeared: on the screen, above `owner` (null for
    // a tracked menu, which lies above every window), with the keyboard.
    Judgement Judge(HWND w, HWND owner) {
        Judgement j;
        j.window = w;
        j.appeared = w && IsWindow(w) && IsWindowVisible(w);
        if (!j.appeared) return j;
        j.className = zentri_test::ClassOf(w);
        const bool menu = j.className == kMenuClass;
        // Painting may come late under load: judge again until it holds.
        for (int waited = 0; waited < 8000; waited += 100) {
            RECT r;
            GetWindowRect(w, &r);
            j.insideScreen = zentri_test::Within(r, zentri_test::ScreenRect()) && r.right - r.left > 0 &&
                             r.bottom - r.top > 0;
            Sample(w, r, &j.changedShare, &j.placedShare);
            j.aboveOwner = owner ? Above(w, owner) : true;
            j.keyboard = menu ? zentri_test::InMenuMode(ui_)
                              : GetForegroundWindow() == w && zentri_test::TakesTheKeyboard(w, ui_);
            if (j.insideScreen && j.changedShare >= 0.5 && j.placedShare >= 0.9 && j.aboveOwner && j.keyboard) break;
            Sleep(100);
        }
        return j;
    }

    // Esc as a person presses it; true when the window went.
    bool EscCloses(HWND w) {
        zentri_test::RealInput::Key(VK_ESCAPE);
        for (int waited = 0; waited < 10000; waited += 20) {
            if (!IsWindow(w) || !IsWindowVisible(w)) return true;
            Sleep(20);
        }
        return false;
    }

    // Judges the next new window and closes it with Esc.
    Judgement JudgeNewAndEsc(HWND owner, const char* className = nullptr) {
        HWND w = WaitForNew(className);
        Judgement j = Judge(w, owner);
        if (j.appeared) j.closedByEsc = EscCloses(w);
        return j;
    }

    // The window that has the keyboard once things settle (the foreground).
    static HWND WaitForForeground(HWND expected, int timeoutMs = 8000) {
        HWND now = GetForegroundWindow();
        for (int waited = 0; waited < timeoutMs && now != expected; waited += 20) {
            Sleep(20);
            now = GetForegroundWindow();
        }
        return now;
    }

    DWORD UiThread() const { return ui_; }

private:
    void Sample(HWND w, const RECT& r, double* changed, double* placed) const {
        const RECT screen = zentri_test::ScreenRect();
        const int sw = screen.right;
        const std::vector<uint32_t> now = zentri_test::ReadScreenPixels(screen);
        int samples = 0, differ = 0, ours = 0;
        for (int y = 1; y < 12; ++y) {
            for (int x = 1; x < 12; ++x) {
                POINT p{r.left + (r.right - r.left) * x / 12, r.top + (r.bottom - r.top) * y / 12};
                if (!PtInRect(&screen, p)) continue;
                ++samples;
                const size_t at = static_cast<size_t>(p.y) * sw + p.x;
                if (at < now.size() && at < before_.size() && Differ(now[at], before_[at])) ++differ;
                if (zentri_test::OnTopAt(w, p)) ++ours;
            }
        }
        *changed = samples ? static_cast<double>(differ) / samples : 0;
        *placed = samples ? static_cast<double>(ours) / samples : 0;
    }

    static bool Differ(uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24)
                return true;
        return false;
    }

    // Whether `w` lies above `owner` in the order of top-level windows.
    static bool Above(HWND w, HWND owner) {
        HWND root = GetAncestor(owner, GA_ROOT);
        for (HWND next = GetWindow(w, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
            if (next == root) return true;
        return false;
    }

    // A script that stopped early leaves windows open: cancel them (from
    // the driver's thread) so that the test's thread leaves its modal loops.
    void CloseLeftovers() {
        for (int round = 0; round < 20; ++round) {
            std::vector<HWND> left;
            for (HWND w : VisibleWindows(ui_))
                if (!known_.count(w)) left.push_back(w);
            if (left.empty()) return;
            for (HWND w : left) {
                if (zentri_test::ClassOf(w) == kMenuClass) {
                    zentri_test::RealInput::Key(VK_ESCAPE);
                } else {
                    PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                    PostMessageA(w, WM_CLOSE, 0, 0);
                }
            }
            Sleep(200);
        }
    }

    DWORD ui_;
    std::set<HWND> known_;
    std::set<HWND> seen_;
    std::vector<uint32_t> before_;
    std::function<bool(MSG*)> pump_;
};

}  // namespace zentri_walk
