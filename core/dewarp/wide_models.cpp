/*
 * Sets up dewarping for the 180- and 90-degree lenses: it picks a lens model function (direction
 * to point on the lens picture) and an output projection (panorama point to direction) from tables
 * by code, then derives angle limits, model scale and output window from the camera record.
 * SelectWideLensProjection runs the three steps in an order that matters: the lens model setter
 * sets the angle range, the output setter may only narrow it, and ComputeProjectionLimits reads
 * both codes and ranges to fill scales, window and `limits180`, then clamps the cut-out presets.
 * Setters repair out-of-range record values in place. Failures travel as false returns or NaN,
 * which the map builders render black.
 */
#include "core/dewarp/wide_models.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;
// Failure marker: every comparison with NaN is false, so a NaN window or scale fails each later
// test.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Finite(double a) { return std::isfinite(a); }

// min and max that let a NaN through instead of quietly picking the other
// operand: a record value that is not a number must end as a failure (black
// picture), not as a plausible-looking window.
double Lesser(double a, double b) { return (std::isnan(a) || std::isnan(b)) ? kNaN : (b < a ? b : a); }
double Greater(double a, double b) { return (std::isnan(a) || std::isnan(b)) ? kNaN : (b > a ? b : a); }

// n / d, or NaN when the denominator is zero or either side is not finite.
double Quotient(double n, double d) {
    // Example: Quotient(90, 0) gives NaN, not infinity, so a zero `fovHalf` makes every point fail
    // instead of landing far off the picture.
    if (d == 0.0 || !Finite(d) || !Finite(n)) return kNaN;
    return n / d;
}

// Writes the outputs only on success, so a caller's x and y keep their old values when a point
// fails.
bool Done(double x, double y, double* outX, double* outY) {
    if (!Finite(x) || !Finite(y)) return false;
    *outX = x;
    *outY = y;
    return true;
}

// ---- lens models: (lon, lat) -> point on the lens picture, rim at 1 ----

// The scale puts the rim at min(F, 90) degrees from the axis (1 for a lens
// that sees 90 degrees to every side).
bool OrthographicCore(const WideLens& lens, const WideAngle& lon, const WideAngle& lat, double* x, double* y) {
    // A direction at angle c from the axis lands at radius sin c times the scale; with F = 90 the
    // scale is 1, so lon 90, lat 0 gives x = 1, on the rim.
    return Done(lon.sin * lat.cos * lens.modelScaleX, lat.sin * lens.modelScaleY, x, y);
}

bool EqualAreaCore(const WideLens& lens, const WideAngle& lon, const WideAngle& lat, double* x, double* y) {
    // cos lat cos lon is the cosine of the angle c from the axis, so d is zero only for the
    // direction straight behind the lens.
    double d = lat.cos * lon.cos + 1.0;
    if (d == 0.0 || !Finite(d)) return false;
    // Radius is sin c / sqrt(1 + cos c); the scale from ComputeProjectionLimits, sqrt(cos(h/2) +
    // 1) / sin(h/2), cancels it exactly at c = h/2, putting the rim at 1.
    double k = std::sqrt(1.0 / d);
    return Done(lat.cos * lon.sin * lens.modelScaleX * k, k * lat.sin * lens.modelScaleY, x, y);
}

bool EquidistantCore(const WideLens& lens, const WideAngle& lon, const WideAngle& lat, double* x, double* y) {
    double t = lon.cos * lat.cos;
    // c is the angle from the axis; at c = 0 the point is the centre and k stays 1.
    double c = std::acos(t);
    double k = 1.0;
    if (c != 0.0) {
        // sin(acos t), without a second trigonometric call per pixel.
        double s = std::sqrt((1.0 - t) * (1.0 + t));
        // s is zero with c nonzero at the antipode (t = -1), where the direction has no defined
        // image.
        if (s == 0.0 || !Finite(s)) return false;
        k = c / s;
    }
    // Radius is c * 2/pi * scale with scale 90/F: at c = F degrees this is 1. Example F = 90: c =
    // pi/2 gives radius 1.
    return Done(k * lat.cos * lon.sin * lens.modelScaleX * 2.0 / kPi,
                k * lat.sin * lens.modelScaleY * 2.0 / kPi, x, y);
}

