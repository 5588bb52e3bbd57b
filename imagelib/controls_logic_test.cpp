/*
 * Table-driven checks of the controls' arithmetic. Each test walks a list of inputs with their
 * expected outputs and streams the input alongside each failure, so the failing row can be found.
 */
#include "imagelib/controls_logic.h"

#include <gtest/gtest.h>

namespace qvdib {
namespace {

TEST(SpinStep, AcceleratesByTicksSinceThePress) {
    struct Case { int ticks, step; };
    // Each pair holds the first and last tick of a band, so every boundary of SpinStepSize is
    // pinned.
    const Case cases[] = {{0, 1},   {2, 1},   {3, 2},   {5, 2},   {6, 3},   {10, 3},
                          {11, 5},  {15, 5},  {16, 10}, {20, 10}, {21, 30}, {25, 30},
                          {26, 50}, {30, 50}, {31, 100}, {35, 100}, {36, 200}, {500, 200}};
    for (const Case& c : cases) EXPECT_EQ(SpinStepSize(c.ticks), c.step) << c.ticks;
}

TEST(SpinStep, AdvancesStopsAtZeroAndHonoursLimits) {
    struct Case {
        int value, step, min, max;
        bool wrap;
        int want;
        bool stop, beep;
    };
    // In {2, -5, 1, 10, wrap}, 2 - 5 = -3 crosses zero, so the timer stops, and -3 is below 1, so
    // it wraps to 10 with no beep. In the last row, 32767 + 200 = 32967 lands above the maximum
    // and is clamped with both stop and beep.
    const Case cases[] = {
        {-3, 1, -10, 10, false, -2, false, false},
        {-1, 1, -10, 10, false, 0, true, false},    // reaches zero
        {-1, 2, -10, 10, false, 1, true, false},    // crosses zero
        {0, 1, -10, 10, false, 1, false, false},    // leaves zero: keeps going
        {0, -1, -10, 10, false, -1, false, false},
        {9, 2, 0, 10, false, 10, true, true},       // past the maximum
        {9, 2, 0, 10, true, 0, false, false},       // wraps to the minimum
        {1, -1, 0, 10, false, 0, true, false},      // reaches zero, which is the minimum
        {1, -5, 0, 10, false, 0, true, true},       // passes the minimum
        {2, -5, 1, 10, false, 1, true, true},       // below the minimum: crossing and limit
        {2, -5, 1, 10, true, 10, true, false},      // crossed zero, wrapped
        {32767, 200, -32768, 32767, false, 32767, true, true},
    };
    for (const Case& c : cases) {
        SpinStepResult r = SpinAdvance(c.value, c.step, c.min, c.max, c.wrap);
        EXPECT_EQ(r.value, c.want) << c.value << "+" << c.step;
        EXPECT_EQ(r.stopTimer, c.stop) << c.value << "+" << c.step;
        EXPECT_EQ(r.beep, c.beep) << c.value << "+" << c.step;
    }
}

TEST(SpinRange, EmptyOrReversedRangesBecome0To100) {
    struct Case { int16_t lo, hi, wantLo, wantHi; };
    // 5..5 is empty and 10..-10 is reversed, so both become 0..100, while a range of one step is
    // kept.
    const Case cases[] = {{5, 5, 0, 100}, {10, -10, 0, 100}, {-120, 120, -120, 120}, {0, 1, 0, 1}};
    for (const Case& c : cases) {
        int16_t lo = c.lo, hi = c.hi;
        SpinNormalizeRange(&lo, &hi);
        EXPECT_EQ(lo, c.wantLo);
        EXPECT_EQ(hi, c.wantHi);
    }
}

// In the sliver row, 1 * 100 / 1000 rounds to 0 and is raised to 1, so offsetY = (100 - 1) / 2 =
// 49. A side of 0 gives a 1 x 1 picture with offsets (0 - 1) / 2 = 0.
TEST(PreviewFitTest, KeepsProportionsAndCentres) {
    struct Case { int w, h, side, pw, ph, ox, oy; };
    const Case cases[] = {
        {640, 480, 100, 100, 75, 0, 12},
        {480, 640, 100, 75, 100, 12, 0},
        {300, 300, 100, 100, 100, 0, 0},
        {1000, 1, 100, 100, 1, 0, 49},   // a sliver keeps one row
        {3, 2, 100, 100, 67, 0, 16},     // rounds like MulDiv
        {640, 480, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        PreviewFit f = FitIntoSquare(c.w, c.h, c.side);
        EXPECT_EQ(f.width, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(f.height, c.ph) << c.w << "x" << c.h;
        EXPECT_EQ(f.offsetX, c.ox) << c.w << "x" << c.h;
        EXPECT_EQ(f.offsetY, c.oy) << c.w << "x" << c.h;
    }
}

// 2 * 100 / 3 is 66.67, which rounds to 67.
TEST(MulDivRoundTest, RoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDivRound(2, 100, 3), 67);
    EXPECT_EQ(MulDivRound(1, 1, 2), 1);
    EXPECT_EQ(MulDivRound(-1, 1, 2), -1);
    EXPECT_EQ(MulDivRound(-5, 3, 2), -8);
    EXPECT_EQ(MulDivRound(7, 7, 0), 0);
    // 2000000000 * 2 overflows an int, so this passes only through the 64-bit product.
    EXPECT_EQ(MulDivRound(2000000000, 2, 4), 1000000000);
}

// Percents outside 0..100 clamp to the ends of the bar.
TEST(ProgressSplitTest, FillsPercentOfTheWidth) {
    EXPECT_EQ(ProgressSplit(40, 200), 80);
    EXPECT_EQ(ProgressSplit(0, 200), 0);
    EXPECT_EQ(ProgressSplit(100, 200), 200);
    EXPECT_EQ(ProgressSplit(150, 200), 200);
    EXPECT_EQ(ProgressSplit(-20, 200), 0);
    // 3.3 pixels truncate to 3.
    EXPECT_EQ(ProgressSplit(33, 10), 3);
    EXPECT_EQ(ProgressSplit(50, 0), 0);
}

TEST(DisplayDepth, WarnsFor256ColoursOrFewer) {
    EXPECT_FALSE(DisplayDepthAcceptable(true, 256, -1));
    EXPECT_FALSE(DisplayDepthAcceptable(true, 16, -1));
    // With a palette size of 0 the display is accepted even though numColors is 256, because on a
    // palette device only the palette size counts.
    EXPECT_TRUE(DisplayDepthAcceptable(true, 0, 256));   // the palette size decides
    EXPECT_FALSE(DisplayDepthAcceptable(false, 0, 256));
    EXPECT_FALSE(DisplayDepthAcceptable(false, 0, 1));
    EXPECT_TRUE(DisplayDepthAcceptable(false, 0, -1));   // true colour
    EXPECT_TRUE(DisplayDepthAcceptable(false, 0, 65536));
    EXPECT_TRUE(DisplayDepthAcceptable(false, 0, 0));
}

}  // namespace
}  // namespace qvdib
