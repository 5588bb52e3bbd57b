// Gradient maths on plain records: evaluation and blends, colour-space
// conversions at their edges, record checks, the preview picture and the
// table-driven square root.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imagelib/gradient_math.h"

using namespace qvdib;

namespace {

// A record of n segments in a buffer of the right size.
class Record {
public:
    // The buffer always holds at least one segment, so a test can set a count of zero or below and
    // still have storage behind get().
    explicit Record(int32_t n) : bytes_(GradientRecordBytes(n < 1 ? 1 : n)) {
        get()->segmentCount = n;
    }
    GradientRecord* get() { return reinterpret_cast<GradientRecord*>(bytes_.data()); }
    GradientSegment& operator[](int k) { return get()->segments[k]; }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

void SetSegment(GradientSegment& s, double left, double middle, double right, std::initializer_list<double> c0,
                std::initializer_list<double> c1, int32_t blend = GRADIENT_BLEND_LINEAR,
                int32_t coloring = GRADIENT_COLORING_RGB) {
    s.left = left;
    s.middle = middle;
    s.right = right;
    std::copy(c0.begin(), c0.end(), s.leftColor);
    std::copy(c1.begin(), c1.end(), s.rightColor);
    s.blendType = blend;
    s.coloring = coloring;
}

GradientColor At(GradientRecord* g, double position) {
    // Starts at -9 so any channel the call fails to write stands out.
    GradientColor c{-9, -9, -9, -9};
    EXPECT_TRUE(GradientColorAt(g, position, &c));
    return c;
}

TEST(GradientColorAt, LinearBlackToWhiteAndPositionsOutsideTheRange) {
    Record g(1);
    // Middle 0.5 makes the blend linear. At position 0.25 the factor is 0.25, and alpha is 1 +
    // 0.25 × (0.5 - 1) = 0.875. Positions past either end clamp, and NaN reads as 0.
    SetSegment(g[0], 0, 0.5, 1, {0, 0, 0, 1}, {1, 1, 1, 0.5});
    const struct {
        double position, grey, alpha;
    } cases[] = {
        {0.25, 0.25, 0.875}, {0.75, 0.75, 0.625}, {0.0, 0.0, 1.0}, {1.0, 1.0, 0.5},
        {1.5, 1.0, 0.5},     {-0.2, 0.0, 1.0},   {std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const GradientColor got = At(g.get(), c.position);
        EXPECT_NEAR(got.red, c.grey, 1e-12);
        EXPECT_NEAR(got.green, c.grey, 1e-12);
        EXPECT_NEAR(got.blue, c.grey, 1e-12);
        EXPECT_NEAR(got.alpha, c.alpha, 1e-12);
    }
}

TEST(GradientColorAt, BlendTypesAtAQuarterOfTheSegment) {
    // Middle 0.5 gives the linear factor 0.25 at 0.25; curved with middle
    // 0.25 raises to ln 0.5 / ln 0.25 = 1/2.
    const struct {
        int32_t blend;
        double middle, expected;
    } cases[] = {
        {GRADIENT_BLEND_LINEAR, 0.5, 0.25},
        {GRADIENT_BLEND_CURVED, 0.5, 0.25},
        {GRADIENT_BLEND_CURVED, 0.25, 0.5},
        {GRADIENT_BLEND_SINE, 0.5, (1.0 - std::sqrt(0.5)) / 2.0},
        {GRADIENT_BLEND_SPHERE_INCREASING, 0.5, std::sqrt(1.0 - 0.75 * 0.75)},
        {GRADIENT_BLEND_SPHERE_DECREASING, 0.5, 1.0 - std::sqrt(1.0 - 0.25 * 0.25)},
        {77, 0.5, 0.25},  // unknown blends are linear
        {GRADIENT_BLEND_LINEAR, 0.0, 0.625},
        {GRADIENT_BLEND_LINEAR, 1.0, 0.125},
    };
    // Sine gives sin(-π/2 + π/4) = -√0.5, hence (1 - √0.5) / 2. Sphere increasing squares 0.25 - 1
    // = -0.75. Middle 0 puts 0.25 on the right side, 0.5 + 0.5 × 0.25 = 0.625; middle 1 puts it on
    // the left, 0.5 × 0.25 = 0.125.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend << " middle " << c.middle);
        Record g(1);
        SetSegment(g[0], 0, c.middle, 1, {0, 0, 0, 1}, {1, 1, 1, 1}, c.blend);
        EXPECT_NEAR(At(g.get(), 0.25).red, c.expected, 1e-12);
    }
}

TEST(GradientColorAt, DegenerateSegmentsGiveColoursInsideTheRange) {
    // A segment shorter than 1e-10 is evaluated at its middle.
    Record g(1);
    SetSegment(g[0], 0.4, 0.4, 0.4, {0, 0, 0, 1}, {1, 1, 1, 1});
    EXPECT_NEAR(At(g.get(), 0.4).red, 0.5, 1e-12);
    // A curved blend whose middle sits on the right end, or lies outside the
    // segment, still gives a factor in 0 ... 1.
    for (double middle : {1.0, 1.5, -0.5}) {
        SCOPED_TRACE(middle);
        // Middle 1.5 clamps to 1 and -0.5 to 0. The curved blend then moves both 1e-10 inside the
        // ends, so its exponent stays finite.
        SetSegment(g[0], 0, middle, 1, {0, 0, 0, 1}, {1, 1, 1, 1}, GRADIENT_BLEND_CURVED);
        for (double p : {0.0, 0.3, 0.99, 1.0}) {
            const double r = At(g.get(), p).red;
            EXPECT_TRUE(r >= 0.0 && r <= 1.0) << p << " gives " << r;
        }
    }
}

TEST(GradientColorAt, PicksTheContainingSegmentElseTheLast) {
    Record g(2);
    SetSegment(g[0], 0.0, 0.15, 0.3, {1, 0, 0, 1}, {1, 0, 0, 1});
    // Nothing covers 0.3 ... 0.6, so 0.45 falls through to the last segment.
    SetSegment(g[1], 0.6, 0.8, 1.0, {0, 0, 1, 1}, {0, 0, 1, 1});
    EXPECT_EQ(At(g.get(), 0.2).red, 1.0);
    EXPECT_EQ(At(g.get(), 0.7).blue, 1.0);
    EXPECT_EQ(At(g.get(), 0.45).blue, 1.0);  // in the gap
}

TEST(GradientColorAt, HsvColouringTurnsTheHueEitherWay) {
    const struct {
        int32_t coloring;
        double red, green, blue;
    } cases[] = {
        {GRADIENT_COLORING_HSV_CW, 0, 1, 0},   // red, yellow, green, ... blue
        {GRADIENT_COLORING_HSV_CCW, 1, 0, 1},  // red, magenta, blue
        {5, 0, 1, 0},                          // other non-zero values turn as increasing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coloring);
        Record g(1);
        SetSegment(g[0], 0, 0.5, 1, {1, 0, 0, 1}, {0, 0, 1, 1}, GRADIENT_BLEND_LINEAR, c.coloring);
        // Blue is hue 2/3: halfway is hue 1/3 one way, 5/6 the other.
        const GradientColor got = At(g.get(), 0.5);
        EXPECT_NEAR(got.red, c.red, 1e-9);
        EXPECT_NEAR(got.green, c.green, 1e-9);
        EXPECT_NEAR(got.blue, c.blue, 1e-9);
    }
}

TEST(GradientColorAt, RefusesRecordsWithoutUsableSegments) {
    // The colour must still read 7 after every refusal, which shows that nothing was written.
    GradientColor c{7, 7, 7, 7};
    EXPECT_FALSE(GradientColorAt(nullptr, 0.5, &c));
    // Zero, negative counts down to INT32_MIN, and one past kMaxGradientSegments must all be
    // refused.
    for (int32_t n : {0, -1, kMaxGradientSegments + 1, std::numeric_limits<int32_t>::min()}) {
        Record g(1);
        g.get()->segmentCount = n;
        EXPECT_FALSE(GradientColorAt(g.get(), 0.5, &c)) << n;
    }
    EXPECT_EQ(c.red, 7);
}

TEST(CheckGradientBytes, CountAndSizeAreCheckedBeforeAnythingIsRead) {
    Record g(3);
    const size_t full = GradientRecordBytes(3);
    EXPECT_EQ(CheckGradientBytes(g.bytes().data(), full), full);
    // Extra bytes are accepted; the result is the size three segments need.
    EXPECT_EQ(CheckGradientBytes(g.bytes().data(), full + 50), full);
    EXPECT_EQ(CheckGradientBytes(g.bytes().data(), full - 1), 0u);
    EXPECT_EQ(CheckGradientBytes(g.bytes().data(), 39), 0u);
    EXPECT_EQ(CheckGradientBytes(nullptr, full), 0u);
    // Each bad count is refused even though the buffer could hold three segments. For 0x7FFFFFFF,
    // the count check runs before any size is computed from it.
    for (int32_t n : {0, -3, kMaxGradientSegments + 1, 0x7FFFFFFF}) {
        g.get()->segmentCount = n;
        EXPECT_EQ(CheckGradientBytes(g.bytes().data(), full), 0u) << n;
    }
}

TEST(Hls, ConvertsBackAndForthAndShiftsHue) {
    const struct {
        double r, g, b, hue, lightness, saturation;
    } cases[] = {
        {1, 0, 0, 1.0, 0.5, 1},       // red sits at the end of the circle
        {1, 1, 0, 1.0 / 6, 0.5, 1},   // yellow
        {0, 1, 0, 2.0 / 6, 0.5, 1},   // green
        {0, 0, 1, 4.0 / 6, 0.5, 1},   // blue
        {1, 0, 1, 5.0 / 6, 0.5, 1},   // magenta
        {0.5, 0.5, 0.5, kUndefinedHue, 0.5, 0},
        {0.8, 0.4, 0.4, 1.0, 0.6, 0.5},
    };
    // For (0.8, 0.4, 0.4) lightness is 0.6, and above 0.5 saturation is 0.4 / (2 - 1.2) = 0.5.
    // Green is the minimum, so hue is 5 + 0.4 / 0.4 = 6 sixths, the same as red.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        double h, l, s, r, g, b;
        RgbToHls(c.r, c.g, c.b, &h, &l, &s);
        EXPECT_NEAR(h, c.hue, 1e-12);
        EXPECT_NEAR(l, c.lightness, 1e-12);
        EXPECT_NEAR(s, c.saturation, 1e-12);
        HlsToRgb(h, l, s, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
    }
    // Whole turns and NaN shifts change nothing; greys never take a hue.
    for (double shift : {0.0, 1.0, -1.0, 3.0, std::numeric_limits<double>::quiet_NaN()}) {
        // Whole-turn shifts wrap back to the same hue and ByteOf rounds to nearest, so every byte
        // must come back unchanged.
        for (int v = 0; v < 256; v += 15) {
            uint8_t r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(255 - v), b = static_cast<uint8_t>(v / 2);
            ShiftByteHue(&r, &g, &b, shift);
            EXPECT_EQ(r, v);
            EXPECT_EQ(g, 255 - v);
            EXPECT_EQ(b, v / 2);
        }
    }
    uint8_t r = 200, g = 200, b = 200;
    ShiftByteHue(&r, &g, &b, 0.3);
    EXPECT_EQ(r, 200);
    // Red has hue 1; adding 1/3 wraps to 1/3, which is pure green.
    r = 255, g = 0, b = 0;
    ShiftByteHue(&r, &g, &b, 1.0 / 3);  // red to green
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 0);
}

TEST(ShiftGradientHls, RewritesEndColoursOnlyWhenTheCountsMatch) {
    Record source(2), destination(2);
    SetSegment(source[0], 0, 0.5, 0.5, {1, 0, 0, 0.3}, {0.5, 0.5, 0.5, 1});
    SetSegment(source[1], 0.5, 0.75, 1, {0, 0, 1, 1}, {0.2, 0.1, 0.1, 1}, GRADIENT_BLEND_SINE);
    // The destination starts as a byte copy of the source, so the fields the shift leaves alone
    // can be checked against their old values.
    std::memcpy(destination.get(), source.get(), GradientRecordBytes(2));
    ASSERT_TRUE(ShiftGradientHls(destination.get(), source.get(), 1.0 / 3 + 2.0, 0.0, 0.0));
    EXPECT_NEAR(destination[0].leftColor[0], 0.0, 1e-12);  // red to green, two whole turns ignored
    EXPECT_NEAR(destination[0].leftColor[1], 1.0, 1e-12);
    EXPECT_EQ(destination[0].leftColor[3], 0.3);           // alpha stays
    EXPECT_NEAR(destination[0].rightColor[0], 0.5, 1e-12); // grey stays grey
    EXPECT_NEAR(destination[1].leftColor[0], 1.0, 1e-12);  // blue to red
    EXPECT_EQ(destination[1].blendType, GRADIENT_BLEND_SINE);

    // Lightness and saturation are clamped.
    ASSERT_TRUE(ShiftGradientHls(destination.get(), source.get(), 0.0, 0.0, 5.0));
    // Lightness 0 + 5 clamps to 1, which is white whatever the hue, so the former blue end gets
    // red and blue channels of 1.
    EXPECT_NEAR(destination[1].leftColor[2], 1.0, 1e-12);
    EXPECT_NEAR(destination[1].leftColor[0], 1.0, 1e-12);

    Record other(3);
    // A snapshot taken before the two refusals. Both must leave every byte as it was, once the
    // test restores the count it cleared itself.
    std::vector<uint8_t> before(destination.bytes());
    EXPECT_FALSE(ShiftGradientHls(destination.get(), other.get(), 0.5, 0, 0));
    Record empty(1);
    empty.get()->segmentCount = 0;
    destination.get()->segmentCount = 0;
    EXPECT_FALSE(ShiftGradientHls(destination.get(), empty.get(), 0.5, 0, 0));
    destination.get()->segmentCount = 2;
    EXPECT_EQ(destination.bytes(), before);
}

TEST(FloatHsv, GreysHaveNoHueAndHuesWrap) {
    const struct {
        float r, g, b, hue, saturation, value;
    } cases[] = {
        {0, 0, 0, -1, 0, 0},
        {0.5f, 0.5f, 0.5f, -1, 0, 0.5f},
        {1, 1, 1, -1, 0, 1},
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 1.0f / 3, 1, 1},
        {0, 0, 1, 2.0f / 3, 1, 1},
        {1, 0, 0.5f, 1 - 1.0f / 12, 1, 1},
    };
    // For (1, 0, 0.5) red is largest, and 60 × (0 - 0.5) = -30 degrees folds to 330, which is
    // 11/12.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        float h, s, v;
        FloatRgbToHsv(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_NEAR(h, c.hue, 1e-6);
        EXPECT_NEAR(s, c.saturation, 1e-6);
        EXPECT_NEAR(v, c.value, 1e-6);
    }
    const struct {
        float hue, r, g, b;
    } back[] = {
        {0, 1, 0, 0}, {1, 1, 0, 0}, {-0.25f, 0.5f, 0, 1}, {0.75f, 0.5f, 0, 1},
        {5.0f / 6, 1, 0, 1}, {1.0f / 3, 0, 1, 0}, {2.5f, 0, 1, 1},
    };
    // Hues outside 0 ... 1 wrap: -0.25 is 0.75, giving (0.5, 0, 1), and 2.5 is 0.5, cyan. Hue 1 is
    // red, like 0.
    for (const auto& c : back) {
        SCOPED_TRACE(c.hue);
        float r, g, b;
        FloatHsvToRgb(c.hue, 1, 1, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-5);
        EXPECT_NEAR(g, c.g, 1e-5);
        EXPECT_NEAR(b, c.b, 1e-5);
    }
    float r, g, b;
    // Zero saturation puts the value on every channel, whatever the hue.
    FloatHsvToRgb(0.3f, 0, 0.4f, &r, &g, &b);
    EXPECT_EQ(r, 0.4f);
    EXPECT_EQ(b, 0.4f);
}

