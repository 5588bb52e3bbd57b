/*
 * Converts the utility frame's stored placement text to numbers and back, decides which frame
 * rectangles are worth storing, and picks the frame's first placement. FormatUtilPlacement writes
 * x, y, width and height from a rectangle. ParseUtilPlacement reads those five numbers back and
 * range-checks them. StartPlacement then keeps or replaces a parsed value and fits it into the
 * work area.
 */
#include "apps/zentriutil/util_placement.h"

#include <cstdio>

#include "core/startup/placement_numbers.h"

bool ParseUtilPlacement(const char* text, int fullWidth, int fullHeight, UtilPlacement* out) {
    int v[5];
    if (ReadPlacementNumbers(text, v, 5) < 5) return false;
    const UtilPlacement p{v[0], v[1], v[2], v[3], v[4]};
    if (p.width == 0 || p.height == 0) return false;
    if (p.x < -8 || p.y < -8 || p.x > fullWidth || p.y > fullHeight) return false;
    if (p.width < 200) return false;
    *out = p;
    return true;
}

bool UtilPlacementSavable(int left, int top, int right, int bottom, int fullWidth, int fullHeight) {
    // Subtracting in long long keeps right - left from overflowing int. Example: 20, 20, 1020, 820
    // on a 1920 x 1080 area gives width 1000 and height 800, so the rectangle is kept.
    const long long width = static_cast<long long>(right) - left;
    const long long height = static_cast<long long>(bottom) - top;
    if (left < 10 || top < 10 || left > fullWidth - 10 || top > fullHeight - 10) return false;
    if (width < 300 || width > fullWidth) return false;
    return height >= 400 && height <= fullHeight;
}

bool FormatUtilPlacement(char* out, size_t size, int left, int top, int right, int bottom, int maximized) {
    if (!out || size == 0) return false;
    // Stores the width and height, not right and bottom: 10, 20, 110, 220, 0 becomes "10 20 100
    // 200 0".
    const int n = std::snprintf(out, size, "%d %d %d %d %d", left, top, right - left, bottom - top, maximized);
    // snprintf reports the full length it needed, so a value at or above size means the text was
    // cut.
    return n > 0 && static_cast<size_t>(n) < size;
}

namespace {

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

UtilPlacement StartPlacement(const UtilPlacement* stored, int screenWidth, int screenHeight, const PlacementArea& work) {
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    UtilPlacement p{};
    if (stored && stored->x >= -8 && stored->x <= screenWidth && stored->y >= -8 && stored->y <= screenHeight &&
        stored->width >= 400 && stored->width <= screenWidth && stored->height >= 350 &&
        stored->height <= screenHeight) {
        p = *stored;
    } else {
        // Example: a work area of 0, 0, 1600, 900 gives x 200, y 112, width 1280 and height 787.
        p = UtilPlacement{work.left + workWidth / 8, work.top + workHeight / 8, workWidth * 4 / 5, workHeight * 7 / 8, 0};
    }
    // Whatever was kept, the frame opens inside the work area.
    if (workWidth > 0 && workHeight > 0) {
        if (p.width > workWidth) p.width = workWidth;
        if (p.height > workHeight) p.height = workHeight;
        // The width was already cut to the work width, so work.right - p.width is never below
        // work.left and Clamp gets a valid range.
        p.x = Clamp(p.x, work.left, work.right - p.width);
        p.y = Clamp(p.y, work.top, work.bottom - p.height);
    }
    return p;
}
