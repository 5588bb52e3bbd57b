/*
 * Tests the map builders against a floating-point lens model and against each other. Each test
 * builds a Lens fixture (camera record, engine tables and a map over its own coordinate and
 * fraction vectors), runs a strip, full-panorama, radial sub-view or source builder, and reads
 * entries back as source positions in pixels. Accuracy tests compare with lens_reference points,
 * within tolerances made from the fixed-point step sizes. Other tests check that flips are exact
 * mirrors, that only the target cell is written, which they detect with a canary fill, and
 * off-picture marking. One test checks that the vector radial path reproduces the plain integer
 * builder bit for bit.
 */
#include "core/dewarp/map_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/dewarp/dewarp_tables.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/lens_reference_test.h"
#include "core/dewarp/cpu_features.h"
#include "core/dewarp/map_builders_internal.h"

namespace {

using lens_reference::Point;

// Fill values written before a build so a test can tell entries a builder left alone from ones it
// wrote.
constexpr int16_t kCanaryX = 12345, kCanaryY = -23456;
constexpr uint8_t kCanaryFx = 77, kCanaryFy = 99;

// A lens, its engine and a map, without a view.
struct Lens {
    // Tests edit the record directly (rayCurveOn, rayCurve, effectiveAngle) and must then call
    // Prepare again so the engine tables follow it.
    CameraRecord r{};
    DewarpEngine engine{nullptr};
    LensScales scales{};
    // Frame size given to ComputeRingFrame; it may differ from the reference size, as in the oval
    // and half-frame strip cases.
    int frameW, frameH;
    // Two values per pixel at 2*i and 2*i+1, with i from MapIndex; map points into these vectors,
    // so a copied Lens would still write through the original's buffers.
    std::vector<int16_t> coords;
    std::vector<uint8_t> fractions;
    LookupMapRef map{};

