/*
 * Exercises the map renderer through a Scene. A Scene holds a bottom-up 24-bit source, a zeroed
 * 32-bit output and a map with one interleaved coordinate pair and one fraction pair per output
 * pixel. Each test writes source pixels and map entries addressed from the top, renders a
 * rectangle with RenderMapRect and reads the output back through the same top-based addressing.
 * The cases cover the neighbourhood at the picture's edges, uniform colours, bilinear weights,
 * colour tables, rectangle clipping and rejected sizes. One test compares the vector path with
 * RenderMapRectReference byte for byte, and the last calls BlendPixelBilinear directly.
 */
#include "core/dewarp/renderer.h"

#include "core/dewarp/cpu_features.h"
#include "core/dewarp/renderer_internal.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A 24-bit bottom-up source, a 32-bit output and a map, all in vectors.
struct Scene {
    int srcW, srcH, stride;
    std::vector<uint8_t> source;
    int outW, outH;
    std::vector<uint8_t> output;
    std::vector<int16_t> coords;
    std::vector<uint8_t> fractions;

    // Rows are padded to a multiple of 4 bytes, plus extraStride: a width of 4 gives (96 + 31) /
    // 32 * 4 = 12 bytes, and a width of 5 gives 16 bytes for 15 bytes of pixels. The output starts
    // all zero, so pixels that are never rendered read back as 0.
    Scene(int sw, int sh, int ow, int oh, int extraStride = 0)
        : srcW(sw), srcH(sh), stride(((sw * 24 + 31) / 32) * 4 + extraStride), source(size_t(stride) * sh),
          outW(ow), outH(oh), output(size_t(ow) * oh * 4, 0), coords(size_t(ow) * oh * 2), fractions(size_t(ow) * oh * 2) {}

    // The size is the whole vector, so the renderer may read up to the last padding byte; output
    // rows are unpadded, outW * 4 bytes each.
    SourcePixels Source() const { return SourcePixels{source.data(), source.size(), stride, srcW, srcH}; }
    OutputPixels Output() { return OutputPixels{output.data(), outW * 4, outW, outH}; }
    LookupMapRef Map() { return LookupMapRef{coords.data(), fractions.data(), outW, outH}; }

