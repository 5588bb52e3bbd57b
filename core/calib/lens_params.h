// The checks and sums of a record's lens calibration that the correction
// dialogs, the views and the picture windows share: the clamp of every lens
// parameter, the radius polynomial of the 360-degree fisheye, the ranges of
// the 180/90-degree field of view, and the parameter sets kept per lens
// model. Plain values only, so they can be tested and fuzzed without
// windows.
#pragma once

#include <cstdint>

#include "core/view/camera_record.h"

// Clamps every lens parameter of the record to its valid range (bounds
// inclusive; a value that is not a number is invalid and replaced). Lens
// types 1 and 10 are left alone.
void ValidateLensRecord(CameraRecord& record);

// The radius polynomial k0..k3 is usable when the coefficients add up to 1
// within 0.001 and k1..k3 each lie within -10..10.
bool RayCurveValid(const float coefficients[4]);
// Resets an unusable polynomial to 1, 0, 0, 0. True when it was reset.
bool ValidateRayCurveRecord(CameraRecord& record);
// k0 that keeps the sum at 1.
float RayCurveFirst(float k1, float k2, float k3);
// The plot of the polynomial in the 320 x 320 curve window: the column of
// row a (1..318, counted from the bottom), or -1 when it falls outside.
int RayCurveColumn(const float coefficients[4], int row);

// Range of the 180/90-degree field of view spin by lens model (0: 40..90,
// 1 to 4: 40..125, 5: 40..80, 6: 40..180 with the spin disabled).
struct SpinRange {
    int minimum;
    int maximum;
};
SpinRange FovSpinRange(int lensModel);

// The lens type's angle fields (lens type 8: the 180 fields, otherwise the
// 90 ones).
double& VerticalAngleOf(CameraRecord& record);
double& HorizontalAngleOf(CameraRecord& record);
double& OffsetOf(CameraRecord& record);
double& StandardLatitudeOf(CameraRecord& record);

// The live pan, tilt and zoom of sub-views 0..3, which a change of
// presentation stores into one preset table and loads from the other.
struct LiveSubViews {
    double* pan;
    double* tilt;
    double* zoom;
};

// Switches a 180/90-degree record to another lens model and presentation:
// the live sub-views go into the old presentation's presets and come from
// the new one's (when the presentation changes), the current parameters go
// into the old model's saved set and the new model's saved set is loaded.
// lensModel and wideAnglePresets themselves are left for the caller.
void SwitchLensModel(CameraRecord& record, LiveSubViews live, int newModel, int newPresentation);

// What the model controls show after a change: the record made consistent
// (projection, saved sets, model, the field of view or distance clamped by
// model) and the value the field of view spin is held to.
struct ModelControls {
    int fovSpinValue;   // 1228, within 40 .. the model's limit
    int distanceValue;  // 1236 for model 6
};
ModelControls NormaliseModelRecord(CameraRecord& record);

// Spin ranges of the two effective angles for a half field of view: 40 ..
// twice it (model 6 keeps its ranges).
int AngleSpinMaximum(double fovHalf);
