// Every lens type, lens model and view mode against the exact optics, at
// 1920 x 1080 through the library's exports as the view window calls them
// (RebuildPanorama, SelectLensProjection, UpdatePanorama).
//
// The lens picture is an analytic chart: each source pixel's colour encodes
// where it lies on the lens picture, and so, through the lens's projection,
// the ray it images. Two renders (one for the column, one for the row)
// carry a coarse ramp in red and the phase of a 12-pixel wave in blue and
// green; the output pixel's colours decode into the point of the lens
// picture the view shows there. The exact point of the output pixel's ray
// comes from the optics written out below (each lens model as the radius
// of a ray at angle a from the axis, the output projections from their
// definitions, the sub-view rays from the rotation of the view); the
// difference, taken back into output pixels through the exact mapping's
// local derivative, is the error. Only pixels whose exact point lies on the
// lens picture (inside the circle or ring and the frame, 2 pixels in) count,
// at every second column of every second row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/dewarp/dewarp_test_view.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/lens_reference_test.h"
#include "core/dewarp/wide_models.h"

namespace {

using lens_reference::Direction;
using lens_reference::kPi;
using lens_reference::Point;
using lens_reference::Radians;
// The ray of sub-view pixel (x, y), x to the right, y down the view's own
// rows, the centre at 0.
using lens_reference::ViewRays;

constexpr int kW = 1920, kH = 1080;
constexpr double kWave = 12.0;  // source pixels per phase turn

// ---- the chart ----------------------------------------------------------

struct Chart {
    int w, h;
    std::vector<Bgr> across, down;  // encodes the column, the row
};

Bgr Encode(double value, double range) {
    const double phase = 2 * kPi * value / kWave;
    return Bgr{uint8_t(std::lround(127.5 + 127 * std::cos(phase))), uint8_t(std::lround(127.5 + 127 * std::sin(phase))),
               uint8_t(std::lround(value * 255 / range))};
}

const Chart& ChartOf(int w, int h) {
    static std::vector<Chart> charts;
    for (const Chart& c : charts)
        if (c.w == w && c.h == h) return c;
    Chart c{w, h, std::vector<Bgr>(size_t(w) * h), std::vector<Bgr>(size_t(w) * h)};
    for (int y = 0; y < h; ++y) {
        const Bgr row = Encode(y, h - 1);
        for (int x = 0; x < w; ++x) {
            c.across[size_t(y) * w + x] = Encode(x, w - 1);
            c.down[size_t(y) * w + x] = row;
        }
    }
    charts.push_back(std::move(c));
    return charts.back();
}

// The source coordinate an output pixel's colours carry (the renderer's
// blend floors, so the wave's centre sits half a level low).
double Decode(const uint8_t* bgr, double range) {
    const double phase = std::atan2(bgr[1] - 127.0, bgr[0] - 127.0);
    const double within = kWave * (phase < 0 ? phase + 2 * kPi : phase) / (2 * kPi);
    const double coarse = bgr[2] * range / 255.0;
    return within + kWave * std::round((coarse - within) / kWave);
}

// ---- exact optics ---------------------------------------------------------

// A 360 lens (types 2 to 7): elevation above the horizon to a radius, in
// reference pixels (lens_reference), and the frame it is seen in.
struct Lens360 {
    CameraRecord r;
    int frameW, frameH;
    Point At(const Direction& d) const { return lens_reference::LensPoint(r, frameW, frameH, d); }
    // On the picture: inside the circle (ring) and the frame, 2 pixels in.
    bool Shows(Point p) const {
        const Point c = lens_reference::Centre(r, frameW, frameH);
        const double sx = double(frameW) / r.referenceWidth, sy = double(frameH) / r.referenceHeight;
        const double rho = std::hypot((p.x - c.x) / sx, (p.y - c.y) / sy);
        const double inner = IsRingLens(r.lensType) ? r.innerRadius + 2 : 0;
        return rho <= r.outerRadius - 2 && rho >= inner && p.x >= 2 && p.y >= 2 && p.x <= frameW - 3 &&
               p.y <= frameH - 3;
    }
};

// The 180/90-degree lens models: where a ray at angle a from the lens axis
// lies, as a fraction of the rim's radius, each from its projection, with
// the rim where the model's scale puts it: orthographic at min(F, 90),
// equal-area and stereographic at h/2, equidistant at F, gnomonic at
// min(F, 160, h/2), the vertical perspective at its longitude limit.
// Linear longitude is defined by its axes, not by a radius: x runs with the
// longitude (h/2 at the rim) shortened by cos(lat), y with sin(lat).
struct WideOptics {
    int model;
    double F, h, P, lonLimit;  // degrees; P the viewing distance

