/*
 * Reads, checks and writes window placements stored as text in [Panorama]. ParseWindowPlacement
 * takes five numbers from ReadPlacementNumbers and bounds them against a screen size.
 * ReadWindowPlacement runs it with the full-screen client size and copies the values out only when
 * they are accepted. WriteWindowPlacement formats a RECT back into the same text, and CenterWindow
 * works on a live window only.
 */
#include "core/startup/window_placement.h"

#include <cstdio>

#include "core/startup/placement_numbers.h"
#include "core/startup/settings.h"

bool ParseWindowPlacement(const char* text, int screenWidth, int screenHeight, WindowPlacementValues* out) {
    int values[5];
    const int count = ReadPlacementNumbers(text, values, 5);
    if (count < 5) return false;
    const WindowPlacementValues v{values[0], values[1], values[2], values[3], values[4]};
    if (v.width == 0 || v.height == 0) return false;
    // With a 1024 x 768 screen, x up to 1014 and y up to 758 pass; 1015 or 759 fail.
    if (v.x > screenWidth - 10 || v.y > screenHeight - 10) return false;
    // On the same screen, width may reach 1124 and height 868.
    if (v.height > screenHeight + 100 || v.width > screenWidth + 100) return false;
    *out = v;
    return true;
}

int ReadWindowPlacement(const char* key, int* x, int* y, int* width, int* height, int* maximized) {
    char text[256];
    ReadSetting(kSectionPanorama, key, "", text, sizeof text);
    WindowPlacementValues v;
    if (!ParseWindowPlacement(text, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), &v))
        return 0;
    *x = v.x;
    *y = v.y;
    *width = v.width;
    *height = v.height;
    *maximized = v.maximized;
    return 1;
}

void WriteWindowPlacement(const char* key, const RECT* rect, int maximized) {
    // Five ints of at most 11 characters each, plus four " , " separators, fit in 100 bytes.
    char text[100];
    std::snprintf(text, sizeof text, "%d , %d , %d , %d , %d", static_cast<int>(rect->left),
                  static_cast<int>(rect->top), static_cast<int>(rect->right - rect->left),
                  static_cast<int>(rect->bottom - rect->top), maximized);
    WriteSetting(kSectionPanorama, key, text);
}

void CenterWindow(HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Centring uses the whole primary screen size, not the full-screen client area that
    // ReadWindowPlacement checks. A window wider or taller than the screen gets a negative
    // position.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
