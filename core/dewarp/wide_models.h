// Lens models and output projections of the 180- and 90-degree lenses
// (lens types 8 and 9).
//
// A lens model says where a direction (longitude, latitude, radians) lies in
// the lens picture, as a point normalised to the lens circle (1 is the rim);
// an output projection says which direction a point (u, v) of a panorama
// shows. Both are plain functions chosen through tables, so the map builders
// never branch on the codes per pixel. Every function reports failure (false)
// instead of producing a coordinate when it meets a zero or non-finite
// denominator or a non-finite value; the map builders turn failures into the
// off-picture marker, which renders black.
#pragma once

#include <cstdint>

#include "core/view/camera_record.h"

struct WideLens;

// An angle with the trigonometry the lens models read. Where the projection
// separates, these are computed once per output column and once per row.
struct WideAngle {
    double rad;
    double sin;
    double cos;
    double tan;
};

typedef bool (*WideLensModelFn)(const WideLens& lens, double lon, double lat, double* x, double* y);
typedef bool (*WideLensModelCoreFn)(const WideLens& lens, const WideAngle& lon, const WideAngle& lat,
                                    double* x, double* y);
typedef bool (*WideProjectionFn)(const WideLens& lens, double u, double v, double* lon, double* lat);
typedef bool (*WideAxisFn)(const WideLens& lens, double in, double* out);

enum WideLensModelCode {
    kLensOrthographic = 0,
    kLensEqualArea = 1,
    kLensEquidistant = 2,
    kLensStereographic = 3,
    kLensLinearLongitude = 4,
    kLensGnomonic = 5,
    kLensVerticalPerspective = 6,
    kLensModelCount = 7,
};

enum WideProjectionCode {
    kOutputLinear = 0,
    kOutputCylEquidistant = 1,
    kOutputCylEqualArea = 2,
    kOutputMercator = 3,
    kOutputMiller = 4,
    kOutputPerspective = 7,
};

// The 180/90-degree state of a view's dewarping engine. Angle limits are in
// degrees, the output window in projection coordinates.
struct WideLens {
    double lonMax = 0, lonMin = 0, latMax = 0, latMin = 0;  // range of the lens model
    double windowLatMax = 0, windowLonMax = 0, windowLatMin = 0, windowLonMin = 0;  // clamped to the lens
    double fovRadians = 0;
    double modelScale = 0, modelScaleX = 0, modelScaleY = 0;
    double viewerDistance = 0;               // lens model 6
    double uMin = 0, vMin = 0, uMax = 0, vMax = 0;  // output window
    double cylinderScale = 1, cylinderScaleInv = 1;  // standard latitude 0
    WideLensModelFn lensModelFn = nullptr;   // null until chosen
    WideProjectionFn outputProjectionFn = nullptr;
    int lensModel = -1;                      // code behind lensModelFn
    int outputProjection = -1;               // code behind outputProjectionFn
};

// Back to the state before any model was chosen.
void InitWideLens(WideLens* lens);

// Which trigonometry of an angle a model's core reads.
// The angle itself (kAngleRad) is always filled by MakeWideAngle; the bit
// says that a core reads it.
enum : unsigned { kAngleSin = 1, kAngleCos = 2, kAngleTan = 4, kAngleRad = 8 };

struct WideLensModelInfo {
    WideLensModelFn direct;      // (lon, lat) in radians
    WideLensModelCoreFn core;    // the same from prepared angles
    unsigned lonNeeds, latNeeds; // kAngle* bits each angle must carry
};

// One output projection: the inverse (what the maps evaluate) and its two
// axes, plus the forward functions that give the output window.
struct WideProjectionInfo {
    WideProjectionFn inverse;    // (u, v) -> (lon, lat)
    WideAxisFn lonFromU, latFromV;
    WideAxisFn uFromLon, vFromLat;
};

// Null for codes without a model or projection.
const WideLensModelInfo* WideLensModelOf(int code);
const WideProjectionInfo* WideProjectionOf(int code);

// Fills the trigonometry that `needs` asks for; the other fields are 0.
// One out-of-line definition, so that the column and row tables and the
// per-pixel path compute bit-identical values.
WideAngle MakeWideAngle(double rad, unsigned needs);

// Forward projection (lon, lat) -> (u, v), radians; false on failure.
bool WideProjectForward(const WideLens& lens, int code, double lon, double lat, double* u, double* v);

// The angles of the lens type in use: horizontal and vertical angle of view
// and vertical offset, degrees.
struct WideLensAngles {
    double* horizontal;
    double* vertical;
    double* offset;
};
WideLensAngles WideAnglesOf(CameraRecord* record);

// Lens model setters: the model's angle range and function; some repair
// the record (see the table in the implementation).
void SetLensOrthographic(WideLens* lens, CameraRecord* record);
void SetLensEqualArea(WideLens* lens, CameraRecord* record);
void SetLensEquidistant(WideLens* lens, CameraRecord* record);
void SetLensStereographic(WideLens* lens, CameraRecord* record);
void SetLensLinearLongitude(WideLens* lens, CameraRecord* record);
void SetLensGnomonic(WideLens* lens, CameraRecord* record);
void SetLensVerticalPerspective(WideLens* lens, CameraRecord* record);

// Output projection setters; Mercator and Miller narrow the latitude range.
void SetOutputLinear(WideLens* lens, CameraRecord* record);
void SetOutputCylEquidistant(WideLens* lens, CameraRecord* record);
void SetOutputCylEqualArea(WideLens* lens, CameraRecord* record);
void SetOutputMercator(WideLens* lens, CameraRecord* record);
void SetOutputMiller(WideLens* lens, CameraRecord* record);
void SetOutputPerspective(WideLens* lens, CameraRecord* record);

// Setter chosen by the record's code; unknown codes are stored back as 0.
void SetWideLensModel(WideLens* lens, CameraRecord* record);
void SetWideOutputProjection(WideLens* lens, CameraRecord* record);

// Clamped window, model scales, output window, `limits180`, then the
// cut-out presets kept inside the window.
void ComputeProjectionLimits(WideLens* lens, CameraRecord* record);

// Keeps the fraction presets of sub-views 0..2 inside the window.
void FitCutOutWindows(const WideLens& lens, CameraRecord* record);

// Keeps one fraction preset (index 0..4) inside the window.
void ClampPTZWindow(CameraRecord* record, int index);

// Lens model setter, projection setter, limits. 0 for lens types other
// than 8 and 9 (nothing changed), else 1.
int SelectWideLensProjection(WideLens* lens, CameraRecord* record);

// The fraction preset table of the lens type in use (legacy sub-views).
PresetSlot* WideFractionPresets(CameraRecord* record);

// The preset slot of sub-view `index` (0..4) of a 180/90 lens; null else.
PresetSlot* WideSubViewSlot(CameraRecord* record, int index);
