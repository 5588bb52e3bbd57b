// A synthetic fisheye picture of a known chart (spokes and rings around the
// lens centre) dewarped through a view: every output pixel that the reference
// model puts on a chart line renders dark, and every one it puts well away
// from the lines renders light.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/dewarp/dewarp_test_view.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/lens_reference_test.h"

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

}  // namespace
