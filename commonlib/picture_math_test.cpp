// The common library's pixel work on plain rows: HSV round trips, the
// contrast stretch and its rectangle, the blur, tiling, the two-colour
// expansion and the folder arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commonlib/picture_math.h"

using namespace qvcomm;

namespace {

// A bottom-up 24-bit picture laid out like a DIB: each row is padded to a multiple of 4 bytes
// (width 5: (15 + 3) & ~3 = 16), and every byte starts at zero.
struct Picture {
    int32_t width, height;
    size_t stride;
    std::vector<uint8_t> bits;
    Picture(int32_t w, int32_t h) : width(w), height(h), stride((3 * w + 3) & ~3), bits(stride * h, 0) {}
    // Addresses by memory row, as Pixel does, so row 0 is the bottom.
    uint8_t* at(int32_t x, int32_t row) { return bits.data() + stride * row + 3 * x; }
    Rgb24Rows rows() { return Rgb24Rows{bits.data(), stride, width, height}; }
    void Set(int32_t x, int32_t row, uint8_t c0, uint8_t c1, uint8_t c2) {
        at(x, row)[0] = c0;
        at(x, row)[1] = c1;
        at(x, row)[2] = c2;
    }
};

TEST(PixelHsv, RoundTripLosesAtMostTheTruncation) {
    // Steps of 5 give 52 values per byte, 140,608 pixels in all. HSV must stay within 0 ... 1, and
    // each byte may lose one step to HsvToPixel's truncation.
    for (int a = 0; a < 256; a += 5)
        for (int b = 0; b < 256; b += 5)
            for (int c = 0; c < 256; c += 5) {
                const uint8_t in[3] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
                double h, s, v;
                PixelToHsv(in, &h, &s, &v);
                ASSERT_TRUE(h >= 0 && h <= 1 && s >= 0 && s <= 1 && v >= 0 && v <= 1);
                uint8_t out[3];
                HsvToPixel(h, s, v, out);
                for (int k = 0; k < 3; ++k) ASSERT_LE(std::abs(out[k] - in[k]), 1) << a << "," << b << "," << c;
            }
}

TEST(StretchRange, InvalidRectanglesMeanTheWholePicture) {
    const RowRange whole{0, 40, 0, 30};
    // First case: 30 - bottom 12 = 18 and 30 - top 2 = 28. Each later case is out of range,
    // reversed or empty in one coordinate; the full rectangle equals the whole anyway.
    const struct {
        int32_t rect[4];
        RowRange expected;
    } cases[] = {
        {{5, 2, 15, 12}, {5, 15, 18, 28}},  // rows counted from the bottom
        {{0, 0, 40, 30}, whole},
        {{-1, 2, 15, 12}, whole},
        {{5, 2, 41, 12}, whole},
        {{5, 2, 15, 31}, whole},
        {{15, 2, 5, 12}, whole},
        {{5, 12, 15, 2}, whole},
        {{5, 2, 5, 12}, whole},   // left = right
        {{5, 7, 15, 7}, whole},   // top = bottom
    };
    for (const auto& c : cases) {
        const RowRange r = StretchRange(c.rect, 40, 30);
        EXPECT_EQ(r.left, c.expected.left) << c.rect[0];
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.firstRow, c.expected.firstRow);
        EXPECT_EQ(r.endRow, c.expected.endRow);
    }
    const RowRange none = StretchRange(nullptr, 40, 30);
    EXPECT_EQ(none.right, 40);
    EXPECT_EQ(none.endRow, 30);
}

// A progress callback that appends each reported percentage to the vector given as context.
void Record(void* context, int percent) { static_cast<std::vector<int>*>(context)->push_back(percent); }

TEST(ContrastStretch, FullRangePicturesStayAsTheyWere) {
    Picture p(16, 9);
    for (int32_t row = 0; row < 9; ++row)
        for (int32_t x = 0; x < 16; ++x)
            p.Set(x, row, static_cast<uint8_t>(x * 17), static_cast<uint8_t>(row * 31), static_cast<uint8_t>(x * row));
    // These three pixels pin value to 0 and 1 and saturation to 0 and 1, so the stretch maps each
    // pixel onto itself. Only truncation remains, at most one step per byte.
    p.Set(0, 0, 0, 0, 0);        // value 0
    p.Set(1, 0, 255, 255, 255);  // value 1, saturation 0
    p.Set(2, 0, 255, 0, 0);      // saturation 1
    const std::vector<uint8_t> before = p.bits;
    std::vector<int> progress;
    ContrastStretch(p.rows(), p.rows(), StretchRange(nullptr, 16, 9), Record, &progress);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_LE(std::abs(p.bits[i] - before[i]), 1) << i;
    // The first pass starts at 0 and the second at 50; with 9 rows the last report is 50 + 8 x 50
    // / 9 = 94.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_LE(progress.back(), 99);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
}

