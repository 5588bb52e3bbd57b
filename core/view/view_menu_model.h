// The view's context menu as data: which items, submenus, checks and grey
// items a view shows for its caller id, lens type, view mode and state.
// context_menu.cpp turns the model into a Win32 menu; tests read it as is.
#pragma once

#include <string>
#include <vector>

struct MenuNode {
    enum class Kind { Item, Separator, Submenu, TrackMenu };
    Kind kind = Kind::Item;
    // An item's command; a submenu's text id; the TrackMenu's left-out
    // layout command (0 for none).
    int id = 0;
    // The item's text id (its command unless noted); 0 with `text`.
    int textId = 0;
    const char* text = nullptr;  // a fixed text (the auto-pan speeds)
    bool checked = false;
    bool grayed = false;
    std::vector<MenuNode> children;
};

// What the menu depends on.
struct ViewMenuState {
    int callerId = 0;
    int layoutCount = 1;
    bool fullScreen = false;
    bool showLocation = false;
    bool lockScreen = false;
    bool soloViewShown = false;  // a view is shown alone over its monitor
    bool inputLock = false;      // a grid view, which obeys the input lock
    bool stopped = false;
    bool paused = false;         // this view
    bool anyPaused = false;      // of the views of the table
    bool allPaused = false;
    bool hasFrame = false;       // a current frame
    bool hasOutput = false;      // output bits
    int lensType = 2;
    int mode360 = 0;
    int wideMode = 0;
    int cameraType = 0;
    bool recording = false;      // the recording switch
    bool motionRecording = false;
    bool playerOpen = false;     // a DVR player is open
};

std::vector<MenuNode> BuildViewMenuModel(const ViewMenuState& state);

// The "TrackMenu" command of a layout count; 0 for none.
int LayoutCommandFor(int layoutCount);

// A compact text of a menu: items by command ("*" checked, "~" grey, a
// fixed text in quotes, a text id other than the command after "="), "|"
// separators, "id[...]" submenus, "Track-<id>" for the layout menu.
std::string DescribeMenu(const std::vector<MenuNode>& menu);
