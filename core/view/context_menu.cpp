// The view's context menu from its model, and the frame menu's state.
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "core/dewarp/lens_geometry.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_commands.h"
#include "core/view/view_lock.h"
#include "core/view/view_menu_model.h"
#include "core/view/view_navigation.h"
#include "resources/zentri360/zentri360_ids.h"

// Nonzero only while TrackPopupMenu runs its modal loop in BuildViewContextMenu.
int g_contextMenuOpen = 0;

namespace {

// The state the menu depends on, for a view.
ViewMenuState MenuStateOf(const ViewContext* v) {
    // Snapshots the global and per-view flags that BuildViewMenuModel is given.
    ViewMenuState s;
    s.callerId = GetCallerId();
    s.layoutCount = g_layoutCount;
    s.fullScreen = g_fullScreen != 0;
    s.showLocation = g_showLocation != 0;
    s.lockScreen = g_lockScreen != 0;
    s.soloViewShown = g_soloView.active != 0;
    s.inputLock = v->inputLock != 0;
    s.stopped = v->stopped != 0;
    s.paused = v->pauseState != 0;
    bool any = false, all = true;
    // Capped at kMaxViews so the loop never reads past g_viewWindows; closed or empty slots are
    // skipped.
    const int count = g_layoutCount < kMaxViews ? g_layoutCount : kMaxViews;
    for (int i = 0; i < count; ++i) {
        const ViewContext* each = g_viewWindows[i] && IsWindow(g_viewWindows[i]) ? ViewOf(g_viewWindows[i]) : nullptr;
        if (!each) continue;
        any = any || each->pauseState != 0;
        all = all && each->pauseState != 0;
    }
    // Both aggregates include this view, and allPaused needs at least one pause: with no live
    // views and this view running, both are false. With three views of which two are paused,
    // anyPaused is true and allPaused is false.
    s.anyPaused = any || s.paused;
    s.allPaused = all && (any || s.paused);
    s.hasFrame = v->currentFrame != nullptr;
    s.hasOutput = v->outputBits != nullptr;
    s.lensType = v->record.lensType;
    s.mode360 = v->record.viewMode360;
    s.wideMode = v->record.wideMode;
    s.cameraType = v->record.cameraType;
    s.recording = g_dvrRecording != 0;
    s.motionRecording = v->record.motionRecording != 0;
    s.playerOpen = g_dvrFrameWindow && IsWindow(g_dvrFrameWindow);
    return s;
}

// Removes the item with the command wherever it sits in the menu.
void RemoveCommand(HMENU menu, UINT command) {
    // Walks from the last item down so a deletion doesn't shift positions still to visit; submenus
    // are searched recursively but never removed themselves.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            RemoveCommand(sub, command);
        } else if (GetMenuItemID(menu, i) == command) {
            DeleteMenu(menu, i, MF_BYPOSITION);
        }
    }
}

// The language library's layout menu, its popups moved into `into`.
void AppendTrackMenu(HMENU into, int leftOut) {
    // Loaded fresh each time, because its popups are moved into the context menu and destroyed
    // with it.
    HMENU track = g_languageLibrary ? LoadMenuA(g_languageLibrary, Z360_MENU_TRACKMENU) : nullptr;
    if (!track) return;
    // A leftOut of 0 removes nothing; any other value deletes that command at every depth first.
    if (leftOut) RemoveCommand(track, static_cast<UINT>(leftOut));
    while (GetMenuItemCount(track) > 0) {
        // Always item 0: each pass removes the first item, so the loop ends when track is empty.
        // Popups are detached with RemoveMenu so that DestroyMenu(track) leaves the handles now
        // owned by into alone.
        wchar_t text[128] = L"";
        GetMenuStringW(track, 0, text, 128, MF_BYPOSITION);
        if (HMENU popup = GetSubMenu(track, 0)) {
            RemoveMenu(track, 0, MF_BYPOSITION);
            AppendMenuW(into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text);
        } else {
            const UINT id = GetMenuItemID(track, 0);
            DeleteMenu(track, 0, MF_BYPOSITION);
            AppendMenuW(into, MF_STRING, id, text);
        }
    }
    DestroyMenu(track);
}

