// A synthetic fisheye picture of a known chart (spokes and rings around the
// lens centre) dewarped through a view: every output pixel that the reference
// model puts on a chart line renders dark, and every one it puts well away
// from the lines renders light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/dewarp/dewarp_test_view.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/lens_reference_test.h"
#include "core/dewarp/wide_models.h"

namespace {

using lens_reference::Point;

constexpr int kFrameW = 640, kFrameH = 480, kRadius = 230;
constexpr double kCx = 320, kCy = 240;
constexpr double kHalfWidth = 4.0;  // of every chart line
constexpr double kRings[] = {70, 120, 170};
constexpr int kSpokes = 12;

// Distance from a source point to the nearest chart line.
double ChartDistance(Point p) {
    const double dx = p.x - kCx, dy = p.y - kCy;
    const double rho = std::hypot(dx, dy), theta = std::atan2(dy, dx);
    double best = 1e9;
    for (double ring : kRings) best = std::min(best, std::abs(rho - ring));
    for (int m = 0; m < kSpokes; ++m) {
        const double d = theta - 2 * lens_reference::kPi * m / kSpokes;
        if (std::cos(d) > 0) best = std::min(best, rho * std::abs(std::sin(d)));
    }
    return best;
}

Bgr ChartPixel(int x, int y) {
    const Point p{x + 0.0, y + 0.0};
    if (std::hypot(p.x - kCx, p.y - kCy) > kRadius) return Bgr{128, 128, 128};
    return ChartDistance(p) < kHalfWidth ? Bgr{0, 0, 0} : Bgr{255, 255, 255};
}

// Checks an output pixel whose reference source point is `want`, where the
// builders may place it up to `slack` pixels away.
struct Tally {
    int dark = 0, light = 0;
};
void Check(TestView& v, int x, int y, Point want, double slack, Tally* tally) {
    const double rho = std::hypot(want.x - kCx, want.y - kCy);
    if (rho < 40 || rho > kRadius - kHalfWidth - slack - 2) return;  // spokes crowd the centre
    const double d = ChartDistance(want);
    const uint8_t value = v.OutputPixel(x, y)[1];
    // The 2x2 neighbourhood lies within slack + 0.71 of the reference point.
    if (d + slack + 0.71 < kHalfWidth) {
        ASSERT_EQ(value, 0) << "dark line expected at " << x << "," << y;
        ++tally->dark;
    } else if (d - slack - 0.71 > kHalfWidth) {
        ASSERT_EQ(value, 255) << "light expected at " << x << "," << y;
        ++tally->light;
    }
}

TEST(FisheyeChart, StripAndSubViewShowTheChartWhereTheReferencePutsIt) {
    constexpr int W = 720, H = 480;
    TestView v(W, H, kFrameW, kFrameH);
    v.SetFisheye(2, kRadius, 90);
    v->record.viewMode360 = 2;
    v->record.presets360[4] = PresetSlot{{}, 70.0, 35.0, -50.0};
    v.FillSource(ChartPixel);
    RebuildPanorama(v.get());
    ASSERT_EQ(UpdatePanorama(v.get()), 1);

    // The strip: bottom third, inner radius at its bottom row.
    const CameraRecord& r = v->record;
    const int N = H / 3;
    const double rout = double(kRadius), rin = rout / 10;
    Tally strip;
    for (int k = 0; k < N; ++k) {
        const double radius = rin + k * (rout - rin) / (N - 1);
        for (int j = 0; j < W; j += 2) {
            const double angle = -lens_reference::kPi + 2 * lens_reference::kPi * j / W;
            Check(v, j, H - 1 - k, lens_reference::StripPoint(r, kFrameW, kFrameH, angle, radius),
                  1.0 + rout * 2.0 / 1024 + N / 256.0, &strip);
        }
    }
    EXPECT_GT(strip.dark, 1000);
    EXPECT_GT(strip.light, 10000);

    // Sub-view 4 over the top two thirds, with the window it was built with.
    const double pan = v->subViewPan[4], tilt = v->subViewTilt[4], zoom = v->subViewZoom[4];
    const int subW = v->subViewWidth, subH = v->subViewHeight;
    Tally view;
    for (int i = 0; i < H - N; ++i) {
        for (int c = 0; c < W; c += 2) {
            const auto ray = lens_reference::ViewRay(pan, tilt, zoom, subW, c - (subW - 1) / 2, i - subH / 2);
            Check(v, c, i, lens_reference::LensPoint(r, kFrameW, kFrameH, ray), 1.5, &view);
        }
    }
    EXPECT_GT(view.dark, 1000);
    EXPECT_GT(view.light, 10000);
}

TEST(FisheyeChart, AMirroredViewShowsTheMirroredChart) {
    constexpr int W = 320, H = 240;
    TestView plain(W, H, kFrameW, kFrameH), mirrored(W, H, kFrameW, kFrameH);
    for (TestView* v : {&plain, &mirrored}) {
        v->SetFisheye(2, kRadius, 90);
        (*v)->record.viewMode360 = 7;
        (*v)->record.presets360[3] = PresetSlot{{}, 80.0, -20.0, -40.0};
        v->FillSource(ChartPixel);
    }
    mirrored->record.flipH = 1;
    RebuildPanorama(plain.get());
    UpdatePanorama(plain.get());
    RebuildPanorama(mirrored.get());
    UpdatePanorama(mirrored.get());
    for (int y = 0; y < H; y += 3) {
        for (int x = 0; x < W; x += 3) {
            ASSERT_EQ(mirrored.OutputPixel(x, y)[1], plain.OutputPixel(W - 1 - x, y)[1]) << x << "," << y;
        }
    }
}


// Full-screen sub-views of a 1920 x 1080 view: a chart of dark dots on an
// analytic equidistant lens picture, each dot drawn where the exact lens
// model puts the ray of one point of a grid over the output. The view must
// show every dot at its grid point.
namespace full_screen {

constexpr int kW = 1920, kH = 1080;              // the view
constexpr int kSourceW = 1440, kSourceH = 1080;  // the lens picture
constexpr int kLensRadius = 530;
constexpr double kDotRadius = 3.0;               // source pixels
constexpr int kGridColumns = 8, kGridRows = 6;
constexpr int kSearch = 60;                      // half the window a dot is looked for in

struct GridPoint {
    double x, y;        // output pixel, from the top-left
    Point source;       // the exact source point of its ray
};

// The lens picture: white, black outside the circle, a dark dot (4 x 4
// supersampled) at every source point.
std::vector<uint8_t> ChartOfDots(const std::vector<GridPoint>& points) {
    std::vector<uint8_t> grey(size_t(kSourceW) * kSourceH, 255);
    for (int y = 0; y < kSourceH; ++y)
        for (int x = 0; x < kSourceW; ++x)
            if (std::hypot(x - kSourceW / 2.0, y - kSourceH / 2.0) > kLensRadius) grey[size_t(y) * kSourceW + x] = 0;
    for (const GridPoint& g : points) {
        const int x0 = int(g.source.x - kDotRadius - 1), x1 = int(g.source.x + kDotRadius + 2);
        const int y0 = int(g.source.y - kDotRadius - 1), y1 = int(g.source.y + kDotRadius + 2);
        for (int y = std::max(y0, 0); y < std::min(y1, kSourceH); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, kSourceW); ++x) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        // Pixel (x, y) is the point (x, y), as the maps count.
                        inside += std::hypot(x + (sx - 1.5) / 4 - g.source.x, y + (sy - 1.5) / 4 - g.source.y) <=
                                  kDotRadius;
                uint8_t& p = grey[size_t(y) * kSourceW + x];
                p = uint8_t(std::min<int>(p, 255 - inside * 255 / 16));
            }
        }
    }
    return grey;
}