// Corrects the double root both ways in 64 bits, so (r + 1)² cannot overflow near 2^31.
int32_t ReferenceSqrt(int64_t x) {
    auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(x)));
    while (r * r > x) --r;
    while ((r + 1) * (r + 1) <= x) ++r;
    return static_cast<int32_t>(r);
}

TEST(TableSqrt, KnownValues) {
    const struct {
        int32_t x, root;
    } cases[] = {{0, 0}, {1, 1}, {255, 15}, {256, 16}, {65535, 255}, {65536, 256},
                 {2147483647, 46340}, {46340 * 46340, 46340}, {46340 * 46340 - 1, 46339}, {-1, 0},
                 {std::numeric_limits<int32_t>::min(), 0}};
    // 46340² = 2147395600 is the largest square below 2^31, so both it and 2^31 - 1 give 46340,
    // and one less gives 46339.
    for (const auto& c : cases) EXPECT_EQ(TableSqrt(c.x), c.root) << c.x;
}

TEST(TableSqrt, SweepMatchesTheFloorOfTheRoot) {
    // Every value of the table and single-step branches, every square and
    // its neighbours up to 2^31 - 1, and a stride through the rest.
    for (int32_t x = 0; x < (1 << 20); ++x) ASSERT_EQ(TableSqrt(x), ReferenceSqrt(x)) << x;
    // Each square and its two neighbours check the final minus-one correction. The last k, 46341,
    // is cut off at 2^31 - 1.
    for (int64_t k = 1; k <= 46341; ++k)
        for (int64_t x = k * k - 1; x <= k * k + 1 && x <= 0x7FFFFFFF; ++x)
            ASSERT_EQ(TableSqrt(static_cast<int32_t>(x)), ReferenceSqrt(x)) << x;
    // Steps through the rest of the range in strides of 7919.
    for (int64_t x = 1 << 20; x <= 0x7FFFFFFF; x += 7919)
        ASSERT_EQ(TableSqrt(static_cast<int32_t>(x)), ReferenceSqrt(x)) << x;
    // Two below to one above each power of two, where TableSqrt changes its shift or its number of
    // Newton steps.
    for (int shift = 8; shift < 31; ++shift)
        for (int64_t x = (int64_t{1} << shift) - 2; x <= (int64_t{1} << shift) + 1; ++x)
            ASSERT_EQ(TableSqrt(static_cast<int32_t>(x)), ReferenceSqrt(x)) << x;
}