bool StereographicCore(const WideLens& lens, const WideAngle& lon, const WideAngle& lat, double* x, double* y) {
    // Same denominator as the equal-area model; only the antipode makes it zero.
    double d = lat.cos * lon.cos + 1.0;
    if (d == 0.0 || !Finite(d)) return false;
    // Radius sin c / (1 + cos c) = tan(c / 2); for h = 180 the scale 1/tan(45 deg) is 1 and a
    // direction 90 degrees off axis lands on the rim.
    double k = 1.0 / d;
    return Done(lat.cos * lon.sin * lens.modelScaleX * k, k * lat.sin * lens.modelScaleY, x, y);
}

bool LinearLongitudeCore(const WideLens& lens, const WideAngle& lon, const WideAngle& lat, double* x, double* y) {
    // `fovRadians` comes from `fovHalf` in ComputeProjectionLimits; a zero half angle would divide
    // by zero.
    if (lens.fovRadians == 0.0 || !Finite(lens.fovRadians)) return false;
    // Longitude maps linearly: with F = 90 and h = 180 the scale is 1, so lon = pi/2 at lat 0
    // gives x = 1.
    return Done(lat.cos * (lon.rad / lens.fovRadians) * lens.modelScaleX, lat.sin * lens.modelScaleY, x, y);
}

// A rectilinear lens images the ray (cos lat sin lon, sin lat, cos lat cos
// lon) where it meets the plane one unit in front of it: x = tan(lon),
// y = tan(lat) / cos(lon).
bool GnomonicCore(const WideLens& lens, const WideAngle& lon, const WideAngle& lat, double* x, double* y) {
    // At lon = 90 degrees the ray runs parallel to the image plane and tan lon has no finite
    // value.
    if (lon.cos == 0.0) return false;
    // Example: F = 60, h = 180 gives scale 1/tan 60 = 0.577, so lon 60 degrees lands at x = 1.
    return Done(lens.modelScale * lon.tan, lens.modelScale * lat.tan / lon.cos, x, y);
}

bool VerticalPerspectiveCore(const WideLens& lens, const WideAngle& lon, const WideAngle& lat, double* x,
                             double* y) {
    // Distance of the viewpoint from the sphere centre, in sphere radii, copied from the record.
    double p = lens.viewerDistance;
    if (!Finite(p)) return false;
    double d = p - lat.cos * lon.cos;
    if (d == 0.0 || !Finite(d)) return false;
    // Radius sin c (p - 1) / (p - cos c). Example p = 2: the horizon at c = 60 degrees lies at
    // 0.866 / 1.5 = 0.577, and the scale 1/0.577 = 1.73 moves it to the rim.
    double k = (p - 1.0) / d;
    return Done(lat.cos * lon.sin * lens.modelScaleX * k, k * lat.sin * lens.modelScaleY, x, y);
}

template <WideLensModelCoreFn Core, unsigned LonNeeds, unsigned LatNeeds>
bool DirectModel(const WideLens& lens, double lon, double lat, double* x, double* y) {
    // Rejects non-finite angles before any trigonometry runs.
    if (!Finite(lon) || !Finite(lat)) return false;
    // Builds each angle with exactly the fields the core reads, so the per-pixel path and the
    // prepared column and row angles go through the same core.
    return Core(lens, MakeWideAngle(lon, LonNeeds), MakeWideAngle(lat, LatNeeds), x, y);
}

#define WIDE_MODEL(core, lonNeeds, latNeeds) \
    { DirectModel<core, lonNeeds, latNeeds>, core, lonNeeds, latNeeds }

