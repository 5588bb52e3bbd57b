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
    const long long width = static_cast<long long>(right) - left;
    const long long height = static_cast<long long>(bottom) - top;
    if (left < 10 || top < 10 || left > fullWidth - 10 || top > fullHeight - 10) return false;
    if (width < 300 || width > fullWidth) return false;
    return height >= 400 && height <= fullHeight;
}

bool FormatUtilPlacement(char* out, size_t size, int left, int top, int right, int bottom, int maximized) {
    if (!out || size == 0) return false;
    const int n = std::snprintf(out, size, "%d %d %d %d %d", left, top, right - left, bottom - top, maximized);
    return n > 0 && static_cast<size_t>(n) < size;
}

UtilPlacement StartPlacement(const UtilPlacement* stored, int screenWidth, int screenHeight) {
    if (stored && stored->x >= -8 && stored->x <= screenWidth && stored->y >= -8 && stored->y <= screenHeight &&
        stored->width >= 400 && stored->width <= screenWidth && stored->height >= 350 &&
        stored->height <= screenHeight)
        return *stored;
    const int corner = screenWidth / 8;
    return UtilPlacement{corner, corner, screenWidth * 4 / 5, screenHeight * 7 / 8, 0};
}