    double Radius(double a) const {
        const double halfH = Radians(h / 2);
        switch (model) {
        case kLensOrthographic: return std::sin(a) / std::sin(Radians(std::min(F, 90.0)));
        case kLensEqualArea: return std::sin(a / 2) / std::sin(halfH / 2);
        case kLensEquidistant: return a / Radians(F);
        case kLensStereographic: return std::tan(a / 2) / std::tan(halfH / 2);
        case kLensGnomonic: return std::tan(a) / std::tan(Radians(std::min({F, 160.0, h / 2})));
        case kLensVerticalPerspective: {
            const auto g = [this](double t) { return std::sin(t) / (P - std::cos(t)); };
            return g(a) / g(Radians(lonLimit));
        }
        default: return NAN;
        }
    }
    // (lon, lat) to the normalised lens picture (rim at 1, y down).
    bool At(double lon, double lat, double* x, double* y) const {
        if (model == kLensLinearLongitude) {
            *x = std::cos(lat) * lon / Radians(h / 2);
            *y = std::sin(lat) * F / (h / 2);
            return true;
        }
        const double px = std::cos(lat) * std::sin(lon), py = std::sin(lat), pz = std::cos(lat) * std::cos(lon);
        const double s = std::hypot(px, py);
        const double a = std::atan2(s, pz);
        if (model == kLensGnomonic && a >= kPi / 2) return false;
        const double rho = Radius(a);
        *x = s > 0 ? rho * px / s : 0;
        *y = s > 0 ? rho * py / s : 0;
        return std::isfinite(*x) && std::isfinite(*y);
    }
};

struct WideLensFrame {
    WideOptics optics;
    double cx, cy, rx, ry;  // frame pixels
    int frameW, frameH;
    bool Point(double lon, double lat, lens_reference::Point* p) const {
        double x, y;
        if (!optics.At(lon, lat, &x, &y) || std::hypot(x, y) > 1 - 2 / std::min(rx, ry)) return false;
        *p = lens_reference::Point{cx + rx * x, cy + ry * y};
        return p->x >= 2 && p->y >= 2 && p->x <= frameW - 3 && p->y <= frameH - 3;
    }
};

// Output projections from their definitions: (u, v) to (lon, lat), and
// the forward direction for the window.
double LatOfV(int projection, double v) {
    switch (projection) {
    case kOutputCylEqualArea: return std::asin(v);
    case kOutputMercator: return std::atan(std::sinh(v));
    case kOutputMiller: return 1.25 * std::atan(std::sinh(0.8 * v));
    default: return v;
    }
}
double VOfLat(int projection, double lat) {
    switch (projection) {
    case kOutputCylEqualArea: return std::sin(lat);
    case kOutputMercator: return std::log(std::tan(kPi / 4 + lat / 2));
    case kOutputMiller: return 1.25 * std::log(std::tan(0.4 * lat + kPi / 4));
    default: return lat;
    }
}

// ---- measuring ------------------------------------------------------------

// One region of the output and the exact source point of (column, row)
// within it (rows from the region's top); false where the ray is not on
// the lens picture.
struct Region {
    std::string name;
    PixelRect rect;
    std::function<bool(double c, double r, Point* p)> exact;
};

struct Figures {
    double mean = 0, worst = 0;
    long count = 0;
};

struct Measured {
    Figures all;
    std::vector<std::pair<std::string, Figures>> regions;
};

// Renders both charts through the view as it stands (prepared and built)
// and measures every region, at every second column of every second row
// (the derivative taken over the neighbouring samples).
constexpr int kStep = 2;
constexpr double kSpread = 40;

Measured Measure(TestView& v, int frameW, int frameH, const std::vector<Region>& regions) {
    const Chart& chart = ChartOf(frameW, frameH);
    std::vector<uint8_t> outputs[2];
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<Bgr>& px = pass == 0 ? chart.across : chart.down;
        v.FillSource([&](int x, int y) { return px[size_t(y) * frameW + x]; });
        EXPECT_EQ(UpdatePanorama(v.get()), 1);
        outputs[pass] = v.Output();
    }
    Measured m;
    double sum = 0;
    for (const Region& region : regions) {
        const PixelRect& rc = region.rect;
        const int gw = (rc.width + kStep - 1) / kStep, gh = (rc.height + kStep - 1) / kStep;
        std::vector<Point> exact(size_t(gw) * gh);
        std::vector<uint8_t> ok(exact.size());
        for (int r = 0; r < gh; ++r)
            for (int c = 0; c < gw; ++c)
                ok[size_t(r) * gw + c] = region.exact(c * kStep, r * kStep, &exact[size_t(r) * gw + c]);
        Figures f;
        double regionSum = 0;
        for (int r = 1; r + 1 < gh; ++r) {
            for (int c = 1; c + 1 < gw; ++c) {
                const size_t i = size_t(r) * gw + c;
                if (!ok[i] || !ok[i - 1] || !ok[i + 1] || !ok[i - gw] || !ok[i + gw]) continue;
                // The exact mapping's derivative by output column and row.
                const double a = (exact[i + 1].x - exact[i - 1].x) / (2 * kStep);
                const double b = (exact[i + gw].x - exact[i - gw].x) / (2 * kStep);
                const double cc = (exact[i + 1].y - exact[i - 1].y) / (2 * kStep);
                const double d = (exact[i + gw].y - exact[i - gw].y) / (2 * kStep);
                const double det = a * d - b * cc;
                if (!(std::fabs(det) > 1e-9)) continue;
                // Where one source pixel spreads over more than kSpread output
                // pixels in some direction (the horizon of a vertical
                // perspective lens, whose radius stops growing at its rim),
                // the 8-bit chart cannot place a point finely enough.
                const double t = a * a + b * b + cc * cc + d * d;
                const double least = std::sqrt(std::max(0.0, (t - std::sqrt(std::max(0.0, t * t - 4 * det * det))) / 2));
                if (least < 1.0 / kSpread) continue;
                const int ox = rc.left + c * kStep, oy = rc.top + r * kStep;
                const size_t at = (size_t(kH - 1 - oy) * kW + ox) * 4;
                const double ex = Decode(&outputs[0][at], frameW - 1) - exact[i].x;
                const double ey = Decode(&outputs[1][at], frameH - 1) - exact[i].y;
                const double dc = (d * ex - b * ey) / det, dr = (a * ey - cc * ex) / det;
                const double e = std::hypot(dc, dr);
                regionSum += e;
                f.worst = std::max(f.worst, e);
                ++f.count;
            }
        }
        f.mean = f.count ? regionSum / f.count : 0;
        sum += regionSum;
        m.all.worst = std::max(m.all.worst, f.worst);
        m.all.count += f.count;
        m.regions.emplace_back(region.name, f);
    }
    m.all.mean = m.all.count ? sum / m.all.count : 0;
    return m;
}

