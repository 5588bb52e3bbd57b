#include "core/dewarp/dewarp_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/dewarp/dewarp_tables.h"

namespace {

constexpr double kPi = std::numbers::pi;

CameraRecord Record(int refW, int refH, int srcW, int srcH) {
    CameraRecord r{};
    r.lensType = 2;
    r.referenceWidth = refW;
    r.referenceHeight = refH;
    r.sourceWidth = srcW;
    r.sourceHeight = srcH;
    r.outerRadius = 240;
    return r;
}

TEST(DewarpTables, ProductTableHoldsEveryWeightUpToOne) {
    const ProductRow* p = DewarpProductTable();
    EXPECT_EQ(p[0][255], 0);
    EXPECT_EQ(p[255][255], 65025);
    EXPECT_EQ(p[256][255], 65280);  // weight one: a flat 255 stays 255 after >> 8
    EXPECT_EQ(p[17][3], 51);
}

TEST(DewarpTables, FastAtan2Quadrants) {
    EXPECT_DOUBLE_EQ(FastAtan2(0, 0), -kPi / 2);
    EXPECT_NEAR(FastAtan2(1, -1), 3 * kPi / 4, 1e-3);
    EXPECT_NEAR(FastAtan2(-1, -1), -3 * kPi / 4, 1e-3);
    EXPECT_NEAR(FastAtan2(1, 1), kPi / 4, 1e-3);
    EXPECT_NEAR(FastAtan2(-1, 1), -kPi / 4, 1e-3);
    EXPECT_DOUBLE_EQ(FastAtan2(5, 0), kPi / 2);
    // Large components do not overflow the table index.
    EXPECT_NEAR(FastAtan2(int64_t{3} << 40, int64_t{3} << 40), kPi / 4, 1e-3);
}

TEST(DewarpEngine, HypotTableAndFastHypot) {
    DewarpEngine e(nullptr);
    float rotation = 0;
    e.BuildAngleTables(245760, 0, 0, &rotation);
    EXPECT_EQ(e.hypotTable[0], 4096);
    EXPECT_EQ(e.hypotTable[4096], 5792);
    EXPECT_EQ(e.hypotTable[3072], 5120);
    EXPECT_EQ(e.FastHypot(0, 0), 0);
    EXPECT_EQ(e.FastHypot(3000, 4000), 5000);
    EXPECT_EQ(e.FastHypot(4000, 3000), 5000);
    // 64-bit intermediates: a length beyond 32 bits.
    EXPECT_EQ(e.FastHypot(int64_t{3} << 32, int64_t{4} << 32), int64_t{5} << 32);
}

TEST(DewarpEngine, AngleTablesAndTurns) {
    struct Case {
        int32_t lensScale;
    };
    for (const Case c : {Case{245760}, Case{61440}, Case{12345678}}) {
        SCOPED_TRACE(c.lensScale);
        DewarpEngine e(nullptr);
        float rotation = 0;
        e.BuildAngleTables(c.lensScale, 0, 0, &rotation);
        const int64_t L = c.lensScale;
        EXPECT_EQ(e.halfTurn, (L * 128) >> 10);
        EXPECT_EQ(e.quarterTurn, (L * 64) >> 10);
        EXPECT_EQ(e.atanTable[4096], static_cast<int32_t>(static_cast<int64_t>(L / 4.0 * 256 + 0.5) >> 10));
        EXPECT_LE(std::abs(e.atanTable[4096] - e.quarterTurn), 1);
        EXPECT_EQ(e.atanTable[0], 0);
        // Index 2048: atan(1) = pi / 4, an eighth of a turn.
        EXPECT_NEAR(e.atanTable[2048], L / 32.0, 1.0);
    }
}

TEST(DewarpEngine, EngineAtan2InLensUnits) {
    DewarpEngine e(nullptr);
    float rotation = 0;
    e.BuildAngleTables(245760, 0, 0, &rotation);
    EXPECT_EQ(e.EngineAtan2(5, 0), e.quarterTurn);
    EXPECT_EQ(e.EngineAtan2(0, 0), -e.quarterTurn);
    EXPECT_EQ(e.EngineAtan2(-5, 0), -e.quarterTurn);
    EXPECT_EQ(e.EngineAtan2(0, 7), 0);
    EXPECT_NEAR(e.EngineAtan2(1, -1), 3 * e.quarterTurn / 2, 8);
    EXPECT_NEAR(e.EngineAtan2(-1, -1), -3 * e.quarterTurn / 2, 8);
    // Components far beyond 32 bits once multiplied by 4096.
    EXPECT_NEAR(e.EngineAtan2(int64_t{1} << 30, int64_t{1} << 30), e.quarterTurn / 2, 8);
}

TEST(DewarpEngine, TrigTablesScaleReferenceToSource) {
    DewarpEngine e(nullptr);
    e.BuildTrigTables(Record(640, 480, 640, 480));
    EXPECT_EQ(e.cosTable[0], 2048);
    EXPECT_EQ(e.sinTable[1024], 2048);
    EXPECT_EQ(e.sinTable[0], 0);
    EXPECT_EQ(e.cosTable[2048], -2048);

    e.BuildTrigTables(Record(640, 480, 1280, 480));
    EXPECT_EQ(e.cosTable[0], 4096);
    EXPECT_EQ(e.sinTable[1024], 2048);
}

TEST(DewarpEngine, TrigTablesOfADegenerateSizeStayZero) {
    DewarpEngine e(nullptr);
    e.BuildTrigTables(Record(0, 480, 640, 480));
    EXPECT_EQ(e.cosTable[0], 0);
    EXPECT_EQ(e.sinTable[1024], 0);
}

TEST(DewarpEngine, RotationRepairedOnlyWhenTheOutputHasASize) {
    DewarpEngine e(nullptr);
    float rotation = 4.0f;
    e.BuildAngleTables(245760, 0, 0, &rotation);
    EXPECT_EQ(rotation, 4.0f);
    e.BuildAngleTables(245760, 640, 480, &rotation);
    EXPECT_EQ(rotation, 0.0f);
    rotation = std::nanf("");
    e.BuildAngleTables(245760, 640, 480, &rotation);
    EXPECT_EQ(rotation, 0.0f);
}

TEST(DewarpEngine, ColumnTables) {
    DewarpEngine e(nullptr);
    ASSERT_TRUE(e.BuildColumnTables(640, 480, kPi / 2));
    EXPECT_EQ(e.columnCos[0], -1024);  // column 0 looks at -pi
    EXPECT_EQ(e.columnSin[0], 0);
    EXPECT_NEAR(e.columnCos[320], 1024, 1);  // halfway round
    EXPECT_NEAR(e.columnSin[160], -1024, 1);
    // The double-width tables start at rotation - pi and advance by pi / W.
    EXPECT_EQ(e.doubleColumnSin[0], -1024);
    EXPECT_NEAR(e.doubleColumnCos[640], 0, 1);
    EXPECT_NEAR(e.doubleColumnSin[640], 1024, 1);
    EXPECT_EQ(e.columnWidth, 640);
}

// The fixed-point matrix is the double one at one common scale (its largest
// entry 2^24), rounded to nearest: every ratio of the double matrix, which
// is all a ray's direction depends on, survives to a few parts in a million.
TEST(DewarpEngine, ViewMatrixFixedPointKeepsTheRays) {
    DewarpEngine e(nullptr);
    const struct {
        double zoom, pan, tilt;
        int width;
    } cases[] = {{10, 0, 0, 640}, {90, 0, 0, 640}, {90, 35, -50, 1920}, {140, -170, -5, 1920}, {3, 80, -89, 34}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        ASSERT_TRUE(e.SetViewMatrix(c.zoom, c.pan, c.tilt, 0, c.width, 1));
        double largest = 0;
        for (const auto& row : e.viewMatrix)
            for (double v : row) largest = std::max(largest, std::fabs(v));
        const double scale = 16777216.0 / largest;
        int32_t biggest = 0;
        for (int i = 0; i < 9; ++i) {
            const double exact = scale * e.viewMatrix[i / 3][i % 3];
            EXPECT_LE(std::fabs(e.viewMatrixFixed[i] - exact), 0.5) << i;
            biggest = std::max(biggest, std::abs(e.viewMatrixFixed[i]));
        }
        EXPECT_EQ(biggest, 16777216);
    }
    // Negative entries round to nearest too (not up): -0.5 away from zero.
    ASSERT_TRUE(e.SetViewMatrix(90, 180, 0, 0, 640, 1));
    EXPECT_EQ(e.viewMatrixFixed[8], -16777216);
    // The first two rows are divided by the focal length (320 for 90 degrees).
    ASSERT_TRUE(e.SetViewMatrix(90, 0, 0, 0, 640, 1));
    EXPECT_EQ(e.viewMatrixFixed[0], 52429);  // 2^24 / 320, rounded
    EXPECT_EQ(e.viewMatrixFixed[4], 52429);
}

TEST(DewarpEngine, ViewMatrixRefusesAnglesThatMakeNoView) {
    DewarpEngine e(nullptr);
    for (double zoom : {0.0, -5.0, 180.0, 400.0, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(zoom);
        EXPECT_FALSE(e.SetViewMatrix(zoom, 0, 0, 0, 640, 1));
        EXPECT_FALSE(e.viewMatrixValid);
    }
    EXPECT_FALSE(e.SetViewMatrix(60, std::nan(""), 0, 0, 640, 1));
    EXPECT_FALSE(e.SetViewMatrix(60, 0, INFINITY, 0, 640, 1));
    EXPECT_FALSE(e.SetViewMatrix(60, 0, 0, 0, 0, 1));
    EXPECT_TRUE(e.SetViewMatrix(60, 0, 0, 0, 640, 1));
}

TEST(DewarpEngine, RotationMatrixOrders) {
    double m[3][3];
    BuildRotationMatrix(0, kPi / 2, 0, m, 1);
    // Ry(pi/2): x goes to z.
    EXPECT_NEAR(m[0][2], -1, 1e-12);
    EXPECT_NEAR(m[2][0], 1, 1e-12);
    double a[3][3], b[3][3];
    BuildRotationMatrix(0.3, 0.2, 0.7, a, 1);
    BuildRotationMatrix(0.3, 0.2, 0.7, b, 0);
    EXPECT_GT(std::abs(a[0][1] - b[0][1]), 1e-3);  // Rz x Rx differs from Rx x Rz
}

TEST(DewarpEngine, RadiusCurveOfTheLinearPolynomialIsLinear) {
    DewarpEngine e(nullptr);
    CameraRecord r = Record(640, 480, 640, 480);
    r.rayCurveOn = 1;
    r.rayCurve[0] = 1;
    e.BuildTrigTables(r);
    ASSERT_TRUE(e.ptzCurve);
    ASSERT_TRUE(e.stripCurve);
    EXPECT_EQ(e.ptzCurveCount, 240);
    EXPECT_EQ(e.stripCurveCount, 240);
    const int n = e.ptzCurveCount;
    for (int k = 0; k <= n; ++k) {
        EXPECT_EQ(e.ptzCurve[k].radius, static_cast<int32_t>(double(k) / n * (n * 64.0))) << k;
    }
    EXPECT_EQ(e.ptzCurve[n].delta, 0);
    EXPECT_EQ(e.ptzCurve[10].delta, e.ptzCurve[11].radius - e.ptzCurve[10].radius);
}

TEST(DewarpEngine, RadiusCurvesOnlyForFisheyesWithTheCurveOn) {
    DewarpEngine e(nullptr);
    CameraRecord r = Record(640, 480, 640, 480);
    r.rayCurveOn = 1;
    r.rayCurve[0] = 1;
    r.lensType = 3;
    e.BuildTrigTables(r);
    EXPECT_FALSE(e.ptzCurve);
    r.lensType = 2;
    r.rayCurveOn = 0;
    e.BuildTrigTables(r);
    EXPECT_FALSE(e.stripCurve);
    // Coefficients that are not numbers give a curve of zeros, not garbage.
    r.rayCurveOn = 1;
    r.rayCurve[0] = std::nanf("");
    e.BuildTrigTables(r);
    ASSERT_TRUE(e.ptzCurve);
    EXPECT_EQ(e.ptzCurve[5].radius, 0);
}

// The sub-view builders' finer tables stand for their functions to half a
// unit, the quarter turn exactly; the source scale follows the sizes.
TEST(DewarpEngine, FineTablesAndSourceScale) {
    DewarpEngine e(nullptr);
    e.BuildTrigTables(Record(640, 480, 1280, 720));
    EXPECT_EQ(e.sourceScaleX, 131072);  // twice as wide
    EXPECT_EQ(e.sourceScaleY, 98304);   // 1.5 times as tall
    float rotation = 0;
    const int32_t L = 245760;
    e.BuildAngleTables(L, 0, 0, &rotation);
    EXPECT_EQ(e.fineScale, L);
    EXPECT_EQ(e.atanQuarterFine, int64_t{L} * 16);  // a quarter turn is L / 16 units
    const auto angle = [&](int j) { return double(e.atanSteps[j] & ((int64_t{1} << 40) - 1)); };
    for (int j = 0; j < 4096; j += 97) {
        const double t = j / 4096.0;
        EXPECT_NEAR(angle(j), L / (8 * std::numbers::pi) * 256 * std::atan(t / (1 - t)), 0.5) << j;
        EXPECT_EQ(angle(j) + double(e.atanSteps[j] >> 40), angle(j + 1)) << j;  // the step to the next
    }
    EXPECT_EQ(angle(4095) + double(e.atanSteps[4095] >> 40), double(e.atanQuarterFine));
    // A lens scale beyond the fine table has none.
    e.BuildAngleTables(int32_t{1} << 30, 0, 0, &rotation);
    EXPECT_EQ(e.fineScale, 0);
    // Sizes that cannot scale leave no scale.
    e.BuildTrigTables(Record(0, 480, 1280, 720));
    EXPECT_EQ(e.sourceScaleX, 0);
}

TEST(DewarpEngine, PixelToPanoramaColumn) {
    DewarpEngine e(nullptr);
    // The centre pixel of an unrotated view looks at the panorama's middle.
    EXPECT_NEAR(e.PixelToPanoramaColumn(320, 240, 640, 480, 3600, 0, 0, 90), 1800, 1e-9);
    // Panned by 90 degrees: a quarter of the panorama further.
    EXPECT_NEAR(e.PixelToPanoramaColumn(320, 240, 640, 480, 3600, 90, 0, 90), 2700, 1e-6);
}

}  // namespace
