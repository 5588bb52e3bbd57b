// Where the picture utility's frame opens and which placements it keeps:
// the rules of the "UtilPos" key of [Panorama] in "zentrirc.ini". Plain
// arithmetic on sizes, no Windows headers.
#pragma once

#include <cstddef>

struct UtilPlacement {
    int x, y, width, height, maximized;
};

// A stored value ("%d %d %d %d %d", read with blanks and commas as
// separators), checked against the full-screen client size: all five
// numbers present, width and height not 0, x and y at least -8 and at most
// that size, width at least 200. False leaves *out alone.
bool ParseUtilPlacement(const char* text, int fullWidth, int fullHeight, UtilPlacement* out);

// Whether a frame rectangle is worth keeping: left and top within 10 of
// the full-screen client area's edges, width 300 up to its width, height
// 400 up to its height.
bool UtilPlacementSavable(int left, int top, int right, int bottom, int fullWidth, int fullHeight);

// The text stored for a rectangle; false when it does not fit `size`.
bool FormatUtilPlacement(char* out, size_t size, int left, int top, int right, int bottom, int maximized);

// The work area of the primary screen (the screen less the task bar).
struct PlacementArea {
    int left, top, right, bottom;
};

// The frame's first placement on a primary screen of the given size: the
// stored one when there is one (`stored` null otherwise) with x in
// -8..screen width, y in -8..screen height, width 400..screen width and
// height 350..screen height; else an eighth of the work area's width from
// its left and an eighth of its height from its top, four fifths of its
// width wide and seven eighths of its height high, not maximised. Either
// is then made to lie inside the work area (sized down to it when larger,
// moved in when it runs over an edge).
UtilPlacement StartPlacement(const UtilPlacement* stored, int screenWidth, int screenHeight, const PlacementArea& work);