// Judges one case: at least some pixels of every region measured, mean at
// most 1 pixel and the worst at most 3 pixels in every region. The figures
// are printed for the record.
void Judge(const std::string& name, const Measured& m) {
    std::printf("optics %-58s mean %6.3f  max %6.3f  (%ld px)\n", name.c_str(), m.all.mean, m.all.worst, m.all.count);
    for (const auto& [region, f] : m.regions) {
        SCOPED_TRACE(name + ", " + region);
        if (m.regions.size() > 1)
            std::printf("optics   %-56s mean %6.3f  max %6.3f  (%ld px)\n", region.c_str(), f.mean, f.worst, f.count);
        EXPECT_GT(f.count, 500);
        EXPECT_LE(f.mean, 1.0);
        EXPECT_LE(f.worst, 3.0);
    }
}

// ---- 360 lenses -------------------------------------------------------------

struct Lens360Setup {
    const char* name;
    int type;
    int frameW, frameH, R, r;
    double F, E;
};

const Lens360Setup kFullCircle{"full-circle fisheye", 2, 1440, 1080, 530, 0, 90, 70};
const Lens360Setup kCroppedCircle{"cropped-circle fisheye", 2, 1920, 1080, 800, 0, 90, 70};
const Lens360Setup kAnnularFisheye{"annular fisheye", 7, 1440, 1080, 530, 150, 90, 70};
const Lens360Setup kRings[] = {{"ring type 3", 3, 1440, 1080, 530, 170, 100, 70},
                               {"ring type 4", 4, 1440, 1080, 530, 170, 100, 70},
                               {"ring type 5", 5, 1440, 1080, 530, 170, 100, 70},
                               {"ring type 6", 6, 1440, 1080, 530, 170, 100, 70}};

