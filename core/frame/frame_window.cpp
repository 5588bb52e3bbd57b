// ZentriTopWndProc: the frame window and its grid of views.
// Before windowsx.h, whose InsetRect macro would take the layout helper.
#include "core/dewarp/lens_geometry.h"

#include <windows.h>
#include <windowsx.h>

#include "core/frame/frame_window.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/settings.h"
#include "core/startup/startup_calls.h"
#include "core/startup/window_placement.h"
#include "core/view/protected_actions.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_commands.h"
#include "core/view/view_lock.h"
#include "core/view/view_window.h"
#include "core/widgets/floating_list.h"

namespace {

constexpr int kZoomOut = 1100;
constexpr int kZoomIn = 1101;
constexpr int kMoveFirst = 1110;  // 1110 left, 1111 down, 1112 right, 1113 up
constexpr int kMoveLast = 1113;
constexpr int kMinTrackWidth = 400;
constexpr int kMinTrackHeight = 300;

// MYZENTRIZoom directions and the PTZ codes of the frame's commands and wheel.
constexpr int kZoomInDirection = 1;
constexpr int kZoomOutDirection = 2;
constexpr int kPtzZoomIn = 5;
constexpr int kPtzZoomOut = 6;
constexpr int kPtzForMove[] = {7, 10, 8, 9};  // 1110..1113

RECT g_placement = {};
bool g_placementKnown = false;
int g_placementMaximized = 0;

LRESULT CreateGrid(HWND frame) {
    g_frameWindow = frame;
    ClearCameraWindowTable();
    g_soloView = SoloViewState{};
    for (HWND& slot : g_viewWindows) slot = nullptr;

    if (g_layoutCount == 1) {
        RECT client;
        GetClientRect(frame, &client);
        int width = client.right;
        int height = client.bottom;
        if (!g_fullScreen) {
            width = RoundUpToEven(width);
            height = RoundUpToEven(height);
        }
        g_viewWindows[0] = CreateViewChild(frame, 0, 0, 0, width, height);
        if (!g_viewWindows[0]) return -1;
    } else {
        const GridRect* monitors = g_haveMonitorRects ? reinterpret_cast<const GridRect*>(g_monitorRects) : nullptr;
        GridCell cells[kMaxViews];
        const int count = ComputeGridCells(g_layoutCount, g_multiScreenMode, monitors, GetSystemMetrics(SM_CXSCREEN),
                                           GetSystemMetrics(SM_CYSCREEN), cells);
        for (int i = 0; i < count; ++i) {
            const GridCell& c = cells[i];
            HWND view = CreateViewChild(frame, i, c.x, c.y, c.width, c.height);
            g_viewWindows[i] = view;
            if (view) SetViewCell(view, c.monitor, c.x, c.y, c.width, c.height);
        }
    }
    CreateToolbar(frame);
    return 0;
}

// The view a wheel turn over the frame addresses: the one under the
// pointer. A turn over no view (the menu bar, a gap between cells, another
// window) zooms nothing: view 0 is not under the pointer then.
HWND WheelTarget(HWND frame, POINT screen) {
    POINT client = screen;
    ScreenToClient(frame, &client);
    HWND child = ChildWindowFromPointEx(frame, client, CWP_SKIPINVISIBLE);
    if (!child || child == frame) return nullptr;
    for (HWND view : g_viewWindows)
        if (view && view == child) return child;
    return nullptr;
}

LRESULT OnWheel(HWND frame, WPARAM wParam, LPARAM lParam) {
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HWND window = WheelTarget(frame, screen);
    ViewContext* view = ViewOf(window);
    if (!view || !view->currentFrame || view->stopRequest || IsInputLocked(view)) return 1;
    const int lens = view->record.lensType;
    const bool towardsUser = GET_WHEEL_DELTA_WPARAM(wParam) < 0;
    if (lens == 1) return 1;
    if (lens == 10) {
        SendPTZCommand(view, towardsUser ? kPtzZoomOut : kPtzZoomIn, 0);
        return 1;
    }
    int target = view->selectedSubView;
    if (!view->pointerLock) {
        POINT client = screen;
        ScreenToClient(window, &client);
        target = HitTestSubView(window, view, client);
    }
    if (target < 0) return 1;
    if (IsWideLens(lens)) {
        if (view->record.wideMode == 1 || view->record.wideMode == 3) return 1;
    } else {
        const int mode = view->record.viewMode360;
        if (mode == 5 || mode == 6 || (mode == 3 && target == 3)) return 1;
    }
    g_activeView = view;
    {
        // The capture thread renders this view too: the request and the
        // rebuild are made under the view's mutex.
        ViewLock lock(view);
        view->rebuildLevel = 2;
        view->selectedSubView = target;
        MYZENTRIZoom(view, towardsUser ? kZoomOutDirection : kZoomInDirection, 0, target);
        UpdatePanorama(view);
        RefreshSubView(view, target);
    }
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return 1;
}

LRESULT OnClose(HWND frame, WPARAM wParam, LPARAM lParam) {
    if (!ProtectedActionAllowed(frame)) return 0;
    if (g_layoutCount == 1 && !g_fullScreen) WriteFramePlacement();
    // Neither the exit command that follows nor the close message that the
    // default handling sends asks for the password again.
    ProtectedActionGrant asked;
    if (g_viewWindows[0]) SendMessageA(g_viewWindows[0], WM_COMMAND, kExitCommand, 0);
    return DefWindowProcA(frame, WM_SYSCOMMAND, wParam, lParam);
}

}  // namespace

