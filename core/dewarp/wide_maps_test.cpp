#include "core/dewarp/wide_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/dewarp/wide_test_support.h"

using namespace wide_test;

namespace {

const int kProjections[] = {kOutputLinear, kOutputCylEquidistant, kOutputCylEqualArea, kOutputMercator, kOutputMiller,
                            kOutputPerspective};

bool SameMaps(const TestMap& a, const TestMap& b) { return a == b; }

// The column-and-row tables and the threads give the same map as the
// formula evaluated pixel by pixel, for every model, projection, flip and
// kind of panorama piece.
TEST(WideMaps, PanoramaEqualsDirectFormula) {
    struct Piece {
        int mode, index, presets;
    } pieces[] = {{1, 3, 1}, {5, 1, 1}, {2, 0, 0}, {0, 3, 1}};
    for (int model = 0; model < kLensModelCount; ++model) {
        for (int projection : kProjections) {
            for (int flips = 0; flips < 4; ++flips) {
                for (const Piece& p : pieces) {
                    CameraRecord r = WideRecord(8, model, projection);
                    r.flipH = flips & 1;
                    r.flipV = flips >> 1;
                    r.wideMode = p.mode;
                    r.wideAnglePresets = p.presets;
                    r.wideZoom = 40;
                    r.wideTilt = 5;
                    r.presets180[0] = {{}, 0.4, 0.3, 0.6};
                    WideLens lens = SelectedLens(&r);
                    TestMap fast(48, 32), direct(48, 32);
                    BuildWidePanoramaMap(lens, &r, fast.Target(), p.index);
                    BuildWidePanoramaMapDirect(lens, &r, direct.Target(), p.index);
                    ASSERT_TRUE(SameMaps(fast, direct))
                        << "model " << model << " projection " << projection << " flips " << flips << " mode " << p.mode;
                }
            }
        }
    }
}

// Large enough to be shared among threads.
TEST(WideMaps, ThreadedBuildsEqualDirectFormula) {
    for (int model : {kLensEquidistant, kLensVerticalPerspective}) {
        CameraRecord r = WideRecord(8, model, kOutputMercator);
        r.wideMode = 1;
        r.flipV = 1;
        WideLens lens = SelectedLens(&r);
        TestMap fast(320, 200), direct(320, 200);
        BuildWidePanoramaMap(lens, &r, fast.Target(), 3);
        BuildWidePanoramaMapDirect(lens, &r, direct.Target(), 3);
        EXPECT_TRUE(SameMaps(fast, direct)) << model;

        r.wideMode = 4;
        fast.Reset();
        direct.Reset();
        TestEngine e(lens, 70, 20, -10, 320);
        BuildWidePerspectiveMap(e.engine, &r, fast.Target(), 4);
        BuildWidePerspectiveMapDirect(e.engine, &r, direct.Target(), 4);
        EXPECT_TRUE(SameMaps(fast, direct)) << model;
    }
}

TEST(WideMaps, PerspectiveEqualsDirectFormula) {
    struct Piece {
        int mode, index;
    } pieces[] = {{4, 4}, {2, 1}, {0, 0}, {6, 2}};
    WideLens none;
    TestEngine whole(none, 60, -15, 12, 48), quadrant(none, 60, -15, 12, 24);
    for (int model = 0; model < kLensModelCount; ++model) {
        for (int flips = 0; flips < 4; ++flips) {
            for (const Piece& p : pieces) {
                CameraRecord r = WideRecord(9, model, kOutputCylEquidistant);
                r.flipH = flips & 1;
                r.flipV = flips >> 1;
                r.wideMode = p.mode;
                WideLens lens = SelectedLens(&r);
                TestMap fast(48, 32), direct(48, 32);
                DewarpEngine& e = p.mode == 4 ? whole.engine : quadrant.engine;
                e.wide = lens;
                BuildWidePerspectiveMap(e, &r, fast.Target(), p.index);
                BuildWidePerspectiveMapDirect(e, &r, direct.Target(), p.index);
                ASSERT_TRUE(SameMaps(fast, direct)) << "model " << model << " flips " << flips << " mode " << p.mode;
            }
        }
    }
}

// The table arctangent, table length and fixed-point matrix stay within a
// pixel of the same view computed with atan2 and hypot in double precision.
TEST(WideMaps, PerspectiveMatchesAtan2Reference) {
    struct View {
        double zoom, pan, tilt;
    } views[] = {{60, 0, 0}, {90, 30, -20}, {40, -50, 25}, {120, 10, 10}, {10, 45, -30}};
    const int w = 128, h = 96;
    for (int model : {0, 1, 2, 3, 4, 5, 6}) {
        for (const View& v : views) {
            CameraRecord r = WideRecord(8, model, kOutputCylEquidistant);
            r.wideMode = 4;
            WideLens lens = SelectedLens(&r);
            TestMap map(w, h);
            TestEngine e(lens, v.zoom, v.pan, v.tilt, w);
            BuildWidePerspectiveMap(e.engine, &r, map.Target(), 4);

            WideLensPlacement place;
            ASSERT_TRUE(WideLensPlacementOf(r, 640, 480, &place));
            double f = w / (2 * std::tan(v.zoom * kDeg / 2));
            double cp = std::cos(v.pan * kDeg), sp = std::sin(v.pan * kDeg);
            double ct = std::cos(v.tilt * kDeg), st = std::sin(v.tilt * kDeg);
            double worst = 0;
            int compared = 0;
            for (int row = 0; row < h; ++row) {
                for (int col = 0; col < w; ++col) {
                    // Memory row 0 holds the first computed row, y0 = -h/2.
                    double x = col - (w - 1) / 2, y = row - h / 2;
                    double bx = x / f * cp + y / f * st * sp + ct * sp;
                    double by = y / f * ct - st;
                    double bz = x / f * -sp + y / f * st * cp + ct * cp;
                    double lon = std::atan2(bx, bz), lat = -std::atan2(by, std::hypot(bz, bx));
                    double px, py;
                    // Only what the lens circle holds is a picture.
                    if (!lens.lensModelFn(lens, lon, lat, &px, &py) || std::hypot(px, py) > 1) continue;
                    double refX = (place.cx8 + place.rx8 * px) / 256, refY = (place.cy8 + place.ry8 * py) / 256;
                    ASSERT_FALSE(map.OffPicture(row, col)) << model;
                    worst = std::max({worst, std::fabs(map.SourceX(row, col) - refX),
                                      std::fabs(map.SourceY(row, col) - refY)});
                    ++compared;
                }
            }
            EXPECT_GT(compared, w * h / 4) << model;
            EXPECT_LT(worst, 1.0) << "model " << model << " zoom " << v.zoom << " pan " << v.pan << " tilt " << v.tilt;
        }
    }
}

// Both kinds of map show the picture upright and unmirrored: the top row of
// the output comes from higher in the lens picture than the bottom row, the
// left column from further left; the record's flips mirror that.
TEST(WideMaps, PanoramaAndPerspectiveAreUpright) {
    const int w = 64, h = 48;
    for (int flips = 0; flips < 4; ++flips) {
        bool flipH = flips & 1, flipV = flips >> 1;
        CameraRecord r = WideRecord(8, kLensEquidistant, kOutputCylEquidistant);
        r.flipH = flipH;
        r.flipV = flipV;
        r.wideMode = 1;
        WideLens lens = SelectedLens(&r);
        TestMap pano(w, h), persp(w, h);
        BuildWidePanoramaMap(lens, &r, pano.Target(), 3);
        r.wideMode = 4;
        TestEngine e(lens, 90, 0, 0, w);
        BuildWidePerspectiveMap(e.engine, &r, persp.Target(), 4);
        for (const TestMap* map : {&pano, &persp}) {
            const char* what = map == &pano ? "panorama" : "perspective";
            int top = h - 1, bottom = 0, mid = h / 2;
            EXPECT_EQ(map->SourceY(top, w / 2) < map->SourceY(bottom, w / 2), !flipV) << what << " flips " << flips;
            EXPECT_EQ(map->SourceX(mid, 0) < map->SourceX(mid, w - 1), !flipH) << what << " flips " << flips;
        }
        // A view looking straight ahead sees the lens centre in its middle
        // pixel (x = 0, y = 0 of the view, mirrored with the flips).
        int centreRow = flipV ? h - 1 - h / 2 : h / 2, centreCol = flipH ? w - 1 - (w - 1) / 2 : (w - 1) / 2;
        EXPECT_EQ(persp.SourceX(centreRow, centreCol), 320) << flips;
        EXPECT_EQ(persp.SourceY(centreRow, centreCol), 240) << flips;
    }
}

// Where a point (u, v) of a linear panorama lands on the equidistant lens
// picture of WideRecord, in source pixels.
void ExpectAt(const TestMap& map, int row, int col, const WideLens& lens, const CameraRecord& r, double uDeg,
              double vDeg) {
    WideLensPlacement place;
    ASSERT_TRUE(WideLensPlacementOf(r, 640, 480, &place));
    double x, y;
    ASSERT_TRUE(lens.lensModelFn(lens, uDeg * kDeg, vDeg * kDeg, &x, &y));
    EXPECT_NEAR(map.SourceX(row, col), (place.cx8 + place.rx8 * x) / 256, 0.02) << "at " << uDeg << ", " << vDeg;
    EXPECT_NEAR(map.SourceY(row, col), (place.cy8 + place.ry8 * y) / 256, 0.02) << "at " << uDeg << ", " << vDeg;
}

// The band of mode 5 and the cut-outs of legacy sub-views: which part of the
// output window they span (its corners land where the window's corners are
// on the lens), and the repairs of the band's angle and tilt.
TEST(WideMaps, BandAndCutOutWindows) {
    const double kNaNf = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int mode, index, flips;
        double vertical;           // vertical angle of the lens
        float zoom, tilt;          // band: wideZoom, wideTilt
        float storedZoom, storedTilt;
        double u0, u1, v0, v1;     // degrees spanned
    } cases[] = {
        {"band inside", 5, 1, 0, 180, 40, 10, 40, 10, -90, 90, -10, 30},
        {"band angle 5 becomes 60 and the tilt 0", 5, 1, 0, 180, 5, 10, 60, 0, -90, 90, -30, 30},
        {"band angle 250 becomes 60", 5, 1, 0, 180, 250, 10, 60, 0, -90, 90, -30, 30},
        {"band angle not a number becomes 60", 5, 1, 0, 180, float(kNaNf), 10, 60, 0, -90, 90, -30, 30},
        {"band tilt 50 becomes 0", 5, 1, 0, 180, 40, 50, 40, 0, -90, 90, -20, 20},
        {"band tilt -41 becomes 0", 5, 1, 0, 180, 40, -41, 40, 0, -90, 90, -20, 20},
        {"band end held at the window", 5, 1, 0, 180, 200, 40, 200, 40, -90, 90, -60, 90},
        {"band start held at the window", 5, 1, 0, 180, 200, -40, 200, -40, -90, 90, -90, 90},
        {"band starting above the window", 5, 1, 0, 60, 10, 40, 10, 40, -90, 90, 20, 30},
        {"band flipped", 5, 1, 3, 180, 40, 10, 40, 10, -90, 90, -10, 30},
        {"whole window in mode 0", 0, 3, 0, 180, 0, 0, 0, 0, -90, 90, -90, 90},
        {"cut-out of a fraction preset", 2, 0, 0, 180, 0, 0, 0, 0, -72, 0, -18, 54},
        {"cut-out flipped", 2, 0, 3, 180, 0, 0, 0, 0, -72, 0, -18, 54},
    };
    const int w = 64, h = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraRecord r = WideRecord(8, kLensEquidistant, kOutputLinear);
        r.wideMode = c.mode;
        r.wideAnglePresets = 0;
        r.verticalAngle180 = c.vertical;
        r.wideZoom = c.zoom;
        r.wideTilt = c.tilt;
        r.flipH = c.flips & 1;
        r.flipV = c.flips >> 1;
        r.presets180[0] = {{}, 0.4, 0.3, 0.6};
        WideLens lens = SelectedLens(&r);
        TestMap map(w, h);
        BuildWidePanoramaMap(lens, &r, map.Target(), c.index);
        if (c.mode == 5) {
            EXPECT_EQ(r.wideZoom, c.storedZoom);
            EXPECT_EQ(r.wideTilt, c.storedTilt);
        }
        // The region in memory rows (0 at the bottom) and columns.
        PixelRect region = WideSubViewRegion(c.mode, c.index, ViewLayout::FromSize(w, h));
        int topRow = h - 1 - region.top, bottomRow = h - region.top - region.height;
        int leftCol = region.left, rightCol = region.left + region.width - 1;
        // Unflipped the first computed row (v0) is the top one and the first
        // column (u0) the left one.
        int firstRow = r.flipV ? bottomRow : topRow, lastRow = r.flipV ? topRow : bottomRow;
        int firstCol = r.flipH ? rightCol : leftCol, lastCol = r.flipH ? leftCol : rightCol;
        ExpectAt(map, firstRow, firstCol, lens, r, c.u0, c.v0);
        ExpectAt(map, firstRow, lastCol, lens, r, c.u1, c.v0);
        ExpectAt(map, lastRow, firstCol, lens, r, c.u0, c.v1);
        ExpectAt(map, lastRow, lastCol, lens, r, c.u1, c.v1);
        // Nothing outside the region is touched.
        int written = 0;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) written += !map.Unwritten(row, col);
        EXPECT_EQ(written, region.width * region.height);
    }
}

