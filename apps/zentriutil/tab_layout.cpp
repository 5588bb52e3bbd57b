/*
 * Works out the tab strip's geometry with plain integers. LayoutTabRows fills the caller's box
 * array, and HitTestTabBoxes later reads that same array to find the tab under a point.
 * NeighbourTab steps the current tab for the arrow keys, and SplitTabText turns the initial ';'
 * list into labels.
 */
#include "apps/zentriutil/tab_layout.h"

TabRows LayoutTabRows(int count, int tabWidth, int tabHeight, int availWidth, TabBox* boxes) {
    if (count <= 0 || !boxes) return TabRows{0, 0};
    if (count > kMaxTabs) count = kMaxTabs;
    int rowOf[kMaxTabs];
    int row = 0;
    int inRow = 0;
    for (int i = 0; i < count; ++i) {
        int start = row * tabWidth / 2;
        // The inRow > 0 test means every row takes at least one tab, even when availWidth is
        // narrower than a tab. Example: with tabWidth 60 and availWidth 200, row 0 holds tabs at
        // 0, 60 and 120. A fourth tab would end at 240, so it opens row 1, starting at 30.
        if (inRow > 0 && start + (inRow + 1) * tabWidth > availWidth) {
            ++row;
            inRow = 0;
            start = row * tabWidth / 2;
        }
        rowOf[i] = row;
        boxes[i].left = start + inRow * tabWidth;
        boxes[i].right = start + (inRow + 1) * tabWidth;
        ++inRow;
    }
    // Tops are set in a second pass because stripHeight is known only once the last row is fixed.
    // With tabHeight 20 and two rows, row 0 spans 20..40 and row 1 spans 0..20.
    const TabRows rows{row + 1, (row + 1) * tabHeight};
    for (int i = 0; i < count; ++i) {
        boxes[i].top = rows.stripHeight - (rowOf[i] + 1) * tabHeight;
        boxes[i].bottom = rows.stripHeight - rowOf[i] * tabHeight;
    }
    return rows;
}

namespace {

bool Contains(const TabBox& b, int x, int y) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

}  // namespace

int HitTestTabBoxes(const TabBox* boxes, int count, int current, int stripHeight, int x, int y) {
    if (!boxes || count <= 0 || y >= stripHeight) return -1;
    if (current >= 0 && current < count && Contains(boxes[current], x, y)) return current;
    for (int i = 0; i < count; ++i)
        if (i != current && Contains(boxes[i], x, y)) return i;
    return -1;
}

int NeighbourTab(int current, int count, bool right) {
    if (count <= 0) return -1;
    // An out-of-range current, such as -1 with no selection, goes to tab 0 whichever way was
    // asked.
    if (current < 0 || current >= count) return 0;
    if (right) return current + 1 < count ? current + 1 : 0;
    return current > 0 ? current - 1 : count - 1;
}

std::vector<std::string> SplitTabText(const char* text) {
    std::vector<std::string> pieces;
    if (!text || !*text) return pieces;
    std::string piece;
    // The terminator is tested inside the loop, so the final piece is pushed before breaking, even
    // an empty one. "A;;B" gives A, an empty piece, then B.
    for (const char* p = text;; ++p) {
        if (*p == ';' || *p == '\0') {
            pieces.push_back(piece);
            piece.clear();
            if (*p == '\0') break;
        } else {
            piece += *p;
        }
    }
    return pieces;
}