// Indexed by WideLensModelCode, so the order must match the enum. Each needs mask must cover every
// field its core reads: a field not requested is 0, and a core reading it would get 0 without
// failing.
const WideLensModelInfo kModels[kLensModelCount] = {
    WIDE_MODEL(OrthographicCore, kAngleSin, kAngleSin | kAngleCos),
    WIDE_MODEL(EqualAreaCore, kAngleSin | kAngleCos, kAngleSin | kAngleCos),
    WIDE_MODEL(EquidistantCore, kAngleSin | kAngleCos, kAngleSin | kAngleCos),
    WIDE_MODEL(StereographicCore, kAngleSin | kAngleCos, kAngleSin | kAngleCos),
    WIDE_MODEL(LinearLongitudeCore, kAngleRad, kAngleSin | kAngleCos),
    WIDE_MODEL(GnomonicCore, kAngleTan | kAngleCos, kAngleTan),
    WIDE_MODEL(VerticalPerspectiveCore, kAngleSin | kAngleCos, kAngleSin | kAngleCos),
};
#undef WIDE_MODEL

// ---- output projections, one function per axis and direction ----

bool Axis(double value, double* out) {
    if (!Finite(value)) return false;
    *out = value;
    return true;
}

// Linear and equidistant axes: the projection coordinate is the angle itself, in radians.
bool Identity(const WideLens&, double in, double* out) { return Finite(in) && Axis(in, out); }
// With standard latitude 0 the inverse scale is 1, so u equals lon.
bool LonFromCylinderU(const WideLens& lens, double u, double* lon) {
    return Finite(u) && Axis(u * lens.cylinderScaleInv, lon);
}
bool LatFromEqualAreaV(const WideLens& lens, double v, double* lat) {
    // asin of a value beyond plus or minus 1 is NaN, so points above or below the equal-area strip
    // fail in Axis.
    return Finite(v) && Axis(std::asin(v * lens.cylinderScale), lat);
}
// Forward equal-area axis: v runs from -1 at the south pole to 1 at the north pole.
bool EqualAreaVFromLat(const WideLens&, double lat, double* v) { return Finite(lat) && Axis(std::sin(lat), v); }
bool LatFromMercatorV(const WideLens&, double v, double* lat) {
    // Inverse of MercatorVFromLat: atan(sinh v) turns v = 0 into lat 0 and grows toward plus or
    // minus 90 degrees as v grows.
    return Finite(v) && Axis(std::atan(std::sinh(v)), lat);
}
bool MercatorVFromLat(const WideLens&, double lat, double* v) {
    if (!Finite(lat)) return false;
    double s = std::sin(lat);
    double d = 1.0 - s;
    // sin lat = 1 only at the north pole, where Mercator v is infinite.
    if (d == 0.0) return false;
    // v = atanh(sin lat); example lat 88 degrees gives v of about 4.05.
    return Axis(std::log((1.0 + s) / d) / 2.0, v);
}
bool LatFromMillerV(const WideLens&, double v, double* lat) {
    return Finite(v) && Axis(1.25 * std::atan(std::sinh(0.8 * v)), lat);
}
bool MillerVFromLat(const WideLens&, double lat, double* v) {
    // Finite at the poles: lat 90 degrees gives tan 81 degrees, v of about 2.30, which is why
    // Miller keeps the full latitude range.
    return Finite(lat) && Axis(1.25 * std::log(std::tan(0.4 * lat + kPi / 4.0)), v);
}
// The perspective output code leaves every pixel without a direction.
bool NoDirection(const WideLens&, double, double*) { return false; }

template <WideAxisFn LonFromU, WideAxisFn LatFromV>
bool Inverse(const WideLens& lens, double u, double v, double* lon, double* lat) {
    double a, b;
    // Outputs are written only when both axes succeed.
    if (!LonFromU(lens, u, &a) || !LatFromV(lens, v, &b)) return false;
    *lon = a;
    *lat = b;
    return true;
}

#define WIDE_PROJECTION(lonFromU, latFromV, uFromLon, vFromLat) \
    { Inverse<lonFromU, latFromV>, lonFromU, latFromV, uFromLon, vFromLat }

const WideProjectionInfo kLinear = WIDE_PROJECTION(Identity, Identity, Identity, Identity);
// Differs from kLinear only in scaling u by `cylinderScaleInv`.
const WideProjectionInfo kCylEquidistant = WIDE_PROJECTION(LonFromCylinderU, Identity, Identity, Identity);
const WideProjectionInfo kCylEqualArea =
    WIDE_PROJECTION(LonFromCylinderU, LatFromEqualAreaV, Identity, EqualAreaVFromLat);
