/*
 * Tests for the lens models and output projections of 180/90-degree lenses. They check that
 * forward and inverse projections round-trip, that each model is symmetric and reaches its rim
 * where expected, that the direct and prepared-angle forms agree, and that degenerate input fails.
 * They also check the record repairs, windows and cut-out clamping done by
 * SelectWideLensProjection. Most tests take a WideRecord, change a few fields and run selection on
 * it, directly or through SelectedLens or LensFor. Selection writes its repairs back into the
 * record, so each check reads the record after the call as well as the lens it fills.
 */
#include "core/dewarp/wide_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/dewarp/wide_test_support.h"

using namespace wide_test;

namespace {

// Non-finite inputs for the failure and repair cases; NaN compares unequal to everything, so the
// code under test must test for it explicitly.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Every projection's forward (window) and inverse (map) functions undo each
// other over the latitudes it can show.
TEST(WideProjection, ForwardAndInverseRoundTrip) {
    // latLimit is the largest latitude in degrees that the round trip visits. Mercator stops at 88
    // because its forward projection fails at the pole, as DegenerateDenominatorsFail shows.
    struct Case {
        int code;
        double latLimit;
    } cases[] = {{kOutputLinear, 90}, {kOutputCylEquidistant, 90}, {kOutputCylEqualArea, 90},
                 {kOutputMercator, 88}, {kOutputMiller, 90}};
    // The lens is only initialised, never selected from a record, so the projections run on
    // whatever InitWideLens sets.
    WideLens lens;
    InitWideLens(&lens);
    for (const Case& c : cases) {
        const WideProjectionInfo* p = WideProjectionOf(c.code);
        ASSERT_NE(p, nullptr);
        // 21 longitudes from -125 to 125. latLimit / 8 is 11.25 or 11, both exact in binary, so
        // the latitude loop hits both ends exactly: 17 latitudes per projection.
        for (double lonDeg = -125; lonDeg <= 125; lonDeg += 12.5) {
            for (double latDeg = -c.latLimit; latDeg <= c.latLimit; latDeg += c.latLimit / 8) {
                double lon = lonDeg * kDeg, lat = latDeg * kDeg, u, v, lon2, lat2;
                // Forward through WideProjectForward, back through the table entry's inverse, then
                // forward again on the recovered angles. This checks both directions to 1e-9.
                ASSERT_TRUE(WideProjectForward(lens, c.code, lon, lat, &u, &v)) << c.code;
                ASSERT_TRUE(p->inverse(lens, u, v, &lon2, &lat2)) << c.code;
                EXPECT_NEAR(lon2, lon, 1e-9) << "projection " << c.code << " at " << lonDeg << ", " << latDeg;
                EXPECT_NEAR(lat2, lat, 1e-9) << "projection " << c.code << " at " << lonDeg << ", " << latDeg;
                double u2, v2;
                ASSERT_TRUE(WideProjectForward(lens, c.code, lon2, lat2, &u2, &v2));
                EXPECT_NEAR(u2, u, 1e-9) << c.code;
                EXPECT_NEAR(v2, v, 1e-9) << c.code;
            }
        }
    }
}

// One lens model with the record fields LensFor copies in. rimLon and rimLat are the angles, in
// degrees, at which x alone and y alone should reach 1.
struct ModelSetup {
    int model;
    double fovHalf, horizontal, vertical, distance;
    double rimLon, rimLat;  // degrees where x, and y, reach the rim
};

// Where each model's scale puts the rim of the lens circle.
const ModelSetup kRims[] = {
    {kLensOrthographic, 90, 180, 180, 10, 90, 90},
    {kLensEqualArea, 90, 160, 180, 10, 80, 80},
    {kLensEquidistant, 60, 180, 180, 10, 60, 60},
    {kLensStereographic, 90, 180, 180, 10, 90, 90},
    {kLensLinearLongitude, 90, 160, 180, 10, 80, std::asin(80.0 / 90.0) / kDeg},
    {kLensGnomonic, 60, 100, 180, 10, 50, 50},
    {kLensVerticalPerspective, 90, 180, 180, 10, std::acos(0.1) / kDeg, std::acos(0.1) / kDeg},
};

// Builds a type-8 record with cylindrical equidistant output and this model's geometry, then
// selects a lens from it. The record is handed back because selection writes its repairs into it.
WideLens LensFor(const ModelSetup& s, CameraRecord* r) {
    *r = WideRecord(8, s.model, kOutputCylEquidistant);
    r->fovHalf = s.fovHalf;
    r->horizontalAngle180 = s.horizontal;
    r->verticalAngle180 = s.vertical;
    r->perspectiveDistance = s.distance;
    return SelectedLens(r);
}

TEST(WideLensModel, CentreOddnessAndRim) {
    for (const ModelSetup& s : kRims) {
        CameraRecord r;
        WideLens lens = LensFor(s, &r);
        ASSERT_EQ(lens.lensModel, s.model);
        // The outputs start at 1, so a call that succeeded without writing them would fail the
        // centre checks.
        double x = 1, y = 1;
        ASSERT_TRUE(lens.lensModelFn(lens, 0.0, 0.0, &x, &y)) << s.model;
        EXPECT_EQ(x, 0.0) << "model " << s.model << " centre";
        EXPECT_EQ(y, 0.0) << "model " << s.model << " centre";

        // 6 longitudes (5 to 60 by 11) times 5 latitudes (3 to 55 by 13): 30 points in the
        // positive quadrant, each mirrored in both axes.
        for (double lonDeg = 5; lonDeg <= 60; lonDeg += 11) {
            for (double latDeg = 3; latDeg <= 60; latDeg += 13) {
                double lon = lonDeg * kDeg, lat = latDeg * kDeg, x0, y0, x1, y1, x2, y2;
                ASSERT_TRUE(lens.lensModelFn(lens, lon, lat, &x0, &y0));
                ASSERT_TRUE(lens.lensModelFn(lens, -lon, lat, &x1, &y1));
                ASSERT_TRUE(lens.lensModelFn(lens, lon, -lat, &x2, &y2));
                // Exact equality: mirroring an angle must flip the sign of exactly one coordinate,
                // to the last bit.
                EXPECT_EQ(x1, -x0) << "model " << s.model << " odd in longitude";
                EXPECT_EQ(y1, y0) << "model " << s.model;
                EXPECT_EQ(x2, x0) << "model " << s.model;
                EXPECT_EQ(y2, -y0) << "model " << s.model << " odd in latitude";
                EXPECT_GT(x0, 0.0) << "model " << s.model;
                EXPECT_GT(y0, 0.0) << "model " << s.model;
            }
        }

        // Except for vertical perspective, each kRims rimLon is the smaller of fovHalf and half
        // the horizontal angle. For gnomonic that is min(60, 100 / 2) = 50. For vertical
        // perspective it is acos(1 / distance), about 84.26 degrees at distance 10.
        ASSERT_TRUE(lens.lensModelFn(lens, s.rimLon * kDeg, 0.0, &x, &y));
        EXPECT_NEAR(x, 1.0, 1e-9) << "model " << s.model << " horizontal rim";
        EXPECT_EQ(y, 0.0);
        // For linear longitude the vertical rim is asin(80 / 90), about 62.73 degrees, not 80.
        ASSERT_TRUE(lens.lensModelFn(lens, 0.0, s.rimLat * kDeg, &x, &y));
        EXPECT_NEAR(y, 1.0, 1e-9) << "model " << s.model << " vertical rim";
        EXPECT_EQ(x, 0.0);
    }
}

// The prepared-angle form of each model is the same function.
TEST(WideLensModel, CoreMatchesDirectForm) {
    // direct takes plain radians. core takes the angles already prepared by MakeWideAngle with the
    // parts the model asks for (lonNeeds, latNeeds). Across 16 x 11 grid points both must succeed
    // and give bitwise equal results.
    for (const ModelSetup& s : kRims) {
        CameraRecord r;
        WideLens lens = LensFor(s, &r);
        const WideLensModelInfo* info = WideLensModelOf(s.model);
        for (double lon = -1.3; lon < 1.3; lon += 0.17) {
            for (double lat = -1.2; lat < 1.2; lat += 0.23) {
                double x0, y0, x1, y1;
                ASSERT_TRUE(info->direct(lens, lon, lat, &x0, &y0));
                ASSERT_TRUE(info->core(lens, MakeWideAngle(lon, info->lonNeeds), MakeWideAngle(lat, info->latNeeds),
                                       &x1, &y1));
                EXPECT_EQ(x0, x1);
                EXPECT_EQ(y0, y1);
            }
        }
    }
}

// A zero, infinite or non-finite denominator, or a direction the projection
// does not have, is a failure, never a coordinate.
TEST(WideLensModel, DegenerateDenominatorsFail) {
    // setup edits the record before selection. The optional tweak edits the selected lens
    // afterwards, to reach values selection would otherwise repair, such as a viewer distance of 1
    // (stored as 100, see the repair table).
    struct Case {
        const char* what;
        std::function<void(CameraRecord*)> setup;
        std::function<void(WideLens*)> tweak;
        double lonDeg, latDeg;
    } cases[] = {
        {"stereographic at the antipode", [](CameraRecord* r) { r->lensModel = 3; r->lensType = 9; r->fovHalf = 200; r->horizontalAngle90 = 400; },
         nullptr, 180, 0},
        {"vertical perspective from distance 1", [](CameraRecord* r) { r->lensModel = 6; },
         [](WideLens* l) { l->viewerDistance = 1; }, 0, 0},
        {"vertical perspective from infinity", [](CameraRecord* r) { r->lensModel = 6; },
         [](WideLens* l) { l->viewerDistance = kInf; }, 10, 10},
        {"linear longitude with no field of view", [](CameraRecord* r) { r->lensModel = 4; },
         [](WideLens* l) { l->fovRadians = 0; }, 10, 10},
        {"linear longitude with an infinite field of view", [](CameraRecord* r) { r->lensModel = 4; },
         [](WideLens* l) { l->fovRadians = kInf; }, 10, 10},
        {"equal-area with a zero horizontal angle", [](CameraRecord* r) { r->lensModel = 1; r->horizontalAngle180 = 0; },
         nullptr, 10, 10},
        {"equidistant with an infinite half field", [](CameraRecord* r) { r->lensModel = 2; r->lensType = 9; r->fovHalf = kInf; },
         nullptr, 10, 10},
        {"gnomonic with a zero horizontal angle", [](CameraRecord* r) { r->lensModel = 5; r->horizontalAngle180 = 0; },
         nullptr, 10, 10},
        {"orthographic at a longitude that is not a number", [](CameraRecord* r) { r->lensModel = 0; }, nullptr, kNaN, 0},
        {"equidistant at an infinite latitude", [](CameraRecord* r) { r->lensModel = 2; }, nullptr, 0, kInf},
    };
    for (const Case& c : cases) {
        // The default record is lens type 8, model 2, projection 1; each setup then sets the raw
        // model number.
        CameraRecord r = WideRecord();
        c.setup(&r);
        WideLens lens = SelectedLens(&r);
        if (c.tweak) c.tweak(&lens);
        // 7 is a marker: after a failed call, x must still hold it, so a failure writes no
        // coordinate.
        double x = 7, y = 7;
        // Only the stereographic antipode case uses 180. It passes kPi itself rather than 180 *
        // kDeg, so the argument is exactly the constant the comment below is about.
        if (c.lonDeg == 180) {
            // cos(pi) is exactly -1: the denominator is exactly zero.
            EXPECT_FALSE(lens.lensModelFn(lens, kPi, 0.0, &x, &y)) << c.what;
        } else {
            EXPECT_FALSE(lens.lensModelFn(lens, c.lonDeg * kDeg, c.latDeg * kDeg, &x, &y)) << c.what;
        }
        EXPECT_EQ(x, 7) << c.what;
    }

    // The projections fail on their own too. Perspective has no inverse and no forward direction.
    // Cylindrical equal-area has no latitude for v = 1.5, because its v is the sine of latitude
    // (see vMax in WindowAndLimits). Linear fails on a NaN u. Mercator fails at the pole.
    WideLens lens;
    InitWideLens(&lens);
    double lon, lat, u, v;
    EXPECT_FALSE(WideProjectionOf(kOutputPerspective)->inverse(lens, 0, 0, &lon, &lat));
    EXPECT_FALSE(WideProjectionOf(kOutputCylEqualArea)->inverse(lens, 0, 1.5, &lon, &lat));
    EXPECT_FALSE(WideProjectionOf(kOutputLinear)->inverse(lens, kNaN, 0, &lon, &lat));
    EXPECT_FALSE(WideProjectForward(lens, kOutputMercator, 0, kPi / 2, &u, &v));
    EXPECT_FALSE(WideProjectForward(lens, kOutputPerspective, 0, 0, &u, &v));
}

// The record repairs of model and projection selection and the lens
// geometry, in one table: what goes in, what is stored, and what the lens
// then uses.
TEST(WideLensRepairs, Table) {
    // setup changes the default WideRecord. check sees the record after its repairs and the lens
    // selected from it.
    struct Case {
        const char* what;
        std::function<void(CameraRecord*)> setup;
        std::function<void(const CameraRecord&, const WideLens&)> check;
    } cases[] = {
        {"lens model 9 is stored as 0 and handled as orthographic", [](CameraRecord* r) { r->lensModel = 9; },
         [](const CameraRecord& r, const WideLens& l) {
             EXPECT_EQ(r.lensModel, 0);
             EXPECT_EQ(l.lensModel, kLensOrthographic);
         }},
        {"lens model -1 is stored as 0", [](CameraRecord* r) { r->lensModel = -1; },
         [](const CameraRecord& r, const WideLens& l) { EXPECT_EQ(r.lensModel, 0); }},
        {"lens model 6 stays", [](CameraRecord* r) { r->lensModel = 6; },
         [](const CameraRecord& r, const WideLens& l) { EXPECT_EQ(l.lensModel, 6); }},
        {"projection 5 is stored as 0", [](CameraRecord* r) { r->outputProjection = 5; },
         [](const CameraRecord& r, const WideLens& l) {
             EXPECT_EQ(r.outputProjection, 0);
             EXPECT_EQ(l.outputProjection, kOutputLinear);
         }},
        {"projection 6 is stored as 0", [](CameraRecord* r) { r->outputProjection = 6; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.outputProjection, 0); }},
        {"projection 8 is stored as 0", [](CameraRecord* r) { r->outputProjection = 8; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.outputProjection, 0); }},
        {"projection 7 stays and has no window", [](CameraRecord* r) { r->outputProjection = 7; },
         [](const CameraRecord& r, const WideLens& l) {
             EXPECT_EQ(r.outputProjection, 7);
             EXPECT_EQ(l.uMax, 0.0);
         }},
        {"Mercator narrows latitude 90 to 88", [](CameraRecord* r) { r->lensModel = 2; r->outputProjection = 3; },
         [](const CameraRecord& r, const WideLens& l) {
             // Mercator's window is narrowed to 88 degrees in all three latitude fields, which
             // keeps vMax finite.
             EXPECT_EQ(l.latMax, 88);
             EXPECT_EQ(l.latMin, -88);
             EXPECT_EQ(l.windowLatMax, 88);
             EXPECT_TRUE(std::isfinite(l.vMax));
         }},
        {"Miller keeps latitude 90", [](CameraRecord* r) { r->lensModel = 2; r->outputProjection = 4; },
         [](const CameraRecord& r, const WideLens& l) { EXPECT_EQ(l.latMax, 90); }},
        {"distance 1 becomes 100", [](CameraRecord* r) { r->lensModel = 6; r->perspectiveDistance = 1; },
         [](const CameraRecord& r, const WideLens& l) {
             EXPECT_EQ(r.perspectiveDistance, 100);
             // acos(1 / 100) is about 89.43 degrees. With a horizontal angle of 120, half of it
             // (60) is smaller, which is why the next case keeps 60.
             EXPECT_NEAR(l.lonMax, std::acos(0.01) / kDeg, 1e-12);
             EXPECT_EQ(l.viewerDistance, 100);
         }},
        {"distance 1 with a narrow lens keeps h/2", [](CameraRecord* r) { r->lensModel = 6; r->perspectiveDistance = 1; r->horizontalAngle180 = 120; },
         [](const CameraRecord& r, const WideLens& l) { EXPECT_EQ(l.lonMax, 60); }},
        {"distance 1001 becomes 100", [](CameraRecord* r) { r->lensModel = 6; r->perspectiveDistance = 1001; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.perspectiveDistance, 100); }},
        {"distance NaN becomes 100", [](CameraRecord* r) { r->lensModel = 6; r->perspectiveDistance = kNaN; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.perspectiveDistance, 100); }},
        {"distances 2 and 1000 stay", [](CameraRecord* r) { r->lensModel = 6; r->perspectiveDistance = 2; },
         [](const CameraRecord& r, const WideLens& l) {
             EXPECT_EQ(r.perspectiveDistance, 2);
             // At distance 2, acos(1 / 2) is exactly 60 degrees, here below the default half
             // horizontal angle of 90.
             EXPECT_NEAR(l.lonMax, 60, 1e-12);
         }},
        {"distance 1000 stays", [](CameraRecord* r) { r->lensModel = 6; r->perspectiveDistance = 1000; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.perspectiveDistance, 1000); }},
        {"gnomonic half field 100 becomes 60", [](CameraRecord* r) { r->lensModel = 5; r->fovHalf = 100; },
         [](const CameraRecord& r, const WideLens& l) {
             EXPECT_EQ(r.fovHalf, 60);
             // A half field of 100 is clamped to 60, and the scale follows the clamped value: 1 /
             // tan(60 degrees), about 0.5774.
             EXPECT_NEAR(l.modelScale, 1.0 / std::tan(60 * kDeg), 1e-12);
         }},
        {"gnomonic half field 85 stays", [](CameraRecord* r) { r->lensModel = 5; r->fovHalf = 85; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.fovHalf, 85); }},
        {"equal-area half field 130 becomes 125, horizontal angle 250",
         [](CameraRecord* r) { r->lensType = 9; r->lensModel = 1; r->fovHalf = 130; r->horizontalAngle90 = 300; },
         [](const CameraRecord& r, const WideLens& l) {
             // The equal-area half field is capped at 125, and the horizontal angle at twice that,
             // 250. The lens then uses the capped pan limit with a 90-degree latitude.
             EXPECT_EQ(r.fovHalf, 125);
             EXPECT_EQ(r.horizontalAngle90, 250);
             EXPECT_EQ(l.lonMax, 125);
             EXPECT_EQ(l.latMax, 90);
         }},
        {"equal-area in range stays", [](CameraRecord* r) { r->lensModel = 1; r->fovHalf = 100; r->horizontalAngle180 = 150; },
         [](const CameraRecord& r, const WideLens&) {
             // In-range values stay. Compare the type 8 rows below: an out-of-range half field,
             // 130 as well as 10, goes back to 90 rather than to the nearest bound of 125.
             EXPECT_EQ(r.fovHalf, 100);
             EXPECT_EQ(r.horizontalAngle180, 150);
         }},
        {"type 8 half field 130 becomes 90", [](CameraRecord* r) { r->fovHalf = 130; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.fovHalf, 90); }},
        {"type 8 half field 10 becomes 90", [](CameraRecord* r) { r->fovHalf = 10; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.fovHalf, 90); }},
        {"type 8 half field NaN becomes 90", [](CameraRecord* r) { r->fovHalf = kNaN; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.fovHalf, 90); }},
        {"type 8 half field 125 stays", [](CameraRecord* r) { r->fovHalf = 125; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.fovHalf, 125); }},
        {"type 9 half field 0 becomes 90", [](CameraRecord* r) { r->lensType = 9; r->fovHalf = 0; },
         [](const CameraRecord& r, const WideLens&) { EXPECT_EQ(r.fovHalf, 90); }},
        {"type 9 half field 120 stays and sets limits90",
         [](CameraRecord* r) { r->lensType = 9; r->fovHalf = 120; },
         [](const CameraRecord& r, const WideLens&) {
             EXPECT_EQ(r.fovHalf, 120);
             EXPECT_EQ(r.limits90[0], 120);
             EXPECT_EQ(r.limits90[1], -120);
             EXPECT_EQ(r.limits90[2], 90);
             EXPECT_EQ(r.limits90[3], -90);
         }},
    };
    // Each case starts from a fresh default record. ComputeLensScales runs before selection, in
    // the same order as WideTestView's constructor, and its result is not used here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraRecord r = WideRecord();
        c.setup(&r);
        ComputeLensScales(r, LensScales{0, 0});
        WideLens lens;
        InitWideLens(&lens);
        // For lens types 8 and 9, selection returns 1 in every case, including the ones it
        // repairs.
        ASSERT_EQ(SelectWideLensProjection(&lens, &r), 1);
        c.check(r, lens);
    }
}