// Nothing can be placed: the whole region renders black, never the
// source's top-left pixel.
TEST(WideMaps, FailuresWriteTheOffPictureMarker) {
    struct Case {
        const char* what;
        int projection;
        int referenceWidth;
    } cases[] = {{"perspective output code", kOutputPerspective, 640}, {"zero reference width", kOutputCylEquidistant, 0}};
    for (const Case& c : cases) {
        CameraRecord r = WideRecord(8, kLensEquidistant, c.projection);
        r.wideMode = 1;
        WideLens lens = SelectedLens(&r);
        r.referenceWidth = c.referenceWidth;
        TestMap map(32, 24);
        BuildWidePanoramaMap(lens, &r, map.Target(), 3);
        for (int row = 0; row < 24; ++row)
            for (int col = 0; col < 32; ++col) ASSERT_TRUE(map.OffPicture(row, col)) << c.what;
        EXPECT_EQ(map.fractions[0], 0);
    }
}

// A coordinate beyond the 16-bit range is black, never wrapped around.
TEST(WideMaps, CoordinatesThatDoNotFitAreOffPicture) {
    CameraRecord r = WideRecord(8, kLensGnomonic, kOutputLinear);
    r.outerRadius = 12000;
    r.wideMode = 1;
    WideLens lens = SelectedLens(&r);
    TestMap map(64, 8);
    BuildWidePanoramaMap(lens, &r, map.Target(), 3);
    int row = 4, markers = 0;
    double last = -1e9;
    for (int col = 0; col < 64; ++col) {
        if (map.OffPicture(row, col)) {
            ++markers;
            EXPECT_TRUE(col < 16 || col > 48) << col;
            continue;
        }
        EXPECT_GT(map.SourceX(row, col), last) << col;
        last = map.SourceX(row, col);
    }
    EXPECT_GT(markers, 0);
    EXPECT_FALSE(map.OffPicture(row, 32));
}

}  // namespace
