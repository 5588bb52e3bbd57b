/*
 * Builds the view's context menu as a tree of MenuNode values from a ViewMenuState, and renders
 * such a tree as compact text. BuildViewMenuModel appends its sections to one vector in a fixed
 * order, choosing each by caller id, lens type and state. The anonymous helpers make items,
 * separators and submenus, and fill in the 360-mode, wide-mode and PTZ parts. LayoutCommandFor
 * supplies the id of the TrackMenu node. DescribeMenu walks the tree recursively to produce the
 * strings the tests compare.
 */
#include "core/view/view_menu_model.h"

#include <cstdio>
#include <initializer_list>

#include "core/dewarp/lens_geometry.h"

namespace {

// Sentinel inside AddItems lists; every command id listed in this file is positive, so -1 cannot
// collide with one.
constexpr int kSeparator = -1;

MenuNode Item(int id, int textId = 0) {
    MenuNode n;
    n.id = id;
    // A zero textId means the item shows its own command; a nonzero one overrides it, as Item(920,
    // 2100) does, which DescribeMenu prints as 920=2100.
    n.textId = textId ? textId : id;
    return n;
}

MenuNode Separator() {
    MenuNode n;
    n.kind = MenuNode::Kind::Separator;
    return n;
}

MenuNode Submenu(int textId) {
    MenuNode n;
    // A submenu keeps its text id in both id and textId, so DescribeMenu prints it as id[...].
    n.kind = MenuNode::Kind::Submenu;
    n.id = textId;
    n.textId = textId;
    return n;
}

// Items by command, kSeparator for a separator.
void AddItems(std::vector<MenuNode>& to, std::initializer_list<int> ids) {
    // Each entry becomes one node, in list order, and each S entry becomes a separator.
    for (int id : ids) to.push_back(id == kSeparator ? Separator() : Item(id));
}

constexpr int S = kSeparator;

// The view-mode items of a 360 lens: every mode but the current one.
void Add360Modes(std::vector<MenuNode>& to, int mode, int caller) {
    // The trailing separator and item are dropped for callers 2 and 128; only modes 0, 2, 4, 7, 8,
    // 9 and 10 append the tail at all.
    const bool tail = caller != 2 && caller != 128;
    // The picture utility has no automatic panning.
    const bool autoPan = caller != 128;
    auto addTail = [&] {
        if (tail) AddItems(to, {S, 2660});
    };
    // Each mode lists the mode commands except its own, in a slightly different order per mode:
    // for example, mode 3 puts 931 before 2656, and mode 10 moves 931 to the end.
    switch (mode) {
        case 0:
            AddItems(to, {2657, 2659, S, 2661, 2662, 2671, 2672, S, 2673, 2656, 931, 2668});
            addTail();
            break;
        // Modes 1 and 3 never get the tail, and neither do modes 5 and 6 below.
        case 1: AddItems(to, {2657, 2658, S, 2661, 2662, 2671, 2672, S, 2673, 2656, 931, 2668}); break;
        case 3: AddItems(to, {2658, 2659, S, 2661, 2662, 2671, 2672, S, 2673, 931, 2656, 2668}); break;
        default: {
            // Modes 2 and 4 to 10 share their head.
            AddItems(to, {2657});
            // Mode 4 for caller 128 therefore starts 2657 2659, with no 2658 and no tail.
            if (autoPan) AddItems(to, {2658});
            AddItems(to, {2659});
            switch (mode) {
                case 2:
                    AddItems(to, {S, 2662, 2671, 2672, S, 2673, 2656, 931, 2668});
                    addTail();
                    break;
                case 4:
                    AddItems(to, {S, 2661, 2671, 2672, S, 2673, 2656, 931, 2668});
                    addTail();
                    break;
                case 5: AddItems(to, {S, 2661, 2662, 2671, 2672, S, 2673, 2656, 2668}); break;
                case 6: AddItems(to, {S, 2661, 2662, 2671, 2672, S, 2673, 931, 2656}); break;
                case 7:
                    AddItems(to, {S, 2661, 2662, 2671, 2672, S, 2673, 931, 2668});
                    // Mode 7 appends the tail item without the separator that addTail would add.
                    if (tail) AddItems(to, {2660});
                    break;
                case 8:
                    AddItems(to, {S, 2661, 2662, 2672, S, 2673, 931, 2656, 2668});
                    addTail();
                    break;
                case 9:
                    AddItems(to, {931, S, 2661, 2662, 2671, S, 2673, 2656, 2668});
                    addTail();
                    break;
                case 10:
                    AddItems(to, {S, 2661, 2662, 2671, 2672, S, 2656, 2668, 931});
                    addTail();
                    break;
                // A mode above 10 would get only the head items; BuildViewMenuModel maps
                // out-of-range modes to 0 before calling.
                default: break;
            }
            break;
        }
    }
}

void AddWideModes(std::vector<MenuNode>& to, int mode) {
    // Pairs of command and the wide mode it selects; the array order is the menu order, not the
    // mode order.
    static constexpr int kItems[][2] = {{2670, 5}, {2664, 1}, {2665, 0}, {2666, 2}, {2655, 6}, {2667, 3}, {2669, 4}};
    for (const auto& item : kItems) {
        MenuNode n = Item(item[0]);
        // The current mode's item is checked and grayed rather than left out, so all seven items
        // always appear; wideMode 0 marks 2665.
        n.checked = n.grayed = item[1] == mode;
        to.push_back(n);
    }
}

MenuNode PtzMenu(int cameraType) {
    // Camera types 198 and 199 get only the move submenu, without its two trailing groups.
    const bool full = cameraType != 198 && cameraType != 199;
    MenuNode ptz = Submenu(3190);
    MenuNode move = Submenu(3261);
    AddItems(move.children, {3200, 3201, 3202, 3203, S, 3204, 3205});
    if (full) AddItems(move.children, {S, 3215, 3216, S, 3217, 3218});
    ptz.children.push_back(move);
    // The reduced menu stops here, so iris, focus, presets and speed are never added for it.
    if (!full) return ptz;
    MenuNode iris = Submenu(3260);
    AddItems(iris.children, {3213, 3212});
    MenuNode focus = Submenu(3262);
    AddItems(focus.children, {3211, 3210});
    MenuNode presets = Submenu(3264);
    // Two runs of eight preset commands, 3231..3238 and 3241..3248, split by one separator.
    for (int id = 3231; id <= 3238; ++id) presets.children.push_back(Item(id));
    presets.children.push_back(Separator());
    for (int id = 3241; id <= 3248; ++id) presets.children.push_back(Item(id));
    MenuNode speed = Submenu(3265);
    static const char* const kSpeeds[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    // The loop covers i from 0 to 10, matching the eleven entries of kSpeeds; commands run from
    // 3270 to 3280.
    for (int i = 0; i <= 10; ++i) {
        MenuNode n = Item(3270 + i);
        // Zeroing textId and setting text makes DescribeMenu print the quoted label, for example
        // 3275'5'.
        n.textId = 0;
        n.text = kSpeeds[i];
        speed.children.push_back(n);
    }
    ptz.children.push_back(iris);
    ptz.children.push_back(focus);
    ptz.children.push_back(presets);
    ptz.children.push_back(speed);
    return ptz;
}

}  // namespace

// Only the ten listed layout counts map to commands 2000..2009; any other count, such as 8 or 32,
// gives 0.
int LayoutCommandFor(int layoutCount) {
    switch (layoutCount) {
        case 1: return 2000;
        case 2: return 2001;
        case 4: return 2002;
        case 6: return 2003;
        case 9: return 2004;
        case 12: return 2005;
        case 15: return 2006;
        case 16: return 2007;
        case 20: return 2008;
        case 24: return 2009;
        default: return 0;
    }
}

std::vector<MenuNode> BuildViewMenuModel(const ViewMenuState& s) {
    std::vector<MenuNode> menu;
    const int caller = s.callerId;
    const bool browser = caller == 2, utility = caller == 128;

    // The shipped host's callers: their host runs the configuration library
    // and the core's settings and tools, and opens the layouts. In a grid or
    // full screen this menu is the only one the operator meets.
    const bool shippedHost = caller == 0 || caller == 1;

    // 1. The camera of the view, the host's camera list and new camera (the
    // configuration library) and the administrator password.
    if (shippedHost) AddItems(menu, {903, 2011, 2012, 2015});

    // 2. Screen options, camera control and the snapshot.
    if (!browser) {
        if (!utility) {
            MenuNode screen = Submenu(2654);
            MenuNode location = Item(1901);
            location.checked = s.showLocation;
            screen.children.push_back(location);
            if (caller == 0) AddItems(screen.children, {914});
            // Caller 4 never gets this group; the others get it with more than one layout or in
            // full screen, while 916/917 needs more than two layouts.
            if (caller != 4 && (s.layoutCount > 1 || s.fullScreen)) {
                AddItems(screen.children, {S, 913});
                if (s.layoutCount > 2) AddItems(screen.children, {s.soloViewShown ? 917 : 916});
            }
            // The lock toggle is offered to caller 0 only, in a view that obeys the input lock;
            // 3022 replaces 3021 while the screen is locked.
            if (caller == 0 && s.inputLock) AddItems(screen.children, {s.lockScreen ? 3022 : 3021});
            menu.push_back(screen);

            MenuNode control = Submenu(2653);
            // 1311 needs several layouts and a view that is not stopped.
            if (s.layoutCount > 1 && !s.stopped) AddItems(control.children, {1311});
            // 905 replaces 900 for a paused view; 908 appears once any view is paused, and 901
            // goes once all are.
            AddItems(control.children, {s.paused ? 905 : 900});
            if (s.anyPaused) AddItems(control.children, {908});
            if (!s.allPaused) AddItems(control.children, {901});
            menu.push_back(control);
        }
        if (s.hasFrame && s.hasOutput && !utility) {
            menu.push_back(Separator());
            // The snapshot needs both a frame and output bits, and it shows text 2100 instead of
            // its command.
            menu.push_back(Item(920, 2100));
        }
    }

    // 3. View modes.
    const bool lens360 = Is360Lens(s.lensType), wide = IsWideLens(s.lensType);
    if (lens360 || wide) {
        std::vector<MenuNode> modes;
        if (wide) {
            AddWideModes(modes, s.wideMode);
        } else {
            // A mode360 outside 0..10 is treated as mode 0, so mode 14 gives the mode-0 list, tail
            // included.
            Add360Modes(modes, s.mode360 < 0 || s.mode360 > 10 ? 0 : s.mode360, caller);
        }
        if (browser || utility) {
            menu.insert(menu.end(), modes.begin(), modes.end());
            // With a 360 lens, callers 2 and 128 see nothing but the mode items; a wide lens goes
            // on to the later sections.
            if (lens360) return menu;
        } else {
            MenuNode display = Submenu(2651);
            display.children = std::move(modes);
            menu.push_back(display);
        }
    }

    // 4. PTZ of mechanical cameras.
    if (s.lensType == kLensPtzCamera && !browser) menu.push_back(PtzMenu(s.cameraType));

    // 5. Recording and lens correction.
    if (caller == 4) {
        // Caller 4 gets only the separator and 909 here, whatever the lens type.
        AddItems(menu, {S, 909});
    } else if (!browser && !utility) {
        MenuNode recording = Submenu(2650);
        // With recording on, motion recording gives 2601, plus 2600 when there is a frame;
        // otherwise it gives 2602.
        if (s.recording) {
            if (s.motionRecording) {
                AddItems(recording.children, {2601});
                if (s.hasFrame) AddItems(recording.children, {2600});
            } else {
                AddItems(recording.children, {2602});
            }
        }
        // 910 is shown with text 912 and is hidden while a player is open.
        if (!s.playerOpen) recording.children.push_back(Item(910, 912));
        // The recording settings and backup, through the host.
        if (shippedHost) {
            // The separator is added only after earlier items, so the submenu never starts with
            // one.
            if (!recording.children.empty()) recording.children.push_back(Separator());
            AddItems(recording.children, {2013, 2014});
        }
        menu.push_back(recording);
        // 909 and 938 need callers 0 or 1, a current frame and a lens that is not plain.
        if ((caller == 0 || caller == 1) && s.hasFrame && !IsPlainLens(s.lensType)) AddItems(menu, {S, 909, 938});
    }

    // 6. Privacy zones and colour balance.
    if (caller == 0 && s.hasFrame) AddItems(menu, {S, 3020});
    // 935 goes to every caller except 2 and 128, including caller 4.
    if (!browser && !utility) AddItems(menu, {S, 935});

    // 7. Layouts of the host, and full screen for the one view (the way
    // back from it too: a full-screen frame has no menu bar).
    if (shippedHost) {
        MenuNode layouts = Submenu(2652);
        MenuNode track;
        track.kind = MenuNode::Kind::TrackMenu;
        // The TrackMenu node has no text; its id comes from the layout count, so 4 layouts give
        // 2002.
        track.id = LayoutCommandFor(s.layoutCount);
        layouts.children.push_back(track);
        // The full-screen toggle is offered only in a single-view layout, and it is checked while
        // in full screen.
        if (s.layoutCount == 1) {
            MenuNode fullScreen = Item(2210);
            fullScreen.checked = s.fullScreen;
            layouts.children.push_back(Separator());
            layouts.children.push_back(fullScreen);
        }
        menu.push_back(layouts);
    }

    // 8. Connection and exit.
    if (caller != 4 && !utility) {
        // Caller 2 still gets 918 but not the separator and 907.
        AddItems(menu, {918});
        if (!browser) AddItems(menu, {S, 907});
    }
    return menu;
}

std::string DescribeMenu(const std::vector<MenuNode>& menu) {
    std::string out;
    // Nodes are joined by single spaces, and a submenu recurses between brackets, so nesting reads
    // 3190[3261[...] ...].
    for (const MenuNode& n : menu) {
        if (!out.empty()) out += ' ';
        char text[48];
        switch (n.kind) {
            case MenuNode::Kind::Separator: out += '|'; break;
            case MenuNode::Kind::TrackMenu:
                std::snprintf(text, sizeof text, "Track-%d", n.id);
                out += text;
                break;
            case MenuNode::Kind::Submenu:
                std::snprintf(text, sizeof text, "%d[", n.id);
                out += text;
                out += DescribeMenu(n.children);
                out += ']';
                break;
            case MenuNode::Kind::Item:
                if (n.checked) out += '*';
                if (n.grayed) out += '~';
                std::snprintf(text, sizeof text, "%d", n.id);
                out += text;
                // A fixed text wins over textId, and a textId is printed only when it differs from
                // the command.
                if (n.text) {
                    out += '\'';
                    out += n.text;
                    out += '\'';
                } else if (n.textId != n.id) {
                    std::snprintf(text, sizeof text, "=%d", n.textId);
                    out += text;
                }
                break;
        }
    }
    return out;
}
