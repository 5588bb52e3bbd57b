/*
 * Keeps the notification-area icon of background mode. g_tray holds the hidden tray window, the
 * icon's data and whether the icon is in the area. CreateSysTrayIcon creates the window once and
 * then adds the icon. RemoveSysTrayIcon takes the icon out but keeps the window. SysTrayWndProc
 * adds the icon again after a shell restart, opens the menu on a right-button press and runs its
 * three commands, each behind ProtectedActionAllowed.
 */
#include "core/widgets/sys_tray.h"

#include <shellapi.h>

#include <cstring>

#include "core/frame/frame_window.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/view/protected_actions.h"
#include "core/view/view_calls.h"
#include "core/widgets/widget_tables.h"

namespace {

// Sent to an open player frame: choosing Playback while the player is open closes it instead of
// opening a second one.
constexpr int kCloseDvrPlayer = 907;

struct TrayState {
    HWND window;
    NOTIFYICONDATAA icon;
    // Set only by a successful NIM_ADD, so removal and re-adding act only while the icon is meant
    // to be there.
    bool shown;
};
TrayState g_tray = {};

// Sent to every top-level window when the notification area starts again
// (the shell restarted): the icon has to be added anew.
UINT TaskbarCreatedMessage() {
    // Registered on the first call; a zero result is screened out by the window procedure.
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

bool AddIcon() {
    g_tray.shown = Shell_NotifyIconA(NIM_ADD, &g_tray.icon) != FALSE;
    return g_tray.shown;
}

void ShowMenu(HWND window) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (const TrayMenuEntry& entry : kTrayMenu) {
        // A zero command in kTrayMenu becomes a separator.
        if (entry.command == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else AppendMenuW(menu, MF_STRING, entry.command, LoadResString(entry.textId));
    }
    POINT cursor;
    GetCursorPos(&cursor);
    // The menu closes when the operator clicks elsewhere only while its
    // owner is the foreground window.
    SetForegroundWindow(window);
    TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
    // Posted after the menu returns, so the next click on the icon opens the menu again.
    PostMessageA(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

void OnExit(HWND window) {
    if (!ProtectedActionAllowed(window)) return;
    // The icon goes before the exit runs, so it does not stay in the area.
    RemoveSysTrayIcon();
    // The password was given once here; the exit does not ask again.
    RunConfirmedExit(window);
}

void OnPlayback(HWND window) {
    if (!ProtectedActionAllowed(window)) return;
    if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) {
        SendMessageA(g_dvrFrameWindow, WM_COMMAND, kCloseDvrPlayer, 0);
        return;
    }
    // Asked once, here.
    ProtectedActionGrant asked;
    PlayDVR(g_frameWindow, nullptr);
}

void OnRestore(HWND window) {
    // Restore does nothing while GetCallerId is nonzero or the protected check fails; the icon
    // then stays.
    if (GetCallerId() != 0 || !ProtectedActionAllowed(window)) return;
    RemoveSysTrayIcon();
    if (g_frameWindow && IsWindow(g_frameWindow)) {
        ShowWindow(g_frameWindow, SW_SHOW);
        SetForegroundWindow(g_frameWindow);
    }
    // Background mode is cleared both in memory and in the stored setting.
    g_backgroundMode = 0;
    WriteSetting(kSectionPanorama, kKeyBackground, "0");
}

}  // namespace

int CreateSysTrayIcon() {
    // The window is made once, or again after it was destroyed; the whole state is reset first.
    if (!g_tray.window || !IsWindow(g_tray.window)) {
        g_tray = TrayState{};
        g_tray.window = CreateWindowExA(0, kSysTrayClassName, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, g_moduleHandle, nullptr);
        if (!g_tray.window) return 0;
        NOTIFYICONDATAA& icon = g_tray.icon;
        icon.cbSize = sizeof icon;
        icon.hWnd = g_tray.window;
        icon.uID = 0;
        icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        icon.uCallbackMessage = WM_TRAYNOTIFY;
        icon.hIcon = LoadIconA(g_moduleHandle, "Zvx");
        // Copies at most one byte less than the buffer, so the zeroed last byte from the reset
        // ends the tip.
        std::strncpy(icon.szTip, kSysTrayTip, sizeof icon.szTip - 1);
    }
    if (g_tray.shown) return 1;
    return AddIcon() ? 1 : 0;
}

void RemoveSysTrayIcon() {
    if (!g_tray.shown) return;
    Shell_NotifyIconA(NIM_DELETE, &g_tray.icon);
    g_tray.shown = false;
}

HWND SysTrayWindow() { return g_tray.window; }
bool SysTrayIconShown() { return g_tray.shown; }

LRESULT CALLBACK SysTrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A failed registration gives zero, which must not match any real message.
    if (message == TaskbarCreatedMessage() && message != 0) {
        // Re-added only when it showed before the restart.
        if (g_tray.shown && window == g_tray.window) AddIcon();
        return 0;
    }
    switch (message) {
        case WM_TRAYNOTIFY:
            if (static_cast<UINT>(lParam) == WM_RBUTTONDOWN) ShowMenu(window);
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kTrayCommandExit: OnExit(window); return 0;
                case kTrayCommandPlayback: OnPlayback(window); return 0;
                case kTrayCommandRestore: OnRestore(window); return 0;
                default: break;
            }
            break;
        case WM_DESTROY:
            // Only the tray window's own destruction clears the shared state.
            if (window == g_tray.window) {
                RemoveSysTrayIcon();
                g_tray.window = nullptr;
            }
            return 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
