// The cubic resampler: kernel and tap weights, edges that stay inside the
// source, and whole pictures against a pixel-by-pixel reference written
// straight from the filter's definition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "commonlib/cubic_zoom.h"

using namespace qvcomm;

namespace {

// Each expected value follows from one of the kernel's two pieces. At 0.5 the inner piece gives
// 0.0625 - 0.25 + 2/3 = 23/48. At 1.5 the outer piece gives 0.5^3 / 6 = 1/48. From 2 outward the
// value is 0, and the negative arguments check that the kernel is even.
TEST(BSplineKernel, ValuesAcrossItsSupport) {
    const struct {
        double x, value;
    } cases[] = {{0, 2.0 / 3}, {0.5, 23.0 / 48}, {-0.5, 23.0 / 48}, {1, 1.0 / 6}, {-1, 1.0 / 6},
                 {1.5, 1.0 / 48}, {-1.5, 1.0 / 48}, {2, 0}, {-2, 0}, {3.7, 0}};
    for (const auto& c : cases) EXPECT_NEAR(BSplineKernel(c.x), c.value, 1e-15) << c.x;
}

// A single tap as a pair, so the expected taps of an output can be written as a list and compared
// in order.
struct Tap {
    int32_t index;
    double weight;
};

// Copies the taps of one output out of the flat start/index/weight arrays, in the order
// BuildAxisTaps stored them: by rising j, before mirroring.
std::vector<Tap> TapsOf(const AxisTaps& taps, int32_t output) {
    std::vector<Tap> v;
    for (int32_t t = taps.start[output]; t < taps.start[output + 1]; ++t) v.push_back({taps.index[t], taps.weight[t]});
    return v;
}

// At scale 1 the centre of output i is i, and the taps run from trunc(i - 1.5) to trunc(i + 2.5) -
// 1. Output 5 gets 3 ... 6 weighted B(-1.5), B(-0.5), B(0.5), B(1.5), which already sum to 1, so
// nothing is normalised.
TEST(AxisTaps, SameSizeSmoothsAndMovesHalfAPixelTowardZero) {
    AxisTaps taps;
    ASSERT_TRUE(BuildAxisTaps(10, 10, &taps));
    const struct {
        int32_t output;
        std::vector<Tap> expected;
    } cases[] = {
        // Inside: i - 2 ... i + 1 with 1/48, 23/48, 23/48, 1/48.
        {5, {{3, 1.0 / 48}, {4, 23.0 / 48}, {5, 23.0 / 48}, {6, 1.0 / 48}}},
        {2, {{0, 1.0 / 48}, {1, 23.0 / 48}, {2, 23.0 / 48}, {3, 1.0 / 48}}},
        // The right edge mirrors index 10 back onto 9.
        {9, {{7, 1.0 / 48}, {8, 23.0 / 48}, {9, 23.0 / 48}, {9, 1.0 / 48}}},
        // The left edge: trunc(-1.5) = -1 drops a tap; the rest is normalised.
        {0, {{1, 23.0 / 47}, {0, 23.0 / 47}, {1, 1.0 / 47}}},
        {1, {{0, 23.0 / 47}, {1, 23.0 / 47}, {2, 1.0 / 47}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::vector<Tap> got = TapsOf(taps, c.output);
        // The sizes are asserted first so that a missing or extra tap stops the case before the
        // loop reads past the end of expected.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].index, c.expected[k].index) << k;
            EXPECT_NEAR(got[k].weight, c.expected[k].weight, 1e-15) << k;
        }
    }
}

// Scale 1/4 makes the half-width 8 and divides the kernel argument by 4. Output 8 has centre 32,
// so j runs from trunc(24.5) = 24 to trunc(40.5) - 1 = 39. That is sixteen taps, within the 2 * 8
// + 2 = 18 the builder allows per output.
TEST(AxisTaps, ShrinkingByFourWidensTheFilterOverEightPixelsEachSide) {
    AxisTaps taps;
    ASSERT_TRUE(BuildAxisTaps(16, 64, &taps));
    const std::vector<Tap> got = TapsOf(taps, 8);  // centre 32
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got.front().index, 24);
    EXPECT_EQ(got.back().index, 39);
    // The weights are compared with the formula without normalising, so the test passes only if
    // these sixteen samples already sum to 1 within the tolerance.
    for (const Tap& t : got)
        EXPECT_NEAR(t.weight, BSplineKernel((t.index - 32 + 0.5) / 4) / 4, 1e-15) << t.index;
}

// The cases mix enlarging, shrinking, one-pixel inputs and shrinks far beyond the input's size,
// where most taps fall outside and must be mirrored back. For 1 from 1000 the half-width is 2000,
// so j runs from -1999 to 1999.
TEST(AxisTaps, EveryTapLiesInsideTheSourceAndWeightsSumToOne) {
    const struct {
        int32_t outputs, inputs;
    } cases[] = {{1, 1}, {5, 1}, {1, 5}, {1, 100}, {3, 2}, {7, 3}, {2, 17}, {1000, 3}, {1, 1000}, {4, 16}, {640, 480},
                 {31, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputs << " from " << c.inputs);
        AxisTaps taps;
        ASSERT_TRUE(BuildAxisTaps(c.outputs, c.inputs, &taps));
        for (int32_t i = 0; i < c.outputs; ++i) {
            const std::vector<Tap> got = TapsOf(taps, i);
            ASSERT_FALSE(got.empty()) << i;
            double sum = 0;
            for (const Tap& t : got) {
                ASSERT_GE(t.index, 0) << i;
                ASSERT_LT(t.index, c.inputs) << i;
                // The B-spline is never negative, so no weight may be negative either, before or
                // after normalising.
                EXPECT_GE(t.weight, 0.0);
                sum += t.weight;
            }
            EXPECT_NEAR(sum, 1.0, 1e-12) << i;
        }
    }
    // Zero or negative lengths must be refused; BuildAxisTaps checks them before it allocates
    // anything.
    AxisTaps none;
    EXPECT_FALSE(BuildAxisTaps(0, 5, &none));
    EXPECT_FALSE(BuildAxisTaps(5, 0, &none));
    EXPECT_FALSE(BuildAxisTaps(-1, 5, &none));
}

// Applies the two mirrors one at a time until the index lands inside the input. The guard bounds
// the loop, which is why only small j are compared with it.
int32_t NaiveMirror(int64_t j, int32_t n) {
    for (int guard = 0; guard < 1000000 && (j < 0 || j >= n); ++guard) j = j < 0 ? -j : 2 * int64_t{n} - j - 1;
    return static_cast<int32_t>(j);
}

TEST(MirrorIndex, FoldsLikeRepeatedMirrorsAndStaysInside) {
    const struct {
        int64_t j;
        int32_t n, expected;
    } cases[] = {{-1, 5, 1}, {-4, 5, 4}, {5, 5, 4}, {6, 5, 3}, {9, 5, 0}, {-1, 1, 0}, {1, 1, 0},
                 {-7, 3, 2}, {3, 2, 0}, {-5, 2, 1}, {0, 7, 0}, {6, 7, 6}};
    for (const auto& c : cases) EXPECT_EQ(MirrorIndex(c.j, c.n), c.expected) << c.j << " in " << c.n;
    // Covers every index from -60 to 60 for lengths 1 to 9, so MirrorIndex's single modulo by 2n -
    // 1 and one fold must agree with repeated mirroring over several periods. For example, with n
    // = 3, -7 goes to 7, then to 6 - 7 - 1 = -2, then to 2.
    for (int32_t n = 1; n <= 9; ++n)
        for (int64_t j = -60; j <= 60; ++j) ASSERT_EQ(MirrorIndex(j, n), NaiveMirror(j, n)) << j << " in " << n;
    // An index of 2^40 would take the naive loop far too long, so here only the range is checked.
    for (int64_t j : {int64_t{1} << 40, -(int64_t{1} << 40), int64_t{123456789}}) {
        const int32_t folded = MirrorIndex(j, 3);
        EXPECT_TRUE(folded >= 0 && folded < 3) << j;
    }
}

// A tightly packed picture, or one with rows padded to 4 bytes.
struct Picture {
    int32_t width, height;
    size_t stride;
    std::vector<uint8_t> bits;
    // Padding rounds 3w bytes up to a multiple of 4 (5 pixels give 16 bytes), so CubicZoom is run
    // with a stride longer than its row. The reference passes write unpadded pictures instead.
    Picture(int32_t w, int32_t h, bool padded = true)
        : width(w), height(h), stride(padded ? ((3 * w + 3) & ~3) : 3 * w), bits(stride * h, 0) {}
    uint8_t* at(int32_t x, int32_t y) { return bits.data() + stride * y + 3 * x; }
    Rgb24Rows rows() { return Rgb24Rows{bits.data(), stride, width, height}; }
};

// Independent random bytes per channel, so a misplaced tap or channel shows up as a mismatch.
Picture Noise(int32_t w, int32_t h, unsigned seed) {
    Picture p(w, h);
    std::mt19937 random(seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) p.at(x, y)[c] = static_cast<uint8_t>(random() & 0xFF);
    return p;
}

// One pass, pixel by pixel, from the definition.
Picture ReferencePass(Picture& in, int32_t outW, int32_t outH, bool horizontal) {
    // The dimension not being resampled must equal the input's, since the inner loop reads the
    // input with the same k it writes.
    Picture out(outW, outH, false);
    const int32_t nIn = horizontal ? in.width : in.height;
    const int32_t nOut = horizontal ? outW : outH;
    const double scale = static_cast<double>(nOut) / nIn;
    const double width = scale < 1 ? 2.0 / scale : 2.0;
    const double fscale = scale < 1 ? 1.0 / scale : 1.0;
    // Uses the same tap rule as BuildAxisTaps, but without its cap on taps per output and with
    // NaiveMirror, so the check does not share that code.
    for (int32_t i = 0; i < nOut; ++i) {
        const double center = i / scale;
        const auto left = static_cast<int64_t>(center - width + 0.5);
        const auto right = static_cast<int64_t>(center + width + 0.5);
        std::vector<Tap> taps;
        double sum = 0;
        for (int64_t j = left; j < right; ++j) {
            const double w = BSplineKernel((j - center + 0.5) / fscale) / fscale;
            taps.push_back({NaiveMirror(j, nIn), w});
            sum += w;
        }
        if (sum != 0 && sum != 1)
            for (Tap& t : taps) t.weight /= sum;
        const int32_t across = horizontal ? outH : outW;
        for (int32_t k = 0; k < across; ++k)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (const Tap& t : taps) v += t.weight * (horizontal ? in.at(t.index, k) : in.at(k, t.index))[c];
                // Rounds and clamps the way CubicZoom's ToByte does. With the same taps added in
                // the same order, the sums come out identical, which is why the comparison below
                // is exact.
                const int r = static_cast<int>(v + 0.5);
                (horizontal ? out.at(i, k) : out.at(k, i))[c] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
            }
    }
    return out;
}