// Turns the model's node tree into menu items recursively; an item with literal text uses it as
// ANSI, otherwise it uses the resource string of textId. A submenu whose popup cannot be created
// is dropped along with its children.
void AppendNodes(HMENU menu, const std::vector<MenuNode>& nodes) {
    for (const MenuNode& n : nodes) {
        switch (n.kind) {
            case MenuNode::Kind::Separator: AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); break;
            case MenuNode::Kind::TrackMenu: AppendTrackMenu(menu, n.id); break;
            case MenuNode::Kind::Submenu: {
                HMENU sub = CreatePopupMenu();
                if (!sub) break;
                AppendNodes(sub, n.children);
                AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), LoadResString(n.textId));
                break;
            }
            case MenuNode::Kind::Item: {
                UINT flags = MF_STRING;
                if (n.checked) flags |= MF_CHECKED;
                if (n.grayed) flags |= MF_GRAYED;
                if (n.text) {
                    AppendMenuA(menu, flags, static_cast<UINT_PTR>(n.id), n.text);
                } else {
                    AppendMenuW(menu, flags, static_cast<UINT_PTR>(n.id), LoadResString(n.textId));
                }
                break;
            }
        }
    }
}

void EnableItem(HMENU menu, UINT id, bool enabled) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace

HMENU CreateViewContextMenu(HWND window) {
    ViewContext* v = ViewOf(window);
    if (!v) return nullptr;
    CameraRecord& r = v->record;
    // A 360 lens mode outside 0..10 is reset to 0 under the view lock before the menu state reads
    // it.
    if (Is360Lens(r.lensType) && (r.viewMode360 < 0 || r.viewMode360 > 10)) {
        // The capture thread renders with the mode.
        ViewLock lock(v);
        r.viewMode360 = 0;
    }
    HMENU menu = CreatePopupMenu();
    if (menu) AppendNodes(menu, BuildViewMenuModel(MenuStateOf(v)));
    return menu;
}

void BuildViewContextMenu(HWND window, WPARAM, LPARAM point, int) {
    HMENU menu = CreateViewContextMenu(window);
    if (!menu) return;
    RECT w{};
    GetWindowRect(window, &w);
    // TrackPopupMenu returns only after the menu closes and posts the choice to window as
    // WM_COMMAND, so the flag covers exactly the time the menu is up. The point is taken relative
    // to the window's top-left corner and nudged 5 pixels right.
    g_contextMenuOpen = 1;
    TrackPopupMenu(menu, TPM_LEFTBUTTON, w.left + PointX(point) + 5, w.top + PointY(point), 0, window,
                   nullptr);
    g_contextMenuOpen = 0;
    DestroyMenu(menu);
}

void UpdateViewMenu(HMENU menu) {
    // Only the single-view layout is refreshed, and its one view is read from g_viewWindows[0];
    // playback is grayed for caller id 1.
    if (g_layoutCount != 1 || !menu) return;
    EnableItem(menu, Z360_ID_DVR_PLAYBACK, GetCallerId() != 1);
    CheckMenuItem(menu, Z360_ID_SHOW_LOCATION, MF_BYCOMMAND | (g_showLocation ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, Z360_IDC_DVR_MOTION_BLOCK, MF_BYCOMMAND | (gfMotionBlock ? MF_CHECKED : MF_UNCHECKED));
    const ViewContext* v = g_viewWindows[0] && IsWindow(g_viewWindows[0]) ? ViewOf(g_viewWindows[0]) : nullptr;
    if (v) {
        EnableItem(menu, Z360_ID_RESTART, v->pauseState != 0);
        EnableItem(menu, Z360_ID_PAUSE, v->pauseState == 0);
        EnableLensMenuItems(menu, &v->record);
    }
    // While recording, the items follow the mode: on motion, continuous and mask editing are
    // enabled and on-motion is grayed, and the reverse otherwise; with no view, onMotion is false.
    // When not recording, all four are grayed.
    if (g_dvrRecording) {
        const bool onMotion = v && v->record.motionRecording;
        EnableItem(menu, Z360_ID_RECORD_CONTINUOUS, onMotion);
        EnableItem(menu, Z360_ID_EDIT_MOTION_MASK, onMotion);
        EnableItem(menu, Z360_ID_RECORD_ON_MOTION, !onMotion);
        EnableItem(menu, Z360_IDC_DVR_MOTION_BLOCK, true);
    } else {
        for (int id : {Z360_ID_RECORD_CONTINUOUS, Z360_ID_RECORD_ON_MOTION, Z360_ID_EDIT_MOTION_MASK,
                       Z360_IDC_DVR_MOTION_BLOCK})
            EnableItem(menu, static_cast<UINT>(id), false);
    }
}
