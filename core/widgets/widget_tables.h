// The data of the core's own widgets, apart from their windows: which
// buttons the floating tool bar shows and what they send, the view-mode
// menus it offers, the tray icon's menu, how many cameras "Config.ure"
// lists, and where a tooltip goes. No windows.h: all of it is plain values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/view/camera_record.h"

// Tool bar button kinds; a kind's picture is the cell kind x 32 pixels from
// the left of the "Toolbar" bitmap.
enum ToolbarKind : int {
    kToolbarSnapshot = 0,
    kToolbarCameraMenu = 1,
    kToolbarViewModeMenu = 2,
    kToolbarPlayback = 3,
    kToolbarFullScreen = 4,
};
constexpr int kToolbarKindCount = 5;
constexpr int kToolbarCell = 32;           // cell width and bar height
constexpr int kToolbarCellCopyWidth = 33;  // a cell is drawn with its right divider

// Commands the tool bar sends to the view it serves.
constexpr int kCommandSnapshot = 920;
constexpr int kCommandPlayback = 910;
constexpr int kCommandSoloView = 916;    // the view alone over its monitor
constexpr int kCommandRestoreGrid = 917;  // back into its grid cell
constexpr int kCommandSwitchCamera = 904;  // the camera in the scratch record

// Commands of the camera menu: one per slot of the camera list.
constexpr int kCameraMenuFirst = 28000;
constexpr int kCameraMenuLast = 29999;
constexpr int kCameraMenuMaxSlots = kCameraMenuLast - kCameraMenuFirst + 1;

struct ToolbarLayout {
    int kinds[kToolbarKindCount];
    int count;
    int width;  // count x 32 + 1
};

// View-mode menu first, then playback and snapshot; the camera menu when
// more than one camera is listed; the full-screen toggle for layouts of more
// than two views.
ToolbarLayout LayoutToolbarKinds(int cameraCount, int layoutCount);

// The button under a client point of the bar, -1 outside the bar or past
// its last button.
int ToolbarButtonAt(int x, int y, int count);

// What pressing a kind sends to the served view (0 for the two menus).
int ToolbarCommandOf(int kind, bool viewShownAlone);

// One entry of a pop-up menu: a command (0 is a separator) and whether it
// is the current choice (checked and greyed).
struct MenuEntry {
    int command;
    bool current;
};
constexpr int kMaxViewModeMenuEntries = 16;

// The tool bar's view-mode menu for a lens type and view mode: none for
// lens types 1 and 10; for 180/90-degree lenses (8, 9) every wide mode with
// the current one marked; for 360-degree lenses every other 360 mode, a mode
// outside 0..10 counting as 0. Returns the number of entries written.
int ToolbarViewModeMenu(int lensType, int viewMode360, int wideMode, MenuEntry* out, int capacity);

// The view mode a 360-degree menu is built for (outside 0..10: 0).
int NormalisedViewMode360(int mode);

// The tray icon's menu, bottom to top as the operator reads it from the
// tray: the command and the language library text it shows (0: separator).
struct TrayMenuEntry {
    int command;
    int textId;
};
constexpr int kTrayCommandRestore = 915;
constexpr int kTrayCommandPlayback = 910;
constexpr int kTrayCommandExit = 907;
constexpr int kTrayMenuCount = 5;
extern const TrayMenuEntry kTrayMenu[kTrayMenuCount];

// The number of slots the camera list reads from a "Config.ure" of this
// size (StoreSlotCount), never more than the camera menu has commands.
int CameraListSlotCount(long long fileSize);

// The camera menu's text of a slot: its location, read no further than the
// field (a stored record need not end it), with "&" doubled so that the
// menu shows it as typed; an empty location reads "Camera <slot + 1>".
void CameraMenuText(const CameraRecord& record, int slot, char* out, size_t outSize);

// Tooltips show at most 99 characters; an empty or longer text shows none.
constexpr int kToolTipMaxChars = 99;
bool ToolTipTextFits(const wchar_t* text);

// Where a tooltip of width x height goes for a control whose screen
// rectangle starts at left and ends at bottom: below the control from its
// left edge, pulled in so that it ends inside the screen, never above or
// left of the screen's origin.
struct TipPlace {
    int x;
    int y;
};
TipPlace PlaceToolTip(int left, int bottom, int width, int height, int screenWidth, int screenHeight);