HWND CreateViewChild(HWND frame, int id, int x, int y, int width, int height) {
    return CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height, frame,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_moduleHandle, nullptr);
}

void RememberFramePlacement(const RECT& windowRect) {
    g_placement = windowRect;
    g_placementKnown = true;
}

void WriteFramePlacement() {
    if (!g_placementKnown || !g_frameWindow || g_frameWindow == g_hostWindow) return;
    g_placementMaximized = IsZoomed(g_frameWindow) ? 1 : 0;
    WriteWindowPlacement(kKeyWinPos, &g_placement, g_placementMaximized);
}

bool RunSubViewCommand(int id) {
    if (id != kZoomOut && id != kZoomIn && (id < kMoveFirst || id > kMoveLast)) return false;
    ViewContext* view = g_activeView;
    if (!view || !view->currentFrame) return true;
    const int selected = view->selectedSubView;
    if (id == kZoomOut || id == kZoomIn) {
        MYZENTRIZoom(view, id == kZoomIn ? kZoomInDirection : kZoomOutDirection, 0, selected);
    } else if (view->record.lensType == 10) {
        // The lock holds a mechanical camera still, whoever asks.
        if (!IsInputLocked(view)) SendPTZCommand(view, kPtzForMove[id - kMoveFirst], 0);
        return true;
    } else {
        MYZENTRIMoveViewPosition(view, id, selected, 0.0);
    }
    RefreshSubView(view, selected);
    if (view->viewWindow) InvalidateRect(view->viewWindow, nullptr, FALSE);
    return true;
}

namespace {

bool IsClickOnStrip(UINT mouseMessage) {
    return mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_RBUTTONDOWN || mouseMessage == WM_NCLBUTTONDOWN ||
           mouseMessage == WM_NCRBUTTONDOWN;
}

void RestoreMinimizedFrame(HWND frame) {
    ShowWindow(frame, SW_RESTORE);
    SetForegroundWindow(frame);
    if (HWND view0 = g_viewWindows[0]) SetFocus(view0);
}

}  // namespace