// Preview rows of width x height, 24 bits, padded to 4 bytes.
struct Preview {
    int width, height;
    size_t stride;
    std::vector<uint8_t> bits;
    // Rows are 3 bytes per pixel rounded up to a multiple of 4: 8 pixels take 24 bytes and 1 pixel
    // takes 4. The fill of 0xEE shows any byte the renderer leaves alone.
    Preview(int w, int h) : width(w), height(h), stride((3 * w + 3) & ~3), bits(stride * h, 0xEE) {}
    const uint8_t* at(int x, int row) const { return bits.data() + stride * row + 3 * x; }
};

TEST(RenderGradientPreview, TransparentGradientShowsTheCheckerboard) {
    Record g(1);
    // Alpha 0 at both ends leaves only the checker: 1/3 × 255 gives 85 and 2/3 × 255 gives 170,
    // swapping every 4 columns and every 4 rows.
    SetSegment(g[0], 0, 0.5, 1, {1, 0, 0, 0}, {0, 1, 0, 0});
    Preview p(8, 8);
    RenderGradientPreview(g.get(), p.bits.data(), p.stride, 8, 8, 0.0f);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            const int expected = ((x / 4) + (row / 4)) % 2 == 1 ? 170 : 85;
            for (int c = 0; c < 3; ++c) ASSERT_EQ(p.at(x, row)[c], expected) << x << "," << row;
        }
}