struct View360 {
    int mode;
    double zoom, pan, tilt;  // of every sub-view the mode shows (pans spread)
    const char* what;
};

// How the Part places the rows and columns of a sub-view and strip of each
// 360 lens type: the record's flips (none here) as the type adjusts them.
struct Orientation {
    bool subRowsUp, subColumnsReversed;  // sub-view: computed row 0 at the cell's bottom; columns right to left
    bool stripFlipH, stripFlipV;
};
Orientation OrientationOf(int type) {
    switch (type) {
    case 3: return {true, false, false, true};
    case 4: return {false, true, true, false};
    case 5: return {true, true, true, true};
    case 6: return {false, false, false, false};
    default: return {false, false, false, false};
    }
}

void Run360(const Lens360Setup& s, const View360& view) {
    const std::string name = std::string(s.name) + ", " + view.what;
    SCOPED_TRACE(name);
    TestView v(kW, kH, s.frameW, s.frameH);
    CameraRecord& rec = v->record;
    rec.lensType = s.type;
    rec.centerX = s.frameW / 2;
    rec.centerY = s.frameH / 2;
    rec.outerRadius = s.R;
    rec.innerRadius = s.r;
    rec.fovHalf = s.F;
    rec.effectiveAngle = s.E;
    rec.viewMode360 = view.mode;
    // Sub-view 3 (the full-screen one) looks at the pan asked for, the
    // others spread around the lens.
    for (int i = 0; i < 6; ++i) rec.presets360[i] = PresetSlot{{}, view.zoom, view.pan + 60.0 * ((i + 3) % 6), view.tilt};
    RebuildPanorama(v.get());
    v.FillSource([](int, int) { return Bgr{0, 0, 0}; });
    ASSERT_EQ(UpdatePanorama(v.get()), 1);

    const Lens360 lens{v->record, s.frameW, s.frameH};
    const Orientation o = OrientationOf(s.type);
    const ViewLayout layout = ViewLayout::FromSize(kW, kH);
    std::vector<Region> regions;
    for (int index = 0; index < 6; ++index) {
        const PixelRect cell = SubViewCell360(view.mode, index, layout);
        if (cell.Empty() || (view.mode == 3 && index == 3)) continue;
        const ViewRays rays(v->subViewPan[index], v->subViewTilt[index], v->subViewZoom[index], v->subViewWidth);
        const int x0 = -((v->subViewWidth - 1) / 2), y0 = -(v->subViewHeight / 2);
        char what[64];
        std::snprintf(what, sizeof what, "sub-view %d (pan %.0f tilt %.0f zoom %.0f)", index, v->subViewPan[index],
                      v->subViewTilt[index], v->subViewZoom[index]);
        regions.push_back(Region{what, cell, [=, &lens](double c, double r, Point* p) {
                                     const double col = o.subColumnsReversed ? cell.width - 1 - c : c;
                                     const double row = o.subRowsUp ? cell.height - 1 - r : r;
                                     *p = lens.At(rays(x0 + col, y0 + row));
                                     return lens.Shows(*p);
                                 }});
    }
    const double scale = double(s.frameH) / lens.r.referenceHeight;
    const double rout = lens.r.outerRadius * scale;
    const double rin = IsRingLens(s.type) ? lens.r.innerRadius * scale : rout / 10;
    const auto strip = [=, &lens](double j, double k, int rows, double startAngle, double turn, Point* p) {
        *p = lens_reference::StripPoint(lens.r, s.frameW, s.frameH, startAngle + turn * j / kW,
                                        rin + k * (rout - rin) / (rows - 1));
        return lens.Shows(*p);
    };
    if (ModeShowsStrip360(view.mode)) {
        const int N = layout.thirdHeight;
        regions.push_back(Region{"panorama strip", PixelRect{0, kH - N, kW, N}, [=](double c, double r, Point* p) {
                                     const double j = o.stripFlipH ? kW - 1 - c : c;
                                     const double k = o.stripFlipV ? r : N - 1 - r;
                                     return strip(j, k, N, -kPi, 2 * kPi, p);
                                 }});
    }
    if (view.mode == 6) {
        // Two half-height strips: the lower over rotation - pi .. rotation,
        // the upper over rotation .. rotation + pi (rotation 0 here); the
        // type's flips mirror the whole output.
        const int half = kH / 2;
        regions.push_back(Region{"full panorama", PixelRect{0, 0, kW, kH}, [=](double c, double r, Point* p) {
                                     const double j = o.stripFlipH ? kW - 1 - c : c;
                                     const double m = o.stripFlipV ? r : kH - 1 - r;  // memory row
                                     const bool upper = m >= half;
                                     const double k = upper ? m - half : m;
                                     return strip(j, k, half, upper ? 0.0 : -kPi, kPi, p);
                                 }});
    }
    ASSERT_FALSE(regions.empty());
    Judge(name, Measure(v, s.frameW, s.frameH, regions));
}

