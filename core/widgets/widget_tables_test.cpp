// The widgets' data: the tool bar's buttons per camera and view count, the
// view-mode menus, the tray menu, the camera list's slot count, the camera
// menu's texts and where a tooltip goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/widgets/widget_tables.h"

namespace {

// Only the first count entries of kinds matter; the rest stay zero and would read as
// kToolbarSnapshot.
std::vector<int> Kinds(const ToolbarLayout& layout) { return {layout.kinds, layout.kinds + layout.count}; }

TEST(ToolbarLayoutTest, ButtonsFollowTheCamerasAndTheViews) {
    struct Case {
        int cameras;
        int layout;
        std::vector<int> kinds;
        int width;
    };
    // Widths follow count * 32 + 1, giving 97, 129 and 161 for three, four and five buttons. The
    // camera menu needs more than one camera, and the full-screen toggle needs more than two
    // views.
    const Case cases[] = {
        {1, 4, {2, 3, 0, 4}, 129},    // one camera: no camera menu
        {2, 1, {2, 3, 0, 1}, 129},    // one view: no full-screen toggle
        {0, 1, {2, 3, 0}, 97},
        {1, 2, {2, 3, 0}, 97},        // two views are not "more than two"
        {2, 3, {2, 3, 0, 1, 4}, 161},
        {500, 32, {2, 3, 0, 1, 4}, 161},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cameras) + " cameras, layout " + std::to_string(c.layout));
        const ToolbarLayout layout = LayoutToolbarKinds(c.cameras, c.layout);
        EXPECT_EQ(Kinds(layout), c.kinds);
        EXPECT_EQ(layout.width, c.width);
    }
}

// Cells are 32 wide from x 0, so 31 lies in button 0 and 32 in button 1; y 32 is already below the
// bar.
TEST(ToolbarLayoutTest, ButtonUnderAPoint) {
    struct Case {
        int x, y, count, index;
    };
    for (const Case c : {Case{0, 0, 4, 0}, Case{31, 31, 4, 0}, Case{32, 5, 4, 1}, Case{127, 5, 4, 3},
                         Case{128, 5, 4, -1},  // the closing divider is no button
                         Case{96, 5, 3, -1}, Case{-1, 5, 4, -1}, Case{5, -1, 4, -1}, Case{5, 32, 4, -1}}) {
        EXPECT_EQ(ToolbarButtonAt(c.x, c.y, c.count), c.index) << c.x << "," << c.y << " of " << c.count;
    }
}

TEST(ToolbarLayoutTest, CommandsSentToTheServedView) {
    EXPECT_EQ(ToolbarCommandOf(kToolbarSnapshot, false), 920);
    EXPECT_EQ(ToolbarCommandOf(kToolbarPlayback, false), 910);
    EXPECT_EQ(ToolbarCommandOf(kToolbarFullScreen, false), 916);
    EXPECT_EQ(ToolbarCommandOf(kToolbarFullScreen, true), 917);
    EXPECT_EQ(ToolbarCommandOf(kToolbarCameraMenu, false), 0);
    EXPECT_EQ(ToolbarCommandOf(kToolbarViewModeMenu, false), 0);
}

// A checked entry is encoded as its negated command, so one vector comparison checks both commands
// and marks; separators stay 0.
std::vector<int> Menu(int lensType, int mode360, int wideMode) {
    MenuEntry entries[kMaxViewModeMenuEntries];
    const int n = ToolbarViewModeMenu(lensType, mode360, wideMode, entries, kMaxViewModeMenuEntries);
    std::vector<int> commands;
    for (int i = 0; i < n; ++i) commands.push_back(entries[i].current ? -entries[i].command : entries[i].command);
    return commands;
}

// The command of each 360-degree view mode.
constexpr int kModeCommand[11] = {2658, 2659, 2661, 2657, 2662, 931, 2668, 2656, 2671, 2672, 2673};