// Other lens types have no lens model: nothing is chosen or repaired.
TEST(WideLensSelection, OtherLensTypes) {
    // For these lens types selection returns 0, sets no model function and leaves the out-of-range
    // model 9 in the record.
    for (int lensType : {1, 2, 7, 10}) {
        CameraRecord r = WideRecord(lensType);
        r.lensModel = 9;
        WideLens lens;
        EXPECT_EQ(SelectWideLensProjection(&lens, &r), 0);
        EXPECT_EQ(lens.lensModelFn, nullptr);
        EXPECT_EQ(r.lensModel, 9);
    }
}

// The clamped window is written into the record, upper and lower tilt
// first, then right and left pan; the output window follows the projection.
TEST(WideProjectionLimits, WindowAndLimits) {
    CameraRecord r = WideRecord(8, kLensEquidistant, kOutputCylEqualArea);
    r.fovHalf = 80;
    r.verticalAngle180 = 100;
    // offset180 moves the tilt window: the 100-degree vertical angle spans 10 plus or minus 50
    // before the clamps in the comments below.
    r.offset180 = 10;
    WideLens lens = SelectedLens(&r);
    EXPECT_EQ(r.limits180[0], 60);   // min(90, 80, 10 + 50)
    EXPECT_EQ(r.limits180[1], -40);  // max(-90, -80, 10 - 50)
    EXPECT_EQ(r.limits180[2], 80);   // min(90, 80)
    EXPECT_EQ(r.limits180[3], -80);
    EXPECT_NEAR(lens.uMin, -80 * kDeg, 1e-15);
    EXPECT_NEAR(lens.uMax, 80 * kDeg, 1e-15);
    // Cylindrical equal-area stores v as the sine of latitude, so the tilt limits 60 and -40
    // appear as their sines.
    EXPECT_NEAR(lens.vMin, std::sin(-40 * kDeg), 1e-15);
    EXPECT_NEAR(lens.vMax, std::sin(60 * kDeg), 1e-15);
    EXPECT_NEAR(lens.fovRadians, 80 * kDeg, 1e-15);
    // 90 / 80 = 1.125.
    EXPECT_NEAR(lens.modelScale, 90.0 / 80.0, 1e-15);
    EXPECT_EQ(lens.cylinderScale, 1.0);
    EXPECT_EQ(lens.cylinderScaleInv, 1.0);
}

