/*
 * Keeps a camera record's lens calibration within range and moves its per-model parameter sets.
 * ValidateLensRecord and NormaliseModelRecord overwrite fields in place, replacing out-of-range or
 * NaN values with fixed defaults, and the ray-curve functions check, reset and plot the
 * four-coefficient radius polynomial. The angle accessors pick the 180 or 90 fields by lens type,
 * and SwitchLensModel goes through them. So the record's lens type decides which fields a switch
 * saves and loads, and lensModel and wideAnglePresets must still hold the old values when it runs.
 */
#include "core/calib/lens_params.h"

#include <cmath>

#include "core/view/record_defaults.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Inclusive; NaN fails every comparison and so is out of range.
template <typename T>
bool InRange(T value, T low, T high) {
    return value >= low && value <= high;
}

// Any value outside the range, NaN included, becomes otherwise rather than the nearer bound:
// Keep(fovHalf, 40.0, 125.0, 90.0) turns 130 into 90, not 125.
template <typename T>
void Keep(T& value, T low, T high, T otherwise) {
    if (!InRange(value, low, high)) value = otherwise;
}

bool IsWide(int lensType) { return lensType == 8 || lensType == 9; }
bool IsRing(int lensType) { return lensType >= 3 && lensType <= 7; }

// The preset table that a presentation keeps: wide presets for angles,
// the lens type's fraction presets otherwise.
PresetSlot* PresetTable(CameraRecord& r, int presentation) {
    if (presentation == 1) return r.widePresets;
    return r.lensType == 8 ? r.presets180 : r.presets90;
}

constexpr int kPresentationSubViews = 4;
constexpr int kModelCount = 7;
constexpr int kPerspectiveModel = 6;

}  // namespace

void ValidateLensRecord(CameraRecord& r) {
    const int type = r.lensType;
    // Types 1 and 10 keep whatever they hold; none of the checks below run for them.
    if (type == 1 || type == 10) return;
    // For ring types the inner radius must lie strictly between 0 and the outer radius, else it
    // becomes a quarter of it: an outer radius of 800 gives 200.
    if (IsRing(type) && !(r.innerRadius > 0 && r.innerRadius < r.outerRadius)) r.innerRadius = r.outerRadius / 4;
    Keep(r.perspectiveDistance, 2.0, 1000.0, 30.0);
    Keep(r.rotation, static_cast<float>(-kTwoPi), static_cast<float>(kTwoPi), 0.0f);
    // Every 360 preset's zoom is checked against 5..135, whatever the lens type.
    for (PresetSlot& p : r.presets360) Keep(p.zoom, 5.0, 135.0, 130.0);
    if (IsWide(type)) {
        Keep(r.fovHalf, 40.0, 125.0, 90.0);
    } else {
        Keep(r.fovHalf, 60.0, 150.0, 90.0);
    }
    // Only the type's own set of angle fields is checked; the other set keeps what it holds.
    if (type == 8) {
        Keep(r.verticalAngle180, 40.0, 180.0, 125.0);
        Keep(r.offset180, -30.0, 30.0, 0.0);
        Keep(r.horizontalAngle180, 40.0, 250.0, 180.0);
    } else if (type == 9) {
        Keep(r.verticalAngle90, 40.0, 250.0, 120.0);
        Keep(r.horizontalAngle90, 40.0, 250.0, 120.0);
        Keep(r.offset90, -30.0, 30.0, 0.0);
    }
}

bool RayCurveValid(const float k[4]) {
    const double sum = static_cast<double>(k[0]) + k[1] + k[2] + k[3];
    // The sum is taken in double, so a sum of 1.0005 passes and 1.002 fails.
    if (!InRange(sum, 0.999, 1.001)) return false;
    for (int i = 1; i < 4; ++i)
        if (!InRange(k[i], -10.0f, 10.0f)) return false;
    return true;
}

bool ValidateRayCurveRecord(CameraRecord& r) {
    // A usable polynomial leaves the record untouched and returns false.
    if (RayCurveValid(r.rayCurve)) return false;
    r.rayCurve[0] = 1.0f;
    r.rayCurve[1] = r.rayCurve[2] = r.rayCurve[3] = 0.0f;
    return true;
}

// Example: k1 0.2, k2 -0.1, k3 0 give k0 0.9, a sum of exactly 1.
float RayCurveFirst(float k1, float k2, float k3) { return 1.0f - k1 - k2 - k3; }

int RayCurveColumn(const float k[4], int row) {
    // c is row / 320: row 160 gives 0.5, and with 1, 0, 0, 0 the value is 160, plotted at column
    // 160.
    const double c = row * 0.003125;
    const double value = 320.0 * (k[0] * c + k[1] * c * c + k[2] * c * c * c + k[3] * c * c * c * c);
    // The check before the cast keeps NaN and huge values away from the float-to-int conversion;
    // values between -1 and 0 truncate to column 0.
    if (!(value > -1.0 && value < 320.0)) return -1;
    const int x = static_cast<int>(value);
    return x >= 0 && x < 320 ? x : -1;
}

// Any model other than 0, 5 and 6, out-of-range numbers included, gets 40..125.
SpinRange FovSpinRange(int model) {
    switch (model) {
        case 0: return {40, 90};
        case 5: return {40, 80};
        case kPerspectiveModel: return {40, 180};
        default: return {40, 125};
    }
}

