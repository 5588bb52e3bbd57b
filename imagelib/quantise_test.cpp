// Colour quantising: palettes from the colour cube tree, mapping with and
// without error diffusion, and IndexDIB's checks.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imagelib/dib_test_support.h"

using dibtest::Dib;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

struct Result {
    int ok;
    std::vector<uint8_t> indices;
    std::array<uint8_t, 768> palette;
    Rgb Colour(int i) const { return Rgb{palette[i], palette[256 + i], palette[512 + i]}; }
};

Result Quantise(const std::vector<Rgb>& pixels, int width, int colours, bool dither) {
    std::vector<uint8_t> rgb;
    for (const Rgb& p : pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});
    Result r;
    r.indices.assign(pixels.size(), 0xEE);
    r.palette.fill(0xEE);
    r.ok = dl1quant(rgb.data(), r.indices.data(), width, static_cast<int>(pixels.size()) / width, colours,
                    dither ? 1 : 0, r.palette.data());
    return r;
}

void ExpectColour(const Result& r, int i, Rgb want) {
    const Rgb got = r.Colour(i);
    EXPECT_EQ(got.r, want.r) << "entry " << i;
    EXPECT_EQ(got.g, want.g) << "entry " << i;
    EXPECT_EQ(got.b, want.b) << "entry " << i;
}

void ExpectUnusedEntriesZero(const Result& r, int used) {
    for (int i = used; i < 256; ++i)
        ASSERT_TRUE(r.palette[i] == 0 && r.palette[256 + i] == 0 && r.palette[512 + i] == 0) << "entry " << i;
}

TEST(Quantise, FewColoursKeepOneEntryPerCellAveraged) {
    // The first two pixels share a cell (same top five bits per channel):
    // one entry, their rounded mean. Entries follow the tree, highest child
    // first, so the red cell comes first.
    const Result r = Quantise({{16, 32, 48}, {20, 36, 50}, {200, 100, 50}}, 3, 8, false);
    ASSERT_EQ(r.ok, 1);
    ExpectColour(r, 0, {200, 100, 50});
    ExpectColour(r, 1, {18, 34, 49});
    ExpectUnusedEntriesZero(r, 2);
    EXPECT_EQ(r.indices, (std::vector<uint8_t>{1, 1, 0}));
}

TEST(Quantise, OneColourIsTheMeanOfAll) {
    for (int colours : {1, 0, -5}) {  // counts below 1 are taken as 1
        const Result r = Quantise({{0, 0, 0}, {255, 255, 255}, {30, 60, 90}}, 3, colours, false);
        ASSERT_EQ(r.ok, 1);
        ExpectColour(r, 0, {95, 105, 115});
        ExpectUnusedEntriesZero(r, 1);
        EXPECT_EQ(r.indices, (std::vector<uint8_t>{0, 0, 0}));
    }
}

TEST(Quantise, CountsAbove256AreTaken256) {
    std::vector<Rgb> pixels;
    for (int i = 0; i < 300; ++i) pixels.push_back({static_cast<uint8_t>(i * 8 % 256), static_cast<uint8_t>(i / 32 * 8), 0});
    const Result r = Quantise(pixels, 300, 100000, false);
    ASSERT_EQ(r.ok, 1);
    for (uint8_t i : r.indices) EXPECT_LT(i, 256);
}

TEST(Quantise, MergedCellMapsToNearestColourOfItsSurvivingCube) {
    // E1 and E2 (one pixel each) fold into their parent cube P, which then
    // holds their mean (4, 4, 0); D, a sibling with 5 pixels, survives. Without
    // dithering E1 and E2 take the nearest colour in P's subtree to their cell
    // centres: D (distance 48), not P itself (80).
    const Rgb e1{8, 0, 0}, e2{0, 8, 0}, d{8, 8, 0}, f{255, 0, 0}, g{0, 0, 255};
    std::vector<Rgb> pixels = {e1, e2};
    for (int i = 0; i < 5; ++i) pixels.push_back(d);
    for (int i = 0; i < 20; ++i) pixels.push_back(f);
    for (int i = 0; i < 20; ++i) pixels.push_back(g);
    const Result r = Quantise(pixels, static_cast<int>(pixels.size()), 4, false);
    ASSERT_EQ(r.ok, 1);
    ExpectColour(r, 0, f);
    ExpectColour(r, 1, g);
    ExpectColour(r, 2, d);
    ExpectColour(r, 3, {4, 4, 0});
    ExpectUnusedEntriesZero(r, 4);
    EXPECT_EQ(r.indices[0], 2);
    EXPECT_EQ(r.indices[1], 2);
    for (size_t i = 2; i < 7; ++i) EXPECT_EQ(r.indices[i], 2);
    for (size_t i = 7; i < 27; ++i) EXPECT_EQ(r.indices[i], 0);
    for (size_t i = 27; i < 47; ++i) EXPECT_EQ(r.indices[i], 1);
}

