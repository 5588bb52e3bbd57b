#include "core/widgets/toolbar.h"

#include <windowsx.h>

#include <climits>

#include "core/motion/mask_editor.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_store.h"
#include "core/view/ui_busy.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_lock.h"
#include "core/view/view_window.h"
#include "core/widgets/camera_list.h"

ToolbarState g_toolbar = {};

namespace {

constexpr int kCreateX = -300;
constexpr int kCreateY = 300;
constexpr int kCreateWidth = 129;
constexpr int kParkX = -500;
constexpr int kParkY = -100;
constexpr int kParkWidth = 97;
constexpr int kBottomInset = 33;  // the bar's top is this far above the view's bottom
constexpr int kMenuOffset = 5;    // pop-up menus open below right of the cursor
constexpr int kToolbarAlpha = 75;

bool ServedViewAlive() { return g_toolbar.servedView && IsWindow(g_toolbar.servedView); }

// Placing or parking the bar gives the keyboard to view 0 of the grid, but
// only when the keyboard is in the frame or on the bar already: a view
// that moves or resizes must not take the focus from a dialog or another
// window the operator works in.
void FocusFirstView() {
    HWND view0 = g_viewWindows[0];
    if (!view0 || !IsWindow(view0)) return;
    HWND frame = GetAncestor(view0, GA_ROOT);
    HWND focus = GetFocus();
    const bool inFrame = focus ? (focus == g_toolbar.window || focus == frame || IsChild(frame, focus))
                               : GetActiveWindow() == frame;
    if (inFrame && focus != view0) SetFocus(view0);
}

// Puts the bar on top of every window, on the display as well as in the
// system's order of windows. The bar is owned by the frame and both are
// topmost, so the system counts the bar above the frame at all times and
// takes a placement on top for no change; but the display may have stacked
// the frame over it (a frame shown, exposed or activated after the bar was
// placed), hiding the bar and handing its clicks to the view below. The
// bar leaves the topmost windows and comes back on top of them, a real
// change that the display follows.
void RaiseToolbar(HWND window) {
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

bool PointerOverToolbar() {
    if (!g_toolbar.window) return false;
    POINT p;
    RECT r;
    return GetCursorPos(&p) && GetWindowRect(g_toolbar.window, &r) && PtInRect(&r, p);
}

void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (HDC memory = g_toolbar.bitmap ? CreateCompatibleDC(dc) : nullptr) {
        HGDIOBJ old = SelectObject(memory, g_toolbar.bitmap);
        for (int i = 0; i < g_toolbar.layout.count; ++i)
            BitBlt(dc, i * kToolbarCell, 0, kToolbarCellCopyWidth, kToolbarCell, memory,
                   g_toolbar.layout.kinds[i] * kToolbarCell, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(window, &ps);
}

// The bar belongs to its frame while the frame is the window the operator
// works in: in front with the keyboard (or the bar itself is), shown and
// usable. A window that opens over the grid (the player, a snapshot
// window, a dialog) takes the front, and the bar stays out of its way.
bool FrameInFront() {
    HWND frame = g_toolbar.window ? GetWindow(g_toolbar.window, GW_OWNER) : nullptr;
    if (!frame || !IsWindowVisible(frame) || IsIconic(frame) || !IsWindowEnabled(frame)) return false;
    const HWND front = GetForegroundWindow();
    return front == frame || front == g_toolbar.window;
}

LRESULT OnHover(HWND view) {
    if (ToolbarDialogOpen() || !view || !IsWindow(view) || !FrameInFront() || !IsWindowVisible(view)) return 0;
    POINT cursor;
    if (!GetCursorPos(&cursor)) return 0;
    if (cursor.x == g_toolbar.lastCursor.x && cursor.y == g_toolbar.lastCursor.y) return 0;
    g_toolbar.lastCursor = cursor;
    g_toolbar.lastActivity = GetTickCount();
    if (view != g_toolbar.servedView) {
        g_toolbar.servedView = view;
        PlaceToolbar(1);
    }
    if (g_toolbar.window && !IsWindowVisible(g_toolbar.window)) ShowWindow(g_toolbar.window, SW_SHOWNA);
    return 0;
}

void OnTimer() {
    if (!g_toolbar.servedView) return;
    // The served view hidden (its frame hidden for a correction, the views
    // hidden while it runs): the bar goes with it.
    if (!IsWindow(g_toolbar.servedView) || !IsWindowVisible(g_toolbar.servedView)) {
        StandToolbarAside();
        return;
    }
    if (ToolbarDialogOpen()) return;
    const DWORD now = GetTickCount();
    // A menu of the bar, or the pointer resting on the bar, keeps it there.
    if (g_toolbar.menuOpen || PointerOverToolbar()) {
        g_toolbar.lastActivity = now;
        return;
    }
    if (IsMaskZoneEditorOpen()) return;
    if (now - g_toolbar.lastActivity > kToolbarParkAfterMs) {
        PlaceToolbar(0);
        return;
    }
    // Whatever came over the placed bar since, it is on top again; never
    // over an open menu (no dialog is open here).
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    const bool inMenu =
        GetGUIThreadInfo(GetCurrentThreadId(), &gui) && (gui.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE));
    if (!inMenu && g_toolbar.window && IsWindowVisible(g_toolbar.window)) RaiseToolbar(g_toolbar.window);
}

void RunMenu(void (*menu)()) {
    g_toolbar.menuOpen = 1;
    menu();
    g_toolbar.menuOpen = 0;
    g_toolbar.lastActivity = GetTickCount();
}

void Act(int index) {
    HWND view = g_toolbar.servedView;
    if (!view || !IsWindow(view)) return;
    SetFocus(view);
    const int kind = g_toolbar.layout.kinds[index];
    switch (kind) {
        case kToolbarCameraMenu: RunMenu(ShowCameraMenu); return;
        case kToolbarViewModeMenu: RunMenu(BuildToolbarMenu); return;
        case kToolbarFullScreen:
            SendMessageA(view, WM_COMMAND, ToolbarCommandOf(kind, g_soloView.active != 0), 0);
            // The view now covers its monitor or is back in its cell: every
            // window under the old place is drawn again.
            InvalidateRect(nullptr, nullptr, TRUE);
            PlaceToolbar(1);
            g_toolbar.servedView = nullptr;
            return;
        default: SendMessageA(view, WM_COMMAND, ToolbarCommandOf(kind, false), 0); return;
    }
}

void OnButtonUp(HWND window, int x, int y) {
    const int pressed = g_toolbar.pressedIndex;
    g_toolbar.pressedIndex = -1;
    if (GetCapture() == window) ReleaseCapture();
    // The button under the release point, -1 off the bar: a press that ends
    // on another button or outside the bar does nothing.
    const int index = ToolbarButtonAt(x, y, g_toolbar.layout.count);
    g_toolbar.hoverIndex = index;
    if (pressed >= 0 && pressed == index) Act(index);
}

void OnCameraCommand(int command) {
    const int slot = command - kCameraMenuFirst;
    if (slot < 0 || slot >= g_cameraList.count || !g_cameraList.slots || !ServedViewAlive()) return;
    g_scratchRecord = g_cameraList.slots[slot].record;
    PostMessageA(g_toolbar.servedView, WM_COMMAND, kCommandSwitchCamera, 0);
}

typedef BOOL(WINAPI* SetLayeredWindowAttributesProc)(HWND, COLORREF, BYTE, DWORD);

}  // namespace

HWND ToolbarWindow() { return g_toolbar.window; }

bool ToolbarDialogOpen() {
    if (g_uiBusy != 0 || IsMotionMaskEditorOpen()) return true;
    // A modal dialog on a view or on the frame disables the frame while it
    // runs, and a view marks itself busy for its dialogs and editors.
    HWND view0 = g_viewWindows[0];
    if (view0 && IsWindow(view0) && !IsWindowEnabled(GetAncestor(view0, GA_ROOT))) return true;
    for (HWND view : g_viewWindows) {
        if (!view || !IsWindow(view)) continue;
        const ViewContext* context = ViewOf(view);
        if (context && context->busy) return true;
    }
    return false;
}

void LayoutToolbarButtons() { g_toolbar.layout = LayoutToolbarKinds(g_cameraList.count, g_layoutCount); }

int CreateToolbar(HWND owner) {
    if (g_toolbar.window && IsWindow(g_toolbar.window)) DestroyWindow(g_toolbar.window);
    g_toolbar = ToolbarState{};
    LayoutToolbarButtons();
    g_toolbar.lastCursor = POINT{INT_MIN, INT_MIN};
    g_toolbar.hoverIndex = g_toolbar.pressedIndex = -1;
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kToolbarClassName, "",
                                  WS_POPUP | WS_VISIBLE, kCreateX, kCreateY, kCreateWidth, kToolbarCell, owner,
                                  nullptr, g_moduleHandle, nullptr);
    if (!window) return 0;
    SetWindowAlpha(window, kToolbarAlpha);
    return 1;
}

