#include "core/view/long_work.h"

#include <cstring>

namespace {

// The step of the loop that runs on this thread (the window thread), and
// when it is due.
BackgroundStep g_step = nullptr;
void* g_stepData = nullptr;
DWORD g_stepDue = 0;

constexpr DWORD kTickMs = 50;
// Messages handled in one round before the tick and the step get their turn.
constexpr int kMessagesPerRound = 200;

DWORD WINAPI RunWork(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

bool IsDialogWindow(HWND window) {
    char name[16] = "";
    return window && GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, "#32770") == 0;
}

bool Due(DWORD now, DWORD at) { return static_cast<int32_t>(now - at) >= 0; }

}  // namespace

void SetBackgroundStep(BackgroundStep step, void* data) {
    g_step = step;
    g_stepData = data;
    g_stepDue = GetTickCount();
}

bool RunLongWork(const std::function<void()>& work, const std::function<void(bool quitAsked)>& tick) {
    HANDLE thread = CreateThread(nullptr, 0, RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr);
    if (!thread) {
        work();
        if (tick) tick(false);
        return false;
    }
    bool quit = false;
    WPARAM quitCode = 0;
    DWORD lastTick = GetTickCount() - kTickMs;
    for (;;) {
        const DWORD now = GetTickCount();
        if (tick && now - lastTick >= kTickMs) {
            lastTick = now;
            tick(quit);
        }
        DWORD wait = kTickMs;
        if (g_step) {
            if (Due(GetTickCount(), g_stepDue)) {
                const uint32_t next = g_step(g_stepData);
                g_stepDue = GetTickCount() + next;
            }
            const DWORD left = Due(GetTickCount(), g_stepDue) ? 0 : g_stepDue - GetTickCount();
            if (left < wait) wait = left;
        }
        if (MsgWaitForMultipleObjects(1, &thread, FALSE, wait, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        // A round of messages lasts a tick at most: a slow handler (or a
        // timer that is due again at once) never holds the progress and
        // the step back for longer.
        MSG msg;
        const DWORD roundStart = GetTickCount();
        for (int handled = 0; handled < kMessagesPerRound && GetTickCount() - roundStart < kTickMs &&
                              PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
             ++handled) {
            if (msg.message == WM_QUIT) {
                // Passed on once the work has ended: no loop below this one
                // may end while the work still runs.
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            HWND active = GetActiveWindow();
            if (IsDialogWindow(active) && IsDialogMessageA(active, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    CloseHandle(thread);
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return quit;
}