TEST(Quantise, DitherScansFirstRowRightwardSecondLeftward) {
    // Greys in two cells: entry 0 is 12 (the cell 8..15), entry 1 is 4, the
    // mean of 7, 7, 0, 7, 0, 0. Row 0, left to right: 7 -> 4 (error +3);
    // 7 + 1 = 8 -> 12 (error -4); 0 - 2 -> 4. Row 1, right to left, carrying
    // half of the errors above: 0 - 2 -> 4; 0 - 4 -> 4; 7 - 1 -> 4. Scanned
    // the other way, the rows would come out {1, 1, 1} and {0, 1, 1}.
    auto grey = [](uint8_t v) { return Rgb{v, v, v}; };
    const std::vector<Rgb> pixels = {grey(7),  grey(7),  grey(0),  grey(7),  grey(0),
                                     grey(0),  grey(12), grey(12), grey(12)};
    const Result r = Quantise(pixels, 3, 256, true);
    ASSERT_EQ(r.ok, 1);
    ExpectColour(r, 0, grey(12));
    ExpectColour(r, 1, grey(4));
    EXPECT_EQ(r.indices, (std::vector<uint8_t>{1, 0, 1, 1, 1, 1, 0, 0, 0}));
}

TEST(Quantise, DitheredGradientUsesOnlyItsPalette) {
    const int w = 64, h = 48;
    std::vector<Rgb> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back({static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(255 - x * 2)});
    const Result r = Quantise(pixels, w, 16, true);
    ASSERT_EQ(r.ok, 1);
    int used = 0;
    while (used < 256 && (r.palette[used] | r.palette[256 + used] | r.palette[512 + used])) ++used;
    EXPECT_LE(used, 16);
    EXPECT_GT(used, 1);
    for (uint8_t i : r.indices) ASSERT_LT(i, used);
}

TEST(Quantise, RefusesMissingBuffers) {
    uint8_t rgb[3] = {}, out[1], palette[768];
    EXPECT_EQ(dl1quant(nullptr, out, 1, 1, 2, 0, palette), 0);
    EXPECT_EQ(dl1quant(rgb, nullptr, 1, 1, 2, 0, palette), 0);
    EXPECT_EQ(dl1quant(rgb, out, 1, 1, 2, 0, nullptr), 0);
}

TEST(IndexDIB, QuantisesTrueColourImagesTopRowFirst) {
    Dib d(CreateDIB(2, 2, 24));
    dibtest::SetPixel(d.get(), 0, 0, 0xFF0000);  // red, top left
    dibtest::SetPixel(d.get(), 1, 0, 0xFF0000);
    dibtest::SetPixel(d.get(), 0, 1, 0x0000FF);  // blue, bottom row
    dibtest::SetPixel(d.get(), 1, 1, 0x0000FF);
    uint8_t indices[4], palette[768];
    ASSERT_EQ(IndexDIB(d.get(), 2, indices, palette), 1);
    // Red's cell (child 4 of the root) comes before blue's (child 1).
    EXPECT_EQ(palette[0], 255);
    EXPECT_EQ(palette[512 + 1], 255);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 0);
    EXPECT_EQ(indices[2], 1);
    EXPECT_EQ(indices[3], 1);
}

TEST(IndexDIB, RefusesBadRequests) {
    Dib d24 = dibtest::PatternImage(4, 4, 24);
    Dib d8 = dibtest::PatternImage(4, 4, 8);
    uint8_t indices[16], palette[768];
    EXPECT_EQ(IndexDIB(d24.get(), 0, indices, palette), 0);
    EXPECT_EQ(IndexDIB(d24.get(), 257, indices, palette), 0);
    EXPECT_EQ(IndexDIB(d8.get(), 16, indices, palette), 0);
    EXPECT_EQ(IndexDIB(nullptr, 16, indices, palette), 0);
    EXPECT_EQ(IndexDIB(d24.get(), 16, nullptr, palette), 0);
    EXPECT_EQ(IndexDIB(d24.get(), 16, indices, nullptr), 0);
    EXPECT_EQ(IndexDIB(d24.get(), 256, indices, palette), 1);
}

}  // namespace
