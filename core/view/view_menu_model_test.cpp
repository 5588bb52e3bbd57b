// The view's context menu as data: items, submenus, checks and grey items
// per caller id, lens type, view mode and state.
#include <gtest/gtest.h>

#include <string>

#include "core/view/view_menu_model.h"

namespace {

// A grid view of the monitoring program (caller id 0) with a picture.
ViewMenuState GridView() {
    // Base state for most cases: four layouts, input lock on, a frame with output bits, lens type
    // 2 in 360 mode 1, and recording on.
    ViewMenuState s;
    s.callerId = 0;
    s.layoutCount = 4;
    s.inputLock = true;
    s.showLocation = true;
    s.hasFrame = s.hasOutput = true;
    s.lensType = 2;
    s.mode360 = 1;
    s.recording = true;
    return s;
}

// Building and describing in one step lets each case compare a single string.
std::string Menu(const ViewMenuState& s) { return DescribeMenu(BuildViewMenuModel(s)); }

struct MenuCase {
    const char* name;
    ViewMenuState state;
    const char* expected;
};

// The state is taken by value, so each case changes its own copy of GridView(); the captureless
// lambdas convert to this function pointer.
ViewMenuState With(ViewMenuState s, void (*change)(ViewMenuState&)) {
    change(s);
    return s;
}

TEST(ViewMenuModel, MenusPerCallerLensAndMode) {
    // Each case checks the whole menu string, so any change in section order or gating fails under
    // that case's name.
    const MenuCase cases[] = {
        {"grid view of caller 0", GridView(),
         "903 2011 2012 2015 2654[*1901 914 | 913 916 3021] 2653[1311 900 901] | 920=2100 "
         "2651[2657 2658 | 2661 2662 2671 2672 | 2673 2656 931 2668] 2650[2602 910=912 | 2013 2014] | 909 938 | 3020 | "
         "935 2652[Track-2002] 918 | 907"},
        {"locked, a view shown alone, motion recording, the player open", With(GridView(), [](ViewMenuState& s) {
             // Turns on the toggles the base leaves off: expect 3022, 917, 2601 with 2600, no 910,
             // and 1901 unchecked.
             s.lockScreen = true;
             s.soloViewShown = true;
             s.motionRecording = true;
             s.playerOpen = true;
             s.showLocation = false;
         }),
         "903 2011 2012 2015 2654[1901 914 | 913 917 3022] 2653[1311 900 901] | 920=2100 "
         "2651[2657 2658 | 2661 2662 2671 2672 | 2673 2656 931 2668] 2650[2601 2600 | 2013 2014] | 909 938 | 3020 | "
         "935 2652[Track-2002] 918 | 907"},
        {"every view paused, recording off, no picture", With(GridView(), [](ViewMenuState& s) {
             // All paused brings 905 and 908 and drops 901; no frame removes the snapshot, 909 938
             // and 3020; recording off drops 2602.
             s.paused = s.anyPaused = s.allPaused = true;
             s.recording = false;
             s.hasFrame = s.hasOutput = false;
         }),
         "903 2011 2012 2015 2654[*1901 914 | 913 916 3021] 2653[1311 905 908] "
         "2651[2657 2658 | 2661 2662 2671 2672 | 2673 2656 931 2668] 2650[910=912 | 2013 2014] | "
         "935 2652[Track-2002] 918 | 907"},
        {"recording off, the player open: the recording settings alone", With(GridView(), [](ViewMenuState& s) {
             // The recording submenu starts empty here, so 2013 2014 appear with no separator
             // before them.
             s.recording = false;
             s.playerOpen = true;
         }),
         "903 2011 2012 2015 2654[*1901 914 | 913 916 3021] 2653[1311 900 901] | 920=2100 "
         "2651[2657 2658 | 2661 2662 2671 2672 | 2673 2656 931 2668] 2650[2013 2014] | 909 938 | 3020 | "
         "935 2652[Track-2002] 918 | 907"},
        {"another view paused, this one stopped", With(GridView(), [](ViewMenuState& s) {
             // Stopped removes 1311; anyPaused adds 908, while allPaused stays false and keeps
             // 901.
             s.anyPaused = true;
             s.stopped = true;
         }),
         "903 2011 2012 2015 2654[*1901 914 | 913 916 3021] 2653[900 908 901] | 920=2100 "
         "2651[2657 2658 | 2661 2662 2671 2672 | 2673 2656 931 2668] 2650[2602 910=912 | 2013 2014] | 909 938 | 3020 | "
         "935 2652[Track-2002] 918 | 907"},
        {"360 view of the browser control: the view modes only", With(GridView(), [](ViewMenuState& s) {
             // Caller 2 with a 360 lens ends at the flat mode list, and mode 0 loses its tail for
             // this caller.
             s.callerId = 2;
             s.layoutCount = 1;
             s.mode360 = 0;
         }),
         "2657 2659 | 2661 2662 2671 2672 | 2673 2656 931 2668"},
        {"180-degree view of the browser control", With(GridView(), [](ViewMenuState& s) {
             // Lens type 8 takes the wide path: seven flat items with 2665 marked for mode 0, then
             // 918 without 907.
             s.callerId = 2;
             s.lensType = 8;
             s.wideMode = 0;
         }),
         "2670 2664 *~2665 2666 2655 2667 2669 918"},
        {"90-degree view of the picture utility", With(GridView(), [](ViewMenuState& s) {
             // Caller 128 sees no 918 or 907; wide mode 6 marks 2655.
             s.callerId = 128;
             s.lensType = 9;
             s.wideMode = 6;
         }),
         "2670 2664 2665 2666 *~2655 2667 2669"},
        {"360 view of the picture utility in mode 4: no automatic panning", With(GridView(), [](ViewMenuState& s) {
             // For caller 128, mode 4 loses both 2658 and the tail.
             s.callerId = 128;
             s.mode360 = 4;
         }),
         "2657 2659 | 2661 2671 2672 | 2673 2656 931 2668"},
        {"single view of caller 1: layouts of the host", With(GridView(), [](ViewMenuState& s) {
             // A single layout of caller 1: no 913, 914, 3021 or 3020; Track-2000 is followed by
             // an unchecked 2210.
             s.callerId = 1;
             s.layoutCount = 1;
             s.inputLock = false;
             s.lensType = 8;
             s.wideMode = 2;
         }),
         "903 2011 2012 2015 2654[*1901] 2653[900 901] | 920=2100 2651[2670 2664 2665 *~2666 2655 2667 2669] "
         "2650[2602 910=912 | 2013 2014] | 909 938 | 935 2652[Track-2000 | 2210] 918 | 907"},
        {"full-screen view of caller 1 in a layout of 2", With(GridView(), [](ViewMenuState& s) {
             // Two layouts give the separator and 913 but not 916, which needs more than two; mode
             // 2 keeps its tail.
             s.callerId = 1;
             s.layoutCount = 2;
             s.inputLock = false;
             s.mode360 = 2;
         }),
         "903 2011 2012 2015 2654[*1901 | 913] 2653[1311 900 901] | 920=2100 "
         "2651[2657 2658 2659 | 2662 2671 2672 | 2673 2656 931 2668 | 2660] 2650[2602 910=912 | 2013 2014] | "
         "909 938 | 935 2652[Track-2001] 918 | 907"},
        {"single full-screen view of caller 0: layouts and the way back", With(GridView(), [](ViewMenuState& s) {
             // Full screen alone brings 913 into a single layout, and 2210 is checked.
             s.layoutCount = 1;
             s.fullScreen = true;
             s.inputLock = false;
         }),
         "903 2011 2012 2015 2654[*1901 914 | 913] 2653[900 901] | 920=2100 "
         "2651[2657 2658 | 2661 2662 2671 2672 | 2673 2656 931 2668] 2650[2602 910=912 | 2013 2014] | 909 938 | 3020 | "
         "935 2652[Track-2000 | *2210] 918 | 907"},
        {"caller 4", With(GridView(), [](ViewMenuState& s) {
             // Caller 4 gets no host items, no 913 despite four layouts, no recording submenu, and
             // no 918 or 907; mode 7 ends with the tail item unseparated.
             s.callerId = 4;
             s.mode360 = 7;
         }),
         "2654[*1901] 2653[1311 900 901] | 920=2100 "
         "2651[2657 2658 2659 | 2661 2662 2671 2672 | 2673 931 2668 2660] | 909 | 935"},
        {"a plain picture of caller 4: correction all the same", With(GridView(), [](ViewMenuState& s) {
             // Lens type 1 gets no view-mode submenu, yet caller 4 still gets 909.
             s.callerId = 4;
             s.lensType = 1;
         }),
         "2654[*1901] 2653[1311 900 901] | 920=2100 | 909 | 935"},
        {"mechanical PTZ camera", With(GridView(), [](ViewMenuState& s) {
             // Camera type 131 gets the full PTZ submenu, with the speed items showing their
             // quoted labels, and no 909 938 follow.
             s.lensType = 10;
             s.cameraType = 131;
         }),
         "903 2011 2012 2015 2654[*1901 914 | 913 916 3021] 2653[1311 900 901] | 920=2100 "
         "3190[3261[3200 3201 3202 3203 | 3204 3205 | 3215 3216 | 3217 3218] 3260[3213 3212] 3262[3211 3210] "
         "3264[3231 3232 3233 3234 3235 3236 3237 3238 | 3241 3242 3243 3244 3245 3246 3247 3248] "
         "3265[3270'0' 3271'1' 3272'2' 3273'3' 3274'4' 3275'5' 3276'6' 3277'7' 3278'8' 3279'9' 3280'10']] "
         "2650[2602 910=912 | 2013 2014] | 3020 | 935 2652[Track-2002] 918 | 907"},
        {"PTZ camera of types 198 and 199: moves and zoom only", With(GridView(), [](ViewMenuState& s) {
             // Camera type 199 trims PTZ to the move commands; 24 layouts give Track-2009 and 916.
             s.lensType = 10;
             s.cameraType = 199;
             s.callerId = 1;
             s.layoutCount = 24;
         }),
         "903 2011 2012 2015 2654[*1901 | 913 916] 2653[1311 900 901] | 920=2100 "
         "3190[3261[3200 3201 3202 3203 | 3204 3205]] "
         "2650[2602 910=912 | 2013 2014] | 935 2652[Track-2009] 918 | 907"},
        {"a 360 mode out of range counts as mode 0", With(GridView(), [](ViewMenuState& s) { s.mode360 = 14; }),
         "903 2011 2012 2015 2654[*1901 914 | 913 916 3021] 2653[1311 900 901] | 920=2100 "
         "2651[2657 2659 | 2661 2662 2671 2672 | 2673 2656 931 2668 | 2660] 2650[2602 910=912 | 2013 2014] | "
         "909 938 | 3020 | 935 2652[Track-2002] 918 | 907"},
    };
    // Streaming c.name labels a failure with the case it came from.
    for (const MenuCase& c : cases) EXPECT_EQ(Menu(c.state), c.expected) << c.name;
}

// Each 360 mode leaves its own item out; the automatic-panning tail
// follows the modes that pan.
TEST(ViewMenuModel, ViewModeListsOf360Lenses) {
    // Expected mode lists, indexed by mode 0..10.
    const char* const lists[] = {
        "2657 2659 | 2661 2662 2671 2672 | 2673 2656 931 2668 | 2660",
        "2657 2658 | 2661 2662 2671 2672 | 2673 2656 931 2668",
        "2657 2658 2659 | 2662 2671 2672 | 2673 2656 931 2668 | 2660",
        "2658 2659 | 2661 2662 2671 2672 | 2673 931 2656 2668",
        "2657 2658 2659 | 2661 2671 2672 | 2673 2656 931 2668 | 2660",
        "2657 2658 2659 | 2661 2662 2671 2672 | 2673 2656 2668",
        "2657 2658 2659 | 2661 2662 2671 2672 | 2673 931 2656",
        "2657 2658 2659 | 2661 2662 2671 2672 | 2673 931 2668 2660",
        "2657 2658 2659 | 2661 2662 2672 | 2673 931 2656 2668 | 2660",
        "2657 2658 2659 931 | 2661 2662 2671 | 2673 2656 2668 | 2660",
        "2657 2658 2659 | 2661 2662 2671 2672 | 2656 2668 931 | 2660",
    };
    for (int mode = 0; mode <= 10; ++mode) {
        ViewMenuState s = GridView();
        s.mode360 = mode;
        const std::vector<MenuNode> menu = BuildViewMenuModel(s);
        const MenuNode* display = nullptr;
        // The view-mode submenu is found by id 2651; ASSERT_TRUE stops this mode's check if it is
        // missing.
        for (const MenuNode& n : menu)
            if (n.kind == MenuNode::Kind::Submenu && n.id == 2651) display = &n;
        ASSERT_TRUE(display) << mode;
        EXPECT_EQ(DescribeMenu(display->children), lists[mode]) << "mode " << mode;
        // The current mode's own command is not offered.
        const std::string text = " " + DescribeMenu(display->children) + " ";
        // Indexed by mode; padding the text with spaces keeps, for example, " 2658 " from matching
        // inside a longer token.
        const char* own[] = {"2658", "2659", "2661", "2657", "2662", "931", "2668", "2656", "2671", "2672", "2673"};
        EXPECT_EQ(text.find(std::string(" ") + own[mode] + " "), std::string::npos) << mode;
    }
}

TEST(ViewMenuModel, ThePictureUtilityNeverSeesLiveCameraItems) {
    // The lens types include plain, wide and PTZ; mode % 7 keeps wideMode within 0..6.
    for (int lens : {1, 2, 3, 7, 8, 9, 10}) {
        for (int mode = 0; mode <= 10; ++mode) {
            ViewMenuState s = GridView();
            s.callerId = 128;
            s.lensType = lens;
            s.mode360 = mode;
            s.wideMode = mode % 7;
            const std::string text = " " + Menu(s) + " ";
            // Items caller 128 must never see; the spaces or bracket make only whole tokens match.
            for (const char* item : {" 903 ", " 920=2100 ", " 918 ", " 907 ", " 2650[", " 2660 "})
                EXPECT_EQ(text.find(item), std::string::npos) << "lens " << lens << " mode " << mode << ": " << item;
        }
    }
}

TEST(ViewMenuModel, LayoutCommands) {
    // The pairs 8 and 32 check that unlisted counts give 0.
    const int layouts[][2] = {{1, 2000}, {2, 2001}, {4, 2002}, {6, 2003},  {9, 2004}, {12, 2005},
                              {15, 2006}, {16, 2007}, {20, 2008}, {24, 2009}, {8, 0},    {32, 0}};
    for (const auto& l : layouts) EXPECT_EQ(LayoutCommandFor(l[0]), l[1]) << l[0];
}

}  // namespace