TEST(ContrastStretch, DullRegionSpansTheFullRangeAndTheRestIsUntouched) {
    Picture p(20, 10);
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t x = 0; x < 20; ++x)
            p.Set(x, row, static_cast<uint8_t>(50 + 10 * x), static_cast<uint8_t>(60 + 5 * row), 40);
    // Separate source and target rows let the test check that only the range is written; p starts
    // as a copy of source.
    Picture source = p;
    const std::vector<uint8_t> before = p.bits;
    // With height 10, firstRow is 10 - 7 = 3 and endRow is 10 - 2 = 8; the columns are 4 ... 11.
    const int32_t rect[4] = {4, 2, 12, 7};  // from the top: memory rows 3 ... 7
    const RowRange r = StretchRange(rect, 20, 10);
    ContrastStretch(source.rows(), p.rows(), r, nullptr, nullptr);
    int maxValue = 0, minValue = 255, maxSpread = 0, minSpread = 255;
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t x = 0; x < 20; ++x) {
            const uint8_t* px = p.at(x, row);
            const bool inside = x >= 4 && x < 12 && row >= 3 && row < 8;
            if (!inside) {
                ASSERT_EQ(std::memcmp(px, before.data() + p.stride * row + 3 * x, 3), 0) << x << "," << row;
                continue;
            }
            // hi stands for value x 255, and (hi - lo) x 255 / hi stands for saturation x 255.
            // Inside the range, both should reach nearly 0 and 255 after the stretch.
            const int hi = std::max({px[0], px[1], px[2]}), lo = std::min({px[0], px[1], px[2]});
            maxValue = std::max(maxValue, hi);
            minValue = std::min(minValue, hi);
            maxSpread = std::max(maxSpread, hi == 0 ? 0 : (hi - lo) * 255 / hi);
            minSpread = std::min(minSpread, hi == 0 ? 0 : (hi - lo) * 255 / hi);
        }
    EXPECT_GE(maxValue, 254);
    EXPECT_EQ(minValue, 0);
    EXPECT_GE(maxSpread, 253);
    EXPECT_LE(minSpread, 1);
}

TEST(ContrastStretch, OneColourPictureKeepsItsColour) {
    Picture p(5, 5);
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t x = 0; x < 5; ++x) p.Set(x, row, 30, 60, 90);
    // All pixels share saturation and value, so both ranges are single values and stay unscaled;
    // only truncation can change a byte.
    ContrastStretch(p.rows(), p.rows(), StretchRange(nullptr, 5, 5), nullptr, nullptr);
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_NEAR(p.at(x, row)[0], 30, 1);
            EXPECT_NEAR(p.at(x, row)[1], 60, 1);
            EXPECT_NEAR(p.at(x, row)[2], 90, 1);
        }
}

TEST(BinomialBlur, SpreadsAPointAndKeepsFlatAreas) {
    Picture p(7, 7);
    // A lone pixel shows the kernel: the centre keeps 4/16, edge neighbours 2/16 and corners 1/16.
    // Green 16 gives (64 + 8) / 16 = 4.
    p.Set(3, 3, 160, 16, 0);
    Picture source = p;
    std::vector<int> progress;
    BinomialBlur(source.rows(), p.rows(), StretchRange(nullptr, 7, 7), Record, &progress);
    EXPECT_EQ(p.at(3, 3)[0], 40);  // 4/16
    EXPECT_EQ(p.at(2, 3)[0], 20);  // 2/16
    EXPECT_EQ(p.at(2, 2)[0], 10);  // 1/16
    EXPECT_EQ(p.at(1, 3)[0], 0);
    EXPECT_EQ(p.at(3, 3)[1], 4);
    EXPECT_LE(progress.back(), 99);

    Picture flat(6, 4);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t x = 0; x < 6; ++x) flat.Set(x, row, 77, 88, 99);
    const std::vector<uint8_t> before = flat.bits;
    Picture copy = flat;
    // On a flat picture every 3 x 3 sum is 16 x c, even at the borders where clamping repeats edge
    // pixels, so (16c + 8) / 16 gives c exactly.
    BinomialBlur(copy.rows(), flat.rows(), StretchRange(nullptr, 6, 4), nullptr, nullptr);
    EXPECT_EQ(flat.bits, before);
}