BOOL SetWindowAlpha(HWND window, int alpha) {
    static SetLayeredWindowAttributesProc setLayered = [] {
        HMODULE user32 = GetModuleHandleA("user32");
        return user32 ? reinterpret_cast<SetLayeredWindowAttributesProc>(
                            reinterpret_cast<void*>(GetProcAddress(user32, "SetLayeredWindowAttributes")))
                      : nullptr;
    }();
    if (!setLayered) return 0;
    SetLastError(0);
    const LONG style = GetWindowLongA(window, GWL_EXSTYLE);
    if (!SetWindowLongA(window, GWL_EXSTYLE, style | WS_EX_LAYERED) && GetLastError() != 0) return 0;
    return setLayered(window, RGB(255, 255, 255), static_cast<BYTE>(alpha), LWA_COLORKEY);
}

void PlaceToolbar(int show) {
    HWND window = g_toolbar.window;
    if (!window) return;
    if (show) {
        if (!ServedViewAlive()) return;
        RECT client;
        GetClientRect(g_toolbar.servedView, &client);
        MapWindowPoints(g_toolbar.servedView, nullptr, reinterpret_cast<POINT*>(&client), 2);
        SetWindowPos(window, HWND_TOPMOST, client.right - g_toolbar.layout.width, client.bottom - kBottomInset,
                     g_toolbar.layout.width, kToolbarCell, SWP_NOACTIVATE);
        RaiseToolbar(window);
    } else {
        g_toolbar.servedView = nullptr;
        SetWindowPos(window, nullptr, kParkX, kParkY, kParkWidth, kToolbarCell, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    FocusFirstView();
}

void StandToolbarAside() {
    HWND window = g_toolbar.window;
    if (!window) return;
    g_toolbar.servedView = nullptr;
    if (IsWindowVisible(window))
        SetWindowPos(window, nullptr, kParkX, kParkY, kParkWidth, kToolbarCell,
                     SWP_NOACTIVATE | SWP_NOZORDER | SWP_HIDEWINDOW);
}

void ToolbarFrameChanged(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_toolbar.window || GetWindow(g_toolbar.window, GW_OWNER) != frame) return;
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE && reinterpret_cast<HWND>(lParam) != g_toolbar.window)
                StandToolbarAside();
            return;
        case WM_ENABLE:
            if (!wParam) StandToolbarAside();
            return;
        case WM_WINDOWPOSCHANGED:
            if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) StandToolbarAside();
            return;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) StandToolbarAside();
            return;
        default: return;
    }
}

