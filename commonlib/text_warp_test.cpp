// Where warped text goes: points of the text's box carried into the band
// between two polylines.
#include <gtest/gtest.h>

#include "commonlib/text_warp.h"

using qvcomm::WarpBand;
using qvcomm::WarpPoint;
using qvcomm::WarpTextPoint;

namespace {

TEST(WarpTextPoint, StraightBandStretchesTheBoxOverItsLength) {
    // Two horizontal two-point polylines, 100 units apart; a 50 x 20 box.
    const WarpPoint upper[] = {{20, 30}, {220, 30}};
    const WarpPoint lower[] = {{20, 130}, {220, 130}};
    const WarpBand band{upper, 2, lower, 2};
    const struct {
        int32_t x, y;
        WarpPoint expected;
    } cases[] = {
        {0, 0, {20, 30}},   {50, 20, {220, 130}}, {25, 10, {120, 80}}, {10, 5, {60, 55}},
        {50, 0, {220, 30}}, {0, 20, {20, 130}},   {-4, 10, {20, 80}},  {60, 10, {220, 80}},
    };
    for (const auto& c : cases) {
        const WarpPoint got = WarpTextPoint(c.x, c.y, 50, 20, band);
        EXPECT_EQ(got.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_EQ(got.y, c.expected.y) << c.x << "," << c.y;
    }
}

TEST(WarpTextPoint, OnePointPolylinesPinTheirSideOfTheBand) {
    const WarpPoint upper[] = {{10, 10}};
    const WarpPoint lower[] = {{40, 60}, {90, 60}, {140, 60}};
    const WarpBand band{upper, 1, lower, 3};
    for (int32_t x : {0, 7, 33, 50}) {
        const WarpPoint top = WarpTextPoint(x, 0, 50, 20, band);
        EXPECT_EQ(top.x, 10);
        EXPECT_EQ(top.y, 10);
        const WarpPoint bottom = WarpTextPoint(x, 20, 50, 20, band);
        EXPECT_EQ(bottom.x, 40 + 2 * x);
        EXPECT_EQ(bottom.y, 60);
    }
}

TEST(WarpTextPoint, BandsFollowEveryPolylinePointAndTruncateTowardZero) {
    // An arch: the middle of the text rises, its ends stay down.
    const WarpPoint upper[] = {{0, -40}, {100, -80}, {200, -40}};
    const WarpPoint lower[] = {{0, 0}, {100, -40}, {200, 0}};
    const WarpBand band{upper, 3, lower, 3};
    const WarpPoint middle = WarpTextPoint(50, 10, 100, 20, band);
    EXPECT_EQ(middle.x, 100);
    EXPECT_EQ(middle.y, -60);
    const WarpPoint quarter = WarpTextPoint(25, 5, 100, 20, band);  // 1/4 of the way: (50, -60 .. -20)
    EXPECT_EQ(quarter.x, 50);
    EXPECT_EQ(quarter.y, -50);
    // A third of the way along and down: (66.7, -53.3), truncated toward zero.
    const WarpPoint odd = WarpTextPoint(1, 1, 3, 3, band);
    EXPECT_EQ(odd.x, 66);
    EXPECT_EQ(odd.y, -53);
}

TEST(WarpBandValid, EveryPolylineNeedsAPoint) {
    const WarpPoint p[] = {{0, 0}};
    EXPECT_TRUE(qvcomm::WarpBandValid({p, 1, p, 1}));
    EXPECT_FALSE(qvcomm::WarpBandValid({p, 0, p, 1}));
    EXPECT_FALSE(qvcomm::WarpBandValid({p, 1, p, -2}));
    EXPECT_FALSE(qvcomm::WarpBandValid({nullptr, 1, p, 1}));
}

}  // namespace