    // Source pixel (x, y from the top).
    uint8_t* Src(int x, int y) { return source.data() + size_t(srcH - 1 - y) * stride + 3 * x; }
    // Writes only the three colour bytes of each pixel, blue first; row padding stays zero.
    void Fill(uint8_t b, uint8_t g, uint8_t r) {
        for (int y = 0; y < srcH; ++y) {
            for (int x = 0; x < srcW; ++x) {
                uint8_t* p = Src(x, y);
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        }
    }
    // Output pixel (x, y from the top).
    uint8_t* Out(int x, int y) { return output.data() + (size_t(outH - 1 - y) * outW + x) * 4; }
    // Flips y like Out, so the map entry for output pixel (x, y) sits at the same index the
    // renderer writes; the casts keep only the low bits of values outside int16_t or uint8_t.
    void Entry(int x, int y, int sx, int sy, int fx, int fy) {
        const size_t i = size_t(outH - 1 - y) * outW + x;
        coords[2 * i] = static_cast<int16_t>(sx);
        coords[2 * i + 1] = static_cast<int16_t>(sy);
        fractions[2 * i] = static_cast<uint8_t>(fx);
        fractions[2 * i + 1] = static_cast<uint8_t>(fy);
    }
};

TEST(Renderer, EdgeCasesOfTheNeighbourhood) {
    Scene s(4, 3, 4, 1);
    s.Fill(10, 20, 30);
    uint8_t* topLeft = s.Src(0, 0);
    topLeft[0] = 200;
    topLeft[1] = 100;
    topLeft[2] = 50;
    // With fractions 255, 255 only 65025 / 65536 of the weight falls on (0, 0) and the rest falls
    // outside: 200 x 65025 / 65536 is about 198.4, hence the tolerance of 2 on blue and 1 on the
    // smaller channels.
    s.Entry(0, 0, -1, -1, 255, 255);  // nearly the top-left pixel
    s.Entry(1, 0, -2, 0, 0, 0);       // off the picture: black
    // (3, 2) is the bottom-right pixel of the 4 x 3 source; zero fractions put all weight on it,
    // so its missing right and lower neighbours must not count.
    s.Entry(2, 0, 3, 2, 0, 0);        // the last pixel, its neighbours outside
    s.Entry(3, 0, kOffPicture, kOffPicture, 0, 0);
    // Marks the fourth byte of each output pixel so the last check can tell whether the renderer
    // touched it.
    for (int i = 0; i < 4; ++i) s.Out(i, 0)[3] = 0xA5;
    RenderMapRect(s.Map(), s.Source(), s.Output(), PixelRect{0, 0, 4, 1}, nullptr);
    EXPECT_NEAR(s.Out(0, 0)[0], 200, 2);
    EXPECT_NEAR(s.Out(0, 0)[1], 100, 1);
    EXPECT_NEAR(s.Out(0, 0)[2], 50, 1);
    EXPECT_EQ(s.Out(1, 0)[0], 0);
    EXPECT_EQ(s.Out(1, 0)[1], 0);
    EXPECT_EQ(s.Out(1, 0)[2], 0);
    // Weight one on the pixel itself: exactly its colour, not darkened.
    EXPECT_EQ(s.Out(2, 0)[0], 10);
    EXPECT_EQ(s.Out(2, 0)[1], 20);
    EXPECT_EQ(s.Out(2, 0)[2], 30);
    EXPECT_EQ(s.Out(3, 0)[0], 0);
    // The fourth byte is never written.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Out(i, 0)[3], 0xA5);
}

TEST(Renderer, FlatColoursRenderUnchanged) {
    for (const uint8_t v : {uint8_t{255}, uint8_t{128}, uint8_t{1}, uint8_t{0}}) {
        Scene s(64, 48, 40, 30);
        s.Fill(v, v, 255 - v);
        // Coordinates stay in 0..62 and 0..46, so every 2 x 2 neighbourhood lies inside the 64 x
        // 48 source and any fractions must reproduce the flat colour exactly; the seed is fixed
        // per value, so a failure repeats.
        std::mt19937 rng(v);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) s.Entry(x, y, int(rng() % 63), int(rng() % 47), int(rng() % 256), int(rng() % 256));
        }
        RenderMapRect(s.Map(), s.Source(), s.Output(), PixelRect{0, 0, 40, 30}, nullptr);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                // Only blue and red are checked; green equals blue here.
                ASSERT_EQ(s.Out(x, y)[0], v) << x << "," << y;
                ASSERT_EQ(s.Out(x, y)[2], 255 - v) << x << "," << y;
            }
        }
    }
}

TEST(Renderer, BilinearWeights) {
    Scene s(2, 2, 3, 1);
    // Upper row 0 and 200, lower row 100 and 100 (blue channel).
    s.Fill(0, 0, 0);
    // Src addresses from the top, so (1, 0) is the upper-right pixel and row 1 the lower row.
    s.Src(1, 0)[0] = 200;
    s.Src(0, 1)[0] = 100;
    s.Src(1, 1)[0] = 100;
    s.Entry(0, 0, 0, 0, 128, 0);  // halfway along the upper row
    s.Entry(1, 0, 0, 0, 0, 128);  // halfway down the left column
    s.Entry(2, 0, 0, 0, 64, 192);
    RenderMapRect(s.Map(), s.Source(), s.Output(), PixelRect{0, 0, 3, 1}, nullptr);
    // 0 x 128 / 256 + 200 x 128 / 256 = 100 along the upper row.
    EXPECT_EQ(s.Out(0, 0)[0], 100);
    // Down the left column: 0 x 128 / 256 + 100 x 128 / 256 = 50.
    EXPECT_EQ(s.Out(1, 0)[0], 50);
    // top = 50, bottom = 100: 50 x 64 / 256 + 100 x 192 / 256 = 87.5, rounded.
    EXPECT_EQ(s.Out(2, 0)[0], 88);
}

