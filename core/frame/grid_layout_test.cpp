// Layout normalisation, grid cells and the single-view frame's placement.
#include <gtest/gtest.h>

#include <vector>

#include "core/frame/grid_layout.h"
#include "core/startup/window_placement.h"

namespace {

struct NormaliseCase {
    int requested;
    int oneMonitor;
    int twoMonitors;
};

// Each case lists the expected layout on one monitor and over two; requests of 0, negative or
// oversized counts fall to the defaults 4 and 2.
TEST(GridLayout, NormalisesEveryRequest) {
    const NormaliseCase cases[] = {
        {1, 1, 2},    {2, 2, 2},    {3, 4, 2},   {4, 4, 8},    {5, 4, 2},   {6, 6, 8},  {7, 4, 2},
        {8, 9, 8},    {9, 9, 12},   {10, 4, 2},  {12, 12, 12}, {15, 15, 18}, {16, 16, 18}, {18, 12, 18},
        {20, 20, 24}, {24, 24, 24}, {32, 24, 32}, {0, 4, 2},   {-1, 4, 2},  {33, 4, 2}, {64, 4, 2},
    };
    for (const NormaliseCase& c : cases) {
        EXPECT_EQ(NormaliseLayout(c.requested, false), c.oneMonitor) << c.requested;
        EXPECT_EQ(NormaliseLayout(c.requested, true), c.twoMonitors) << c.requested;
    }
}

// Sweeps requests from -2 to 39 on both tables: every normalised layout except 1 must have a shape
// whose cells, doubled for two monitors, add up to the layout.
TEST(GridLayout, EveryNormalisedLayoutHasAGrid) {
    for (int requested = -2; requested < 40; ++requested)
        for (bool two : {false, true}) {
            const int layout = NormaliseLayout(requested, two);
            int rows = 0, columns = 0;
            if (layout == 1) {
                EXPECT_FALSE(GridShapeOf(layout, two, &rows, &columns));
                continue;
            }
            ASSERT_TRUE(GridShapeOf(layout, two, &rows, &columns)) << layout;
            EXPECT_EQ(rows * columns * (two ? 2 : 1), layout);
        }
}

// Runs ComputeGridCells into a 32-cell array, the most any layout writes, and keeps only as many
// cells as the call reports.
std::vector<GridCell> Cells(int layout, int mode, const GridRect* monitors, int width, int height) {
    GridCell cells[32];
    const int n = ComputeGridCells(layout, mode, monitors, width, height, cells);
    return std::vector<GridCell>(cells, cells + n);
}

// 1366 over 2 is 683, rounded down to 680; 768 over 2 is 384. So the second column starts at 680
// and 6 pixels at the right stay uncovered.
TEST(GridLayout, FourViewsOnA1366By768Screen) {
    const auto cells = Cells(4, kPrimaryScreen, nullptr, 1366, 768);
    ASSERT_EQ(cells.size(), 4u);
    const int expected[4][2] = {{0, 0}, {680, 0}, {0, 384}, {680, 384}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cells[i].x, expected[i][0]) << i;
        EXPECT_EQ(cells[i].y, expected[i][1]) << i;
        EXPECT_EQ(cells[i].width, 680);
        EXPECT_EQ(cells[i].height, 384);
        EXPECT_EQ(cells[i].monitor, 0);
    }
}

// An odd 1021 by 767 area tests the rounding: 24 views as 4 by 6 give 1021/6 = 170, cut to 168
// wide, and 767/4 = 191 high. Each cell's x and y follow from its index split by the column count.
TEST(GridLayout, CellsRunRowByRowWithWidthsInFours) {
    struct Case {
        int layout, rows, columns;
    };
    for (const Case c : {Case{2, 1, 2}, Case{6, 2, 3}, Case{9, 3, 3}, Case{12, 3, 4}, Case{15, 3, 5},
                         Case{16, 4, 4}, Case{20, 4, 5}, Case{24, 4, 6}}) {
        const auto cells = Cells(c.layout, kPrimaryScreen, nullptr, 1021, 767);
        ASSERT_EQ(static_cast<int>(cells.size()), c.layout);
        const int width = (1021 / c.columns) / 4 * 4;
        const int height = 767 / c.rows;
        for (int i = 0; i < c.layout; ++i) {
            EXPECT_EQ(cells[i].width, width) << c.layout;
            EXPECT_EQ(cells[i].width % 4, 0);
            EXPECT_EQ(cells[i].height, height);
            EXPECT_EQ(cells[i].x, (i % c.columns) * width) << c.layout << " cell " << i;
            EXPECT_EQ(cells[i].y, (i / c.columns) * height) << c.layout << " cell " << i;
        }
    }
}

// Two views on one monitor form one row of two, so each is 960 wide and keeps the full 1080
// height.
TEST(GridLayout, TwoViewsOnOneMonitorTakeTheFullHeight) {
    const auto cells = Cells(2, kPrimaryScreen, nullptr, 1920, 1080);
    ASSERT_EQ(cells.size(), 2u);
    for (const GridCell& c : cells) {
        EXPECT_EQ(c.y, 0);
        EXPECT_EQ(c.height, 1080);
        EXPECT_EQ(c.width, 960);
    }
    EXPECT_EQ(cells[1].x, 960);
}

// A 1280 by 1024 first monitor with a 1600 by 900 second monitor to its right, their tops aligned.
const GridRect kMonitors[2] = {{0, 0, 1280, 1024}, {1280, 0, 2880, 900}};