    // Centres the lens in the reference, makes source size equal reference size and puts the inner
    // radius at a quarter of the outer one; for example refW 640, refH 480 and R 240 give centre
    // (320, 240) and inner radius 60.
    Lens(int type, int refW, int refH, int frameWidth, int frameHeight, int R, double F, int outW, int outH)
        : frameW(frameWidth), frameH(frameHeight) {
        r.lensType = type;
        r.referenceWidth = r.sourceWidth = refW;
        r.referenceHeight = r.sourceHeight = refH;
        r.centerX = refW / 2;
        r.centerY = refH / 2;
        r.outerRadius = R;
        r.innerRadius = R / 4;
        r.fovHalf = F;
        coords.assign(size_t(outW) * outH * 2, 0);
        fractions.assign(size_t(outW) * outH * 2, 0);
        map = LookupMapRef{coords.data(), fractions.data(), outW, outH};
        Prepare();
    }
    // Order matters: the trig tables come from the record, the lens scales come next, and the
    // angle tables need both the scale and the map size, so the map is set before this runs.
    void Prepare() {
        engine.BuildTrigTables(r);
        scales = ComputeLensScales(r, LensScales{});
        engine.BuildAngleTables(scales.lensScale, map.width, map.height, &r.rotation);
    }
    // Overwrites every entry, coordinates and fractions alike.
    void Canary() {
        for (size_t i = 0; i < coords.size() / 2; ++i) {
            coords[2 * i] = kCanaryX;
            coords[2 * i + 1] = kCanaryY;
            fractions[2 * i] = kCanaryFx;
            fractions[2 * i + 1] = kCanaryFy;
        }
    }
    // Source position of output pixel (x, picture row y) in pixels.
    Point At(int x, int y) const {
        // Whole pixel plus fraction over 256; coordinate 320 with fraction 128 reads as 320.5.
        const size_t i = MapIndex(map, x, y);
        return Point{coords[2 * i] + fractions[2 * i] / 256.0, coords[2 * i + 1] + fractions[2 * i + 1] / 256.0};
    }
    // True only while all four values still hold the fill, so writing any one of them counts as
    // writing the pixel.
    bool IsCanary(int x, int y) const {
        const size_t i = MapIndex(map, x, y);
        return coords[2 * i] == kCanaryX && coords[2 * i + 1] == kCanaryY && fractions[2 * i] == kCanaryFx &&
               fractions[2 * i + 1] == kCanaryFy;
    }
    // The marker is kOffPicture in both coordinates with both fractions zero.
    bool IsOffPicture(int x, int y) const {
        const size_t i = MapIndex(map, x, y);
        return coords[2 * i] == kOffPicture && coords[2 * i + 1] == kOffPicture && fractions[2 * i] == 0 &&
               fractions[2 * i + 1] == 0;
    }
    // On failure the test is marked failed but goes on, and the zero-initialised frame is
    // returned.
    RingFrame Frame() const {
        RingFrame f{};
        EXPECT_TRUE(ComputeRingFrame(r, frameW, frameH, &f));
        return f;
    }
    // A perspective sub-view over `cell`, sized subW x subH.
    RadialViewOptions SubView(double pan, double tilt, double zoom, PixelRect cell, int subW, int subH, bool ring) {
        // Sets the engine's view matrix as a side effect, so each Lens must go through this before
        // its build, even when the returned options are thrown away.
        engine.SetViewMatrix(zoom, pan, tilt, 0, subW, 1);
        const RingFrame f = Frame();
        RadialViewOptions o{};
        o.cx = f.cx;
        o.cy = f.cy;
        const double R = r.outerRadius;
        // Horizon radius in 1/64 pixel. For a ring it is the outer radius minus upperAngle's share
        // of effectiveAngle applied to the ring width. For a fisheye it is the radius less its
        // upperAngle over fovHalf share.
        o.horizon = static_cast<int64_t>(ring ? (R - (R - r.innerRadius) * r.upperAngle / r.effectiveAngle) * 64
                                              : (R - R * r.upperAngle / r.fovHalf) * 64);
        o.lensScale = scales.lensScale;
        // For 241 columns this gives x from -120 to 120; for 240 columns it gives -119 to 120, and
        // rows of height 240 run from -120 to 119.
        o.x0 = -((subW - 1) / 2);
        o.y0 = -(subH / 2);
        o.cell = cell;
        // Ring views are built upside down, which the accuracy test undoes by reading picture row
        // H - 1 - i.
        o.upsideDown = ring;
        return o;
    }
};

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The panorama strip lands where the reference model puts every column and
// row, within what the fixed-point steps allow: the 1/1024 column tables and
// 1/4096-turn sine tables (relative to the radius) and the truncated radius
// step (up to one 1/256 pixel per row).
TEST(StripMap, MatchesTheReferenceModel) {
    struct Case {
        const char* name;
        int type, refW, refH, frameW, frameH, R, outW, outH;
    };
    const Case cases[] = {
        {"fisheye 640x480", 2, 640, 480, 640, 480, 240, 640, 480},
        {"reference half the frame", 2, 320, 240, 640, 480, 120, 800, 600},
        {"oval reference", 2, 640, 480, 800, 480, 240, 640, 480},
        {"mirror ring", 3, 640, 480, 640, 480, 230, 640, 480},
        {"4K fisheye, radius 1000", 2, 3840, 2160, 3840, 2160, 1000, 1920, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fovHalf 90 for every strip case.
        Lens lens(c.type, c.refW, c.refH, c.frameW, c.frameH, c.R, 90, c.outW, c.outH);
        const PixelRect strip = StripRect(ViewLayout::FromSize(c.outW, c.outH));
        const RingFrame f = lens.Frame();
        // No flips and no radius curve.
        BuildStripMap(lens.engine, lens.map, &f, strip, StripOptions{0, 0, {nullptr, 0}});
        const int N = strip.height;
        // Ring radii are stored in 1/256 pixel.
        const double rin = f.rin / 256.0, rout = f.rout / 256.0;
        // One pixel, plus the column-table error at the outer radius (2/1024 of it), plus 1/256
        // pixel per row of radius truncation. With rout 240 the middle term is 240 * 2 / 1024,
        // about 0.47 pixel.
        const double tolerance = 1.0 + rout * 2.0 / 1024.0 + N / 256.0;
        double worst = 0;
        for (int k = 0; k < N; ++k) {
            // Strip row k steps linearly from rin to rout, and k counts from the bottom, so it is
            // read at picture row outH - 1 - k.
            const double radius = rin + k * (rout - rin) / (N - 1);
            for (int j = 0; j < c.outW; ++j) {
                // Column 0 sits at -pi, and the last column stops one step short of pi.
                const double angle = -lens_reference::kPi + 2 * lens_reference::kPi * j / c.outW;
                const Point want = lens_reference::StripPoint(lens.r, c.frameW, c.frameH, angle, radius);
                worst = std::max(worst, Distance(lens.At(j, c.outH - 1 - k), want));
            }
        }
        EXPECT_LT(worst, tolerance);
    }
}

TEST(StripMap, ColumnZeroLooksStraightUp) {
    Lens lens(2, 640, 480, 640, 480, 240, 90, 640, 480);
    const RingFrame f = lens.Frame();
    // rout 61440 / 256 is the outer radius of 240 exactly.
    EXPECT_EQ(f.rin, 6144);
    EXPECT_EQ(f.rout, 61440);
    const PixelRect strip = StripRect(ViewLayout::FromSize(640, 480));
    BuildStripMap(lens.engine, lens.map, &f, strip, StripOptions{0, 0, {nullptr, 0}});
    // At angle -pi the outer radius reaches the top of the circle, (320, 0). The bottom strip row
    // is at rin, 24 pixels, which puts it at y 240 - 24 = 216.
    const Point top = lens.At(0, strip.top);
    const Point bottom = lens.At(0, 479);
    EXPECT_NEAR(top.x, 320, 1);
    EXPECT_NEAR(top.y, 0, 1.5);
    EXPECT_NEAR(bottom.x, 320, 1);
    EXPECT_NEAR(bottom.y, 216, 1);
}

TEST(StripMap, FlipsAreExactMirrors) {
    Lens plain(2, 640, 480, 640, 480, 240, 90, 640, 480);
    Lens flipped(2, 640, 480, 640, 480, 240, 90, 640, 480);
    const PixelRect strip = StripRect(ViewLayout::FromSize(640, 480));
    const RingFrame f = plain.Frame();
    BuildStripMap(plain.engine, plain.map, &f, strip, StripOptions{0, 0, {nullptr, 0}});
    for (int flip = 1; flip <= 3; ++flip) {
        const int flipH = flip & 1, flipV = (flip >> 1) & 1;
        SCOPED_TRACE(testing::Message() << "flipH " << flipH << " flipV " << flipV);
        BuildStripMap(flipped.engine, flipped.map, &f, strip, StripOptions{flipH, flipV, {nullptr, 0}});
        for (int y = strip.top; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const int mx = flipH ? 639 - x : x;
                // Flip V mirrors within the strip rows only: row y pairs with strip.top + (479 -
                // y), not with 479 - y.
                const int my = flipV ? strip.top + (479 - y) : y;
                ASSERT_EQ(flipped.At(x, y).x, plain.At(mx, my).x) << x << "," << y;
                ASSERT_EQ(flipped.At(x, y).y, plain.At(mx, my).y) << x << "," << y;
            }
        }
    }
    // Flip V puts the outer radius on the bottom strip row.
    BuildStripMap(flipped.engine, flipped.map, &f, strip, StripOptions{0, 1, {nullptr, 0}});
    EXPECT_NEAR(flipped.At(0, 479).y, 0, 1.5);
}

TEST(StripMap, WritesOnlyTheStripRows) {
    Lens lens(2, 640, 480, 640, 480, 240, 90, 640, 480);
    lens.Canary();
    const PixelRect strip = StripRect(ViewLayout::FromSize(640, 480));
    const RingFrame f = lens.Frame();
    // Both flips are on so the mirrored write paths are the ones checked.
    BuildStripMap(lens.engine, lens.map, &f, strip, StripOptions{1, 1, {nullptr, 0}});
    for (int y = 0; y < 480; ++y) {
        // Rows above strip.top must keep the canary and every strip row must be written.
        for (int x = 0; x < 640; ++x) ASSERT_EQ(lens.IsCanary(x, y), y < strip.top) << x << "," << y;
    }
}

TEST(StripMap, RadiusBeyondTheCurveMapsToTheLensCentre) {
    // The curve covers the calibrated source height; a taller frame's outer
    // rows fall beyond it.
    Lens lens(2, 640, 480, 640, 960, 240, 90, 640, 480);
    lens.r.rayCurveOn = 1;
    lens.r.rayCurve[0] = 1;
    lens.Prepare();
    // The curve table has to exist, or the build below would not use a curve at all.
    ASSERT_TRUE(lens.engine.stripCurve);
    const PixelRect strip = StripRect(ViewLayout::FromSize(640, 480));
    const RingFrame f = lens.Frame();
    BuildStripMap(lens.engine, lens.map, &f, strip, StripOptions{0, 0, {lens.engine.stripCurve.get(), lens.engine.stripCurveCount}});
    const Point top = lens.At(100, strip.top);
    // Rows whose radius lies beyond the curve land exactly on the frame centre, with no fraction
    // left.
    EXPECT_EQ(top.x, f.cx);
    EXPECT_EQ(top.y, f.cy);
    // Within the table the curve of c0 = 1 is the linear radius.
    Lens linear(2, 640, 480, 640, 960, 240, 90, 640, 480);
    BuildStripMap(linear.engine, linear.map, &f, strip, StripOptions{0, 0, {nullptr, 0}});
    // Inside the table the two maps may differ only by the curve's interpolation steps, within
    // 0.05 pixel.
    EXPECT_NEAR(lens.At(100, 479).x, linear.At(100, 479).x, 0.05);
    EXPECT_NEAR(lens.At(100, 479).y, linear.At(100, 479).y, 0.05);
}

TEST(StripMap, NoFrameMeansNoPicture) {
    Lens lens(2, 640, 480, 640, 480, 240, 90, 640, 480);
    const PixelRect strip = StripRect(ViewLayout::FromSize(640, 480));
    // With no frame, every strip entry becomes the off-picture marker.
    BuildStripMap(lens.engine, lens.map, nullptr, strip, StripOptions{0, 0, {nullptr, 0}});
    for (int x = 0; x < 640; x += 13) EXPECT_TRUE(lens.IsOffPicture(x, 400));
    // Column tables of another output width are not used.
    lens.engine.BuildColumnTables(320, 480, 0);
    lens.Canary();
    const RingFrame f = lens.Frame();
    BuildStripMap(lens.engine, lens.map, &f, strip, StripOptions{0, 0, {nullptr, 0}});
    // After column tables of width 320 are built, the 640-wide build still marks its pixels
    // off-picture rather than leaving the canary or reading the other width's tables.
    EXPECT_TRUE(lens.IsOffPicture(600, 479));
}

TEST(FullPanoramaMap, TwoHalvesOfTheCircle) {
    Lens lens(2, 640, 480, 640, 480, 240, 90, 640, 480);
    const RingFrame f = lens.Frame();
    BuildFullPanoramaMap(lens.engine, lens.map, &f, StripOptions{0, 0, {nullptr, 0}});
    const int half = 240;
    const double rin = f.rin / 256.0, rout = f.rout / 256.0;
    double worst = 0;
    for (int m = 0; m < 480; ++m) {
        // Rows counted from the bottom: 0 to 239 hold -pi to 0 and 240 to 479 hold 0 to pi. Each
        // half steps its radius from rin to rout over its 240 rows.
        const bool upper = m >= half;
        const int k = upper ? m - half : m;
        const double radius = rin + k * (rout - rin) / (half - 1);
        for (int j = 0; j < 640; ++j) {
            const double angle = -lens_reference::kPi + lens_reference::kPi * (j + (upper ? 640 : 0)) / 640;
            worst = std::max(worst, Distance(lens.At(j, 479 - m), lens_reference::StripPoint(lens.r, 640, 480, angle, radius)));
        }
    }
    // Same bound as the strip test, with the half height as the row count.
    EXPECT_LT(worst, 1.0 + rout * 2.0 / 1024.0 + half / 256.0);
}

TEST(FullPanoramaMap, FlipsMirrorTheWholeOutput) {
    Lens plain(2, 640, 480, 640, 480, 240, 90, 640, 480);
    Lens flipped(2, 640, 480, 640, 480, 240, 90, 640, 480);
    const RingFrame f = plain.Frame();
    BuildFullPanoramaMap(plain.engine, plain.map, &f, StripOptions{0, 0, {nullptr, 0}});
    BuildFullPanoramaMap(flipped.engine, flipped.map, &f, StripOptions{1, 1, {nullptr, 0}});
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x < 640; x += 5) {
            // Both flips together mirror the whole output, not each half on its own.
            ASSERT_EQ(flipped.At(x, y).x, plain.At(639 - x, 479 - y).x);
            ASSERT_EQ(flipped.At(x, y).y, plain.At(639 - x, 479 - y).y);
        }
    }
}