TEST(Renderer, ColourTablesBypassOffPicturePixels) {
    Scene s(8, 8, 3, 1);
    s.Fill(10, 20, 30);
    s.Entry(0, 0, 2, 2, 0, 0);
    s.Entry(1, 0, -5, 0, 0, 0);
    s.Entry(2, 0, -1, 2, 128, 0);  // half outside: blended with black, then tabled
    // Only the first three tables are filled; each adds a different offset, so the results show
    // which table serves which byte.
    uint8_t tables[4][256];
    for (int i = 0; i < 256; ++i) {
        tables[0][i] = static_cast<uint8_t>(i + 1);  // red
        tables[1][i] = static_cast<uint8_t>(i + 2);  // green
        tables[2][i] = static_cast<uint8_t>(i + 3);  // blue
    }
    RenderMapRect(s.Map(), s.Source(), s.Output(), PixelRect{0, 0, 3, 1}, tables);
    // Blue 10 comes out as 13, so byte 0 goes through tables[2], and red 30 becomes 31 through
    // tables[0].
    EXPECT_EQ(s.Out(0, 0)[0], 13);
    EXPECT_EQ(s.Out(0, 0)[1], 22);
    EXPECT_EQ(s.Out(0, 0)[2], 31);
    // An off-picture entry stays 0 instead of becoming tables[2][0] = 3.
    EXPECT_EQ(s.Out(1, 0)[0], 0);
    EXPECT_EQ(s.Out(1, 0)[1], 0);
    EXPECT_EQ(s.Out(1, 0)[2], 0);
    // Half the weight on the black outside pixel and half on blue 10 gives 5, then the blue table
    // adds 3.
    EXPECT_EQ(s.Out(2, 0)[0], 5 + 3);
}

TEST(Renderer, RendersOnlyTheRectangle) {
    Scene s(16, 16, 20, 10);
    s.Fill(50, 60, 70);
    for (int y = 0; y < 10; ++y) {
        // Every entry points at source pixel (3, 3) with zero fractions, so each rendered pixel
        // gets blue 50 and every other pixel keeps its starting 0.
        for (int x = 0; x < 20; ++x) s.Entry(x, y, 3, 3, 0, 0);
    }
    // The rectangle is x, y, width, height: columns 5..15 and rows 2..5, matching the check below.
    RenderMapRect(s.Map(), s.Source(), s.Output(), PixelRect{5, 2, 11, 4}, nullptr);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x < 16 && y >= 2 && y < 6;
            ASSERT_EQ(s.Out(x, y)[0], inside ? 50 : 0) << x << "," << y;
        }
    }
    // A rectangle reaching past the output is clipped.
    RenderMapRect(s.Map(), s.Source(), s.Output(), PixelRect{15, 8, 100, 100}, nullptr);
    // (19, 9) is the last output pixel, inside the clipped rectangle that starts at (15, 8).
    EXPECT_EQ(s.Out(19, 9)[0], 50);
}

TEST(Renderer, MismatchedSizesRenderNothing) {
    Scene s(16, 16, 20, 10);
    s.Fill(50, 60, 70);
    // The output's width no longer matches the map's 20 columns.
    OutputPixels wrong = s.Output();
    wrong.width = 19;
    RenderMapRect(s.Map(), s.Source(), wrong, PixelRect{0, 0, 20, 10}, nullptr);
    SourcePixels short_ = s.Source();
    // 100 bytes against 16 rows of 48 bytes; the all-zero map points at the valid pixel (0, 0), so
    // only the size checks keep these calls from rendering.
    short_.size = 100;  // fewer bytes than its rows
    RenderMapRect(s.Map(), short_, s.Output(), PixelRect{0, 0, 20, 10}, nullptr);
    // Every byte, fourth bytes included, must still be zero after both calls.
    for (uint8_t b : s.output) ASSERT_EQ(b, 0);
}