// CubicZoom filters across rows first only when the target has fewer rows than the source, and it
// rounds to bytes between the passes. Each case's flag must follow that rule: 3x9 to 12x2 is
// vertical first since 2 < 9, while equal heights go along rows first.
TEST(CubicZoom, MatchesTheReferenceInThePassOrderOfEachDirection) {
    const struct {
        int32_t fromW, fromH, toW, toH;
        bool verticalFirst;
    } cases[] = {
        {5, 4, 9, 7, false},   // higher: along rows first
        {13, 11, 6, 5, true},  // lower: along columns first
        {8, 8, 8, 8, false},
        {3, 9, 12, 2, true},
        {1, 5, 4, 5, false},   // one pixel wide
        {17, 1, 3, 6, false},  // one pixel high
        {64, 48, 16, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromW << "x" << c.fromH << " to " << c.toW << "x" << c.toH);
        Picture from = Noise(c.fromW, c.fromH, static_cast<unsigned>(c.fromW * 31 + c.toH));
        Picture to(c.toW, c.toH);
        ASSERT_TRUE(CubicZoom(from.rows(), to.rows()));
        // The reference also rounds its intermediate picture to bytes, so exact equality holds
        // only when its passes run in CubicZoom's order.
        Picture expected = c.verticalFirst
                               ? [&] {
                                     Picture m = ReferencePass(from, c.fromW, c.toH, false);
                                     return ReferencePass(m, c.toW, c.toH, true);
                                 }()
                               : [&] {
                                     Picture m = ReferencePass(from, c.toW, c.fromH, true);
                                     return ReferencePass(m, c.toW, c.toH, false);
                                 }();
        for (int32_t y = 0; y < c.toH; ++y)
            for (int32_t x = 0; x < c.toW; ++x)
                for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(to.at(x, y)[ch], expected.at(x, y)[ch]) << x << "," << y;
    }
}

