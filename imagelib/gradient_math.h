// Gradient evaluation, colour-space conversions, the preview picture and the
// table-driven integer square root, on plain values and pointers. The
// exports of the image library (gradients.cpp) and the gradient preview
// control are thin wrappers around these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/gradient_record.h"

namespace qvdib {

struct GradientColor {
    double red, green, blue, alpha;
};

// The colour at `position` (clamped to 0 ... 1, NaN as 0) of a record with
// a valid segment count; false (nothing written) for NULL or a bad count.
bool GradientColorAt(const GradientRecord* gradient, double position, GradientColor* color);

// Hue, saturation, value in 0 ... 1 as the gradient blends them: black and
// greys get hue 0 and saturation 0.
void GradientRgbToHsv(double red, double green, double blue, double* hue, double* saturation,
                      double* value);
void GradientHsvToRgb(double hue, double saturation, double value, double* red, double* green,
                      double* blue);

// Hue, lightness, saturation. Greys get hue -1 (undefined) and saturation 0;
// such a colour converts back to its lightness whatever the saturation.
constexpr double kUndefinedHue = -1.0;
void RgbToHls(double red, double green, double blue, double* hue, double* lightness,
              double* saturation);
void HlsToRgb(double hue, double lightness, double saturation, double* red, double* green,
              double* blue);

// `hue` + `shift` wrapped into 0 ... 1 (a NaN shift counts as 0).
double ShiftHue(double hue, double shift);

// Shifts a byte colour's hue (bytes in and out, rounded to nearest); greys
// stay as they are.
void ShiftByteHue(uint8_t* red, uint8_t* green, uint8_t* blue, double shift);

// Rewrites the end colours of `destination` from those of `source` with
// hue + dh (wrapped), saturation + ds and lightness + dl (clamped). False,
// and nothing changed, when the counts differ or either is not valid.
bool ShiftGradientHls(GradientRecord* destination, const GradientRecord* source, double dh,
                      double ds, double dl);

// The float conversions the library exports: hue 0 ... 1, -1 for black and
// greys; hues outside 0 ... 1 wrap around.
void FloatRgbToHsv(float red, float green, float blue, float* hue, float* saturation, float* value);
void FloatHsvToRgb(float hue, float saturation, float value, float* red, float* green, float* blue);

// floor(sqrt(x)) from a 256-entry table and at most two Newton steps, exact
// for every x >= 0; 0 for negative x.
int32_t TableSqrt(int32_t x);

// Draws the gradient, its hue shifted, composited over a checkerboard of
// 4 x 4 squares into 24-bit rows (blue, green, red; `stride` bytes apart,
// the first row in memory first). Pictures 1 pixel wide or less are left as
// they are; so are all pictures when the record is not valid.
void RenderGradientPreview(const GradientRecord* gradient, uint8_t* rows, size_t stride, int width,
                           int height, float hueShift);

}  // namespace qvdib
