// How a picture sits in its square box of the thumbnail strip: scaled to
// the box's size along its longer side and centred along the other, so
// the strip's background shows around it. No Windows headers.
#pragma once

struct ThumbPlacement {
    int x, y;           // offsets inside the item
    int width, height;  // 0 x 0 for a picture without a size
};

// MulDiv: a * b / c rounded to the nearest integer, halves away from zero;
// -1 when c is 0 or the result does not fit an int.
int MulDivRound(int a, int b, int c);

// The picture of w x h pixels in a box of `box` pixels.
ThumbPlacement LetterboxThumbnail(int w, int h, int box);