// Zooms 20, 60 and the default 90; a view across the 0/360 seam of the
// azimuth (pan 180, where the arctangent changes sign) and one down to the
// pole (the lens axis); every view mode with sub-views or strips.
const View360 kViews360[] = {
    {7, 20, 30, -45, "mode 7, zoom 20"},
    {7, 20, 180, -60, "mode 7, zoom 20 across the seam"},
    {7, 60, 100, -40, "mode 7, zoom 60"},
    {7, 90, 180, -35, "mode 7, default zoom across the seam"},
    {7, 60, 45, -90, "mode 7, zoom 60 at the pole"},
    {2, 20, -150, -50, "mode 2, zoom 20, strip"},
    {4, 60, 0, -30, "mode 4, zoom 60, strip"},
    {0, 90, 170, -30, "mode 0, default zoom"},
    {9, 60, 0, -45, "mode 9, zoom 60, strip"},
    {6, 60, 0, -45, "mode 6"},
};

const View360 kRingViews[] = {
    {7, 20, 30, -30, "mode 7, zoom 20"},
    {7, 20, 180, -25, "mode 7, zoom 20 across the seam"},
    {7, 60, 100, -40, "mode 7, zoom 60"},
    {2, 90, 180, -30, "mode 2, default zoom, strip"},
    {8, 60, 0, -40, "mode 8, zoom 60, strip"},
    {10, 20, 0, -30, "mode 10, zoom 20"},
    {6, 60, 0, -45, "mode 6"},
};

// ---- 180- and 90-degree lenses ------------------------------------------

struct WideSetup {
    int type;
    double F, h, v;
};
// The 180-degree lens sees 90 degrees to every side; the 90-degree lens 45.
const WideSetup k180{8, 90, 180, 180};
const WideSetup k90{9, 45, 90, 90};

struct WideViewCase {
    int mode;
    bool perspective;  // wideAnglePresets
    double zoom, pan, tilt;
    int projection;
    const char* what;
};