// Legacy cut-outs are kept inside the window; values inside are untouched.
TEST(WideCutOutPresets, ClampTable) {
    // zoom, pan and tilt are fractions of the window. A cut-out's centre is kept within zoom / 2
    // of each edge. For example, with zoom 0.4, a pan of 0.9 becomes 1 - 0.2 = 0.8 and a tilt of
    // 0.1 becomes 0.2.
    struct Case {
        double zoom, pan, tilt;
        double wantZoom, wantPan, wantTilt;
    } cases[] = {
        {1.2, 0.1, 0.5, 1, 0.5, 0.5},    // too large: whole window
        {0.4, 0.5, 0.3, 0.4, 0.5, 0.3},  // inside: unchanged
        {0.4, 0.9, 0.1, 0.4, 0.8, 0.2},  // pushed back in from both sides
        {0.0, 0.3, 0.3, 1, 0.5, 0.5},    // no size: whole window
        {-0.5, 0.3, 0.3, 1, 0.5, 0.5},
        {kNaN, 0.5, 0.5, 1, 0.5, 0.5},
        {kInf, 0.5, 0.5, 1, 0.5, 0.5},
        {0.02, 0.5, 0.5, 0.02, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        for (int lensType : {8, 9}) {
            CameraRecord r = WideRecord(lensType);
            // 0 selects the legacy cut-out presets, so that FitCutOutWindows clamps them.
            r.wideAnglePresets = 0;
            PresetSlot& slot = WideFractionPresets(&r)[1];
            slot.zoom = c.zoom;
            slot.pan = c.pan;
            slot.tilt = c.tilt;
            SelectedLens(&r);  // FitCutOutWindows clamps sub-views 0..2
            // Zoom must match exactly. Pan and tilt are compared with a tolerance because values
            // like 1 - 0.4 / 2 are computed.
            EXPECT_EQ(slot.zoom, c.wantZoom) << c.zoom;
            EXPECT_NEAR(slot.pan, c.wantPan, 1e-15) << c.zoom;
            EXPECT_NEAR(slot.tilt, c.wantTilt, 1e-15) << c.zoom;
        }
    }
    // With perspective presets the legacy ones are left alone.
    CameraRecord r = WideRecord();
    // The default record has wideAnglePresets = 1, so even a cut-out zoom above 1 survives
    // selection.
    r.presets180[0].zoom = 1.2;
    SelectedLens(&r);
    EXPECT_EQ(r.presets180[0].zoom, 1.2);
}

}  // namespace