// References, so callers read and write the field the lens type selects; any type other than 8
// uses the 90 fields.
double& VerticalAngleOf(CameraRecord& r) { return r.lensType == 8 ? r.verticalAngle180 : r.verticalAngle90; }
double& HorizontalAngleOf(CameraRecord& r) { return r.lensType == 8 ? r.horizontalAngle180 : r.horizontalAngle90; }
double& OffsetOf(CameraRecord& r) { return r.lensType == 8 ? r.offset180 : r.offset90; }
double& StandardLatitudeOf(CameraRecord& r) { return r.lensType == 8 ? r.standardLatitude180 : r.standardLatitude90; }

void SwitchLensModel(CameraRecord& r, LiveSubViews live, int newModel, int newPresentation) {
    if (newModel < 0 || newModel >= kModelCount) return;
    // The swap needs all three live arrays, each with at least four entries; a null one skips it,
    // and an unchanged presentation leaves the live values as they are.
    if (newPresentation != r.wideAnglePresets && live.pan && live.tilt && live.zoom) {
        PresetSlot* from = PresetTable(r, r.wideAnglePresets);
        PresetSlot* to = PresetTable(r, newPresentation);
        for (int i = 0; i < kPresentationSubViews; ++i) {
            // Store comes before load because any two presentations other than 1 map to the same
            // table, and then the live values come back unchanged.
            from[i].pan = live.pan[i];
            from[i].tilt = live.tilt[i];
            from[i].zoom = live.zoom[i];
            live.pan[i] = to[i].pan;
            live.tilt[i] = to[i].tilt;
            live.zoom[i] = to[i].zoom;
        }
    }
    const int oldModel = r.lensModel;
    if (oldModel >= 0 && oldModel < kModelCount) {
        LensModelParams& saved = r.lensModelParams[oldModel];
        // Model 6 saves its distance in the slot the other models use for the half field of view.
        saved.fovHalfOrDistance = oldModel == kPerspectiveModel ? r.perspectiveDistance : r.fovHalf;
        saved.verticalAngle = VerticalAngleOf(r);
        saved.horizontalAngle = HorizontalAngleOf(r);
        saved.offset = OffsetOf(r);
    }
    const LensModelParams& next = r.lensModelParams[newModel];
    if (newModel == kPerspectiveModel) {
        // Model 6 runs with the half field of view fixed at 90 and takes its distance from the
        // saved set.
        r.fovHalf = 90;
        r.perspectiveDistance = next.fovHalfOrDistance;
    } else {
        r.fovHalf = next.fovHalfOrDistance;
    }
    VerticalAngleOf(r) = next.verticalAngle;
    HorizontalAngleOf(r) = next.horizontalAngle;
    OffsetOf(r) = next.offset;
}

ModelControls NormaliseModelRecord(CameraRecord& r) {
    if (r.outputProjection < 0 || r.outputProjection > 8) r.outputProjection = 0;
    bool setsUsable = true;
    // Only sets 0..5 are tested: a fovHalfOrDistance not above 0 and at most 250, NaN included,
    // sends the record to DefaultWidePresentation.
    for (int i = 0; i < 6; ++i)
        if (!(r.lensModelParams[i].fovHalfOrDistance > 0 && r.lensModelParams[i].fovHalfOrDistance <= 250))
            setsUsable = false;
    if (!setsUsable) DefaultWidePresentation(&r);
    // An invalid model falls back to 2, which takes the default limit of 125.
    if (r.lensModel < 0 || r.lensModel >= kModelCount) r.lensModel = 2;
    int limit = 125;
    switch (r.lensModel) {
        case 0:
            limit = 90;
            if (r.fovHalf > 90) r.fovHalf = 90;
            break;
        case 5:
            limit = 80;
            if (r.fovHalf > 80) r.fovHalf = 80;
            break;
        case kPerspectiveModel:
            limit = 180;
            // For model 6 the record's field of view stays as it is; only the distance is checked,
            // becoming 100 when out of range.
            if (!InRange(r.perspectiveDistance, 2.0, 1000.0)) r.perspectiveDistance = 100;
            break;
        default:
            if (r.fovHalf > 125) r.fovHalf = 125;
            break;
    }
    if (r.outputProjection > 4) r.outputProjection = 0;
    // The spin value is clamped apart from the record: with model 6, fovHalf 30 shows 40 and 200
    // shows 180.
    double fov = r.fovHalf;
    if (!(fov >= 40)) fov = 40;  // also a NaN
    if (fov > limit) fov = limit;
    const double distance = InRange(r.perspectiveDistance, 2.0, 1000.0) ? r.perspectiveDistance : 100.0;
    return ModelControls{static_cast<int>(fov), static_cast<int>(std::lround(distance))};
}

int AngleSpinMaximum(double fovHalf) {
    // NaN and anything up to 20 give 40; 62.5 gives 125, and 20000 is capped at 32000.
    if (!(fovHalf > 20)) return 40;
    const double twice = 2 * fovHalf;
    return twice > 32000 ? 32000 : static_cast<int>(twice);
}
