// The geometry of the tab strip control: tabs of one size in rows above
// the page, every further row shifted right by half a tab and lying above
// the one before; the hit test; the ';'-separated list of initial tabs.
// No Windows headers.
#pragma once

#include <string>
#include <vector>

constexpr int kMaxTabs = 40;

struct TabBox {
    int left, top, right, bottom;
};

struct TabRows {
    int rows;         // 0 without tabs
    int stripHeight;  // rows x tab height
};

// Lays `count` tabs of tabWidth x tabHeight out in a control availWidth
// wide: row r starts at r x tabWidth / 2; the first tab of a row is always
// placed, every further one only when it ends within availWidth. Row 0 is
// the lowest (next to the page). Fills boxes[0..count).
TabRows LayoutTabRows(int count, int tabWidth, int tabHeight, int availWidth, TabBox* boxes);

// The tab at the point: none (-1) below the strip; otherwise the current
// tab is tested first (it is drawn over its neighbours), then the others
// in index order.
int HitTestTabBoxes(const TabBox* boxes, int count, int current, int stripHeight, int x, int y);

// The tab after (right) or before (left) `current`, wrapping around; -1
// without tabs.
int NeighbourTab(int current, int count, bool right);

// The pieces of a ';'-separated text, the last one included (so "A;" gives
// "A" and ""); none for an empty text.
std::vector<std::string> SplitTabText(const char* text);
