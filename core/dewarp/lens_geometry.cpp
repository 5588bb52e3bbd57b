/*
 * Turns a camera record's calibration into the integer scales the map builders use, and lays out
 * the output rectangle of each sub-view for the view modes. ComputeLensScales first repairs
 * missing angles in the record and writes the derived angles. It then computes the scales in
 * double or 64-bit arithmetic and finally runs LensCalibrationUsable on the repaired record, so a
 * bad calibration yields zero scales. The layout functions depend only on a ViewLayout, a mode and
 * an index. VerticalFieldOfView, FitFisheyeWindow and SteppedZoom keep a 360-lens sub-view's zoom
 * and tilt inside what the lens covers.
 */
#include "core/dewarp/lens_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/dewarp/fixed_point.h"

namespace {

// Turns a half angle in radians straight into the full angle in degrees, which is what
// VerticalFieldOfView needs after its atan.
constexpr double kDegreesPerHalfRadian = 114.59155902616465;  // 2 x 180 / pi
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
// 180 degrees x 256: a radius of R pixels spanning F degrees gives
// R * 46080 / F, the radius of 180 degrees in 1/256 pixel.
constexpr int64_t kHalfTurnRadius = 46080;

// trunc(numerator / denominator) in double precision; 0 when the result is
// not a number or does not fit (the lens then shows no picture).
int32_t ScaleOrZero(double numerator, double denominator) {
    // Example: R 240 and F 90 give 240 x 46080 / 90 = 122880.
    const double v = std::trunc(numerator / denominator);
    // The upper bound is half of INT32_MAX so that the callers can double the result into
    // lensScale and still stay within int32.
    if (!std::isfinite(v) || v <= 0.0 || v > static_cast<double>(INT32_MAX) / 2) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

// Inside ComputeLensScales this runs after the defaults are filled in, so a fovHalf that is not a
// number has already been replaced. An infinite one is above 0, is kept, and fails here.
bool LensCalibrationUsable(const CameraRecord& r) {
    if (r.outerRadius <= 0) return false;
    if (r.referenceWidth <= 0 || r.referenceHeight <= 0) return false;
    if (r.sourceWidth <= 0 || r.sourceHeight <= 0) return false;
    if (!std::isfinite(r.fovHalf)) return false;
    if (IsRingLens(r.lensType)) {
        // Ring lenses need a non-empty band between the two circles; an equal inner radius would
        // also make the scale's numerator 0.
        if (r.innerRadius >= r.outerRadius) return false;
        if (!std::isfinite(r.effectiveAngle)) return false;
    }
    return true;
}

// The record is changed in place. Defaults and derived angles are written before the usability
// check, so they stay in the record even when the scales come back 0.
LensScales ComputeLensScales(CameraRecord& r, LensScales previous) {
    const int32_t type = r.lensType;
    // Plain, PTZ and unknown lens types get the caller's scales back, and their record is left
    // untouched.
    if (!Is360Lens(type) && !IsWideLens(type)) return previous;

    const int64_t R = r.outerRadius;
    LensScales s{0, 0};
    // "Not above 0" takes in a value that is not a number.
    if (type == kLensFisheye) {
        // Fisheye: the whole radius spans F degrees. R 240, F 90 gives elevationScale 122880,
        // lensScale 245760, upperAngle 0 and lowerAngle -90.
        if (!(r.fovHalf > 0)) r.fovHalf = 90;
        const double F = r.fovHalf;
        s.elevationScale = ScaleOrZero(static_cast<double>(R * kHalfTurnRadius), F);
        s.lensScale = 2 * s.elevationScale;
        r.upperAngle = F - 90;
        r.lowerAngle = -90;
    } else if (IsRingLens(type)) {
        if (!(r.fovHalf > 0)) r.fovHalf = type == kLensAnnularFisheye ? 90 : 100;
        if (!(r.effectiveAngle > 0)) r.effectiveAngle = 70;
        const double F = r.fovHalf, E = r.effectiveAngle;
        // Only the ring between the inner and outer radius carries picture, and it spans E
        // degrees. With the defaults, R 240, r 60 and E 70 give 180 x 46080 / 70 = 118491.4,
        // truncated to 118491. With F 100 the angles become 10 and -60.
        s.elevationScale = ScaleOrZero(static_cast<double>((R - r.innerRadius) * kHalfTurnRadius), E);
        s.lensScale = 2 * s.elevationScale;
        r.upperAngle = F - 90;
        r.lowerAngle = F - 90 - E;
    } else {
        if (type == kLens180) {
            // Type 8 accepts fovHalf only in (10, 125]. Anything else, including 10 itself and a
            // value that is not a number, becomes 90.
            if (!(r.fovHalf > 10 && r.fovHalf <= 125)) r.fovHalf = 90;
        } else if (!(r.fovHalf > 0)) {
            r.fovHalf = 90;
        }
        // Truncation toward zero; a negative product gives no lens.
        const int64_t scale = R * 256 * r.referenceHeight / 480;
        // The product is taken in 64 bits from the left, so R x 256 x height may pass int32 before
        // the division. R 240 at height 480 gives 61440. The same INT32_MAX / 2 bound as
        // ScaleOrZero applies.
        s.elevationScale = scale > 0 && scale <= INT32_MAX / 2 ? static_cast<int32_t>(scale) : 0;
        s.lensScale = s.elevationScale;
        if (type == kLens90) {
            const double F = r.fovHalf;
            // Type 9 stores the signed horizontal limits F and -F, then vertical limits capped at
            // 90 degrees: F 120 gives 120, -120, 90 and -90.
            r.limits90[0] = F;
            r.limits90[1] = -F;
            r.limits90[2] = std::min(F, 90.0);
            r.limits90[3] = -std::min(F, 90.0);
        }
    }
    // This overrides any scale computed above, including the wide-lens one, whose formula has no
    // field-of-view term.
    if (!LensCalibrationUsable(r)) s = LensScales{0, 0};
    return s;
}

PixelRect StripRect(const ViewLayout& l) {
    // The bottom H / 3 rows at full width; with H 480 that is rows 320 to 479.
    return PixelRect{0, l.height - l.thirdHeight, l.width, l.thirdHeight};
}

// Modes 2, 4, 8 and 9 keep the bottom third for the strip, and their cells stop at H -
// thirdHeight.
bool ModeShowsStrip360(int mode) { return mode == 2 || mode == 4 || mode == 8 || mode == 9; }

PixelRect InsetRect(const ViewLayout& l) { return PixelRect{0, 0, l.width / 2, l.height / 2}; }

// Odd sizes give the right or bottom cell the remainder (W - halfW, H - halfH, W - 2 x
// thirdWidth), so no pixel row or column is lost to rounding.
PixelRect SubViewCell360(int mode, int index, const ViewLayout& l) {
    const int W = l.width, H = l.height, h3 = l.thirdHeight, tw = l.thirdWidth;
    const int halfW = W / 2, halfH = H / 2;
    // The height left above two thirdHeight bands absorbs the remainder of H / 3. For example, H
    // 62 gives thirdHeight 20 and topBand 22.
    const int topBand = H - 2 * h3;
    const PixelRect none{0, 0, 0, 0};
    switch (mode) {
    case 0:
    case 1:
    case 3:
        switch (index) {
        // In mode 3 the top-left quadrant belongs to the source inset, so sub-view 3 has no cell
        // there.
        case 3: return mode == 3 ? none : PixelRect{0, 0, halfW, halfH};
        case 0: return PixelRect{halfW, 0, W - halfW, halfH};
        case 1: return PixelRect{0, halfH, halfW, H - halfH};
        case 2: return PixelRect{halfW, halfH, W - halfW, H - halfH};
        default: return none;
        }
    case 2:
        return index == 4 ? PixelRect{0, 0, W, l.twoThirdsHeight} : none;
    case 4:
        if (index == 4) return PixelRect{0, 0, halfW, l.twoThirdsHeight};
        if (index == 0) return PixelRect{halfW, 0, W - halfW, l.twoThirdsHeight};
        return none;
    case 7:
        return index == 3 ? PixelRect{0, 0, W, H} : none;
    case 8:
        switch (index) {
        // Mode 8 has two cells in the top band and two in the middle band, with the strip below
        // them.
        case 3: return PixelRect{0, 0, halfW, topBand};
        case 2: return PixelRect{halfW, 0, W - halfW, topBand};
        case 1: return PixelRect{0, topBand, halfW, h3};
        case 0: return PixelRect{halfW, topBand, W - halfW, h3};
        default: return none;
        }
    case 9: {
        if (index < 0 || index > 5) return none;
        const int column = 2 - index % 3;  // 5, 4, 3 and 2, 1, 0 run left to right
        const int left = column * tw;
        // The rightmost column takes the remainder: W 640 gives columns 213, 213 and 214 wide,
        // starting at 0, 213 and 426.
        const int width = column == 2 ? W - 2 * tw : tw;
        return index >= 3 ? PixelRect{left, 0, width, topBand} : PixelRect{left, topBand, width, h3};
    }
    case 10: {
        if (index < 0 || index > 5) return none;
        const int band = 2 - index / 2;  // 5, 4 top; 3, 2 middle; 1, 0 bottom
        // The bands stack as topBand, then two thirdHeight bands, which add up to H. Odd indices
        // take the left half.
        const int top = band == 0 ? 0 : topBand + (band - 1) * h3;
        const int height = band == 0 ? topBand : h3;
        return index % 2 == 1 ? PixelRect{0, top, halfW, height} : PixelRect{halfW, top, W - halfW, height};
    }
    // Modes 5 and 6 and unknown modes have no 360 cells.
    default:
        return none;
    }
}

PixelRect WideSubViewRegion(int wideMode, int index, const ViewLayout& l) {
    const int W = l.width, H = l.height, halfW = W / 2, halfH = H / 2;
    const PixelRect none{0, 0, 0, 0};
    // Modes 1 and 4 return the whole output for every index, even one out of range.
    if (wideMode == 1 || wideMode == 4) return PixelRect{0, 0, W, H};
    if (wideMode == 5 && index == 1) return PixelRect{0, H - halfH, W, halfH};
    switch (index) {
    case 3: return PixelRect{0, 0, halfW, halfH};
    case 0: return PixelRect{W - halfW, 0, halfW, halfH};
    case 1: return PixelRect{0, H - halfH, halfW, halfH};
    case 2: return PixelRect{W - halfW, H - halfH, halfW, halfH};
    default: return none;
    }
}

SubViewSize SubViewSizeFor(const CameraRecord& record, const ViewLayout& l, bool forRebuild) {
    const int W = l.width, H = l.height;
    if (IsWideLens(record.lensType)) {
        // Wide lenses use the whole output in wide mode 1 and a quadrant in every other mode.
        return record.wideMode == 1 ? SubViewSize{W, H} : SubViewSize{W / 2, H / 2};
    }
    switch (record.viewMode360) {
    case 2: return SubViewSize{W, l.twoThirdsHeight};
    case 4: return SubViewSize{W / 2, l.twoThirdsHeight};
    case 8: return SubViewSize{W / 2, l.thirdHeight};
    case 7: return SubViewSize{W, H};
    // Modes 9 and 10 size their sub-views by the cell only when rebuilding the panorama. Otherwise
    // they fall through to the quadrant size, like modes 0, 1 and 3.
    case 9:
        if (forRebuild) return SubViewSize{W / 3, l.thirdHeight};
        break;
    case 10:
        if (forRebuild) return SubViewSize{W / 2, l.thirdHeight};
        break;
    default: break;
    }
    return SubViewSize{W / 2, H / 2};
}

bool FieldOfViewCell(int mode, int index, const ViewLayout& l, SubViewSize fallback, bool forFit,
                     int* w, int* h) {
    const int W = l.width, H = l.height, h3 = l.thirdHeight;
    switch (mode) {
    case 2: *w = W; *h = l.twoThirdsHeight; return true;
    case 4: *w = W / 2; *h = l.twoThirdsHeight; return true;
    case 7: *w = W; *h = H; return true;
    // Indices 0 and 1 are the middle-band cells, thirdHeight high; indices 2 and 3 are the top
    // band, H - 2 x thirdHeight high.
    case 8:
        if (index < 0 || index > 3) break;
        *w = W / 2;
        *h = index <= 1 ? h3 : H - 2 * h3;
        return true;
    case 9:
        // For the fit, every index measures W / 3. Otherwise indices 2 and 5 get the remainder
        // width W - 2 x thirdWidth, so W 640 gives 213 for the fit and 214 or 213 otherwise.
        if (index < 0 || index > 5) break;
        *w = forFit ? W / 3 : (index == 2 || index == 5 ? W - 2 * l.thirdWidth : l.thirdWidth);
        *h = index <= 2 ? h3 : H - 2 * h3;
        return true;
    case 10:
        if (index < 0 || index > 5) break;
        *w = W / 2;
        *h = index <= 3 ? h3 : H - 2 * h3;
        return true;
    // Quadrant modes and unknown modes take the caller's fallback for any index.
    default:
        *w = fallback.width;
        *h = fallback.height;
        return true;
    }
    // This is reached only for an index out of range. The fit test still gets the fallback cell;
    // other callers get false, with *w and *h unwritten.
    if (!forFit) return false;
    *w = fallback.width;
    *h = fallback.height;
    return true;
}

double VerticalFieldOfView(double zoom, int w, int h) {
    // Scales the tangent of half the horizontal angle by h / w and converts back. Zoom 60 in a 320
    // x 240 cell gives 2 x atan(0.577 x 0.75), about 46.8 degrees.
    return std::atan(std::tan(zoom * kRadiansPerDegree / 2.0) * h / w) * kDegreesPerHalfRadian;
}

bool FitFisheyeWindow(double upper, double lower, double extraRange, int w, int h, PtzWindow in,
                      PtzWindow* out) {
    // Rejects an empty cell before VerticalFieldOfView would divide by w.
    if (w <= 0 || h <= 0) return false;
    const double vhalf = VerticalFieldOfView(in.zoom, w, h) / 2.0;
    double tilt = in.tilt;
    bool clampedHigh = false;
    // Below a top limit under 90 the whole window must stay inside, so the centre is held vhalf
    // below the limit. At exactly 90 only the centre is limited and may reach it.
    if (tilt > upper - vhalf && upper != 90.0) {
        tilt = upper - vhalf;
        clampedHigh = true;
    } else if (tilt > upper) {
        tilt = upper;
        clampedHigh = true;
    }
    // A window clamped at the top is not pushed back up by the lower limit. If the range is too
    // small for it, the fit test below refuses it.
    if (!clampedHigh) {
        if (tilt < lower + vhalf && lower != -90.0) tilt = lower + vhalf;
        if (tilt < lower) tilt = lower;
    }
    // A tilt that is not a number passes every clamp unchanged and fails here, because the range
    // comparisons are false.
    const bool fits = 2.0 * vhalf <= upper - lower + extraRange && in.zoom <= 140.0 &&
                      lower <= tilt && tilt <= upper;
    if (!fits) return false;
    *out = PtzWindow{in.pan, tilt, in.zoom};
    return true;
}

double SteppedZoom(double zoom, int direction) {
    // Direction 2 widens, so 134 gives 135 rather than 137.5.
    if (direction == 2) return std::min(zoom + 3.5, 135.0);
    return std::max(zoom - 3.5, 5.0);
}
