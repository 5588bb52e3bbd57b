/*
 * Turns a requested view count into a supported layout, looks that layout up in a per-monitor
 * shape table, and cuts the chosen area into cells row by row. NormaliseLayout comes first,
 * because ComputeGridCells finds the shape through GridShapeOf and returns 0 for any count the
 * table lacks; FillCells then writes the cells. The functions keep no state: callers pass the
 * screen size and, optionally, two monitor rectangles.
 */
#include "core/frame/grid_layout.h"

namespace {

struct Shape {
    int layout;
    int rows;
    int columns;
};

// Each layout here equals rows times columns. Layout 1 is absent, so a single view never gets a
// grid.
constexpr Shape kOneMonitor[] = {
    {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {9, 3, 3}, {12, 3, 4}, {15, 3, 5}, {16, 4, 4}, {20, 4, 5}, {24, 4, 6},
};
// Per monitor; each monitor holds half the views.
constexpr Shape kTwoMonitors[] = {
    {2, 1, 1}, {8, 2, 2}, {12, 2, 3}, {18, 3, 3}, {24, 3, 4}, {32, 4, 4},
};

// Cells of one area into out, row by row; returns the count.
int FillCells(int rows, int columns, int areaWidth, int areaHeight, int x0, int y0, int monitor, GridCell* out) {
    // The & ~3 clears the two low bits, which rounds the width down to a multiple of 4. For
    // example, 1366 over 2 columns is 683, which becomes 680, and the leftover width stays
    // uncovered at the right.
    const int width = (areaWidth / columns) & ~3;
    const int height = areaHeight / rows;
    int n = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) out[n++] = GridCell{x0 + c * width, y0 + r * height, width, height, monitor};
    return n;
}

}  // namespace

// Requests that fall between or beyond the table entries snap to a neighbour: 8 becomes 9 on one
// monitor, 18 becomes 12 and 32 becomes 24. Any unlisted count gives 4, or 2 over two monitors.
int NormaliseLayout(int requested, bool twoMonitors) {
    switch (requested) {
        case 1: return twoMonitors ? 2 : 1;
        case 2: return 2;
        case 4:
        case 6: return twoMonitors ? 8 : requested;
        case 8: return twoMonitors ? 8 : 9;
        case 9:
        case 12: return twoMonitors ? 12 : requested;
        case 15:
        case 16: return twoMonitors ? 18 : requested;
        case 18: return twoMonitors ? 18 : 12;
        case 20: return twoMonitors ? 24 : 20;
        case 24: return 24;
        case 32: return twoMonitors ? 32 : 24;
        default: return twoMonitors ? 2 : 4;
    }
}

// A linear search of the mode's table; rows and columns are written only on a match.
bool GridShapeOf(int layout, bool twoMonitors, int* rows, int* columns) {
    const Shape* begin = twoMonitors ? kTwoMonitors : kOneMonitor;
    const int count = twoMonitors ? static_cast<int>(sizeof kTwoMonitors / sizeof *kTwoMonitors)
                                  : static_cast<int>(sizeof kOneMonitor / sizeof *kOneMonitor);
    for (int i = 0; i < count; ++i)
        if (begin[i].layout == layout) {
            *rows = begin[i].rows;
            *columns = begin[i].columns;
            return true;
        }
    return false;
}

GridRect GridFrameArea(int mode, const GridRect* monitors, int screenWidth, int screenHeight) {
    // Mode 0 with rectangles returns the second monitor unchanged; mode 1 spans from the first's
    // top-left to the second's bottom-right; any other mode, or no rectangles, gives the screen
    // from the origin.
    if (monitors && mode == kSecondMonitorOnly) return monitors[1];
    if (monitors && mode == kBothMonitors)
        return GridRect{monitors[0].left, monitors[0].top, monitors[1].right, monitors[1].bottom};
    return GridRect{0, 0, screenWidth, screenHeight};
}

int ComputeGridCells(int layout, int mode, const GridRect* monitors, int screenWidth, int screenHeight,
                     GridCell* out) {
    // Mode 1 without rectangles falls back to the one-monitor table and the screen size.
    const bool twoMonitors = monitors && mode == kBothMonitors;
    int rows = 0;
    int columns = 0;
    if (!GridShapeOf(layout, twoMonitors, &rows, &columns)) return 0;
    if (twoMonitors) {
        const GridRect& first = monitors[0];
        const GridRect& second = monitors[1];
        int n = FillCells(rows, columns, first.Width(), first.Height(), 0, 0, 0, out);
        // The second monitor's cells start at its offset from the first, so a second monitor at
        // left 1280 gets cells from x 1280, tagged monitor 1.
        n += FillCells(rows, columns, second.Width(), second.Height(), second.left - first.left,
                       second.top - first.top, 1, out + n);
        return n;
    }
    if (!monitors) return FillCells(rows, columns, screenWidth, screenHeight, 0, 0, 0, out);
    const bool second = mode == kSecondMonitorOnly;
    const GridRect& area = monitors[second ? 1 : 0];
    // Mode 2 with rectangles takes the first monitor's size, not the screen size that
    // GridFrameArea reports for that mode.
    return FillCells(rows, columns, area.Width(), area.Height(), 0, 0, second ? 1 : 0, out);
}

FramePlacement DefaultFramePlacement(int screenWidth, int screenHeight) {
    // A 1024 by 768 screen gives 682 by 512 at 68, 51.
    const int width = screenWidth * 2 / 3;
    const int height = screenHeight * 2 / 3;
    return FramePlacement{width / 10, height / 10, width, height};
}
