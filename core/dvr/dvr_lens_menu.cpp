// EnableLensMenuItems: the view-mode items of the player's, a live view's
// and the snapshot windows' menus for a record's lens type and mode.
#include <windows.h>

#include "core/dewarp/lens_geometry.h"
#include "core/view/view_calls.h"

namespace {

// All ten items also appear in kModeItems. Plain and wide lenses gray them, and a 360 lens checks
// and enables them by mode.
const int k360Items[] = {2656, 2657, 2659, 2661, 2662, 2668, 2671, 2672, 2673, 931};
const int k180Items[] = {2655, 2664, 2665, 2666, 2667, 2669, 2670};
const int kZoomMoveFirst = 2020;
const int kZoomMoveLast = 2025;
const int kAutoPanSpeed = 2660;

// 360-degree items and the mode each selects.
struct ModeItem {
    int command;
    int mode;
};
const ModeItem kModeItems[] = {{2659, 1}, {2661, 2}, {2657, 3}, {2662, 4}, {931, 5},
                               {2668, 6}, {2656, 7}, {2671, 8}, {2672, 9}, {2673, 10}};

// MF_BYCOMMAND makes id a command id, not a menu position.
void Enable(HMENU menu, int id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

void EnableZoomMove(HMENU menu, bool on) {
    for (int id = kZoomMoveFirst; id <= kZoomMoveLast; ++id) Enable(menu, id, on);
}

}  // namespace

void EnableLensMenuItems(HMENU menu, const CameraRecord* record) {
    if (!menu || !record) return;
    const int lens = record->lensType;
    // A plain lens grays every view-mode item. The range 2663 to 2673 overlaps both lists.
    if (IsPlainLens(lens)) {
        for (int id : k360Items) Enable(menu, id, false);
        for (int id : k180Items) Enable(menu, id, false);
        Enable(menu, 2658, false);
        for (int id = 2663; id <= 2673; ++id) Enable(menu, id, false);
        EnableZoomMove(menu, false);
        Enable(menu, kAutoPanSpeed, false);
        return;
    }
    // A wide lens enables only the 180 items and zoom/move, and grays 2658 and the 360 items.
    if (IsWideLens(lens)) {
        for (int id : k360Items) Enable(menu, id, false);
        Enable(menu, 2658, false);
        Enable(menu, kAutoPanSpeed, false);
        EnableZoomMove(menu, true);
        for (int id : k180Items) Enable(menu, id, true);
        return;
    }
    // A 360 lens: each mode item is checked and grayed when it is record->viewMode360, and
    // otherwise unchecked and enabled. Item 2658 is not changed here.
    for (int id : k180Items) Enable(menu, id, false);
    EnableZoomMove(menu, true);
    Enable(menu, kAutoPanSpeed, true);
    for (const ModeItem& item : kModeItems) {
        const bool current = record->viewMode360 == item.mode;
        CheckMenuItem(menu, item.command, MF_BYCOMMAND | (current ? MF_CHECKED : MF_UNCHECKED));
        Enable(menu, item.command, !current);
    }
}
