/*
 * Works out, for each `wideMode` from 0 to 6, which sub-views are shown, the rectangle each one
 * covers in bottom-up memory rows, which dirty flags a rebuild sets or clears, the order sub-views
 * are rendered in, and which update path a frame takes. Masks use bit n for sub-view n, and every
 * region goes through `Clip`, so a caller only ever gets a rectangle that lies inside the output.
 */
#include "core/dewarp/wide/wide_layouts.h"

#include <algorithm>

namespace {

// Quadrant of a sub-view index: column and row in a 2 x 2 grid, row 0 the
// bottom (memory order); -1 for indices without a quadrant.
bool Quadrant(int index, int* column, int* row) {
    // Index 3 is column 0, row 1, which is the top-left quadrant because row 0 is the bottom;
    // index 4 and index 5 get no quadrant.
    switch (index) {
    case 3: *column = 0; *row = 1; return true;
    case 0: *column = 1; *row = 1; return true;
    case 1: *column = 0; *row = 0; return true;
    case 2: *column = 1; *row = 0; return true;
    default: return false;
    }
}

// Intersects `r` with the output and returns false when nothing is left; for example, {-10, 0, 50,
// 20} on a 30-wide output becomes {0, 0, 30, 20}.
bool Clip(WideRegion r, int outputWidth, int outputHeight, WideRegion* out) {
    int left = std::max(r.left, 0), bottom = std::max(r.bottom, 0);
    int right = std::min(r.left + r.width, outputWidth), top = std::min(r.bottom + r.height, outputHeight);
    if (right <= left || top <= bottom) return false;
    *out = {left, bottom, right - left, top - bottom};
    return true;
}

}  // namespace

// Integer halving drops odd pixels: a 641 x 480 output gives 320 x 240 cells.
void WideSubViewSize(int wideMode, int outputWidth, int outputHeight, int* width, int* height) {
    if (wideMode == 1) {
        *width = outputWidth;
        *height = outputHeight;
    } else {
        *width = outputWidth / 2;
        *height = outputHeight / 2;
    }
}

// Mode 3 shows no sub-view because its picture comes through the source path, and mode 4 shows
// only sub-view 4; unknown modes show nothing.
unsigned WideShownSubViews(int wideMode) {
    switch (wideMode) {
    case 0: return 0x0f;  // 0, 1, 2 and the window in 3
    case 1: return 0x08;
    case 2: return 0x0f;
    case 3: return 0x00;
    case 4: return 0x10;
    case 5: return 0x0b;  // 0, 1 (band), 3
    case 6: return 0x07;
    default: return 0x00;
    }
}

bool WideSubViewRegion(int wideMode, int index, int outputWidth, int outputHeight, int cellWidth, int cellHeight,
                       WideRegion* region) {
    // The mask test rejects any sub-view the mode hides before a region is worked out.
    if (index < 0 || index > 5 || !(WideShownSubViews(wideMode) & (1u << index))) return false;
    // Index 4 never reaches `Quadrant`, so mode 4 must be answered here.
    if (wideMode == 1 || wideMode == 4) return Clip({0, 0, outputWidth, outputHeight}, outputWidth, outputHeight, region);
    // The mode 5 band starts at memory row 0, the bottom, and spans the full width.
    if (wideMode == 5 && index == 1) return Clip({0, 0, outputWidth, cellHeight}, outputWidth, outputHeight, region);
    int column, row;
    if (!Quadrant(index, &column, &row)) return false;
    return Clip({column * cellWidth, row * cellHeight, cellWidth, cellHeight}, outputWidth, outputHeight, region);
}

bool WideSubViewIsPanorama(int wideMode, int index, bool wideAnglePresets) {
    // Without presets, every sub-view shows the panorama.
    return !wideAnglePresets || wideMode == 1 || (wideMode == 0 && index == 3) || (wideMode == 5 && index == 1);
}

bool WideSourceRegion(int wideMode, int outputWidth, int outputHeight, int cellWidth, int cellHeight,
                      WideRegion* region) {
    if (wideMode == 3) return Clip({0, 0, outputWidth, outputHeight}, outputWidth, outputHeight, region);
    // Column 0, row 1 is the top-left cell.
    if (wideMode == 6) return Clip({0, cellHeight, cellWidth, cellHeight}, outputWidth, outputHeight, region);
    return false;
}

// This only sets flags, so flags that are already set stay set; mode 1 sets none and returns
// false.
bool WideMarkSubViewsForRebuild(int wideMode, int dirty[6]) {
    switch (wideMode) {
    case 5: dirty[0] = dirty[1] = dirty[3] = 1; return true;
    case 4: dirty[4] = 1; return true;
    case 1: return false;
    default:
        dirty[0] = dirty[1] = dirty[2] = 1;
        if (wideMode == 2) dirty[3] = 1;
        return true;
    }
}

// Modes 0 and 2 clear nothing; mode 6, for example, clears only 4 and 5.
void WideClearHiddenSubViews(int wideMode, int dirty[6]) {
    unsigned clear;
    switch (wideMode) {
    case 3: clear = 0x1f; break;   // all but 5
    case 4: clear = 0x0f; break;   // 0 to 3
    case 5: clear = 0x04; break;   // 2
    case 1: clear = 0x17; break;   // 0, 1, 2, 4
    case 6: clear = 0x30; break;   // 4 and 5
    default: clear = 0; break;
    }
    for (int i = 0; i < 6; ++i)
        if (clear & (1u << i)) dirty[i] = 0;
}

// `order` gets at most 4 entries; mode 3 and unknown modes take the default list 0 to 3.
int WideRenderOrder(int wideMode, int order[6]) {
    static const int kMode4[] = {4}, kMode2[] = {0, 1, 2, 3}, kMode5[] = {0, 1, 3}, kMode1[] = {3},
                     kMode6[] = {0, 1, 2}, kOthers[] = {0, 1, 2, 3};
    const int* list;
    int count;
    switch (wideMode) {
    case 4: list = kMode4; count = 1; break;
    case 2: list = kMode2; count = 4; break;
    case 5: list = kMode5; count = 3; break;
    case 1: list = kMode1; count = 1; break;
    case 6: list = kMode6; count = 3; break;
    default: list = kOthers; count = 4; break;
    }
    std::copy(list, list + count, order);
    return count;
}

// Only modes 3 and 6 leave the sub-view path.
WideUpdatePath WideUpdatePathOf(int wideMode) {
    if (wideMode == 3) return kWideSourcePath;
    if (wideMode == 6) return kWideInsetPath;
    return kWideSubViewPath;
}