// Perspective sub-views of fisheye and ring lenses land where the reference
// model's rays put them. The fixed-point steps allow, as angles: one step of
// the 4096-step sine table, two 1/4096 steps of the arctangent ratio, and the
// rounding of the view matrix's x and y terms (half a unit at the cell's
// edge against a scale of 131072 / zoom); the tolerance is that angle at the
// largest radius the view reaches.
TEST(RadialViewMap, MatchesTheReferenceModel) {
    struct Case {
        const char* name;
        int type, refW, refH, R;
        double F;
        double pan, tilt, zoom;
        int cellW, cellH;
    };
    const Case cases[] = {
        {"fisheye", 2, 640, 480, 240, 90, 30, -40, 60, 320, 240},
        {"fisheye wide view", 2, 640, 480, 240, 90, -120, -20, 120, 320, 240},
        {"fisheye near the axis", 2, 640, 480, 240, 90, 0, -85, 40, 200, 150},
        {"fisheye F 120", 2, 640, 480, 200, 120, 45, -10, 70, 300, 200},
        {"annular fisheye", 7, 640, 480, 240, 90, 170, -30, 50, 320, 240},
        {"4K fisheye radius 1000", 2, 3840, 2160, 1000, 90, 75, -35, 60, 960, 540},
        {"mirror", 3, 640, 480, 240, 100, -60, -20, 50, 320, 240},
        {"annular lens", 5, 1024, 768, 380, 100, 100, -30, 60, 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lens types 3 to 6 are the ring lenses here.
        const bool ring = c.type >= 3 && c.type <= 6;
        Lens lens(c.type, c.refW, c.refH, c.refW, c.refH, c.R, c.F, c.cellW, c.cellH);
        // effectiveAngle feeds the ring horizon in SubView, so it is set and Prepare run again
        // before the view is made.
        lens.r.effectiveAngle = 70;
        lens.Prepare();
        const PixelRect cell{0, 0, c.cellW, c.cellH};
        const RadialViewOptions o = lens.SubView(c.pan, c.tilt, c.zoom, cell, c.cellW, c.cellH, ring);
        BuildRadialViewMap(lens.engine, lens.map, &o, cell);
        // The floor of 0.3 radian keeps the matrix-rounding term from shrinking for narrow views.
        // At zoom 60 (1.047 rad) and a 320-wide cell that term is 160 / 125190, about 0.00128 rad.
        // The angle step is then about 0.00153 + 0.00098 + 0.00128 = 0.00379, and with R 240 the
        // tolerance is about 1 + 288 * 0.00379, or 2.09 pixels.
        const double zoomRadians = std::max(c.zoom * lens_reference::kPi / 180, 0.3);
        const double angleStep = 2 * lens_reference::kPi / 4096 + 2 * 2.0 / 4096 +
                                 0.5 * std::max(c.cellW, c.cellH) / (131072 / zoomRadians);
        const double tolerance = 1.0 + 1.2 * c.R * angleStep;
        double worst = 0;
        for (int i = 0; i < c.cellH; ++i) {
            for (int col = 0; col < c.cellW; ++col) {
                const lens_reference::Direction d =
                    lens_reference::ViewRay(c.pan, c.tilt, c.zoom, c.cellW, o.x0 + col, o.y0 + i);
                const Point want = lens_reference::LensPoint(lens.r, c.refW, c.refH, d);
                // Ring views are stored bottom-up, so computed row i is read from the mirrored
                // picture row.
                const int pictureRow = ring ? c.cellH - 1 - i : i;
                worst = std::max(worst, Distance(lens.At(col, pictureRow), want));
            }
        }
        EXPECT_LT(worst, tolerance);
    }
}

TEST(RadialViewMap, CentreOfAViewDownTheAxisIsExact) {
    // An even and an odd size both have a centre pixel: for 240 it is (119, 120) and for 241 it is
    // (120, 120).
    for (int size : {240, 241}) {
        Lens lens(2, 640, 480, 640, 480, 240, 90, size, size);
        const PixelRect cell{0, 0, size, size};
        // Tilt -90 looks straight down the lens axis.
        const RadialViewOptions o = lens.SubView(0, -90, 60, cell, size, size, false);
        EXPECT_EQ(o.horizon, 15360);
        EXPECT_EQ(lens.engine.quarterTurn, 15360);
        BuildRadialViewMap(lens.engine, lens.map, &o, cell);
        const int x = -o.x0, y = -o.y0;
        const size_t i = MapIndex(lens.map, x, y);
        // The axis ray lands exactly on the lens centre, with zero fractions.
        EXPECT_EQ(lens.coords[2 * i], 320);
        EXPECT_EQ(lens.coords[2 * i + 1], 240);
        EXPECT_EQ(lens.fractions[2 * i], 0);
        EXPECT_EQ(lens.fractions[2 * i + 1], 0);
    }
}

TEST(RadialViewMap, FlipsAreExactMirrorsWithinTheCell) {
    for (bool ring : {false, true}) {
        SCOPED_TRACE(ring ? "ring" : "fisheye");
        Lens plain(ring ? 3 : 2, 640, 480, 640, 480, 240, 100, 640, 480);
        Lens flipped(ring ? 3 : 2, 640, 480, 640, 480, 240, 100, 640, 480);
        // The cell is away from the origin so the mirroring is checked within it, not across the
        // whole map.
        const PixelRect cell{320, 160, 250, 190};
        RadialViewOptions o = plain.SubView(40, -30, 55, cell, 250, 190, ring);
        BuildRadialViewMap(plain.engine, plain.map, &o, cell);
        for (int flip = 1; flip <= 3; ++flip) {
            o.flipH = flip & 1;
            o.flipV = (flip >> 1) & 1;
            flipped.Canary();
            // Only for the view matrix it sets on the second engine; the flip settings come from
            // o.
            flipped.SubView(40, -30, 55, cell, 250, 190, ring);
            BuildRadialViewMap(flipped.engine, flipped.map, &o, cell);
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    const bool inside = x >= cell.left && x < cell.left + cell.width && y >= cell.top && y < cell.top + cell.height;
                    if (!inside) {
                        ASSERT_TRUE(flipped.IsCanary(x, y)) << x << "," << y;
                        continue;
                    }
                    // Inside the cell x pairs with left + (width - 1 - (x - left)), and y likewise
                    // with top and height.
                    const int mx = o.flipH ? 2 * cell.left + cell.width - 1 - x : x;
                    const int my = o.flipV ? 2 * cell.top + cell.height - 1 - y : y;
                    ASSERT_EQ(flipped.At(x, y).x, plain.At(mx, my).x) << x << "," << y;
                    ASSERT_EQ(flipped.At(x, y).y, plain.At(mx, my).y) << x << "," << y;
                }
            }
        }
    }
}

