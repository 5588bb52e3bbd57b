// HostSubclassWndProc: caller id 1 with a single view outside full screen
// has no frame; the host's own window holds the view over its client area.
#include <windows.h>

#include "core/frame/frame_window.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/view/camera_store.h"
#include "core/view/protected_actions.h"
#include "core/view/view_commands.h"
#include "core/view/view_context.h"
#include "core/view/view_hold.h"
#include "core/view/view_window.h"

namespace {

WNDPROC g_hostProcedure = nullptr;

constexpr int kChangeCamera = 903;
constexpr int kNewView = 1000;

LRESULT CallHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_hostProcedure ? CallWindowProcA(g_hostProcedure, window, message, wParam, lParam)
                           : DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void SetHostSubclass(HWND host) {
    // A host that opens the core again keeps its first procedure: taking
    // this one as the host's would call itself for ever.
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(host, GWLP_WNDPROC));
    if (current == HostSubclassWndProc) return;
    g_hostProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HostSubclassWndProc)));
}

LRESULT CALLBACK HostSubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The session's end reaches the window that holds the view: the core
    // ends as its exit ends it, before the host's own handling.
    if (LRESULT answer = 0; AnswerSessionEnd(window, message, wParam, &answer)) return answer;
    switch (message) {
        case WM_USER: {
            // A new view takes the place of the one there: the old view is
            // closed (its camera stopped, everything of it freed) first, so
            // one camera never streams twice.
            if (HWND old = g_viewWindows[0]; old && IsWindow(old)) DestroyWindow(old);
            g_viewWindows[0] = nullptr;
            RECT client;
            GetClientRect(window, &client);
            g_viewWindows[0] = CreateViewChild(window, 0, 0, 0, client.right, client.bottom);
            return 0;
        }
        case WM_SIZE:
            if (g_layoutCount == 1 && g_viewWindows[0])
                MoveWindow(g_viewWindows[0], 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // The host's own commands reach it with or without an active
            // view: its menu, and a view's layout and camera-list commands.
            // A layout drops the view: asked for here unless the view's
            // own handler asked already (it grants the answer).
            // A changed camera list makes the view anew, and a new view
            // takes the old one's place: while a dialog works on the view
            // they wait for it.
            if ((IsCameraListCommand(id) || id == kNewView) && WaitForViewHolds(window, message, wParam, 0, true))
                return 1;
            if (IsCameraListCommand(id))
                return HandCameraListToHost([=] { return CallHost(window, message, wParam, lParam); });
            if (IsHostCommand(id)) {
                if (!IsLayoutCommand(id)) return CallHost(window, message, wParam, lParam);
                if (!ProtectedActionAllowed(window)) return 1;
                // A host that hands the layout back to the view (for its
                // saving and stopping) is not asked again.
                ProtectedActionGrant asked;
                return CallHost(window, message, wParam, lParam);
            }
            ViewContext* active = g_activeView;
            if (!active) return 1;
            if (id == kChangeCamera) {
                if (active->viewWindow) SendMessageA(active->viewWindow, WM_COMMAND, wParam, lParam);
                return 1;
            }
            if (id == kNewView) {
                SendMessageA(window, WM_USER, 0, 0);
                return 1;
            }
            if (RunSubViewCommand(id)) return 1;
            break;
        }
        case WM_MOUSEWHEEL:
            if (g_viewWindows[0]) return SendMessageA(g_viewWindows[0], message, wParam, lParam);
            break;
        case WM_SYSCOMMAND:
            // The close button, the system menu's Close and Alt+F4 end the
            // host and the view with it: asked for first, once (the close
            // that the host's default handling sends takes the answer).
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                if (!ProtectedActionAllowed(window)) return 0;
                ProtectedActionGrant asked;
                return CallHost(window, message, wParam, lParam);
            }
            break;
        case WM_CLOSE:
            if (!ProtectedActionAllowed(window)) return 0;
            break;
        case WM_DESTROY:
            // The JPEG codec is linked in and holds nothing to free.
            if (g_frameWindow == window) g_frameWindow = nullptr;
            break;
        default: break;
    }
    return CallHost(window, message, wParam, lParam);
}
