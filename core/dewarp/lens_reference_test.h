// Test-only double-precision model of where a lens picture's pixels come
// from, written from the geometry (angles, radii, rotations) rather than from
// the fixed-point tables, so the builders can be checked against it.
#pragma once

#include <cmath>
#include <numbers>

#include "core/view/camera_record.h"

namespace lens_reference {

constexpr double kPi = std::numbers::pi;

struct Point {
    double x;
    double y;
};

inline double Degrees(double radians) { return radians * 180.0 / kPi; }
inline double Radians(double degrees) { return degrees * kPi / 180.0; }

// Lens centre in frame pixels.
inline Point Centre(const CameraRecord& r, int frameWidth, int frameHeight) {
    return Point{double(frameWidth) * r.centerX / r.referenceWidth, double(frameHeight) * r.centerY / r.referenceHeight};
}

// Panorama strip: column j of W looks at the angle -pi + 2 pi j / W measured
// from "straight up" (toward the top of the picture) turning toward the
// right; the strip radius runs from rin (bottom row) to rout (top row) in
// source rows, and columns stretch by the picture's aspect.
inline Point StripPoint(const CameraRecord& r, int frameWidth, int frameHeight, double angle, double radiusRows) {
    const Point c = Centre(r, frameWidth, frameHeight);
    const double aspect = double(r.referenceHeight) * r.sourceWidth / (double(r.sourceHeight) * r.referenceWidth);
    return Point{c.x - std::sin(angle) * radiusRows * aspect, c.y + std::cos(angle) * radiusRows};
}

// Direction (X, Y, Z) of pixel (x, y) of a perspective sub-view: the camera
// ray (x, y, focal) tilted about the horizontal axis, then panned about the
// vertical one.
struct Direction {
    double X, Y, Z;
};
// The same for many pixels of one view, its trigonometry taken once.
struct ViewRays {
    double focal, cp, sp, ct, st;
    ViewRays(double pan, double tilt, double zoom, int width)
        : focal(width / (2.0 * std::tan(Radians(zoom) / 2.0))), cp(std::cos(Radians(pan))),
          sp(std::sin(Radians(pan))), ct(std::cos(Radians(tilt))), st(std::sin(Radians(tilt))) {}
    Direction operator()(double x, double y) const {
        const double x1 = x, y1 = ct * y - st * focal, z1 = st * y + ct * focal;
        return Direction{cp * x1 + sp * z1, y1, -sp * x1 + cp * z1};
    }
};
inline Direction ViewRay(double pan, double tilt, double zoom, int width, double x, double y) {
    return ViewRays(pan, tilt, zoom, width)(x, y);
}

// How a lens turns elevation (degrees above the horizon) into a radius in
// reference pixels, linearly in each case:
//   fisheye          the axis (90) at the centre, 90 - fovHalf at the outer radius;
//   annular fisheye  the horizon scaled by 90 / fovHalf, effectiveAngle
//                    degrees across the ring;
//   ring             -upperAngle at the outer radius, effectiveAngle - upperAngle
//                    at the inner one.
enum class Radial { kFisheye, kAnnularFisheye, kRing };

inline double LensRadius(const CameraRecord& r, Radial kind, double elevation) {
    const double R = r.outerRadius, ring = r.outerRadius - r.innerRadius;
    switch (kind) {
    case Radial::kFisheye: return R * (90.0 - elevation) / r.fovHalf;
    case Radial::kAnnularFisheye: return R * 90.0 / r.fovHalf - elevation * ring / r.effectiveAngle;
    case Radial::kRing: break;
    }
    return R - ring * (r.upperAngle + elevation) / r.effectiveAngle;
}

inline Radial RadialOf(int lensType) {
    if (lensType == 2) return Radial::kFisheye;
    if (lensType == 7) return Radial::kAnnularFisheye;
    return Radial::kRing;
}

// Source point of a view direction (radii scaled from reference to source
// pixels by the calibrated sizes).
inline Point LensPoint(const CameraRecord& r, int frameWidth, int frameHeight, Direction d) {
    const double azimuth = std::atan2(d.X, d.Z);
    const double elevation = Degrees(std::atan2(d.Y, std::hypot(d.X, d.Z)));
    const double radius = LensRadius(r, RadialOf(r.lensType), elevation);
    const Point c = Centre(r, frameWidth, frameHeight);
    return Point{c.x + std::cos(azimuth) * radius * r.sourceWidth / r.referenceWidth,
                 c.y + std::sin(azimuth) * radius * r.sourceHeight / r.referenceHeight};
}

}  // namespace lens_reference