TEST(RadialViewMap, MirrorViewsAreUpsideDown) {
    Lens fisheyeOrder(3, 640, 480, 640, 480, 240, 100, 320, 240);
    Lens mirrorOrder(3, 640, 480, 640, 480, 240, 100, 320, 240);
    const PixelRect cell{0, 0, 320, 240};
    RadialViewOptions o = fisheyeOrder.SubView(10, -20, 50, cell, 320, 240, true);
    // The same ring view is built with and without upsideDown on two engines; each map should be
    // the other one read from the opposite end.
    o.upsideDown = false;
    BuildRadialViewMap(fisheyeOrder.engine, fisheyeOrder.map, &o, cell);
    o.upsideDown = true;
    mirrorOrder.SubView(10, -20, 50, cell, 320, 240, true);
    BuildRadialViewMap(mirrorOrder.engine, mirrorOrder.map, &o, cell);
    EXPECT_EQ(mirrorOrder.At(5, 0).x, fisheyeOrder.At(5, 239).x);
    EXPECT_EQ(mirrorOrder.At(5, 239).y, fisheyeOrder.At(5, 0).y);
}

TEST(RadialViewMap, PositionsBeyondSixteenBitsBecomeTheOffPictureMarker) {
    // A huge lens seen above its horizon: radii far beyond 32767 pixels.
    Lens lens(2, 640, 480, 640, 480, 30000, 90, 320, 240);
    const PixelRect cell{0, 0, 320, 240};
    const RadialViewOptions o = lens.SubView(0, 10, 60, cell, 320, 240, false);
    BuildRadialViewMap(lens.engine, lens.map, &o, cell);
    int markers = 0, real = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Point want =
                lens_reference::LensPoint(lens.r, 640, 480, lens_reference::ViewRay(0, 10, 60, 320, o.x0 + x, o.y0 + y));
            // Between 32000 and 33000 either outcome is accepted, which leaves a margin around the
            // 16-bit limit.
            const bool fits = std::abs(want.x) < 32000 && std::abs(want.y) < 32000;
            const bool clear = std::abs(want.x) > 33000 || std::abs(want.y) > 33000;
            if (lens.IsOffPicture(x, y)) {
                ++markers;
                EXPECT_FALSE(fits) << x << "," << y;
            } else {
                ++real;
                EXPECT_FALSE(clear) << x << "," << y;
            }
        }
    }
    // Both kinds must occur, so the view really straddles the limit.
    EXPECT_GT(markers, 0);
    EXPECT_GT(real, 0);
}

