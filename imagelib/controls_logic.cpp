/*
 * Plain arithmetic behind the controls, with no window state, so each function gives the same
 * result for the same arguments.
 */
#include "imagelib/controls_logic.h"

#include <algorithm>

namespace qvdib {

// For example, 12 ticks fall in the band 11 to 15 and step by 5.
int SpinStepSize(int ticks) {
    if (ticks < 3) return 1;
    if (ticks < 6) return 2;
    if (ticks <= 10) return 3;
    if (ticks < 16) return 5;
    if (ticks <= 20) return 10;
    if (ticks < 26) return 30;
    if (ticks <= 30) return 50;
    if (ticks < 36) return 100;
    return 200;
}

SpinStepResult SpinAdvance(int value, int step, int minimum, int maximum, bool wrap) {
    // The zero check uses the old value and a 64-bit product: -1 plus 2 gives 1, and -1 * 1 is at
    // most 0, so the timer stops.
    SpinStepResult r{value + step, false, false};
    // Reaching or crossing zero stops the acceleration so that a held
    // button rests at zero.
    if (value != 0 && static_cast<int64_t>(value) * r.value <= 0) r.stopTimer = true;
    if (r.value > maximum) {
        // With wrap, a value past one limit jumps to the other limit with no beep; stopTimer then
        // comes only from the zero check.
        if (wrap) {
            r.value = minimum;
        } else {
            r.value = maximum;
            r.stopTimer = r.beep = true;
        }
    } else if (r.value < minimum) {
        if (wrap) {
            r.value = maximum;
        } else {
            r.value = minimum;
            r.stopTimer = r.beep = true;
        }
    }
    return r;
}

void SpinNormalizeRange(int16_t* minimum, int16_t* maximum) {
    if (*minimum >= *maximum) {
        *minimum = 0;
        *maximum = 100;
    }
}

int MulDivRound(int a, int b, int c) {
    if (c == 0) return 0;
    int64_t n = static_cast<int64_t>(a) * b;
    bool negative = (n < 0) != (c < 0);
    int64_t un = n < 0 ? -n : n;
    int64_t uc = c < 0 ? -static_cast<int64_t>(c) : c;
    // Rounds the magnitudes, then restores the sign: -5 * 3 / 2 gives (15 + 1) / 2 = 8, so the
    // result is -8.
    int64_t q = (un + uc / 2) / uc;
    return static_cast<int>(negative ? -q : q);
}

PreviewFit FitIntoSquare(int width, int height, int side) {
    PreviewFit f{};
    // The longer side fills the square: 640 x 480 in a side of 100 gives a height of 75 and an
    // offsetY of 12.
    if (width < height) {
        f.height = side;
        f.width = MulDivRound(width, side, height);
    } else {
        f.width = side;
        f.height = MulDivRound(height, side, width);
    }
    // A sliver of a picture still gets one pixel, never an empty image.
    f.width = std::max(f.width, 1);
    f.height = std::max(f.height, 1);
    f.offsetX = (side - f.width) / 2;
    f.offsetY = (side - f.height) / 2;
    return f;
}

int ProgressSplit(int percent, int width) {
    if (width <= 0) return 0;
    // The 64-bit product is truncated, so 33 % of 10 gives 3.
    int64_t split = static_cast<int64_t>(percent) * width / 100;
    return static_cast<int>(std::clamp<int64_t>(split, 0, width));
}

bool DisplayDepthAcceptable(bool paletteDevice, int paletteSize, int numColors) {
    // Colour counts of 0, -1 or above 256 all count as acceptable.
    int colors = paletteDevice ? paletteSize : numColors;
    return !(colors >= 1 && colors <= 256);
}

}  // namespace qvdib
