/*
 * Maps the pixels of a perspective sub-view to the directions they show, and back.
 * PerspectiveRasterOf picks the raster by lens kind (360 lenses through RadialRaster, wide lenses
 * through WideRaster) and fills a SubViewRaster with the sub-view's cell, the view coordinates of
 * its computed origin, its focal width and its flips. PixelRay undoes those flips to turn an
 * output pixel and a pose into a unit direction. PoseForRay calls PixelRay repeatedly inside a
 * damped Gauss-Newton search for the pan and tilt. No state is kept between calls.
 */
#include "core/view/subview_rays.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/lens_geometry.h"

namespace {

constexpr double kRadians = std::numbers::pi / 180.0;

// The pairs of wide mode and sub-view index that WideRaster turns away: every index in mode 1,
// index 3 in mode 0 and index 1 in mode 5.
bool ShowsWidePanorama(int mode, int index) { return mode == 1 || (mode == 0 && index == 3) || (mode == 5 && index == 1); }

bool RadialRaster(const CameraRecord& r, const ViewLayout& layout, int subViewWidth, int subViewHeight, int index,
                  SubViewRaster* out) {
    const PixelRect cell = SubViewCell360(r.viewMode360, index, layout);
    // A mode that gives this index no cell has no raster.
    if (cell.Empty()) return false;
    bool flipH = r.flipH != 0, flipV = r.flipV != 0;
    // The mirror and annular rings turn their pictures as their builder does.
    switch (r.lensType) {
        case 4: flipH = !flipH; flipV = !flipV; break;
        case 5: flipH = !flipH; break;
        case 6: flipV = !flipV; break;
        default: break;
    }
    // On ring lenses the vertical flip is inverted, so an unflipped ring is drawn from the bottom
    // row. The origin centres the sub-view: for 640 x 480, column 0 sits at x -319 and row 0 at y
    // -240, so computed column 319 and row 240 look straight along the axis.
    const bool ring = r.lensType >= kLensRingFirst && r.lensType <= kLensRingLast;
    *out = SubViewRaster{cell, -((subViewWidth - 1) / 2), -(subViewHeight / 2), subViewWidth, flipH, ring != flipV};
    return true;
}

bool WideRaster(const CameraRecord& r, const ViewLayout& layout, int subViewWidth, int subViewHeight, int index,
                SubViewRaster* out) {
    const int mode = r.wideMode;
    // Also turned away: no wide presets, mode 3, and index 3 in mode 6.
    if (!r.wideAnglePresets || mode == 3 || ShowsWidePanorama(mode, index) || (mode == 6 && index == 3)) return false;
    // Mode 4 has only sub-view 4, spanning the whole layout.
    if (mode == 4) {
        if (index != 4) return false;
        *out = SubViewRaster{PixelRect{0, 0, layout.width, layout.height}, -((layout.width - 1) / 2),
                             -(layout.height / 2), layout.width, r.flipH != 0, r.flipV == 0};
        return true;
    }
    PixelRect region = WideSubViewRegion(mode, index, layout);
    // Only the region shrinks to the sub-view size; the origin keeps the full sub-view size. A
    // 300-pixel-wide region with subViewWidth 320 stays 300 wide, with originX -159.
    region.width = std::clamp(subViewWidth, 0, region.width);
    region.height = std::clamp(subViewHeight, 0, region.height);
    if (region.Empty()) return false;
    *out = SubViewRaster{region, -((subViewWidth - 1) / 2), -(subViewHeight / 2), subViewWidth, r.flipH != 0,
                         r.flipV == 0};
    return true;
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

bool PerspectiveRasterOf(const CameraRecord& r, int outputWidth, int outputHeight, int subViewWidth,
                         int subViewHeight, int index, SubViewRaster* out) {
    // Only indices 0 to 5 and positive sizes are taken.
    if (index < 0 || index >= 6 || outputWidth <= 0 || outputHeight <= 0 || subViewWidth <= 0 || subViewHeight <= 0)
        return false;
    const ViewLayout layout = ViewLayout::FromSize(outputWidth, outputHeight);
    if (Is360Lens(r.lensType)) return RadialRaster(r, layout, subViewWidth, subViewHeight, index, out);
    if (IsWideLens(r.lensType)) return WideRaster(r, layout, subViewWidth, subViewHeight, index, out);
    // Any other lens kind has no perspective sub-view.
    return false;
}

bool PixelRay(const SubViewRaster& s, double pan, double tilt, double zoom, double px, double py, double ray[3]) {
    // Zoom must lie strictly between 0 and 180 degrees so that tan(zoom / 2) is positive and
    // finite.
    if (!std::isfinite(pan) || !std::isfinite(tilt) || !(zoom > 0.0 && zoom < 180.0) || s.focalWidth <= 0)
        return false;
    // Turns the output pixel back into the computed column and row. With region left 100 and width
    // 200, reversed, px 100 gives column 199.
    const double c = s.reverseColumns ? s.region.left + s.region.width - 1 - px : px - s.region.left;
    const double i = s.firstRowAtBottom ? s.region.top + s.region.height - 1 - py : py - s.region.top;
    // A focal width of 640 at zoom 90 gives tan 45 = 1 and f = 320.
    const double f = s.focalWidth / (2.0 * std::tan(zoom * kRadians / 2.0));
    const double x = (s.originX + c) / f, y = (s.originY + i) / f;
    double m[3][3];
    BuildRotationMatrix(tilt * kRadians, pan * kRadians, 0.0, m, 1);
    double d[3];
    // The row vector (x, y, 1) times the matrix m.
    for (int k = 0; k < 3; ++k) d[k] = x * m[0][k] + y * m[1][k] + m[2][k];
    const double length = std::sqrt(Dot(d, d));
    // A zero or non-finite length has no direction.
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    for (int k = 0; k < 3; ++k) ray[k] = d[k] / length;
    return true;
}

bool PoseForRay(const SubViewRaster& s, double zoom, const double target[3], double px, double py, double* pan,
                double* tilt) {
    // The caller's pose is the start; it is written back only on success, so every failure leaves
    // it as it was.
    double p = *pan, t = *tilt;
    double r0[3];
    // Rejects a zoom or raster that can give no ray before any iteration runs.
    if (!PixelRay(s, p, t, zoom, px, py, r0)) return false;
    // Gauss-Newton on the difference of the two unit directions; steps are
    // limited so that a direction no pose reaches (beyond the pole of the
    // tilt) ends at the nearest pose instead of running away.
    constexpr double kDelta = 1e-4;
    constexpr double kMaxStep = 20.0;
    // At most 60 steps; when they run out, the last pose is returned as found.
    for (int iteration = 0; iteration < 60; ++iteration) {
        double rp[3], rt[3];
        if (!PixelRay(s, p, t, zoom, px, py, r0) || !PixelRay(s, p + kDelta, t, zoom, px, py, rp) ||
            !PixelRay(s, p, t + kDelta, zoom, px, py, rt))
            return false;
        double e[3], jp[3], jt[3];
        for (int k = 0; k < 3; ++k) {
            e[k] = r0[k] - target[k];
            // Forward differences over 1e-4 degrees of pan and of tilt.
            jp[k] = (rp[k] - r0[k]) / kDelta;
            jt[k] = (rt[k] - r0[k]) / kDelta;
        }
        // Normal equations J^T J d = -J^T e, solved below by Cramer's rule.
        const double a = Dot(jp, jp), b = Dot(jp, jt), c = Dot(jt, jt);
        const double gp = -Dot(jp, e), gt = -Dot(jt, e);
        // A little damping keeps the system solvable where the pan does
        // not turn the pixel's direction (straight up or down).
        const double damping = 1e-9 + 1e-6 * (a + c);
        const double det = (a + damping) * (c + damping) - b * b;
        // A zero or NaN determinant ends the search with the pose reached so far.
        if (!(std::fabs(det) > 0.0)) break;
        double dp = ((c + damping) * gp - b * gt) / det;
        double dt = ((a + damping) * gt - b * gp) / det;
        const double size = std::max(std::fabs(dp), std::fabs(dt));
        if (!std::isfinite(size)) return false;
        // Both components shrink by the same factor, so the direction of the step is kept: dp 50
        // and dt 10 become 20 and 4.
        if (size > kMaxStep) {
            dp *= kMaxStep / size;
            dt *= kMaxStep / size;
        }
        p += dp;
        t += dt;
        // The step is applied before this test, so the last tiny correction is kept.
        if (size < 1e-9) break;
    }
    if (!std::isfinite(p) || !std::isfinite(t)) return false;
    // Pan is wrapped to -180..180 (370 gives 10, 190 gives -170); tilt is not wrapped.
    p = std::remainder(p, 360.0);
    *pan = p;
    *tilt = t;
    return true;
}
