/*
 * Unit tests for the lens scales and layouts. Table-driven cases check ComputeLensScales for each
 * lens type, including the repair of defaults and degenerate calibrations. A brute-force check
 * confirms that every 360 view mode tiles several output sizes, and spot checks fix the exact
 * cells at 640 x 480. The remaining tests cover the zoom-step, fit and field-of-view-cell rules.
 * Where it matters, a test passes a recognisable previous scale, so that a leaked value shows up
 * as a mismatch.
 */
#include "core/dewarp/lens_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds a record with 640 x 480 reference and source sizes. That makes the wide-lens scale R x
// 256 x 480 / 480 = R x 256 and satisfies LensCalibrationUsable unless a case breaks it on
// purpose.
CameraRecord Lens(int type, int R, int r, double F, double E) {
    CameraRecord rec{};
    rec.lensType = type;
    rec.outerRadius = R;
    rec.innerRadius = r;
    rec.fovHalf = F;
    rec.effectiveAngle = E;
    rec.referenceWidth = rec.sourceWidth = 640;
    rec.referenceHeight = rec.sourceHeight = 480;
    return rec;
}

TEST(LensScales, ByLensType) {
    // Each row holds one expected outcome: the returned scales and the record's fields after the
    // defaults were applied.
    struct Case {
        const char* name;
        CameraRecord rec;
        int32_t lensScale, elevationScale;
        double fovHalf, effectiveAngle, upper, lower;
    };
    // The expected values follow the formulas. Fisheye gives 240 x 46080 / 90 = 122880; F 180
    // halves that to 61440 and moves upperAngle to 90; the ring with angles gives 200 x 46080 / 60
    // = 153600, with angles 5 and -55.
    const Case cases[] = {
        {"fisheye R240 F90", Lens(2, 240, 0, 90, 0), 245760, 122880, 90, 0, 0, -90},
        {"fisheye F0 defaults to 90", Lens(2, 240, 0, 0, 0), 245760, 122880, 90, 0, 0, -90},
        {"fisheye F180", Lens(2, 240, 0, 180, 0), 122880, 61440, 180, 0, 90, -90},
        {"mirror defaults", Lens(3, 240, 60, 0, 0), 2 * 118491, 118491, 100, 70, 10, -60},
        {"annular fisheye defaults", Lens(7, 240, 60, 0, 0), 2 * 118491, 118491, 90, 70, 0, -70},
        {"ring with angles", Lens(5, 300, 100, 95, 60), 2 * 153600, 153600, 95, 60, 5, -55},
        // A value that is not a number is not above 0 either: repaired, not black.
        {"fisheye F not a number", Lens(2, 240, 0, std::nan(""), 0), 245760, 122880, 90, 0, 0, -90},
        {"mirror angles not numbers", Lens(3, 240, 60, std::nan(""), std::nan("")), 2 * 118491, 118491, 100, 70, 10, -60},
        {"annular fisheye F not a number", Lens(7, 240, 60, std::nan(""), 70), 2 * 118491, 118491, 90, 70, 0, -70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRecord rec = c.rec;
        // The previous scales {7, 7} match no expected row, so a lens that returned them would
        // fail its case.
        const LensScales s = ComputeLensScales(rec, LensScales{7, 7});
        EXPECT_EQ(s.lensScale, c.lensScale);
        EXPECT_EQ(s.elevationScale, c.elevationScale);
        EXPECT_EQ(rec.fovHalf, c.fovHalf);
        EXPECT_EQ(rec.effectiveAngle, c.effectiveAngle);
        EXPECT_EQ(rec.upperAngle, c.upper);
        EXPECT_EQ(rec.lowerAngle, c.lower);
    }
}

TEST(LensScales, WideLenses) {
    // With 640 x 480 sizes both scales are 240 x 256 = 61440. fovHalf 130 lies outside (10, 125]
    // and becomes 90.
    CameraRecord rec = Lens(8, 240, 0, 130, 0);
    LensScales s = ComputeLensScales(rec, LensScales{0, 0});
    EXPECT_EQ(s.elevationScale, 61440);
    EXPECT_EQ(s.lensScale, 61440);
    EXPECT_EQ(rec.fovHalf, 90);
    // 10 is the open end of the accepted range and is reset; 125 is the closed end and is kept.
    rec.fovHalf = 10;
    ComputeLensScales(rec, s);
    EXPECT_EQ(rec.fovHalf, 90);
    rec.fovHalf = 125;
    ComputeLensScales(rec, s);
    EXPECT_EQ(rec.fovHalf, 125);

    rec.fovHalf = std::nan("");
    ComputeLensScales(rec, s);
    EXPECT_EQ(rec.fovHalf, 90);

    // Type 9 has no range rule, only the repair of values not above 0.
    CameraRecord unknown = Lens(9, 240, 0, std::nan(""), 0);
    EXPECT_EQ(ComputeLensScales(unknown, LensScales{0, 0}).lensScale, 61440);
    EXPECT_EQ(unknown.fovHalf, 90);

    CameraRecord ninety = Lens(9, 240, 0, 120, 0);
    s = ComputeLensScales(ninety, LensScales{0, 0});
    EXPECT_EQ(s.lensScale, 61440);
    // limits90 keeps the full 120 horizontally and caps the vertical pair at 90.
    EXPECT_EQ(ninety.limits90[0], 120);
    EXPECT_EQ(ninety.limits90[1], -120);
    EXPECT_EQ(ninety.limits90[2], 90);
    EXPECT_EQ(ninety.limits90[3], -90);
}

TEST(LensScales, PlainLensesKeepTheirScales) {
    // Types 0 and 11 are unknown and behave like the plain types 1 and 10: the previous scales
    // come back and fovHalf stays 0 instead of getting a default.
    for (int type : {1, 10, 0, 11}) {
        CameraRecord rec = Lens(type, 240, 0, 0, 0);
        const LensScales s = ComputeLensScales(rec, LensScales{1234, 567});
        EXPECT_EQ(s.lensScale, 1234) << type;
        EXPECT_EQ(s.elevationScale, 567) << type;
        EXPECT_EQ(rec.fovHalf, 0) << type;
    }
}

TEST(LensScales, DegenerateCalibrationGivesNoLens) {
    struct Case {
        const char* name;
        CameraRecord rec;
    };
    CameraRecord noReference = Lens(2, 240, 0, 90, 0);
    noReference.referenceHeight = 0;
    CameraRecord noSource = Lens(2, 240, 0, 90, 0);
    noSource.sourceWidth = 0;
    const Case cases[] = {
        {"outer radius 0", Lens(2, 0, 0, 90, 0)},
        {"negative radius", Lens(2, -5, 0, 90, 0)},
        {"inner not below outer", Lens(3, 240, 240, 100, 70)},
        {"inner above outer", Lens(4, 100, 200, 100, 70)},
        {"no reference size", noReference},
        {"no source size", noSource},
        {"infinite field of view", Lens(2, 240, 0, INFINITY, 0)},
        {"wide lens radius 0", Lens(8, 0, 0, 90, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRecord rec = c.rec;
        // Either the calibration is rejected or it yields no positive scale. The second operand
        // runs, and so changes rec, only when the first is true.
        EXPECT_FALSE(LensCalibrationUsable(rec) && ComputeLensScales(rec, {}).lensScale > 0);
        // The previous scales of 99 must not survive: a 360 or wide type with a bad calibration
        // returns zeros.
        const LensScales s = ComputeLensScales(rec, LensScales{99, 99});
        EXPECT_EQ(s.lensScale, 0);
        EXPECT_EQ(s.elevationScale, 0);
    }
}

TEST(LensScales, LargeLensesDoNotOverflow) {
    // A 4K-class fisheye: R x 46080 and R x 256 x height exceed 32 bits when
    // multiplied once more.
    CameraRecord rec = Lens(2, 5000, 0, 10, 0);
    const LensScales s = ComputeLensScales(rec, {});
    EXPECT_EQ(s.elevationScale, 5000 * 46080 / 10);
    EXPECT_EQ(s.lensScale, 2 * s.elevationScale);
    CameraRecord wide = Lens(8, 2000, 0, 90, 0);
    wide.referenceHeight = wide.sourceHeight = 4320;
    // 2000 x 256 x 4320 = 2211840000 is above INT32_MAX, so the expected value, 4608000, is
    // computed in int64.
    EXPECT_EQ(ComputeLensScales(wide, {}).lensScale, int64_t{2000} * 256 * 4320 / 480);
}

// The cells of every 360 mode tile the output: inside it, pairwise apart,
// and together as large as it.
TEST(SubViewCells, EveryModeTilesTheOutput) {
    // These sizes exercise the remainders: W 100 gives thirds of 33 with a 34-wide last column,
    // and H 62 gives thirdHeight 20 and topBand 22.
    for (int W : {640, 642, 1920, 100}) {
        for (int H : {480, 482, 1080, 62}) {
            const ViewLayout l = ViewLayout::FromSize(W, H);
            for (int mode = 0; mode <= 10; ++mode) {
                SCOPED_TRACE(testing::Message() << W << "x" << H << " mode " << mode);
                std::vector<PixelRect> parts;
                // Indices 0 to 5 cover every sub-view of every mode. Indices a mode does not use
                // yield empty cells, which are skipped.
                for (int i = 0; i < 6; ++i) parts.push_back(SubViewCell360(mode, i, l));
                // The strip, the source inset of mode 3 and the full-screen picture of modes 5 and
                // 6 are added, so that each mode's parts are expected to cover the output.
                if (ModeShowsStrip360(mode)) parts.push_back(StripRect(l));
                if (mode == 3) parts.push_back(InsetRect(l));
                if (mode == 5 || mode == 6) parts.push_back(PixelRect{0, 0, W, H});
                int64_t area = 0;
                for (size_t a = 0; a < parts.size(); ++a) {
                    const PixelRect& p = parts[a];
                    if (p.Empty()) continue;
                    ASSERT_GE(p.left, 0);
                    ASSERT_GE(p.top, 0);
                    ASSERT_LE(p.left + p.width, W);
                    ASSERT_LE(p.top + p.height, H);
                    area += int64_t{p.width} * p.height;
                    for (size_t b = a + 1; b < parts.size(); ++b) {
                        const PixelRect& q = parts[b];
                        if (q.Empty()) continue;
                        // Two rectangles are apart when one ends at or before the other starts on
                        // either axis, so touching edges count as apart.
                        const bool apart = p.left + p.width <= q.left || q.left + q.width <= p.left ||
                                           p.top + p.height <= q.top || q.top + q.height <= p.top;
                        ASSERT_TRUE(apart) << a << " and " << b;
                    }
                }
                // Being inside, disjoint and of total area W x H together means the parts tile the
                // output exactly.
                EXPECT_EQ(area, int64_t{W} * H);
            }
        }
    }
}

// Compares two rectangles field by field.
bool eq(PixelRect a, PixelRect b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST(SubViewCells, PlacesOfTheSubViews) {
    // At 640 x 480 the halves are 320 and 240, thirdHeight is 160 (so topBand is also 160), and
    // thirdWidth is 213.
    const ViewLayout l = ViewLayout::FromSize(640, 480);
    EXPECT_TRUE(eq(SubViewCell360(0, 3, l), PixelRect{0, 0, 320, 240}));
    EXPECT_TRUE(eq(SubViewCell360(0, 0, l), PixelRect{320, 0, 320, 240}));
    EXPECT_TRUE(eq(SubViewCell360(0, 1, l), PixelRect{0, 240, 320, 240}));
    EXPECT_TRUE(eq(SubViewCell360(0, 2, l), PixelRect{320, 240, 320, 240}));
    EXPECT_TRUE(SubViewCell360(3, 3, l).Empty());  // the source inset's place
    EXPECT_TRUE(eq(SubViewCell360(2, 4, l), PixelRect{0, 0, 640, 320}));
    EXPECT_TRUE(SubViewCell360(2, 0, l).Empty());
    EXPECT_TRUE(eq(SubViewCell360(4, 4, l), PixelRect{0, 0, 320, 320}));
    EXPECT_TRUE(eq(SubViewCell360(4, 0, l), PixelRect{320, 0, 320, 320}));
    EXPECT_TRUE(eq(SubViewCell360(8, 3, l), PixelRect{0, 0, 320, 160}));
    EXPECT_TRUE(eq(SubViewCell360(8, 0, l), PixelRect{320, 160, 320, 160}));
    // Mode 9 places index 5 leftmost and index 3 rightmost; the rightmost column is 640 - 426 =
    // 214 wide.
    EXPECT_TRUE(eq(SubViewCell360(9, 5, l), PixelRect{0, 0, 213, 160}));
    EXPECT_TRUE(eq(SubViewCell360(9, 3, l), PixelRect{426, 0, 214, 160}));
    EXPECT_TRUE(eq(SubViewCell360(9, 0, l), PixelRect{426, 160, 214, 160}));
    EXPECT_TRUE(eq(SubViewCell360(10, 5, l), PixelRect{0, 0, 320, 160}));
    EXPECT_TRUE(eq(SubViewCell360(10, 2, l), PixelRect{320, 160, 320, 160}));
    // Mode 10's bottom band starts at topBand + thirdHeight = 320.
    EXPECT_TRUE(eq(SubViewCell360(10, 0, l), PixelRect{320, 320, 320, 160}));
    EXPECT_TRUE(eq(SubViewCell360(7, 3, l), PixelRect{0, 0, 640, 480}));
    EXPECT_TRUE(eq(StripRect(l), PixelRect{0, 320, 640, 160}));
}

TEST(SubViewCells, WideModes) {
    const ViewLayout l = ViewLayout::FromSize(640, 480);
    EXPECT_TRUE(eq(WideSubViewRegion(1, 3, l), PixelRect{0, 0, 640, 480}));
    EXPECT_TRUE(eq(WideSubViewRegion(4, 4, l), PixelRect{0, 0, 640, 480}));
    // Only index 1 of mode 5 gets the full-width bottom band; its other indices fall back to
    // quadrants.
    EXPECT_TRUE(eq(WideSubViewRegion(5, 1, l), PixelRect{0, 240, 640, 240}));
    EXPECT_TRUE(eq(WideSubViewRegion(5, 3, l), PixelRect{0, 0, 320, 240}));
    EXPECT_TRUE(eq(WideSubViewRegion(0, 0, l), PixelRect{320, 0, 320, 240}));
    EXPECT_TRUE(eq(WideSubViewRegion(2, 1, l), PixelRect{0, 240, 320, 240}));
    EXPECT_TRUE(eq(WideSubViewRegion(2, 2, l), PixelRect{320, 240, 320, 240}));
    // Index 4 has no quadrant outside modes 1 and 4.
    EXPECT_TRUE(WideSubViewRegion(2, 4, l).Empty());
}

TEST(SubViewSizes, ByModeAndForRebuild) {
    const ViewLayout l = ViewLayout::FromSize(640, 480);
    CameraRecord rec = Lens(2, 240, 0, 90, 0);
    struct Case {
        int mode;
        bool rebuild;
        int w, h;
    };
    // Without rebuild, modes 9 and 10 fall back to the 320 x 240 quadrant; with it, they get 213 x
    // 160 and 320 x 160.
    const Case cases[] = {{2, false, 640, 320}, {4, false, 320, 320}, {8, false, 320, 160}, {7, false, 640, 480},
                          {0, false, 320, 240}, {9, false, 320, 240}, {9, true, 213, 160},  {10, false, 320, 240},
                          {10, true, 320, 160}};
    for (const Case& c : cases) {
        rec.viewMode360 = c.mode;
        const SubViewSize s = SubViewSizeFor(rec, l, c.rebuild);
        EXPECT_EQ(s.width, c.w) << c.mode << " " << c.rebuild;
        EXPECT_EQ(s.height, c.h) << c.mode << " " << c.rebuild;
    }
    CameraRecord wide = Lens(8, 240, 0, 90, 0);
    wide.wideMode = 1;
    EXPECT_EQ(SubViewSizeFor(wide, l, true).width, 640);
    wide.wideMode = 2;
    // Any wide mode other than 1 gives the quadrant.
    EXPECT_EQ(SubViewSizeFor(wide, l, true).height, 240);
}

TEST(ZoomSteps, StayWithinFiveAndOneHundredThirtyFive) {
    // 134 + 3.5 would be 137.5 and is capped to 135. 6.5 - 3.5 = 3 is raised to 5, and direction 0
    // narrows just as 1 does.
    EXPECT_EQ(SteppedZoom(134, 2), 135);
    EXPECT_EQ(SteppedZoom(100, 2), 103.5);
    EXPECT_EQ(SteppedZoom(7, 1), 5);
    EXPECT_EQ(SteppedZoom(6.5, 0), 5);
    EXPECT_EQ(SteppedZoom(20, 1), 16.5);
}

TEST(FisheyeFit, TiltRangeOfAFisheye) {
    // Type 2, F = 90: upper 0, lower exactly -90; the window may look straight
    // down the lens axis.
    PtzWindow out{};
    // lowerAngle is exactly -90, so no half-height margin is kept at the bottom and tilt -90
    // stays. The vertical field of view, about 46.8 degrees, fits within 0 + 90 + 45.
    ASSERT_TRUE(FitFisheyeWindow(0, -90, 45, 320, 240, PtzWindow{10, -90, 60}, &out));
    EXPECT_EQ(out.tilt, -90);
    EXPECT_EQ(out.pan, 10);
    // Below the range it is clamped to the lower limit.
    ASSERT_TRUE(FitFisheyeWindow(0, -90, 45, 320, 240, PtzWindow{0, -120, 60}, &out));
    EXPECT_EQ(out.tilt, -90);
    // Above the top, the window's half height is kept inside.
    ASSERT_TRUE(FitFisheyeWindow(0, -90, 45, 320, 240, PtzWindow{0, 10, 60}, &out));
    // Tilt 10 is above 0 - 23.4, so the centre moves down to minus half the vertical field of
    // view.
    EXPECT_NEAR(out.tilt, -VerticalFieldOfView(60, 320, 240) / 2, 1e-9);
    // F = 180: upper exactly 90, reachable.
    ASSERT_TRUE(FitFisheyeWindow(90, -90, 45, 320, 240, PtzWindow{0, 90, 60}, &out));
    // At upperAngle 90 only the centre is limited, so tilt 90 stays.
    EXPECT_EQ(out.tilt, 90);
}

TEST(FisheyeFit, RefusedWindowsLeaveTheOutputAlone) {
    PtzWindow out{1, 2, 3};
    EXPECT_FALSE(FitFisheyeWindow(0, -90, 45, 320, 240, PtzWindow{0, -45, 141}, &out));  // zoom above 140
    // Zoom 130 in a 320 x 240 cell gives about 116 degrees vertically, more than the ring's 10 -
    // (-60) = 70 with no extra range.
    EXPECT_FALSE(FitFisheyeWindow(10, -60, 0, 320, 240, PtzWindow{0, -20, 130}, &out));  // too tall for the ring
    EXPECT_FALSE(FitFisheyeWindow(0, -90, 45, 0, 240, PtzWindow{0, -45, 60}, &out));     // no cell
    // A tilt that is not a number still fails the range comparisons after the clamps.
    EXPECT_FALSE(FitFisheyeWindow(0, -90, 45, 320, 240, PtzWindow{0, std::nan(""), 60}, &out));
    // None of the four refusals changed *out.
    EXPECT_EQ(out.pan, 1);
    EXPECT_EQ(out.tilt, 2);
    EXPECT_EQ(out.zoom, 3);
}

TEST(FieldOfViewCells, ByMode) {
    const ViewLayout l = ViewLayout::FromSize(640, 480);
    int w = 0, h = 0;
    // Mode 9 index 2 without the fit flag gets the remainder width 640 - 426 = 214; with the flag
    // it gets 640 / 3 = 213.
    ASSERT_TRUE(FieldOfViewCell(9, 2, l, SubViewSize{1, 1}, false, &w, &h));
    EXPECT_EQ(w, 214);
    EXPECT_EQ(h, 160);
    ASSERT_TRUE(FieldOfViewCell(9, 2, l, SubViewSize{1, 1}, true, &w, &h));
    EXPECT_EQ(w, 213);
    // Index 4 is out of range for mode 8, so the result is false without the fit flag and the
    // fallback 11 x 12 with it.
    EXPECT_FALSE(FieldOfViewCell(8, 4, l, SubViewSize{1, 1}, false, &w, &h));
    ASSERT_TRUE(FieldOfViewCell(8, 4, l, SubViewSize{11, 12}, true, &w, &h));
    EXPECT_EQ(w, 11);
    // Quadrant mode 0 uses the fallback for any index.
    ASSERT_TRUE(FieldOfViewCell(0, 1, l, SubViewSize{320, 240}, false, &w, &h));
    EXPECT_EQ(h, 240);
}

}  // namespace
