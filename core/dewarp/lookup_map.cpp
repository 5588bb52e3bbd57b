/*
 * Keeps output rectangles inside a LookupMap and blanks them. ClipToMap bounds a rectangle to the
 * map's columns and rows. FillOffPicture uses that clipped rectangle to overwrite only entries
 * that exist, one picture row at a time, with the marker and zero fractions.
 */
#include "core/dewarp/lookup_map.h"

#include <algorithm>

PixelRect ClipToMap(const LookupMapRef& map, const PixelRect& rect) {
    if (!map.Valid() || rect.Empty()) return PixelRect{0, 0, 0, 0};
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    // The sum is taken in 64 bits so that left + width cannot overflow int. Example: left -3,
    // width 10 on a map 5 wide gives left 0, right min(7, 5) = 5, width 5.
    const int right = std::min<int64_t>(int64_t{rect.left} + rect.width, map.width);
    const int bottom = std::min<int64_t>(int64_t{rect.top} + rect.height, map.height);
    if (right <= left || bottom <= top) return PixelRect{0, 0, 0, 0};
    return PixelRect{left, top, right - left, bottom - top};
}

void FillOffPicture(const LookupMapRef& map, const PixelRect& rect) {
    const PixelRect r = ClipToMap(map, rect);
    for (int y = r.top; y < r.top + r.height; ++y) {
        // MapIndex turns the picture row into its bottom-up memory row. The columns of one row are
        // contiguous, so each row is a single run.
        const size_t first = MapIndex(map, r.left, y);
        // Each entry holds two int16 (x, y) and two uint8 fractions, so a run of width entries
        // spans 2 * width values starting at 2 * first.
        std::fill_n(map.coords + 2 * first, 2 * static_cast<size_t>(r.width), kOffPicture);
        std::fill_n(map.fractions + 2 * first, 2 * static_cast<size_t>(r.width), uint8_t{0});
    }
}