TEST(RenderGradientPreview, OpaqueColoursAndHueShift) {
    Record g(1);
    SetSegment(g[0], 0, 0.5, 1, {0, 0, 0, 1}, {1, 1, 1, 1});
    Preview p(256, 6);
    RenderGradientPreview(g.get(), p.bits.data(), p.stride, 256, 6, 0.0f);
    // A width of 256 steps by 1/255, so column x is grey x / 255, within one of byte x. Row 5
    // copies pattern B and row 0 is pattern A; an opaque colour hides the checker, so the two
    // agree.
    for (int x = 0; x < 256; x += 17) {
        EXPECT_NEAR(p.at(x, 0)[0], x, 1) << x;
        EXPECT_NEAR(p.at(x, 5)[1], p.at(x, 0)[1], 1);  // opaque: both checker rows alike
    }
    SetSegment(g[0], 0, 0.5, 1, {1, 0, 0, 1}, {1, 0, 0, 1});
    // A constant red shifted by 1/3 becomes green, and row 3 is a copy of row 0.
    RenderGradientPreview(g.get(), p.bits.data(), p.stride, 256, 6, 1.0f / 3);
    EXPECT_EQ(p.at(10, 3)[0], 0);         // blue
    EXPECT_NEAR(p.at(10, 3)[1], 255, 1);  // green
    EXPECT_EQ(p.at(10, 3)[2], 0);         // red
    // One pixel wide, or no valid record: the picture is left alone.
    Preview narrow(1, 4);
    RenderGradientPreview(g.get(), narrow.bits.data(), narrow.stride, 1, 4, 0.0f);
    EXPECT_EQ(narrow.at(0, 0)[0], 0xEE);
    g.get()->segmentCount = 0;
    // With a count of 0 the call returns at once, so the green from the previous render remains.
    RenderGradientPreview(g.get(), p.bits.data(), p.stride, 256, 6, 0.0f);
    EXPECT_NEAR(p.at(10, 3)[1], 255, 1);
}

}  // namespace
