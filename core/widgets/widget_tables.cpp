/*
 * Plain tables and arithmetic behind the tool bar, its pop-up menus, the tray menu, the camera
 * list and tooltip placement, with no window calls. Layout, hit test and command lookup all share
 * the 32-pixel cell. The view-mode menu builder either filters a fixed row per 360-degree mode or
 * lists the wide-lens modes with the current one marked. The remaining helpers cap the camera slot
 * count, escape menu texts and clamp a tooltip's place to the screen.
 */
#include "core/widgets/widget_tables.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "core/view/camera_store.h"

namespace {

// Zero is both the separator and the value-initialised fill at the end of each shorter row, so the
// builder cannot tell them apart and trims trailing ones.
constexpr int kSeparator = 0;

// The 360-degree view-mode lists, by current mode: every other mode's
// command once, grouped by separators; the auto-pan speed tail where the
// modes pan.
constexpr int kViewModeLists[11][kMaxViewModeMenuEntries] = {
    {2657, 2659, kSeparator, 2661, 2662, 2671, 2672, kSeparator, 2673, 2656, 931, 2668, kSeparator, 2660},
    {2657, 2658, kSeparator, 2661, 2662, 2671, 2672, kSeparator, 2673, 2656, 931, 2668},
    {2657, 2658, 2659, kSeparator, 2662, 2671, 2672, kSeparator, 2673, 2656, 931, 2668, kSeparator, 2660},
    {2658, 2659, kSeparator, 2661, 2662, 2671, 2672, kSeparator, 2673, 931, 2656, 2668},
    {2657, 2658, 2659, kSeparator, 2661, 2671, 2672, kSeparator, 2673, 2656, 931, 2668, kSeparator, 2660},
    {2657, 2658, 2659, kSeparator, 2661, 2662, 2671, 2672, kSeparator, 2673, 2656, 2668},
    {2657, 2658, 2659, kSeparator, 2661, 2662, 2671, 2672, kSeparator, 2673, 931, 2656},
    {2657, 2658, 2659, kSeparator, 2661, 2662, 2671, 2672, kSeparator, 2673, 931, 2668},
    {2657, 2658, 2659, kSeparator, 2661, 2662, 2672, kSeparator, 2673, 931, 2656, 2668, kSeparator, 2660},
    {2657, 2658, 2659, 931, kSeparator, 2661, 2662, 2671, kSeparator, 2673, 2656, 2668, kSeparator, 2660},
    {2657, 2658, 2659, kSeparator, 2661, 2662, 2671, 2672, kSeparator, 2656, 2668, 931, kSeparator, 2660},
};

// The wide-lens items in menu order and the wideMode each selects.
constexpr int kWideItems[7] = {2670, 2664, 2665, 2655, 2666, 2667, 2669};
// kWideModes[i] is the wideMode that marks kWideItems[i] as current; a wideMode found in neither
// list, e.g. 7, marks nothing.
constexpr int kWideModes[7] = {5, 1, 0, 6, 2, 3, 4};

// Lens types 8 and 9 get the wide list instead of a 360-degree row.
bool IsWideLensType(int lensType) { return lensType == 8 || lensType == 9; }

}  // namespace

// The {0, 0} entries are separators.
const TrayMenuEntry kTrayMenu[kTrayMenuCount] = {
    {kTrayCommandRestore, 915}, {0, 0}, {kTrayCommandPlayback, 912}, {0, 0}, {kTrayCommandExit, 907},
};

// Buttons are added in a fixed order, so index 0 is always the view-mode menu. The width adds one
// pixel for the closing divider, e.g. four buttons give 4 * 32 + 1 = 129.
ToolbarLayout LayoutToolbarKinds(int cameraCount, int layoutCount) {
    ToolbarLayout layout{};
    layout.kinds[layout.count++] = kToolbarViewModeMenu;
    layout.kinds[layout.count++] = kToolbarPlayback;
    layout.kinds[layout.count++] = kToolbarSnapshot;
    if (cameraCount > 1) layout.kinds[layout.count++] = kToolbarCameraMenu;
    if (layoutCount > 2) layout.kinds[layout.count++] = kToolbarFullScreen;
    layout.width = layout.count * kToolbarCell + 1;
    return layout;
}

