/*
 * Checks the window fitting, the preset repairs and the navigation entry on a WideTestView, which
 * holds a record copy, an engine and the live arrays the functions write. Each test builds a
 * record with WideRecord, changes a field or two, then reads back the live values of one index and
 * the presets in the view's record. The live arrays are first filled with a marker, so any write,
 * or the lack of one, shows.
 */
#include "core/dewarp/wide_windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/dewarp/wide_test_support.h"

using namespace wide_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// No function stores this value, so finding it afterwards proves the entry was not written.
constexpr double kUntouched = -999;

// All six entries of each array are marked, so a write to the wrong index shows too.
void MarkLive(WideTestView& v) {
    for (int i = 0; i < 6; ++i) v.pan[i] = v.tilt[i] = v.zoom[i] = kUntouched;
}

// The expected tilts use the function's half-height angle for the 320 by 240 windows: atan(tan 30°
// · 240/320) ≈ 23.41°, so 80 is held at 50 − 23.41 ≈ 26.59 and −85 at about −26.59. Both 370 and
// −350 wrap to 10.
TEST(WideFit, WindowsThatFitAreStoredAdjusted) {
    struct Case {
        const char* what;
        double pan, tilt, zoom;
        bool fits;
        double wantPan, wantTilt;  // NaN: not checked
    } cases[] = {
        {"straight ahead", 0, 0, 60, true, 0, 0},
        {"pan wrapped by a turn", 370, 0, 60, true, 10, 0},
        {"pan wrapped backwards", -350, 0, 60, true, 10, 0},
        {"tilt kept half a view below the top", 0, 80, 60,
         true, 0, 50 - std::atan(std::tan(30 * kDeg) * 240 / 320) / kDeg},
        {"tilt kept half a view above the bottom", 0, -85, 60,
         true, 0, -50 + std::atan(std::tan(30 * kDeg) * 240 / 320) / kDeg},
        {"pan pulled in from the right edge", 85, 0, 60, true, kNaN, 0},
        {"pan pulled in from the left edge", -85, 0, 60, true, kNaN, 0},
        {"zoom too wide", 0, 0, 160, false, 0, 0},
        {"zoom too narrow", 0, 0, 4, false, 0, 0},
        {"pan not a number", kNaN, 0, 60, false, 0, 0},
        {"infinite pan", kInf, 0, 60, false, 0, 0},
        {"infinite tilt", 0, -kInf, 60, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraRecord r = WideRecord();
        r.verticalAngle180 = 100;  // tilt limits +-50
        WideTestView v(r, 640, 480);
        MarkLive(v);
        // An ASSERT failure ends the whole test, so later cases run only after every earlier one
        // has matched.
        ASSERT_EQ(FitWidePTZWindow(v.view, 2, c.pan, c.tilt, c.zoom), c.fits ? 1 : 0);
        if (!c.fits) {
            EXPECT_EQ(v.pan[2], kUntouched);
            EXPECT_EQ(v.zoom[2], kUntouched);
            continue;
        }
        EXPECT_EQ(v.zoom[2], c.zoom);
        // How far the edge cases move the pan depends on the engine's projection, so only the row
        // check below tests them.
        if (!std::isnan(c.wantPan)) {
            EXPECT_NEAR(v.pan[2], c.wantPan, 1e-9);
        }
        EXPECT_NEAR(v.tilt[2], c.wantTilt, 1e-9);
        // The widest row of the stored window stays inside the pan limits.
        const double l = v.view.lensScale;
        // This is the function's own row choice: row 0 above the horizon, and row 239 (cellHeight
        // − 1) otherwise, including at tilt 0.
        int row = v.tilt[2] > 0 ? 0 : 239;
        double c0 = v.engine.PixelToPanoramaColumn(0, row, 320, 240, l, v.pan[2], v.tilt[2], 60);
        double c1 = v.engine.PixelToPanoramaColumn(319, row, 320, 240, l, v.pan[2], v.tilt[2], 60);
        // Columns are turned back into degrees as c / l · 360 − 180 and compared with limits180[3]
        // (lowest pan) and [2] (highest).
        EXPECT_GE(c0 / l * 360 - 180, v.record.limits180[3] - 1e-6);
        EXPECT_LE(c1 / l * 360 - 180, v.record.limits180[2] + 1e-6);
        EXPECT_EQ(v.pan[1], kUntouched);
    }
}

TEST(WideFit, ZoomWiderThanThePanRangeFails) {
    CameraRecord r = WideRecord();
    r.horizontalAngle180 = 100;  // pan limits +-50
    WideTestView v(r, 640, 480);
    ASSERT_EQ(v.record.limits180[2], 50);
    // 110 is wider than the 100-degree pan range and 40 is narrower; both lie within 5..150.
    EXPECT_EQ(FitWidePTZWindow(v.view, 0, 0, 0, 110), 0);
    EXPECT_EQ(FitWidePTZWindow(v.view, 0, 0, 0, 40), 1);
}

// Pans of 500 become −120 + 120·n, and results above 180 lose 180, so 240 becomes 60 and 360
// becomes 180. Tilts of 100 become 0, and zooms of 0 or NaN become 105, because both fail the
// range check.
TEST(WidePresets, ValidateRepairsAndNarrows) {
    CameraRecord r = WideRecord();
    for (int n = 0; n < 5; ++n) {
        r.widePresets[n].pan = 500;
        r.widePresets[n].tilt = 100;
        r.widePresets[n].zoom = 0;
    }
    r.widePresets[4].zoom = kNaN;
    WideTestView v(r, 640, 480);
    Validate180Presets(v.view);
    const double pans[5] = {-120, 0, 120, 60, 180};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(v.record.widePresets[n].pan, pans[n]) << n;
        EXPECT_EQ(v.record.widePresets[n].tilt, 0) << n;
        EXPECT_GE(v.record.widePresets[n].zoom, 5) << n;
        EXPECT_LE(v.record.widePresets[n].zoom, 105) << n;
        // Narrowed in steps of 3.5 degrees, or stopped at 5.
        double zoom = v.record.widePresets[n].zoom;
        // The zoom drops from 105 by exactly 3.5 per try, steps that are exact in binary, so fmod
        // gives exactly 0. Only the last step may be cut to 5 instead.
        EXPECT_TRUE(zoom == 5 || std::fmod(105 - zoom, 3.5) == 0) << n << ": " << zoom;
    }
    // Looking back at 180 degrees never fits a window of +-90: narrowed to
    // the end.
    EXPECT_EQ(v.record.widePresets[4].zoom, 5);
    // Straight ahead 105 degrees fits at once.
    EXPECT_EQ(v.record.widePresets[1].zoom, 105);

    // Presets that fit are kept as they are.
    CameraRecord good = WideRecord();
    WideTestView g(good, 640, 480);
    Validate180Presets(g.view);
    EXPECT_EQ(g.record.widePresets[0].zoom, 80);
    EXPECT_EQ(g.record.widePresets[0].pan, 0);
    EXPECT_EQ(g.record.widePresets[0].tilt, -30);
}