void ShowCameraMenu() {
    if (!ServedViewAlive() || g_cameraList.count <= 1 || !g_cameraList.slots) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    const ViewContext* view = ViewOf(g_toolbar.servedView);
    for (int slot = 0; slot < g_cameraList.count; ++slot) {
        const CameraRecord& record = g_cameraList.slots[slot].record;
        char text[2 * sizeof record.location + 1];
        CameraMenuText(record, slot, text, sizeof text);
        UINT flags = MF_STRING;
        if (view && view->record.cameraId == record.cameraId) flags |= MF_CHECKED;
        AppendMenuA(menu, flags, kCameraMenuFirst + slot, text);
    }
    POINT cursor;
    GetCursorPos(&cursor);
    TrackPopupMenu(menu, TPM_LEFTBUTTON, cursor.x + kMenuOffset, cursor.y + kMenuOffset, 0, g_toolbar.window,
                   nullptr);
    DestroyMenu(menu);
}

void BuildToolbarMenu() {
    if (!ServedViewAlive()) return;
    ViewContext* view = ViewOf(g_toolbar.servedView);
    if (!view) return;
    CameraRecord& record = view->record;
    if (record.lensType == 1 || record.lensType == 10) return;
    if (record.lensType != 8 && record.lensType != 9) {
        const int mode = NormalisedViewMode360(record.viewMode360);
        if (mode != record.viewMode360) {
            // The capture thread renders with the mode.
            ViewLock lock(view);
            record.viewMode360 = mode;
        }
    }
    MenuEntry entries[kMaxViewModeMenuEntries];
    const int count =
        ToolbarViewModeMenu(record.lensType, record.viewMode360, record.wideMode, entries, kMaxViewModeMenuEntries);
    if (count == 0) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (int i = 0; i < count; ++i) {
        if (entries[i].command == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING;
        if (entries[i].current) flags |= MF_CHECKED | MF_GRAYED;
        AppendMenuW(menu, flags, entries[i].command, LoadResString(entries[i].command));
    }
    POINT cursor;
    GetCursorPos(&cursor);
    TrackPopupMenu(menu, TPM_LEFTBUTTON, cursor.x + kMenuOffset, cursor.y + kMenuOffset, 0, g_toolbar.servedView,
                   nullptr);
    DestroyMenu(menu);
}

LRESULT CALLBACK ToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            g_toolbar.bitmap = LoadBitmapA(g_moduleHandle, kToolbarBitmapName);
            if (!g_toolbar.bitmap) return -1;
            g_toolbar.window = window;
            SetTimer(window, kToolbarTimer, kToolbarTimerMs, nullptr);
            return 0;
        case WM_DESTROY:
            KillTimer(window, kToolbarTimer);
            if (g_toolbar.bitmap) DeleteObject(g_toolbar.bitmap);
            if (g_toolbar.window == window || !g_toolbar.window) {
                g_toolbar.bitmap = nullptr;
                g_toolbar.window = nullptr;
                g_toolbar.servedView = nullptr;
            }
            return 0;
        case WM_PAINT: Paint(window); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_TIMER:
            if (wParam == kToolbarTimer) OnTimer();
            return 0;
        case WM_TOOLBARHOVER: return OnHover(reinterpret_cast<HWND>(lParam));
        case WM_MOUSEMOVE:
            g_toolbar.hoverIndex = ToolbarButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), g_toolbar.layout.count);
            g_toolbar.lastActivity = GetTickCount();
            return 0;
        case WM_LBUTTONDOWN:
            g_toolbar.pressedIndex =
                ToolbarButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), g_toolbar.layout.count);
            SetCapture(window);
            return 0;
        case WM_LBUTTONUP: OnButtonUp(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != window) g_toolbar.pressedIndex = -1;
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) >= kCameraMenuFirst && LOWORD(wParam) <= kCameraMenuLast) {
                OnCameraCommand(LOWORD(wParam));
                return 0;
            }
            break;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