// 32 views over both monitors are 4 by 4 per monitor: 320 by 256 on the first, and 400 by 225 on
// the second, shifted 1280 right. Layout 2 is 1 by 1 per monitor, so each view takes a whole
// monitor.
TEST(GridLayout, TwoMonitorLayoutsFillTheFirstMonitorFirst) {
    const auto cells = Cells(32, kBothMonitors, kMonitors, 1280, 1024);
    ASSERT_EQ(cells.size(), 32u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(cells[i].monitor, 0);
        EXPECT_EQ(cells[i].x, (i % 4) * 320);
        EXPECT_EQ(cells[i].y, (i / 4) * 256);
        EXPECT_EQ(cells[i].width, 320);
        EXPECT_EQ(cells[i].height, 256);
    }
    for (int i = 16; i < 32; ++i) {
        EXPECT_EQ(cells[i].monitor, 1);
        EXPECT_EQ(cells[i].x, 1280 + ((i - 16) % 4) * 400) << i;
        EXPECT_EQ(cells[i].y, ((i - 16) / 4) * 225) << i;
        EXPECT_EQ(cells[i].width, 400);
        EXPECT_EQ(cells[i].height, 225);
    }
    const auto two = Cells(2, kBothMonitors, kMonitors, 1280, 1024);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].width, 1280);
    EXPECT_EQ(two[1].x, 1280);
    EXPECT_EQ(two[1].width, 1600);
    EXPECT_EQ(two[1].height, 900);
}

// Mode 0 cuts the 1600 by 900 second monitor into 800 by 450 cells placed from 0, 0 in the frame,
// while GridFrameArea puts the frame at the second monitor's left of 1280.
TEST(GridLayout, SecondMonitorModeUsesItsAreaAndReportsMonitorOne) {
    const auto cells = Cells(4, kSecondMonitorOnly, kMonitors, 1280, 1024);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1].x, 800);
    EXPECT_EQ(cells[2].y, 450);
    for (const GridCell& c : cells) {
        EXPECT_EQ(c.monitor, 1);
        EXPECT_EQ(c.width, 800);
        EXPECT_EQ(c.height, 450);
    }
    const GridRect area = GridFrameArea(kSecondMonitorOnly, kMonitors, 1280, 1024);
    EXPECT_EQ(area.left, 1280);
    EXPECT_EQ(area.Width(), 1600);
    EXPECT_EQ(area.Height(), 900);
}

// Mode 2 with rectangles takes its cells from the first monitor (640 by 512 each), yet the frame
// area stays the 800 by 600 screen. Mode 1's area runs to the second monitor's right of 2880 and
// bottom of 900, not the first's 1024.
TEST(GridLayout, PrimaryScreenModeUsesTheFirstMonitorWhenGiven) {
    const auto cells = Cells(4, kPrimaryScreen, kMonitors, 800, 600);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[3].x, 640);
    EXPECT_EQ(cells[3].y, 512);
    const GridRect area = GridFrameArea(kPrimaryScreen, kMonitors, 800, 600);
    EXPECT_EQ(area.Width(), 800);
    EXPECT_EQ(area.Height(), 600);
    const GridRect both = GridFrameArea(kBothMonitors, kMonitors, 800, 600);
    EXPECT_EQ(both.left, 0);
    EXPECT_EQ(both.right, 2880);
    EXPECT_EQ(both.bottom, 900);
}

// Layout 1 is in neither table, 32 only in the two-monitor one and 9 only in the one-monitor one,
// so each call gives 0 cells.
TEST(GridLayout, NoGridForALayoutOutsideTheModesTable) {
    GridCell cells[32];
    EXPECT_EQ(ComputeGridCells(1, kPrimaryScreen, nullptr, 800, 600, cells), 0);
    EXPECT_EQ(ComputeGridCells(32, kPrimaryScreen, nullptr, 800, 600, cells), 0);
    EXPECT_EQ(ComputeGridCells(9, kBothMonitors, kMonitors, 800, 600, cells), 0);
}

// 1024 * 2 / 3 = 682 and 768 * 2 / 3 = 512; a tenth of each gives the 68, 51 corner.
TEST(GridLayout, FramePlacement) {
    const FramePlacement p = DefaultFramePlacement(1024, 768);
    EXPECT_EQ(p.width, 682);
    EXPECT_EQ(p.height, 512);
    EXPECT_EQ(p.x, 68);
    EXPECT_EQ(p.y, 51);

    struct Case {
        int x, y, w, h;
        bool fits;
    };
    // The FramePlacementFits cases sit one unit either side of the limits this test expects on a
    // 1024 by 768 screen. A corner at -1 passes and -2 fails; 399 wide or 349 high fails; a right
    // edge at 994 plus 400 passes and 995 fails; the full screen size passes and one pixel more
    // fails.
    for (const Case c : {Case{10, 10, 800, 600, true}, Case{-1, -1, 400, 350, true}, Case{-2, 0, 800, 600, false},
                         Case{0, -2, 800, 600, false}, Case{994, 0, 400, 350, true}, Case{995, 0, 400, 350, false},
                         Case{0, 739, 400, 350, false}, Case{0, 0, 399, 350, false}, Case{0, 0, 400, 349, false},
                         Case{0, 0, 1024, 768, true}, Case{0, 0, 1025, 768, false}, Case{0, 0, 1024, 769, false}})
        EXPECT_EQ(FramePlacementFits(c.x, c.y, c.w, c.h, 1024, 768), c.fits) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    // 641 rounds up to 642, and an even 640 stays as it is.
    EXPECT_EQ(RoundUpToEven(641), 642);
    EXPECT_EQ(RoundUpToEven(640), 640);
}

}  // namespace
