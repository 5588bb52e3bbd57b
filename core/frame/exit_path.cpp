// View command 907: the end of the core's user interface and of the process,
// also when the Windows session ends.
#include <windows.h>

#include "core/frame/frame_window.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/view/camera_store.h"
#include "core/view/protected_actions.h"
#include "core/view/view_commands.h"
#include "core/view/view_window.h"

namespace {

constexpr int kCloseDvrPlayer = 907;
constexpr UINT kExitCode = 1;

}  // namespace

int RunExitCommand(HWND owner) {
    if (!ProtectedActionAllowed(owner)) return 0;
    return RunConfirmedExit(owner);
}

int RunConfirmedExit(HWND) {
    // The waits for the captures answer the messages other threads send
    // this one: an exit or a session's end that comes in meanwhile leaves
    // the process to the exit under way.
    static volatile LONG exiting = 0;
    if (InterlockedExchange(&exiting, 1)) return 0;
    if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) SendMessageA(g_dvrFrameWindow, WM_COMMAND, kCloseDvrPlayer, 0);
    if (g_layoutCount == 1 && !g_fullScreen) WriteFramePlacement();
    // An editor open beside a view stores what its own close stores.
    EndViewEditors();
    SaveViewSettings();
    StopAllCaptures();
    InterlockedExchange(&g_processEnding, 1);
    const int caller = GetCallerId();
    HWND host = g_hostWindow && IsWindow(g_hostWindow) ? g_hostWindow : nullptr;
    if (host) SetPropA(host, kCoreEndingProperty, reinterpret_cast<HANDLE>(1));
    if (caller == 0) {
        if (host) {
            SendMessageA(host, WM_COMMAND, kHostExitCommand, 2);
            ShowWindow(host, SW_HIDE);
        }
        if (g_frameWindow) ShowWindow(g_frameWindow, SW_HIDE);
    } else if (caller == 1 && host) {
        SendMessageA(host, WM_COMMAND, kHostStopCommand, 0);
    }
    ExitProcess(kExitCode);
}

bool AnswerSessionEnd(HWND window, UINT message, WPARAM wParam, LRESULT* result) {
    if (message == WM_QUERYENDSESSION) {
        *result = TRUE;
        return true;
    }
    if (message != WM_ENDSESSION) return false;
    *result = 0;
    if (wParam) {
        InterlockedExchange(&g_sessionEnding, 1);  // nothing may ask from now on
        RunConfirmedExit(window);
    }
    return true;
}