// Where the view shows the dot meant for (x, y): the centroid of the
// darkness around it, the window following the centroid so that a dot
// shown far off is still found whole.
Point FindDot(const std::vector<uint8_t>& output, double x, double y) {
    Point at{x, y};
    for (int pass = 0; pass < 4; ++pass) {
        double sum = 0, sx = 0, sy = 0;
        for (int py = int(at.y) - kSearch; py <= int(at.y) + kSearch; ++py) {
            for (int px = int(at.x) - kSearch; px <= int(at.x) + kSearch; ++px) {
                if (px < 0 || py < 0 || px >= kW || py >= kH) continue;
                // Bottom-up 32-bit rows; 253 is the renderer's white.
                const uint8_t g = output[(size_t(kH - 1 - py) * kW + px) * 4 + 1];
                const double dark = std::max(0, 250 - int(g));
                sum += dark;
                sx += dark * px;
                sy += dark * py;
            }
        }
        if (sum <= 0) return Point{1e9, 1e9};
        at = Point{sx / sum, sy / sum};
    }
    return at;
}

struct Errors {
    double mean = 0, worst = 0;
    int dots = 0;
};

// Renders the chart through the view and measures every dot that lies
// inside the lens circle and away from the view's border.
Errors Measure(TestView& v, const std::function<bool(double x, double y, Point* source)>& exact) {
    std::vector<GridPoint> points;
    for (int j = 0; j < kGridRows; ++j) {
        for (int i = 0; i < kGridColumns; ++i) {
            GridPoint g{kW * (i + 0.5) / kGridColumns, kH * (j + 0.5) / kGridRows, {}};
            if (!exact(g.x, g.y, &g.source)) continue;
            if (std::hypot(g.source.x - kSourceW / 2.0, g.source.y - kSourceH / 2.0) > kLensRadius - 8) continue;
            points.push_back(g);
        }
    }
    const std::vector<uint8_t> grey = ChartOfDots(points);
    v.FillSource([&](int x, int y) {
        const uint8_t c = grey[size_t(y) * kSourceW + x];
        return Bgr{c, c, c};
    });
    v->rebuildLevel = 2;
    EXPECT_EQ(UpdatePanorama(v.get()), 1);
    const std::vector<uint8_t> output = v.Output();
    Errors e;
    for (const GridPoint& g : points) {
        const Point found = FindDot(output, g.x, g.y);
        const double d = std::hypot(found.x - g.x, found.y - g.y);
        e.mean += d;
        e.worst = std::max(e.worst, d);
        ++e.dots;
    }
    if (e.dots) e.mean /= e.dots;
    return e;
}

}  // namespace full_screen