TEST(WidePresets, ClampWideSubView) {
    struct Case {
        double zoom, want;
    } cases[] = {{200, 120}, {2, 120}, {kNaN, 120}, {151, 120}, {3, 3}, {150, 150}, {60, 60}};
    // Zooms outside 3..150, and NaN, become 120. A zoom of 3 is kept, though the fit then refuses
    // it for being below 5.
    for (const Case& c : cases) {
        CameraRecord r = WideRecord();
        r.widePresets[2].zoom = c.zoom;
        r.widePresets[2].pan = 0;
        r.widePresets[2].tilt = 0;
        WideTestView v(r, 640, 480);
        MarkLive(v);
        ClampWideSubView(v.view, 2);
        EXPECT_EQ(v.record.widePresets[2].zoom, c.want) << c.zoom;
        // The live zoom is compared only for zooms expected to fit. The fit refuses 3, and the
        // wider zooms are not checked.
        if (c.want >= 5 && c.want <= 90) {
            EXPECT_EQ(v.zoom[2], c.want) << c.zoom;
        }
    }
    // Without a frame nothing happens; legacy presets are clamped as cut-outs.
    CameraRecord r = WideRecord();
    r.widePresets[2].zoom = 200;
    r.wideAnglePresets = 0;
    r.presets180[3].zoom = 1.5;
    WideTestView v(r, 640, 480);
    v.view.hasFrame = false;
    ClampWideSubView(v.view, 3);
    EXPECT_EQ(v.record.presets180[3].zoom, 1.5);
    v.view.hasFrame = true;
    // With wideAnglePresets at 0, the legacy clamp works on presets180, and the perspective preset
    // keeps its unrepaired 200.
    ClampWideSubView(v.view, 3);
    EXPECT_EQ(v.record.presets180[3].zoom, 1);
    EXPECT_EQ(v.record.widePresets[2].zoom, 200);
}

// A case counts as applied when the preset holds exactly 20/10/50. It is refused for modes 1 and
// 3, for index 3 in mode 0, for indices above 4 and for a lens that is not wide.
TEST(WideNavigation, SetSubViewAngles) {
    struct Case {
        int mode, index, lensType;
        bool applied;
    } cases[] = {{0, 0, 8, true},  {0, 3, 8, false}, {1, 0, 8, false}, {3, 0, 8, false}, {2, 3, 9, true},
                 {4, 4, 9, true},  {2, 5, 8, false}, {2, 0, 2, false}, {5, 3, 8, true}};
    for (const Case& c : cases) {
        // Lens type 2 is built from a type-8 record, and only the view's copy gets type 2, so the
        // lens-type check alone refuses it.
        CameraRecord r = WideRecord(c.lensType == 2 ? 8 : c.lensType);
        r.wideMode = c.mode;
        WideTestView v(r, 640, 480);
        v.record.lensType = c.lensType;
        SetWideSubViewAngles(v.view, c.index, 20, 10, 50);
        if (c.index > 4) continue;
        const PresetSlot& slot = v.record.widePresets[c.index];
        EXPECT_EQ(slot.pan == 20 && slot.tilt == 10 && slot.zoom == 50, c.applied) << c.mode << "/" << c.index;
    }

    // A window that does not fit is refused: the preset keeps the last one.
    WideTestView v(WideRecord(), 640, 480);
    SetWideSubViewAngles(v.view, 1, 20, 10, 50);
    // Zoom 170 is refused, so the live values from the first call go back into the preset.
    SetWideSubViewAngles(v.view, 1, 30, 10, 170);
    EXPECT_EQ(v.record.widePresets[1].pan, 20);
    EXPECT_EQ(v.record.widePresets[1].zoom, 50);
}

}  // namespace
