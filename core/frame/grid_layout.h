// Layouts of the frame window: which view counts exist on one monitor and
// over two, where each view's cell lies, and where a single-view frame is
// placed. Plain integers only; the frame window applies the results.
#pragma once

// A rectangle given by its edges (a monitor in screen coordinates).
struct GridRect {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// [Panorama] "MultiScreen": where a grid frame goes when monitor rectangles
// are given.
enum MultiScreenMode {
    kSecondMonitorOnly = 0,  // one-monitor layouts on the second monitor
    kBothMonitors = 1,       // two-monitor layouts over both
    kPrimaryScreen = 2,      // one-monitor layouts on the primary screen
};

// The layout a request becomes: 1, 2, 4, 6, 9, 12, 15, 16, 20 or 24 views
// on one monitor; 2, 8, 12, 18, 24 or 32 over two.
int NormaliseLayout(int requested, bool twoMonitors);

// Rows and columns of the grid on each monitor, false for a count that is
// not a layout of that table (layout 1 is no grid).
bool GridShapeOf(int layout, bool twoMonitors, int* rows, int* columns);

struct GridCell {
    int x, y, width, height;  // in the frame's client coordinates
    int monitor;              // 0 first, 1 second
};

// Where the frame of a grid layout lies: the second monitor (mode 0), from
// the first monitor's top-left to the second's bottom-right (mode 1), or the
// primary screen (mode 2, and always without monitor rectangles).
GridRect GridFrameArea(int mode, const GridRect* monitors, int screenWidth, int screenHeight);

// The cells of a grid layout above 1, row by row and left to right from the
// top-left corner, the first monitor's before the second's; the index of a
// cell is its view's control id. Cell widths are the area's width divided
// by the columns and rounded down to a multiple of 4, heights the area's
// height divided by the rows. One-monitor areas are the first monitor
// (mode 2), the second (mode 0) or the screen (no rectangles); the second
// monitor's cells of two-monitor layouts sit at its offset from the first.
// Returns the number of cells written (at most 32); 0 for a layout the
// mode's table does not hold.
int ComputeGridCells(int layout, int mode, const GridRect* monitors, int screenWidth, int screenHeight,
                     GridCell* out);

// A number rounded up to the next even one.
inline int RoundUpToEven(int n) { return n + (n & 1); }

// The single-view frame takes its "WinPos" placement only when
// FramePlacementFits (core/startup/window_placement.h).

struct FramePlacement {
    int x, y, width, height;
};
// Two thirds of the screen, at a tenth of that size from its top-left.
FramePlacement DefaultFramePlacement(int screenWidth, int screenHeight);