const WideProjectionInfo kMercator = WIDE_PROJECTION(Identity, LatFromMercatorV, Identity, MercatorVFromLat);
const WideProjectionInfo kMiller = WIDE_PROJECTION(Identity, LatFromMillerV, Identity, MillerVFromLat);
// Every function fails, so every pixel of a perspective map is off-picture.
const WideProjectionInfo kPerspective = WIDE_PROJECTION(NoDirection, NoDirection, NoDirection, NoDirection);
#undef WIDE_PROJECTION

// Range is symmetric, plus or minus the limits in degrees; `code` indexes kModels without a check,
// so callers pass only the model constants.
void SetModel(WideLens* lens, int code, double lonLimit, double latLimit) {
    lens->lonMax = lonLimit;
    lens->lonMin = -lonLimit;
    lens->latMax = latLimit;
    lens->latMin = -latLimit;
    lens->lensModel = code;
    lens->lensModelFn = kModels[code].direct;
}

void SetProjection(WideLens* lens, int code) {
    lens->outputProjection = code;
    // WideProjectionOf returns null for unknown codes, so callers pass only the known output
    // constants.
    lens->outputProjectionFn = WideProjectionOf(code)->inverse;
}

// Only narrows the model's range; a NaN limit or bound stays NaN.
void LimitLatitude(WideLens* lens, double limit) {
    lens->latMax = Lesser(lens->latMax, limit);
    lens->latMin = Greater(lens->latMin, -limit);
}

}  // namespace

// Resets to the default member values: null functions, codes -1, cylinder scales 1, the rest 0.
void InitWideLens(WideLens* lens) { *lens = WideLens{}; }

// Each bit of `needs` is tested on its own: needs 3 fills sin and cos and leaves tan 0.
__attribute__((noinline)) WideAngle MakeWideAngle(double rad, unsigned needs) {
    WideAngle a{rad, 0.0, 0.0, 0.0};
    if (needs & kAngleSin) a.sin = std::sin(rad);
    if (needs & kAngleCos) a.cos = std::cos(rad);
    if (needs & kAngleTan) a.tan = std::tan(rad);
    return a;
}

const WideLensModelInfo* WideLensModelOf(int code) {
    // Bounds check keeps negative and too-large codes from indexing past kModels.
    return (code >= 0 && code < kLensModelCount) ? &kModels[code] : nullptr;
}

const WideProjectionInfo* WideProjectionOf(int code) {
    // Codes 5 and 6 have no projection and fall to the null default, as any other unknown code
    // does.
    switch (code) {
    case kOutputLinear: return &kLinear;
    case kOutputCylEquidistant: return &kCylEquidistant;
    case kOutputCylEqualArea: return &kCylEqualArea;
    case kOutputMercator: return &kMercator;
    case kOutputMiller: return &kMiller;
    case kOutputPerspective: return &kPerspective;
    default: return nullptr;
    }
}

bool WideProjectForward(const WideLens& lens, int code, double lon, double lat, double* u, double* v) {
    const WideProjectionInfo* p = WideProjectionOf(code);
    double a, b;
    // An unknown code, or an axis that fails, leaves u and v untouched.
    if (!p || !p->uFromLon(lens, lon, &a) || !p->vFromLat(lens, lat, &b)) return false;
    *u = a;
    *v = b;
    return true;
}

WideLensAngles WideAnglesOf(CameraRecord* record) {
    // Lens type 9 reads the 90-degree fields; any other type, 8 included, reads the 180-degree
    // ones.
    if (record->lensType == 9) return {&record->horizontalAngle90, &record->verticalAngle90, &record->offset90};
    return {&record->horizontalAngle180, &record->verticalAngle180, &record->offset180};
}