void RunWide(const WideSetup& s, int model, const WideViewCase& view) {
    constexpr int frameW = 1440, frameH = 1080, R = 530;
    char nameBuffer[128];
    std::snprintf(nameBuffer, sizeof nameBuffer, "%d-degree lens, model %d, %s", s.type == 8 ? 180 : 90, model,
                  view.what);
    const std::string name = nameBuffer;
    SCOPED_TRACE(name);
    TestView v(kW, kH, frameW, frameH);
    v.SetFisheye(s.type, R, s.F);
    CameraRecord& rec = v->record;
    rec.lensModel = model;
    rec.outputProjection = view.projection;
    rec.horizontalAngle180 = rec.horizontalAngle90 = s.h;
    rec.verticalAngle180 = rec.verticalAngle90 = s.v;
    rec.perspectiveDistance = 10;
    rec.wideMode = view.mode;
    rec.wideAnglePresets = view.perspective;
    rec.wideZoom = 40;
    rec.wideTilt = 0;
    for (int i = 0; i < 5; ++i) {
        rec.widePresets[i] = PresetSlot{{}, view.zoom, view.pan + 20.0 * (i % 3) - 20, view.tilt};
        rec.presets180[i] = rec.presets90[i] = PresetSlot{{}, 0.5, 0.3 + 0.2 * (i % 3), 0.5};
    }
    RebuildPanorama(v.get());
    ASSERT_EQ(SelectLensProjection(v.get()), 1);
    RebuildPanorama(v.get());
    v.FillSource([](int, int) { return Bgr{0, 0, 0}; });
    ASSERT_EQ(UpdatePanorama(v.get()), 1);

    const CameraRecord& r = v->record;  // as repaired
    WideOptics optics{model, r.fovHalf, s.h, r.perspectiveDistance, 0};
    if (model == kLensVerticalPerspective) optics.lonLimit = std::min(std::acos(1 / optics.P) * 180 / kPi, s.h / 2);
    const WideLensFrame lens{optics, double(frameW) * r.centerX / r.referenceWidth,
                             double(frameH) * r.centerY / r.referenceHeight,
                             double(frameW) * r.outerRadius / r.referenceWidth,
                             double(frameH) * r.outerRadius / r.referenceHeight, frameW, frameH};
    // The panorama window as the record carries it: latitude and longitude
    // limits in degrees.
    const double latMax = Radians(r.limits180[0]), latMin = Radians(r.limits180[1]);
    const double lonMax = Radians(r.limits180[2]), lonMin = Radians(r.limits180[3]);
    const int p = view.projection;
    const double uMin = lonMin, uMax = lonMax, vMin = VOfLat(p, latMin), vMax = VOfLat(p, latMax);
    const ViewLayout layout = ViewLayout::FromSize(kW, kH);

    std::vector<Region> regions;
    const auto panorama = [&](const std::string& what, PixelRect rect, double u0, double u1, double v0, double v1) {
        const double du = (u1 - u0) / (rect.width - 1), dv = (v1 - v0) / (rect.height - 1);
        regions.push_back(Region{what, rect, [=, &lens](double c, double row, Point* pt) {
                                     return lens.Point(u0 + c * du, LatOfV(p, v0 + row * dv), pt);
                                 }});
    };
    const auto perspective = [&](int index, PixelRect rect, int width, int height) {
        const ViewRays rays(v->subViewPan[index], v->subViewTilt[index], v->subViewZoom[index], width);
        const int x0 = -((width - 1) / 2), y0 = -(height / 2);
        char what[80];
        std::snprintf(what, sizeof what, "perspective %d (pan %.1f tilt %.1f zoom %.1f)", index,
                      v->subViewPan[index], v->subViewTilt[index], v->subViewZoom[index]);
        regions.push_back(Region{what, rect, [=, &lens](double c, double row, Point* pt) {
                                     // The first computed row is the region's bottom row.
                                     const Direction d = rays(x0 + c, y0 + (rect.height - 1 - row));
                                     const double lon = std::atan2(d.X, d.Z), lat = -std::atan2(d.Y, std::hypot(d.X, d.Z));
                                     return lens.Point(lon, lat, pt);
                                 }});
    };
    for (int index = 0; index < 5; ++index) {
        const PixelRect rect = WideSubViewRegion(view.mode, index, layout);
        if (rect.Empty()) continue;
        const int mode = view.mode;
        const bool shown = mode == 1 ? index == 3 : mode == 4 ? index == 4 : mode == 5 ? index != 2 && index != 4
                                                                                   : index != 4 && !(mode == 6 && index == 3);
        if (!shown) continue;
        if (mode == 1 || (mode == 0 && index == 3)) {
            panorama("panorama window", rect, uMin, uMax, vMin, vMax);
        } else if (mode == 5 && index == 1) {
            const double d = Radians(r.wideZoom);
            double v0 = Radians(r.wideTilt) + (vMin + vMax) / 2 - d / 2;
            if (v0 > vMax) v0 = vMax - d;
            if (v0 < vMin) v0 = vMin;
            panorama("band", rect, uMin, uMax, v0, std::min(v0 + d, vMax));
        } else if (!view.perspective) {
            const PresetSlot& slot = (s.type == 9 ? r.presets90 : r.presets180)[index];
            const double du = uMax - uMin, dv = vMax - vMin;
            char what[64];
            std::snprintf(what, sizeof what, "cut-out %d", index);
            panorama(what, rect, (slot.pan - slot.zoom / 2) * du + uMin, (slot.pan + slot.zoom / 2) * du + uMin,
                     (slot.tilt - slot.zoom / 2) * dv + vMin, (slot.tilt + slot.zoom / 2) * dv + vMin);
        } else if (mode == 4) {
            perspective(index, rect, kW, kH);
        } else {
            perspective(index, rect, v->subViewWidth, v->subViewHeight);
        }
    }
    ASSERT_FALSE(regions.empty());
    Judge(name, Measure(v, frameW, frameH, regions));
}

