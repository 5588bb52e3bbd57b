// Window placements kept in [Panorama] of "zentrirc.ini": five decimal
// integers x, y, width, height and a maximised flag, separated by blanks
// and commas ("%d , %d , %d , %d , %d" as the core writes them).
#pragma once

#include <windows.h>

struct WindowPlacementValues {
    int x, y, width, height, maximized;
};

// Whether a stored frame placement is taken as it is: x and y at least -1
// and at most the screen size minus 30, width and height between 400 x 350
// and the screen size.
inline bool FramePlacementFits(int x, int y, int width, int height, int screenWidth, int screenHeight) {
    return x >= -1 && y >= -1 && x <= screenWidth - 30 && y <= screenHeight - 30 && width >= 400 &&
           height >= 350 && width <= screenWidth && height <= screenHeight;
}

// Parses a stored value and accepts it only when all five numbers are
// present, width and height are not 0 and the rectangle lies on a screen
// whose full-screen client area is screenWidth x screenHeight: x and y at
// most that size minus 10, width and height at most that size plus 100.
bool ParseWindowPlacement(const char* text, int screenWidth, int screenHeight, WindowPlacementValues* out);

// Reads the key from [Panorama] and checks it against the full-screen
// client size. Returns 1 and fills the outputs when accepted; otherwise 0
// and the outputs are left as they were.
int ReadWindowPlacement(const char* key, int* x, int* y, int* width, int* height, int* maximized);

// Writes the rectangle's x, y, width and height and the flag.
void WriteWindowPlacement(const char* key, const RECT* rect, int maximized);

// Centres the window on the primary screen, keeping its size and z-order.
void CenterWindow(HWND window);