TEST(FisheyeChart, FullScreenSubViewsShowTheChartWhereTheLensPutsIt) {
    using namespace full_screen;
    const struct {
        double pan, tilt, zoom;
    } windows[] = {{0, -45, 90}, {35, -50, 100}, {-120, -60, 60}, {170, -48, 120}, {60, -80, 40}, {-70, -70, 25}};
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << "pan " << w.pan << " tilt " << w.tilt << " zoom " << w.zoom);
        TestView v(kW, kH, kSourceW, kSourceH);
        v.SetFisheye(2, kLensRadius, 90);
        v->record.viewMode360 = 7;  // sub-view 3 over the whole output
        v->record.presets360[3] = PresetSlot{{}, w.zoom, w.pan, w.tilt};
        v.FillSource([](int, int) { return Bgr{255, 255, 255}; });
        RebuildPanorama(v.get());
        ASSERT_EQ(UpdatePanorama(v.get()), 1);
        // The window as built (the lens may have narrowed it).
        const double pan = v->subViewPan[3], tilt = v->subViewTilt[3], zoom = v->subViewZoom[3];
        const CameraRecord r = v->record;
        const Errors e = Measure(v, [&](double x, double y, Point* source) {
            // Pixel (c, i) of the view is the ray of (c - 959, i - 540).
            const auto ray = lens_reference::ViewRay(pan, tilt, zoom, kW, x - (kW - 1) / 2, y - kH / 2);
            *source = lens_reference::LensPoint(r, kSourceW, kSourceH, ray);
            return true;
        });
        EXPECT_GE(e.dots, 20);
        EXPECT_LE(e.mean, 1.5);
        EXPECT_LE(e.worst, 5.0);
    }
}

// A 180-degree lens of the equidistant model shows a full-screen
// perspective sub-view through the same fixed-point matrix.
TEST(FisheyeChart, FullScreenWideLensViewShowsTheChartWhereTheLensPutsIt) {
    using namespace full_screen;
    using lens_reference::kPi;
    const struct {
        double pan, tilt, zoom;
    } windows[] = {{20, -10, 90}, {-35, 25, 60}};
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << "pan " << w.pan << " tilt " << w.tilt << " zoom " << w.zoom);
        TestView v(kW, kH, kSourceW, kSourceH);
        v.SetFisheye(8, kLensRadius, 90);
        CameraRecord& r = v->record;
        r.lensModel = kLensEquidistant;
        r.outputProjection = kOutputCylEquidistant;
        r.horizontalAngle180 = r.verticalAngle180 = 180;
        r.wideMode = 4;  // sub-view 4 over the whole output
        r.wideAnglePresets = 1;
        r.widePresets[4] = PresetSlot{{}, w.zoom, w.pan, w.tilt};
        v.FillSource([](int, int) { return Bgr{255, 255, 255}; });
        RebuildPanorama(v.get());
        ASSERT_EQ(SelectLensProjection(v.get()), 1);
        RebuildPanorama(v.get());
        ASSERT_EQ(UpdatePanorama(v.get()), 1);
        const double pan = v->subViewPan[4] * kPi / 180, tilt = v->subViewTilt[4] * kPi / 180;
        const double f = kW / (2 * std::tan(v->subViewZoom[4] * kPi / 360));
        const Errors e = Measure(v, [&](double x, double y, Point* source) {
            // The first computed row is the bottom one: row i from the top
            // is the ray of (c - 959, 539 - i).
            const double px = x - (kW - 1) / 2, py = (kH - 1 - y) - kH / 2;
            const double cp = std::cos(pan), sp = std::sin(pan), ct = std::cos(tilt), st = std::sin(tilt);
            const double bx = px / f * cp + py / f * st * sp + ct * sp;
            const double by = py / f * ct - st;
            const double bz = px / f * -sp + py / f * st * cp + ct * cp;
            const double lon = std::atan2(bx, bz), lat = -std::atan2(by, std::hypot(bz, bx));
            // Equidistant: the angle from the lens axis, 90 degrees at the rim.
            const double c = std::acos(std::cos(lon) * std::cos(lat));
            const double k = c > 1e-12 ? c / std::sin(c) : 1.0;
            const double lx = k * std::cos(lat) * std::sin(lon) * 2 / kPi;
            const double ly = k * std::sin(lat) * 2 / kPi;
            *source = Point{kSourceW / 2.0 + kLensRadius * lx, kSourceH / 2.0 + kLensRadius * ly};
            return true;
        });
        EXPECT_GE(e.dots, 20);
        EXPECT_LE(e.mean, 1.5);
        EXPECT_LE(e.worst, 5.0);
    }
}

}  // namespace