// Lens model setters, h and v the horizontal and vertical angle of the lens
// type in use, F = `fovHalf`:
//   0: lon min(h/2, 90), lat the same
//   1: F above 125 becomes 125 and h above 2F becomes 2F; lon F, lat min(F, 90)
//   2: lon min(h/2, 90), lat 90
//   3: lon min(h/2, 250), lat min(that, 90)
//   4: lon min(h/2, 90), lat 90
//   5: lon 85, lat 85
//   6: distance P outside 2..1000 becomes 100; a = acos(1/P): lon min(a, h/2), lat min(a, v/2)
// A value that is not a number counts as out of range where a repair exists.
void SetLensOrthographic(WideLens* lens, CameraRecord* record) {
    double half = *WideAnglesOf(record).horizontal / 2.0;
    // Example h = 200: half 100 is cut to 90 for both ranges; a NaN h gives NaN ranges and a black
    // picture.
    SetModel(lens, kLensOrthographic, Lesser(half, 90.0), Lesser(half, 90.0));
}

void SetLensEqualArea(WideLens* lens, CameraRecord* record) {
    WideLensAngles angles = WideAnglesOf(record);
    // The negated test also replaces a NaN with 125.
    if (!(record->fovHalf <= 125.0)) record->fovHalf = 125.0;
    double f = record->fovHalf;
    // Example F = 125, h = 300: h is cut to 250 in the record.
    if (!(*angles.horizontal <= 2.0 * f)) *angles.horizontal = 2.0 * f;
    SetModel(lens, kLensEqualArea, f, Lesser(f, 90.0));
}

void SetLensEquidistant(WideLens* lens, CameraRecord* record) {
    SetModel(lens, kLensEquidistant, Lesser(*WideAnglesOf(record).horizontal / 2.0, 90.0), 90.0);
}

void SetLensStereographic(WideLens* lens, CameraRecord* record) {
    // Longitude may exceed 180 degrees here, up to 250, while latitude stays within 90.
    double lon = Lesser(*WideAnglesOf(record).horizontal / 2.0, 250.0);
    SetModel(lens, kLensStereographic, lon, Lesser(lon, 90.0));
}

void SetLensLinearLongitude(WideLens* lens, CameraRecord* record) {
    SetModel(lens, kLensLinearLongitude, Lesser(*WideAnglesOf(record).horizontal / 2.0, 90.0), 90.0);
}

// Fixed at 85 degrees because tan grows without bound toward 90.
void SetLensGnomonic(WideLens* lens, CameraRecord*) { SetModel(lens, kLensGnomonic, 85.0, 85.0); }

void SetLensVerticalPerspective(WideLens* lens, CameraRecord* record) {
    WideLensAngles angles = WideAnglesOf(record);
    double& p = record->perspectiveDistance;
    // Written back through the reference, so later reads of the record see the repaired distance.
    if (!(p >= 2.0 && p <= 1000.0)) p = 100.0;
    // a is the horizon angle seen from distance p; example p = 2 gives 60 degrees, so h = 180
    // yields lon 60.
    double a = std::acos(1.0 / p) / kDegree;
    SetModel(lens, kLensVerticalPerspective, Lesser(a, *angles.horizontal / 2.0), Lesser(a, *angles.vertical / 2.0));
}

void SetOutputLinear(WideLens* lens, CameraRecord*) { SetProjection(lens, kOutputLinear); }
void SetOutputCylEquidistant(WideLens* lens, CameraRecord*) { SetProjection(lens, kOutputCylEquidistant); }
void SetOutputCylEqualArea(WideLens* lens, CameraRecord*) { SetProjection(lens, kOutputCylEqualArea); }

// Mercator runs to infinity at the poles.
void SetOutputMercator(WideLens* lens, CameraRecord*) {
    // Narrows whatever range the lens model setter left, so the model setter must run first.
    LimitLatitude(lens, 88.0);
    SetProjection(lens, kOutputMercator);
}

void SetOutputMiller(WideLens* lens, CameraRecord*) {
    LimitLatitude(lens, 90.0);
    SetProjection(lens, kOutputMiller);
}

void SetOutputPerspective(WideLens* lens, CameraRecord*) { SetProjection(lens, kOutputPerspective); }