LRESULT CALLBACK ZentriTopWndProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    // The floating tool bar leaves with the frame: when another window takes
    // the front, a dialog disables the frame, or the frame is hidden.
    ToolbarFrameChanged(frame, message, wParam, lParam);
    // The windows it owns (the snapshot browser, the player) stay above it
    // after every dialog and activation.
    if (frame == g_frameWindow) FollowOwnedWindows(frame, message, wParam, lParam);
    if (LRESULT answer = 0; AnswerSessionEnd(frame, message, wParam, &answer)) return answer;
    switch (message) {
        case WM_CREATE: return CreateGrid(frame);
        case WM_DESTROY:
            g_activeView = nullptr;
            if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) DestroyWindow(g_dvrFrameWindow);
            // The tray icon would lead back to a frame that is gone.
            RemoveSysTrayIcon();
            g_frameWindow = nullptr;
            if (g_hostWindow && IsWindow(g_hostWindow)) {
                EnableWindow(g_hostWindow, TRUE);
                ShowWindow(g_hostWindow, SW_SHOW);
            }
            return 0;
        case WM_MOVE:
            if (g_layoutCount != 1) break;
            if (!IsIconic(frame) && !IsZoomed(frame)) {
                RECT r;
                GetWindowRect(frame, &r);
                RememberFramePlacement(r);
            }
            PlaceToolbar(0);
            return 0;
        case WM_EXITSIZEMOVE:
            if (g_layoutCount == 1 && !g_fullScreen) WriteFramePlacement();
            break;
        case WM_NCCALCSIZE:
            if (g_layoutCount == 1 && wParam && !IsIconic(frame) && !IsZoomed(frame))
                RememberFramePlacement(reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]);
            break;
        case WM_SIZE:
            if (g_layoutCount != 1 || wParam == SIZE_MINIMIZED) break;
            PlaceToolbar(0);
            if (HWND view = g_viewWindows[0]) {
                MoveWindow(view, 0, 0, LOWORD(lParam), HIWORD(lParam), FALSE);
                InvalidateRect(view, nullptr, FALSE);
            }
            if (!g_fullScreen && (wParam == SIZE_MAXIMIZED) != (g_placementMaximized != 0)) WriteFramePlacement();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = kMinTrackWidth;
            info->ptMinTrackSize.y = kMinTrackHeight;
            return 0;
        }
        case WM_NCHITTEST: {
            const LRESULT hit = DefWindowProcA(frame, message, wParam, lParam);
            return g_layoutCount != 1 && hit == HTCLIENT ? HTTRANSPARENT : hit;
        }
        case WM_COMMAND: {
            HWND view0 = g_viewWindows[0];
            // The host's commands (the camera list on a first run among
            // them) need no active view: view 0 hands them on.
            if (view0 && IsHostCommand(LOWORD(wParam))) {
                SendMessageA(view0, WM_COMMAND, wParam, lParam);
                return 1;
            }
            if (!view0 || !g_activeView || g_activeView->stopRequest) break;
            if (!RunSubViewCommand(LOWORD(wParam))) SendMessageA(view0, WM_COMMAND, wParam, lParam);
            return 1;
        }
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) return OnClose(frame, wParam, lParam);
            break;
        case WM_CLOSE:
            // A close message from outside (a task list's "End task", another
            // program) ends every view as the close button does: under
            // "Protected" only with the root password.
            if (!ProtectedActionAllowed(frame)) return 0;
            break;
        // A minimised frame is a small strip with no caption, system menu or
        // task bar button to come back through, and the host stays hidden
        // behind it: a click on the strip brings the frame back. The click
        // may reach a view lying where the strip is; the cursor question
        // comes up to the frame first either way.
        case WM_SETCURSOR:
            if (IsIconic(frame) && IsClickOnStrip(HIWORD(lParam))) {
                RestoreMinimizedFrame(frame);
                return TRUE;
            }
            break;
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            if (IsIconic(frame)) {
                RestoreMinimizedFrame(frame);
                return 0;
            }
            break;
        case WM_INITMENUPOPUP: UpdateViewMenu(reinterpret_cast<HMENU>(wParam)); return 0;
        case WM_MOUSEWHEEL: return OnWheel(frame, wParam, lParam);
        default: break;
    }
    return DefWindowProcA(frame, message, wParam, lParam);
}