const WideViewCase kWideViews[] = {
    {1, true, 0, 0, 0, kOutputCylEquidistant, "mode 1, cylindrical equidistant"},
    {1, true, 0, 0, 0, kOutputMercator, "mode 1, Mercator"},
    {4, true, 20, 25, 10, kOutputCylEquidistant, "mode 4, zoom 20"},
    {4, true, 60, -20, -15, kOutputCylEquidistant, "mode 4, zoom 60"},
    {0, true, 80, 0, -30, kOutputCylEqualArea, "mode 0, default zoom"},
    {5, true, 60, 10, 20, kOutputMiller, "mode 5, zoom 60"},
    {2, false, 0, 0, 0, kOutputLinear, "mode 2, cut-outs"},
};

// One case of the table: a 360 lens in one view, or a 180/90-degree lens
// of one model in one view.
struct OpticsCase {
    const Lens360Setup* lens360;
    const View360* view360;
    const WideSetup* wide;
    int model;
    const WideViewCase* wideView;
};

std::vector<OpticsCase> AllCases() {
    std::vector<OpticsCase> cases;
    for (const Lens360Setup* s : {&kFullCircle, &kCroppedCircle})
        for (const View360& view : kViews360) cases.push_back({s, &view, nullptr, 0, nullptr});
    for (const View360& view : kRingViews) cases.push_back({&kAnnularFisheye, &view, nullptr, 0, nullptr});
    for (const Lens360Setup& s : kRings)
        for (const View360& view : kRingViews) cases.push_back({&s, &view, nullptr, 0, nullptr});
    for (const WideSetup* w : {&k180, &k90})
        for (int model = 0; model < kLensModelCount; ++model)
            for (const WideViewCase& view : kWideViews) cases.push_back({nullptr, nullptr, w, model, &view});
    return cases;
}

std::string CaseText(const OpticsCase& c) {
    return c.lens360 ? std::string(c.lens360->name) + ", " + c.view360->what
                     : std::string(c.wide->type == 8 ? "180" : "90") + "-degree lens, model " + std::to_string(c.model) +
                           ", " + c.wideView->what;
}

void PrintTo(const OpticsCase& c, std::ostream* out) { *out << CaseText(c); }

class OpticsChart : public testing::TestWithParam<OpticsCase> {};

TEST_P(OpticsChart, WithinAPixelOfTheExactOptics) {
    const OpticsCase& c = GetParam();
    if (c.lens360) {
        Run360(*c.lens360, *c.view360);
    } else {
        RunWide(*c.wide, c.model, *c.wideView);
    }
}

std::string CaseName(const testing::TestParamInfo<OpticsCase>& info) {
    std::string name;
    for (char ch : CaseText(info.param)) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            name += ch;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lenses, OpticsChart, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
