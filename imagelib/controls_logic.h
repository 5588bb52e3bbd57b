// The arithmetic of the image library's custom controls, kept apart from
// their window procedures so it can be tested on its own: the spin
// control's acceleration, stepping and limits, the preview's fit into its
// square, the progress bar's split and the display-depth check.
#pragma once

#include <cstdint>

namespace qvdib {

// Step of the spin control for the number of timer ticks since the press.
int SpinStepSize(int ticks);

struct SpinStepResult {
    int value;       // the new value (inside [minimum, maximum])
    bool stopTimer;  // the value reached or crossed zero, or hit a limit without wrap
    bool beep;       // a limit without wrap was hit
};

// One step of `step` (negative for the lower half) from `value`.
SpinStepResult SpinAdvance(int value, int step, int minimum, int maximum, bool wrap);

// The range that WM_SPIN_SETRANGE takes: minimum < maximum, else 0..100.
void SpinNormalizeRange(int16_t* minimum, int16_t* maximum);

// MulDiv's rounding (half away from zero) without windows.h; 0 for a zero
// divisor.
int MulDivRound(int a, int b, int c);

struct PreviewFit {
    int width, height;        // at least 1 each
    int offsetX, offsetY;     // of the picture inside the square
};

// Fits a source of width x height into a square of `side` pixels, keeping
// its proportions and centring it.
PreviewFit FitIntoSquare(int width, int height, int side);

// The part of a progress bar `width` pixels wide that is filled at
// `percent` (clamped to the bar).
int ProgressSplit(int percent, int width);

// A display of 1 to 256 colours is too poor for the suite's pictures.
bool DisplayDepthAcceptable(bool paletteDevice, int paletteSize, int numColors);

}  // namespace qvdib