void SetWideLensModel(WideLens* lens, CameraRecord* record) {
    typedef void (*Setter)(WideLens*, CameraRecord*);
    // Indexed by lens model code; the order must match WideLensModelCode.
    static const Setter kSetters[kLensModelCount] = {
        SetLensOrthographic, SetLensEqualArea,       SetLensEquidistant,         SetLensStereographic,
        SetLensLinearLongitude, SetLensGnomonic, SetLensVerticalPerspective,
    };
    // An unknown code is stored back as orthographic before the lookup, so the index is always in
    // range.
    if (record->lensModel < 0 || record->lensModel >= kLensModelCount) record->lensModel = kLensOrthographic;
    kSetters[record->lensModel](lens, record);
}

void SetWideOutputProjection(WideLens* lens, CameraRecord* record) {
    switch (record->outputProjection) {
    case kOutputCylEquidistant: SetOutputCylEquidistant(lens, record); break;
    case kOutputCylEqualArea: SetOutputCylEqualArea(lens, record); break;
    case kOutputMercator: SetOutputMercator(lens, record); break;
    case kOutputMiller: SetOutputMiller(lens, record); break;
    case kOutputPerspective: SetOutputPerspective(lens, record); break;
    case kOutputLinear: SetOutputLinear(lens, record); break;
    default:
        // Codes 5 and 6 also land here and become linear in the record.
        record->outputProjection = kOutputLinear;
        SetOutputLinear(lens, record);
        break;
    }
}

void ComputeProjectionLimits(WideLens* lens, CameraRecord* record) {
    WideLensAngles angles = WideAnglesOf(record);
    double f = record->fovHalf;
    double h = *angles.horizontal;
    double v = *angles.vertical;
    double o = *angles.offset;

    lens->fovRadians = f * kPi / 180.0;
    lens->windowLonMax = Lesser(lens->lonMax, f);
    lens->windowLonMin = Greater(lens->lonMin, -f);
    // Latitude window also stays inside the lens's vertical view, centred at the offset. Example v
    // = 120, o = 10: the upper bound is 70 and the lower bound -50.
    lens->windowLatMax = Lesser(Lesser(lens->latMax, f), o + v / 2.0);
    lens->windowLatMin = Greater(Greater(lens->latMin, -f), o - v / 2.0);
    lens->viewerDistance = record->perspectiveDistance;

    // The scale that puts the model's rim where the lens circle is. A zero
    // or non-finite denominator leaves it NaN, so every point fails.
    double halfH = h / 2.0 * kDegree;
    double w;
    switch (lens->lensModel) {
    // Reciprocal of the equal-area radius at h/2; h = 180 gives sqrt(1) / 1 = 1.
    case kLensEqualArea: w = Quotient(std::sqrt(std::cos(halfH) + 1.0), std::sin(halfH)); break;
    case kLensEquidistant: w = Quotient(90.0, f); break;
    case kLensStereographic:
        // The point of the ray at angle a from the axis lies at tan(a / 2):
        // the rim, h / 2 from the axis, at tan(h / 4). No stereographic
        // lens reaches 180 degrees from its axis.
        w = halfH > 0.0 && halfH < kPi ? Quotient(1.0, std::tan(halfH / 2.0)) : kNaN;
        break;
    case kLensLinearLongitude: w = Quotient(f, h / 2.0); break;
    case kLensGnomonic:
        // Repairs the record: a half angle above 85, or NaN, becomes 60.
        if (!(record->fovHalf <= 85.0)) record->fovHalf = 60.0;
        f = record->fovHalf;
        // Reciprocal of tan at min(F, 160, h/2) degrees, so that angle lands on the rim.
        w = Quotient(1.0, std::tan(Lesser(Lesser(f, 160.0), h / 2.0) * kDegree));
        break;
    case kLensVerticalPerspective: {
        double a = lens->lonMax * kDegree;
        double p = record->perspectiveDistance;
        // Reciprocal of the model's unscaled radius at `lonMax`, the horizon or half the
        // horizontal angle, so that edge lands at 1.
        w = Quotient(1.0, std::sin(a) * Quotient(p - 1.0, p - std::cos(a)));
        break;
    }
    // Orthographic falls here: reciprocal of sin min(F, 90), the rim radius before scaling.
    default: w = Quotient(1.0, std::sin(Lesser(f, 90.0) * kDegree)); break;
    }
    // All three scales share one value; only the gnomonic core reads `modelScale`.
    lens->modelScale = lens->modelScaleX = lens->modelScaleY = w;

    // The perspective output code has no window; its maps are black.
    if (lens->outputProjection != kOutputPerspective) {
        double u0, v0, u1, v1;
        // The window corners (min, min) and (max, max), turned into radians, give the output
        // rectangle through the forward axis functions.
        if (WideProjectForward(*lens, lens->outputProjection, lens->windowLonMin * kDegree,
                               lens->windowLatMin * kDegree, &u0, &v0) &&
            WideProjectForward(*lens, lens->outputProjection, lens->windowLonMax * kDegree,
                               lens->windowLatMax * kDegree, &u1, &v1)) {
            lens->uMin = u0;
            lens->vMin = v0;
            lens->uMax = u1;
            lens->vMax = v1;
        } else {
            // A failed corner makes the whole window NaN; FitCutOutWindows then leaves the presets
            // alone.
            lens->uMin = lens->vMin = lens->uMax = lens->vMax = kNaN;
        }
    }

    // Degrees, in the order lat max, lat min, lon max, lon min, for both lens types.
    record->limits180[0] = lens->windowLatMax;
    record->limits180[1] = lens->windowLatMin;
    record->limits180[2] = lens->windowLonMax;
    record->limits180[3] = lens->windowLonMin;

    // Standard latitude 0: cylindrical u equals longitude.
    lens->cylinderScale = 1.0;
    lens->cylinderScaleInv = 1.0;
    // Runs last because it reads the window bounds just written.
    FitCutOutWindows(*lens, record);
}