// Both vector paths render exactly what the plain implementation renders,
// over maps with interior, border, outside and off-picture entries (now and
// then, or in most groups of pixels), odd widths and rectangles, rows that
// the prefetch of rows ahead reaches and rows it does not, with and without
// colour tables; and leave fourth bytes alone.
TEST(Renderer, FastPathEqualsThePlainImplementation) {
    // Fixed seed, so each case sees the same pictures, maps and outputs on every run.
    std::mt19937 rng(7);
    uint8_t tables[4][256];
    for (int t = 0; t < 3; ++t) {
        // Non-identity tables that differ per channel, so a swapped channel or table changes the
        // result.
        for (int i = 0; i < 256; ++i) tables[t][i] = static_cast<uint8_t>((i * (t + 3)) ^ 0x5A);
    }
    struct Case {
        int srcW, srcH, outW, outH, extraStride;
    };
    const Case cases[] = {{64, 48, 67, 29, 0}, {5, 4, 40, 20, 0}, {333, 201, 160, 90, 0}, {640, 480, 101, 33, 4},
                          {11000, 3, 64, 8, 0} /* stride beyond the vector offsets */};
    for (const Case& c : cases) {
        for (int colour = 0; colour < 2; ++colour) {
            // One entry in 16, or in 512, off the interior.
            for (unsigned rare : {16u, 512u}) {
                for (bool avx512 : {true, false}) {
                    SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " colour " << colour << " rare " << rare
                                                    << " avx512 " << avx512);
                    Scene fast(c.srcW, c.srcH, c.outW, c.outH, c.extraStride),
                        plain(c.srcW, c.srcH, c.outW, c.outH, c.extraStride);
                    for (auto& b : fast.source) b = static_cast<uint8_t>(rng());
                    plain.source = fast.source;
                    for (size_t i = 0; i < fast.coords.size() / 2; ++i) {
                        // Kind 0 is an off-picture entry, kind 1 puts x in -2..2 around the left
                        // edge, kind 2 puts y in srcH - 2 .. srcH around the bottom edge, and the
                        // rest keep both x + 1 and y + 1 inside the source.
                        const unsigned kind = rng() % rare;
                        int x, y;
                        if (kind == 0) {
                            x = y = kOffPicture;
                        } else if (kind == 1) {
                            x = int(rng() % 5) - 2;
                            y = int(rng() % c.srcH);
                        } else if (kind == 2) {
                            x = int(rng() % c.srcW);
                            y = c.srcH - 2 + int(rng() % 3);
                        } else {
                            x = int(rng() % (c.srcW - 1));
                            y = int(rng() % (c.srcH - 1));
                        }
                        fast.coords[2 * i] = static_cast<int16_t>(x);
                        fast.coords[2 * i + 1] = static_cast<int16_t>(y);
                        fast.fractions[2 * i] = static_cast<uint8_t>(rng());
                        fast.fractions[2 * i + 1] = static_cast<uint8_t>(rng());
                    }
                    plain.coords = fast.coords;
                    plain.fractions = fast.fractions;
                    // Both scenes start from the same random bytes, so pixels outside the
                    // rectangle and fourth bytes take part in the comparison.
                    for (auto& b : fast.output) b = static_cast<uint8_t>(rng());
                    plain.output = fast.output;
                    // Starts at column 3 and row 1 and stops two columns short of the right edge;
                    // the widths 62, 35, 155, 96 and 59 mix odd and even.
                    const PixelRect rect{3, 1, c.outW - 5, c.outH - 1};
                    dewarp_internal::RowJob job;
                    // PrepareRowJob must accept these valid scenes; the job then drives
                    // RenderRowsFast directly.
                    ASSERT_TRUE(dewarp_internal::PrepareRowJob(fast.Map(), fast.Source(), fast.Output(), rect,
                                                               colour ? tables : nullptr, &job));
                    // The vector path takes every picture whose rows it can address.
                    const bool vector = dewarp_internal::RenderRowsFast(job, avx512);
                    // The expected answer depends only on AVX2 support and the stride, not on the
                    // avx512 flag.
                    ASSERT_EQ(vector, dewarp_cpu::HasAvx2() && fast.stride <= 32767);
                    // When the vector path declines, fast is rendered through the public entry so
                    // the comparison still runs.
                    if (!vector) RenderMapRect(fast.Map(), fast.Source(), fast.Output(), rect, colour ? tables : nullptr);
                    RenderMapRectReference(plain.Map(), plain.Source(), plain.Output(), rect, colour ? tables : nullptr);
                    // Compares whole output vectors, pixels outside the rectangle included.
                    ASSERT_EQ(fast.output, plain.output);
                }
            }
        }
    }
}

TEST(Renderer, BlendPixelBilinear) {
    const uint8_t a0[3] = {0, 100, 255}, a1[3] = {255, 100, 255}, b0[3] = {0, 0, 255}, b1[3] = {255, 0, 255};
    uint8_t out[3];
    // Zero fractions return a0 exactly.
    BlendPixelBilinear(out, a0, a1, b0, b1, 0, 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[2], 255);
    BlendPixelBilinear(out, a0, a1, b0, b1, 255, 255);
    EXPECT_EQ(out[0], 254);  // 255 x 255 / 256, rounded
    EXPECT_EQ(out[2], 255);
    BlendPixelBilinear(out, a0, a1, b0, b1, 128, 128);
    // Halfway between 0 and 255 is 127.5, rounded to 128; channel 1 blends 100 with 0 to 50.
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[1], 50);
}

}  // namespace