// kModeCommand maps each 360-degree mode to its command. For every mode, the list must hold each
// other mode's command exactly once and never its own.
TEST(ToolbarMenuTest, EachListOffersEveryOtherModeOnce) {
    for (int mode = 0; mode <= 10; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::vector<int> menu = Menu(2, mode, 0);
        ASSERT_FALSE(menu.empty());
        EXPECT_NE(menu.front(), 0) << "no separator first";
        EXPECT_NE(menu.back(), 0) << "no separator last";
        std::multiset<int> seen;
        for (size_t i = 0; i < menu.size(); ++i) {
            if (menu[i] == 0) {
                EXPECT_NE(menu[i - 1], 0) << "no two separators in a row";
                continue;
            }
            seen.insert(menu[i]);
        }
        for (int other = 0; other <= 10; ++other)
            EXPECT_EQ(seen.count(kModeCommand[other]), other == mode ? 0u : 1u) << kModeCommand[other];
        // Only modes 0, 2, 4, 8, 9 and 10 pan; their rows alone end in a separator followed by the
        // 2660 auto-pan speed item.
        const bool pans = mode == 0 || mode == 2 || mode == 4 || mode == 8 || mode == 9 || mode == 10;
        EXPECT_EQ(seen.count(2660), pans ? 1u : 0u) << "the auto-pan speed item";
        if (pans) {
            EXPECT_EQ(std::vector<int>(menu.end() - 2, menu.end()), (std::vector<int>{0, 2660}));
        }
        // Ten other modes, plus 2660 for the panning ones, give 11 or 10 distinct commands.
        EXPECT_EQ(seen.size(), pans ? 11u : 10u);
    }
}

// Whole rows as the builder emits them, with separators and item order exactly as shown to the
// operator.
TEST(ToolbarMenuTest, ListsAsTheOperatorSeesThem) {
    EXPECT_EQ(Menu(2, 0, 0), (std::vector<int>{2657, 2659, 0, 2661, 2662, 2671, 2672, 0, 2673, 2656, 931, 2668, 0,
                                               2660}));
    // Mode 4 lists 2656 once, in the group of single views.
    EXPECT_EQ(Menu(3, 4, 0), (std::vector<int>{2657, 2658, 2659, 0, 2661, 2671, 2672, 0, 2673, 2656, 931, 2668, 0,
                                               2660}));
    // Mode 9 puts 931 in its first group, unlike mode 0, where it sits in the third.
    EXPECT_EQ(Menu(7, 9, 0), (std::vector<int>{2657, 2658, 2659, 931, 0, 2661, 2662, 2671, 0, 2673, 2656, 2668, 0,
                                               2660}));
    // A mode outside 0..10 is taken as 0.
    EXPECT_EQ(Menu(2, 11, 0), Menu(2, 0, 0));
    // -1 and 11 both fall outside 0..10 and build mode 0's list.
    EXPECT_EQ(Menu(2, -1, 0), Menu(2, 0, 0));
    EXPECT_EQ(NormalisedViewMode360(11), 0);
    EXPECT_EQ(NormalisedViewMode360(10), 10);
}

// Lens types 8 and 9 list all seven wide items in a fixed order. wideMode 0 marks the third item,
// 2665, because kWideModes[2] is 0.
TEST(ToolbarMenuTest, WideLensesMarkTheCurrentMode) {
    EXPECT_EQ(Menu(8, 3, 0), (std::vector<int>{2670, 2664, -2665, 2655, 2666, 2667, 2669}));
    EXPECT_EQ(Menu(9, 0, 5), (std::vector<int>{-2670, 2664, 2665, 2655, 2666, 2667, 2669}));
    EXPECT_EQ(Menu(8, 0, 4), (std::vector<int>{2670, 2664, 2665, 2655, 2666, 2667, -2669}));
    EXPECT_EQ(Menu(8, 0, 7), (std::vector<int>{2670, 2664, 2665, 2655, 2666, 2667, 2669})) << "nothing marked";
}

// Lens types 1 and 10 are rejected before any entry is written, whatever the view mode.
TEST(ToolbarMenuTest, NoMenuWithoutDewarping) {
    EXPECT_TRUE(Menu(1, 0, 0).empty());
    EXPECT_TRUE(Menu(10, 0, 0).empty());
}

// The buffer is filled with 0x7F bytes, so any write past the given capacity of 3 would change
// entries[3] away from 0x7F7F7F7F.
TEST(ToolbarMenuTest, ShortBufferIsNotOverrun) {
    MenuEntry entries[4];
    std::memset(entries, 0x7F, sizeof entries);
    // Room for 2657, 2659 and the separator after them: the separator
    // does not end the list.
    EXPECT_EQ(ToolbarViewModeMenu(2, 0, 0, entries, 3), 2);
    EXPECT_EQ(entries[0].command, 2657);
    EXPECT_EQ(entries[1].command, 2659);
    EXPECT_EQ(entries[3].command, 0x7F7F7F7F) << "nothing written past the capacity";
}