TEST(RadialViewMap, AViewThatCannotBeMadeIsOffPicture) {
    Lens lens(2, 640, 480, 640, 480, 240, 90, 320, 240);
    lens.Canary();
    const PixelRect cell{10, 20, 100, 50};
    // A null options pointer and then a zoom-0 view must each mark exactly the cell off-picture
    // and leave every other entry as canary.
    BuildRadialViewMap(lens.engine, lens.map, nullptr, cell);
    RadialViewOptions o = lens.SubView(0, -45, 0, cell, 100, 50, false);  // zoom 0
    BuildRadialViewMap(lens.engine, lens.map, &o, cell);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 10 && x < 110 && y >= 20 && y < 70;
            ASSERT_EQ(lens.IsOffPicture(x, y), inside) << x << "," << y;
            ASSERT_EQ(lens.IsCanary(x, y), !inside) << x << "," << y;
        }
    }
}

// The vector path builds exactly the map of the plain integer builder.
TEST(RadialViewMap, FastPathEqualsThePlainBuilder) {
    // The fixed seed makes every failing case number reproducible.
    std::mt19937 rng(20240607);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int t = 0; t < 60; ++t) {
        // t % 3 picks the type: 0 gives fisheye 2, 1 gives 7, and 2 gives ring 3.
        const int type = t % 3 == 2 ? 3 : (t % 3 == 1 ? 7 : 2);
        const bool ring = type == 3;
        const int W = 37 + int(rng() % 300), H = 20 + int(rng() % 150);
        // Every fifth case uses radius 1900 on a 3840x2160 reference.
        const int R = t % 5 == 4 ? 1900 : 240;
        const int refW = R > 1000 ? 3840 : 640, refH = R > 1000 ? 2160 : 480;
        Lens fast(type, refW, refH, refW, refH, R, 90 + 20 * unit(rng), W, H);
        // Uses the fast lens's random fovHalf so both lenses match.
        Lens plain(type, refW, refH, refW, refH, R, fast.r.fovHalf, W, H);
        // The curve is on only for type-2 cases with t a multiple of 4, which means t = 0, 12, 24,
        // 36 and 48.
        if (type == 2 && t % 4 == 0) {
            for (Lens* l : {&fast, &plain}) {
                l->r.rayCurveOn = 1;
                l->r.rayCurve[0] = 0.7f;
                l->r.rayCurve[1] = 0.5f;
                l->r.rayCurve[2] = -0.2f;
                l->Prepare();
            }
        }
        const double pan = unit(rng) * 360 - 180, tilt = -90 + unit(rng) * 100, zoom = 3 + unit(rng) * 150;
        const PixelRect cell{0, 0, W, H};
        RadialViewOptions o = fast.SubView(pan, tilt, zoom, cell, W, H, ring);
        plain.SubView(pan, tilt, zoom, cell, W, H, ring);
        o.flipH = t % 2;
        o.flipV = (t / 2) % 2;
        // Each builder reads the curve table of its own engine.
        if (fast.engine.ptzCurve) o.curve = RadiusCurve{fast.engine.ptzCurve.get(), fast.engine.ptzCurveCount};
        RadialViewOptions po = o;
        if (plain.engine.ptzCurve) po.curve = RadiusCurve{plain.engine.ptzCurve.get(), plain.engine.ptzCurveCount};
        BuildRadialViewMapReference(plain.engine, plain.map, &po, cell);
        BuildRadialViewMap(fast.engine, fast.map, &o, cell);
        ASSERT_EQ(fast.coords, plain.coords) << "case " << t;
        ASSERT_EQ(fast.fractions, plain.fractions) << "case " << t;
        // The narrower vector path as well, where the processor has one.
        builders_internal::RadialJob job;
        // The canary refill means a matching result from the narrow path proves it rewrote every
        // entry.
        fast.Canary();
        ASSERT_TRUE(builders_internal::PrepareRadialJob(fast.engine, fast.map, &o, cell, &job));
        const bool narrow = builders_internal::RadialRowsFast(job, false);
        // With AVX-512 disallowed the narrow path runs exactly when the processor has AVX2. Maps
        // are compared only when it ran, since a false return leaves the canary.
        ASSERT_EQ(narrow, dewarp_cpu::HasAvx2()) << "case " << t;  // these views all fit the vector range
        if (narrow) {
            ASSERT_EQ(fast.coords, plain.coords) << "narrow, case " << t;
            ASSERT_EQ(fast.fractions, plain.fractions) << "narrow, case " << t;
        }
    }
}