void FitCutOutWindows(const WideLens& lens, CameraRecord* record) {
    // Any NaN bound makes these comparisons false; with `wideAnglePresets` set the fraction table
    // is not clamped.
    if (lens.uMax > lens.uMin && lens.vMax > lens.vMin && !record->wideAnglePresets) {
        for (int i = 0; i < 3; ++i) ClampPTZWindow(record, i);
    }
}

PresetSlot* WideFractionPresets(CameraRecord* record) {
    return record->lensType == 9 ? record->presets90 : record->presets180;
}

PresetSlot* WideSubViewSlot(CameraRecord* record, int index) {
    if (index < 0 || index > 4) return nullptr;
    // `wideAnglePresets` picks the wide table, otherwise the fraction table of the lens type in
    // use.
    return record->wideAnglePresets ? &record->widePresets[index] : &WideFractionPresets(record)[index];
}

void ClampPTZWindow(CameraRecord* record, int index) {
    if (index < 0 || index > 4) return;
    // Always clamps the fraction table, whichever table WideSubViewSlot would pick.
    PresetSlot& slot = WideFractionPresets(record)[index];
    // A cut-out of no size, a negative or a non-finite size falls back to
    // the whole window, as one too large does.
    if (!(slot.zoom > 0.0 && slot.zoom <= 1.0)) slot.zoom = 1.0;
    double half = slot.zoom / 2.0;
    // Pan and tilt are centre fractions kept so that centre plus or minus zoom/2 stays within
    // 0..1. Example zoom 0.5, pan 0.9 becomes 0.75.
    if (slot.pan + half > 1.0) slot.pan = 1.0 - half;
    if (slot.pan - half < 0.0) slot.pan = half;
    if (slot.tilt + half > 1.0) slot.tilt = 1.0 - half;
    if (slot.tilt - half < 0.0) slot.tilt = half;
}

int SelectWideLensProjection(WideLens* lens, CameraRecord* record) {
    // Other lens types leave lens and record untouched.
    if (record->lensType != 8 && record->lensType != 9) return 0;
    // Model first, then projection, then limits: each step reads what the one before wrote.
    SetWideLensModel(lens, record);
    SetWideOutputProjection(lens, record);
    ComputeProjectionLimits(lens, record);
    return 1;
}