// Pairs of command and text id, top entry first: separators are {0, 0}, and the playback command
// 910 shows text 912.
TEST(TrayMenuTest, RestorePlaybackExit) {
    const std::vector<std::pair<int, int>> expected = {{915, 915}, {0, 0}, {910, 912}, {0, 0}, {907, 907}};
    std::vector<std::pair<int, int>> menu;
    for (const TrayMenuEntry& e : kTrayMenu) menu.push_back({e.command, e.textId});
    EXPECT_EQ(menu, expected);
}

// The boundaries pin StoreSlotCount's rounding: 2899 bytes give no slot, 2900 give one and 5900
// give two. Sizes holding 2000 slots or more stop at the camera menu's 2000 commands.
TEST(CameraListTest, SlotsCountedFromTheFileSize) {
    struct Case {
        long long size;
        int slots;
    };
    for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{2899, 0}, Case{2900, 1}, Case{3000, 1}, Case{5899, 1},
                         Case{5900, 2},  // a short last slot counts
                         Case{6000, 2}, Case{2000LL * 3000, 2000},
                         Case{2001LL * 3000, 2000},  // no more than the menu's commands
                         Case{1LL << 40, 2000}}) {
        EXPECT_EQ(CameraListSlotCount(c.size), c.slots) << c.size;
    }
}

// The output is pre-filled with 'x', so a missing terminator would make strlen run to outSize or
// beyond. bytes sets how much of location is copied, including its terminator where there is one.
std::string MenuText(const char* location, size_t bytes, int slot, size_t outSize = 200) {
    CameraRecord r{};
    std::memcpy(r.location, location, bytes);
    std::vector<char> out(outSize, 'x');
    CameraMenuText(r, slot, out.data(), out.size());
    EXPECT_LT(std::strlen(out.data()), outSize);
    return out.data();
}

TEST(CameraListTest, MenuTextsAreBoundedAndShownAsTyped) {
    EXPECT_EQ(MenuText("Gate", 5, 0), "Gate");
    EXPECT_EQ(MenuText("R&D lab", 8, 0), "R&&D lab") << "an ampersand is no mnemonic";
    EXPECT_EQ(MenuText("", 1, 6), "Camera 7");
    // A location that fills its 80 bytes without an end stops at the field.
    const std::string full(80, 'A');
    EXPECT_EQ(MenuText(full.c_str(), 80, 0), full);
    // The output buffer bounds the text; a doubled ampersand is never cut in half.
    EXPECT_EQ(MenuText("ABCDEFGH", 9, 0, 5), "ABCD");
    // The '&' at position 2 needs two bytes plus the terminator, more than the 4 bytes given, so
    // the copy stops at "AB".
    EXPECT_EQ(MenuText("AB&CD", 6, 0, 4), "AB");
}

// 99 characters is exactly the limit and 100 is one past it; null and empty never fit.
TEST(ToolTipTest, TextLength) {
    EXPECT_FALSE(ToolTipTextFits(nullptr));
    EXPECT_FALSE(ToolTipTextFits(L""));
    EXPECT_TRUE(ToolTipTextFits(L"Snapshot"));
    EXPECT_TRUE(ToolTipTextFits(std::wstring(99, L'a').c_str()));
    EXPECT_FALSE(ToolTipTextFits(std::wstring(100, L'a').c_str()));
}

TEST(ToolTipTest, PlacedBelowTheControlAndInsideTheScreen) {
    struct Case {
        int left, bottom, width, height;
        int x, y;
    };
    // A fixed 1024 x 768 screen makes the clamped places exact: 1000 + 80 passes 1024, so x
    // becomes 944, and 760 + 20 passes 768, so y becomes 748.
    const int sw = 1024, sh = 768;
    for (const Case c : {Case{100, 200, 80, 20, 100, 200},
                         Case{1000, 200, 80, 20, 944, 200},  // ends at the right edge
                         Case{-30, 200, 80, 20, 0, 200},     // never left of the screen
                         Case{100, 760, 80, 20, 100, 748},   // ends at the bottom
                         Case{100, -5, 80, 20, 100, 0},
                         Case{10, 10, 2000, 20, 0, 10}}) {   // wider than the screen: its start shows
        const TipPlace p = PlaceToolTip(c.left, c.bottom, c.width, c.height, sw, sh);
        EXPECT_EQ(p.x, c.x) << c.left;
        EXPECT_EQ(p.y, c.y) << c.bottom;
    }
}

}  // namespace