// Integer division picks the cell: x 127 gives 3, while x 128 gives 4, which with count 4 is past
// the last button and returns -1. y must lie in 0..31.
int ToolbarButtonAt(int x, int y, int count) {
    if (x < 0 || y < 0 || y >= kToolbarCell) return -1;
    const int index = x / kToolbarCell;
    return index < count ? index : -1;
}

// The full-screen button sends the toggle's opposite state: 917 while the view is shown alone,
// else 916. Both menus return 0.
int ToolbarCommandOf(int kind, bool viewShownAlone) {
    switch (kind) {
        case kToolbarSnapshot: return kCommandSnapshot;
        case kToolbarPlayback: return kCommandPlayback;
        case kToolbarFullScreen: return viewShownAlone ? kCommandRestoreGrid : kCommandSoloView;
        default: return 0;
    }
}

int NormalisedViewMode360(int mode) { return mode >= 0 && mode <= 10 ? mode : 0; }

// Lens types 1 and 10 get no menu. add silently drops entries beyond capacity, so n never exceeds
// it.
int ToolbarViewModeMenu(int lensType, int viewMode360, int wideMode, MenuEntry* out, int capacity) {
    if (lensType == 1 || lensType == 10) return 0;
    int n = 0;
    auto add = [&](int command, bool current) {
        if (n < capacity) out[n++] = MenuEntry{command, current};
    };
    if (IsWideLensType(lensType)) {
        for (int i = 0; i < 7; ++i) add(kWideItems[i], kWideModes[i] == wideMode);
        return n;
    }
    // A separator only between items (the rows end in a zero fill).
    for (int command : kViewModeLists[NormalisedViewMode360(viewMode360)])
        if (command != kSeparator || (n > 0 && out[n - 1].command != kSeparator)) add(command, false);
    while (n > 0 && out[n - 1].command == kSeparator) --n;
    // Trailing separators are trimmed by now, including one that the capacity left last: capacity
    // 3 for mode 0 writes 2657, 2659 and a separator, and 2 is returned.
    return n;
}

// Zero or a negative size gives 0; otherwise StoreSlotCount's count, capped at the 2000 commands
// from 28000 to 29999.
int CameraListSlotCount(long long fileSize) {
    if (fileSize <= 0) return 0;
    return static_cast<int>(std::min<long long>(StoreSlotCount(fileSize), kCameraMenuMaxSlots));
}

// strnlen stops at the field's size, so an unterminated location is never read past. Each '&'
// needs two bytes, and a character that would not fit with the terminator ends the copy, so a
// doubled '&' is never split: 'AB&CD' into 4 bytes gives 'AB'.
void CameraMenuText(const CameraRecord& record, int slot, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    const size_t length = strnlen(record.location, sizeof record.location);
    if (length == 0) {
        // Slots count from 0, so slot 6 reads "Camera 7"; snprintf truncates to outSize.
        std::snprintf(out, outSize, "Camera %d", slot + 1);
        return;
    }
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = record.location[i];
        const size_t need = c == '&' ? 2 : 1;
        if (n + need >= outSize) break;
        out[n++] = c;
        if (c == '&') out[n++] = '&';
    }
    out[n] = '\0';
}

// A null or empty text fits nowhere.
bool ToolTipTextFits(const wchar_t* text) {
    if (!text || !text[0]) return false;
    return std::wcslen(text) <= static_cast<size_t>(kToolTipMaxChars);
}

// The right and bottom are clamped first, then the left and top, so a tip wider than the screen
// starts at 0 and its start shows: width 2000 on 1024 gives -976, then 0.
TipPlace PlaceToolTip(int left, int bottom, int width, int height, int screenWidth, int screenHeight) {
    TipPlace p{left, bottom};
    if (p.x + width > screenWidth) p.x = screenWidth - width;
    if (p.y + height > screenHeight) p.y = screenHeight - height;
    if (p.x < 0) p.x = 0;
    if (p.y < 0) p.y = 0;
    return p;
}