TEST(SourceMap, LastColumnAndRowLandOnTheLastSourcePixel) {
    // Odd source sizes 1279x961 on a 640x481 map give a step of 2 both ways: 639 * 2 = 1278, 480 *
    // 2 = 960, and row 10 reads 20.
    Lens lens(1, 1279, 961, 1279, 961, 0, 0, 640, 481);
    BuildSourceMap(lens.map, 1279, 961, WholeMap(lens.map), 0, 0);
    const size_t last = MapIndex(lens.map, 639, 480);
    EXPECT_EQ(lens.coords[2 * last], 1278);
    EXPECT_EQ(lens.coords[2 * last + 1], 960);
    EXPECT_EQ(lens.fractions[2 * last], 0);
    EXPECT_EQ(lens.fractions[2 * last + 1], 0);
    const size_t first = MapIndex(lens.map, 0, 0);
    EXPECT_EQ(lens.coords[2 * first], 0);
    EXPECT_EQ(lens.coords[2 * first + 1], 0);
    // Row y of the picture reads source row 2y.
    EXPECT_EQ(lens.At(3, 10).y, 20);
}

TEST(SourceMap, MirrorsAndInset) {
    Lens plain(1, 640, 480, 640, 480, 0, 0, 640, 480);
    Lens mirrored(1, 640, 480, 640, 480, 0, 0, 640, 480);
    BuildSourceMap(plain.map, 640, 480, WholeMap(plain.map), 0, 0);
    BuildSourceMap(mirrored.map, 640, 480, WholeMap(mirrored.map), 1, 1);
    for (int y = 0; y < 480; y += 11) {
        for (int x = 0; x < 640; x += 7) {
            ASSERT_EQ(mirrored.At(x, y).x, plain.At(639 - x, 479 - y).x);
            ASSERT_EQ(mirrored.At(x, y).y, plain.At(639 - x, 479 - y).y);
        }
    }
    // The inset scales the whole source into its cell and writes nothing else.
    mirrored.Canary();
    const PixelRect inset = InsetRect(ViewLayout::FromSize(640, 480));
    // Only flipV is on, so the cell's top row reads the last source row.
    BuildSourceMap(mirrored.map, 640, 480, inset, 0, 1);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(mirrored.IsCanary(x, y), !(x < 320 && y < 240)) << x << "," << y;
        }
    }
    // The cell's last column, 319, reads the last source column, 639.
    EXPECT_NEAR(mirrored.At(319, 0).x, 639, 0.01);
    EXPECT_NEAR(mirrored.At(0, 0).y, 479, 0.01);  // mirrored vertically within the cell
    EXPECT_EQ(mirrored.At(0, 239).y, 0);
}

}  // namespace