// Normalised weights sum to 1, so a constant channel reproduces itself. This includes 255 at the
// clamp, and edges where every tap is mirrored, as when a 1x1 source is enlarged to 50x7.
TEST(CubicZoom, FlatPicturesStayFlatAtEveryEdge) {
    const struct {
        int32_t fromW, fromH, toW, toH;
    } cases[] = {{40, 40, 10, 10}, {3, 3, 1, 1}, {1, 1, 50, 7}, {2, 300, 9, 3}, {7, 5, 7, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromW << "x" << c.fromH << " to " << c.toW << "x" << c.toH);
        Picture from(c.fromW, c.fromH);
        for (int32_t y = 0; y < c.fromH; ++y)
            for (int32_t x = 0; x < c.fromW; ++x) {
                from.at(x, y)[0] = 10;
                from.at(x, y)[1] = 200;
                from.at(x, y)[2] = 255;
            }
        Picture to(c.toW, c.toH);
        ASSERT_TRUE(CubicZoom(from.rows(), to.rows()));
        for (int32_t y = 0; y < c.toH; ++y)
            for (int32_t x = 0; x < c.toW; ++x) {
                ASSERT_EQ(to.at(x, y)[0], 10);
                ASSERT_EQ(to.at(x, y)[1], 200);
                ASSERT_EQ(to.at(x, y)[2], 255);
            }
    }
}

// A zero width, a negative height and a null bits pointer must each make CubicZoom return false.
TEST(CubicZoom, RefusesEmptyPictures) {
    Picture from(4, 4), to(2, 2);
    EXPECT_FALSE(CubicZoom(Rgb24Rows{from.bits.data(), from.stride, 0, 4}, to.rows()));
    EXPECT_FALSE(CubicZoom(from.rows(), Rgb24Rows{to.bits.data(), to.stride, 2, -1}));
    EXPECT_FALSE(CubicZoom(Rgb24Rows{nullptr, 12, 4, 4}, to.rows()));
}

}  // namespace