TEST(TileRows, RepeatsTheSourceFromTheStartPixel) {
    // 2 x 2 source, pixels numbered by (column, row from the top).
    Picture source(2, 2);
    for (int32_t top = 0; top < 2; ++top)
        for (int32_t x = 0; x < 2; ++x) source.Set(x, 1 - top, static_cast<uint8_t>(x), static_cast<uint8_t>(top), 9);
    const struct {
        int64_t x, y;
    } starts[] = {{1, 1}, {-1, -1}, {3, 5}, {-3, 1001}};
    for (const auto& s : starts) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        Picture target(5, 3);
        TileRows(target.rows(), source.rows(), s.x, s.y);
        // Starting at column 1 of a width-2 source alternates 1, 0, 1, and the rows do the same
        // from row 1.
        const int columns[5] = {1, 0, 1, 0, 1};
        const int rows[3] = {1, 0, 1};
        for (int32_t top = 0; top < 3; ++top)
            for (int32_t x = 0; x < 5; ++x) {
                const uint8_t* px = target.at(x, 2 - top);
                EXPECT_EQ(px[0], columns[x]) << x << "," << top;
                EXPECT_EQ(px[1], rows[top]) << x << "," << top;
                EXPECT_EQ(px[2], 9);
            }
    }
    Picture target(3, 5);
    EXPECT_EQ(TileRows(target.rows(), source.rows(), 0, 1), 0);  // rows 1, 0, 1, 0, 1: next is 0
    // A zero-width source returns 0 at once, with nothing copied.
    EXPECT_EQ(TileRows(target.rows(), Rgb24Rows{source.bits.data(), source.stride, 0, 2}, 0, 0), 0);
}

TEST(ExpandBitsTo24, SetBitsTakeTheColourClearBitsItsInverse) {
    // In row 0, 0xA0 sets pixels 0 and 2, and 0x80 sets pixel 8; in row 1, 0x01 sets pixel 7. Four
    // bytes per row hold the 10 bits.
    const uint8_t bits[2][4] = {{0xA0, 0x80, 0, 0}, {0x01, 0x00, 0, 0}};  // 10 pixels a row
    Picture to(10, 2);
    const uint8_t red[3] = {255, 0, 0};
    ExpandBitsTo24(&bits[0][0], 4, to.rows(), red);
    const bool set0[10] = {1, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    for (int32_t x = 0; x < 10; ++x) {
        const uint8_t* px = to.at(x, 0);
        // Stored bytes are blue, green, red, so red lands in byte 2 for set bits. Clear bits get
        // the inverse, which is 0 in byte 2 and 255 in bytes 1 and 0.
        EXPECT_EQ(px[2], set0[x] ? 255 : 0) << x;  // red
        EXPECT_EQ(px[1], set0[x] ? 0 : 255) << x;
        EXPECT_EQ(px[0], set0[x] ? 0 : 255) << x;
    }
    EXPECT_EQ(to.at(7, 1)[2], 255);
    EXPECT_EQ(to.at(6, 1)[2], 0);
}

TEST(JoinFolder, AddsOneBackslashAndRefusesWhatDoesNotFit) {
    char out[16];
    // The cases cover a backslash that is not doubled, null and empty sub giving a trailing
    // backslash, an empty folder adding none, and 15 characters, the most a 16-character buffer
    // holds with its terminator.
    const struct {
        const char* folder;
        const char* sub;
        const char* expected;
    } cases[] = {
        {"C:\\a", "b", "C:\\a\\b"}, {"C:\\a\\", "b", "C:\\a\\b"}, {"C:\\a", nullptr, "C:\\a\\"},
        {"C:\\a", "", "C:\\a\\"},   {"", "b", "b"},                {"C:\\abcdefgh", "ijk", "C:\\abcdefgh\\ijk"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(JoinFolder(out, sizeof out, c.folder, c.sub)) << c.expected;
        EXPECT_STREQ(out, c.expected);
    }
    EXPECT_FALSE(JoinFolder(out, sizeof out, "C:\\abcdefgh", "ijkl"));  // 16 characters and the end
    // A failed join leaves out empty, not partly written.
    EXPECT_STREQ(out, "");
    // A capacity of 0 fails before anything is written.
    EXPECT_FALSE(JoinFolder(out, 0, "C:", "x"));
}

TEST(CutAtLastBackslash, KeepsTheFolder) {
    char a[] = "C:\\suite\\bin\\Qv_Varo4.dll";
    // Only the last backslash counts, so only the file name is dropped.
    CutAtLastBackslash(a);
    EXPECT_STREQ(a, "C:\\suite\\bin");
    char b[] = "Qv_Varo4.dll";
    // Without a backslash the string is kept whole.
    CutAtLastBackslash(b);
    EXPECT_STREQ(b, "Qv_Varo4.dll");
}

}  // namespace
