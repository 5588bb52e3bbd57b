// The loader's own codecs (PCX, TGA), colour reduction and format names,
// on buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/qvload5/colour_reduction.h"
#include "platform/qvload5/pcx_format.h"
#include "platform/qvload5/picture_formats.h"
#include "platform/qvload5/tga_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the colour at a pixel of any depth. A 24-bit row's three bytes go into the braces in row
// order, and an index past the palette shows as black.
PaletteColor ColorAt(const RasterImage& image, int x, int y) {
    const uint8_t* row = image.Row(y);
    if (image.bitsPerPixel == 24) return PaletteColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    const int index = IndexAt(row, x, image.bitsPerPixel);
    return index < static_cast<int>(image.palette.size()) ? image.palette[index] : PaletteColor{0, 0, 0};
}

// True when both images show the same colours everywhere.
::testing::AssertionResult SameColours(const RasterImage& a, const RasterImage& b) {
    // Compares sizes and colours, not depths, so an 8-bit image read back from a 4-bit one can
    // match. The failure message names the first differing pixel.
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure() << "size " << a.width << "x" << a.height << " vs " << b.width << "x" << b.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(ColorAt(a, x, y) == ColorAt(b, x, y))) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// Builds a palette image with all 2^bits entries. The palette values wrap in uint8_t: for i = 7
// the first value is 259, stored as 3. The index (3x + 5y) mod n changes along both rows and
// columns.
RasterImage Indexed(int width, int height, int bits) {
    RasterImage image;
    AllocateRaster(&image, width, height, bits);
    const int n = 1 << bits;
    for (int i = 0; i < n; ++i)
        image.palette.push_back(PaletteColor{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11),
                                             static_cast<uint8_t>(i * 91 + 5)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetIndexAt(image.Row(y), x, bits, (x * 3 + y * 5) % n);
    return image;
}

RasterImage TrueColour(int width, int height) {
    RasterImage image;
    AllocateRaster(&image, width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Every pixel byte is set. The third is x*y + 0xC1, which stays at or above 0xC0 while
            // x*y is at most 62, as it does for the 11 x 4 and 1 x 3 shapes.
            uint8_t* p = image.Row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x * 17 + y);
            p[1] = static_cast<uint8_t>(y * 29);
            p[2] = static_cast<uint8_t>(x * y + 0xC1);  // values >= 0xC0 need a run byte in PCX
        }
    return image;
}

// Width, height and depth of one test picture.
struct Shape {
    int width, height, bits;
};
// Odd widths make packed lines end mid-byte and need padding: 13 pixels at 1 bit fill 2 bytes, and
// 33 pixels at 4 bits give four PCX planes of 5 bytes each, padded to 6. The 1 x 1 and 1 x 3
// shapes cover the smallest lines.
const Shape kShapes[] = {{13, 7, 1}, {1, 1, 1}, {33, 5, 4}, {3, 9, 4}, {17, 6, 8}, {64, 2, 8}, {11, 4, 24}, {1, 3, 24}};

// Depth 24 gives a true-colour picture; any other depth gives a palette picture.
RasterImage Sample(const Shape& s) {
    return s.bits == 24 ? TrueColour(s.width, s.height) : Indexed(s.width, s.height, s.bits);
}

// PCX keeps 1, 4, 8 and 24 bits as they are, so both the depth and every colour must come back.
TEST(PcxFormat, RoundTripsEveryDepthExactly) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " at " << s.bits);
        const RasterImage image = Sample(s);
        Bytes file;
        ASSERT_TRUE(WritePcx(image, &file));
        RasterImage back;
        ASSERT_TRUE(ReadPcx(file.data(), file.size(), &back));
        EXPECT_EQ(back.bitsPerPixel, s.bits);
        EXPECT_TRUE(SameColours(image, back));
    }
}

TEST(PcxFormat, FindsThe256ColourPaletteWithBytesAppended) {
    const RasterImage image = Indexed(20, 10, 8);
    Bytes file;
    ASSERT_TRUE(WritePcx(image, &file));
    // 2993 appended bytes push the file's last 769 bytes into the trailer, so the reader must find
    // the palette right after the pixels.
    file.insert(file.end(), 2993, 0x11);  // a settings trailer
    RasterImage back;
    ASSERT_TRUE(ReadPcx(file.data(), file.size(), &back));
    EXPECT_TRUE(SameColours(image, back));
}

TEST(PcxFormat, RunsMayCrossLines) {
    // 4 x 2 pixels, 8 bits, one run of 8 bytes over both lines.
    Bytes file(128, 0);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file[8] = 3;   // xmax
    file[10] = 1;  // ymax
    // One plane of 8 bits.
    file[65] = 1;
    file[66] = 4;  // bytes per line
    // 0xC8 is a count of 8, followed by the value 9. Lines are 4 bytes, so the run fills row 0 and
    // carries into row 1, whose last byte is checked.
    file.push_back(0xC8);
    file.push_back(9);
    RasterImage image;
    ASSERT_TRUE(ReadPcx(file.data(), file.size(), &image));
    EXPECT_EQ(image.Row(1)[3], 9);
}

// Each case breaks one thing in a good 30 x 20 true-colour file, and every case must be refused.
TEST(PcxFormat, RefusesBrokenFiles) {
    Bytes good;
    ASSERT_TRUE(WritePcx(TrueColour(30, 20), &good));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // With only the header, the first line's count byte is missing.
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 128)});
    // Dropping the last 40 bytes leaves the last lines short of data.
    cases.push_back({"cut in the pixels", Bytes(good.begin(), good.end() - 40)});
    Bytes wide = good;
    wide[4] = 0;  // xmin 0 ... xmax 65535: 65536 pixels wide
    wide[8] = 0xFF;
    wide[9] = 0xFF;
    cases.push_back({"65536 pixels wide", wide});
    Bytes narrowLines = good;
    // 2 bytes per plane line, below the 30 the width needs.
    narrowLines[66] = 2;
    narrowLines[67] = 0;
    cases.push_back({"lines shorter than the width", narrowLines});
    Bytes planes = good;
    // Two 8-bit planes match no layout ReadPcx accepts.
    planes[65] = 2;
    cases.push_back({"two 8-bit planes", planes});
    Bytes notPcx = good;
    // The first byte is no longer 0x0A.
    notPcx[0] = 'B';
    cases.push_back({"not a PCX file", notPcx});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage image;
        EXPECT_FALSE(ReadPcx(c.bytes.data(), c.bytes.size(), &image));
    }
}

// TGA stores palette indices as whole bytes, so 1 and 4 bits come back as 8, with the same
// colours.
TEST(TgaFormat, RoundTripsEveryDepth) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " at " << s.bits);
        const RasterImage image = Sample(s);
        Bytes file;
        ASSERT_TRUE(WriteTga(image, &file));
        RasterImage back;
        ASSERT_TRUE(ReadTga(file.data(), file.size(), &back));
        EXPECT_EQ(back.bitsPerPixel, s.bits == 24 ? 24 : 8);  // indices are whole bytes in TGA
        EXPECT_TRUE(SameColours(image, back));
    }
}

// A 3 x 2 true-colour picture, 32 bits, run-length packed, top row first.
Bytes PackedTopDownTga() {
    // The 18-byte header has type 10 at byte 2, width 3 at byte 12, height 2 at byte 14 and 32
    // bits at byte 16.
    Bytes file(18, 0);
    file[2] = 10;
    file[12] = 3;
    file[14] = 2;
    file[16] = 32;
    file[17] = 0x20 | 8;  // top-left origin, 8 alpha bits
    const uint8_t run[] = {0x83, 10, 20, 30, 255};                        // 4 pixels of one colour, over both rows
    const uint8_t raw[] = {0x01, 40, 50, 60, 255, 70, 80, 90, 255};       // 2 different pixels
    // In packet header 0x83, the top bit marks a run and the low bits, 3, mean 4 pixels. Row 0
    // takes three of them and row 1 the fourth, and the raw packet 0x01 (2 pixels) completes row
    // 1. Each pixel is blue, green, red, alpha.
    file.insert(file.end(), run, run + sizeof(run));
    file.insert(file.end(), raw, raw + sizeof(raw));
    return file;
}

TEST(TgaFormat, ReadsPackedTopDownTrueColour) {
    const Bytes file = PackedTopDownTga();
    RasterImage image;
    ASSERT_TRUE(ReadTga(file.data(), file.size(), &image));
    // With the top-left origin, row 0 is the first row in the file. (0, 1) is the run's fourth
    // pixel, and (1, 1) and (2, 1) are the raw ones.
    EXPECT_TRUE(ColorAt(image, 0, 0) == (PaletteColor{10, 20, 30}));
    EXPECT_TRUE(ColorAt(image, 0, 1) == (PaletteColor{10, 20, 30}));
    EXPECT_TRUE(ColorAt(image, 1, 1) == (PaletteColor{40, 50, 60}));
    EXPECT_TRUE(ColorAt(image, 2, 1) == (PaletteColor{70, 80, 90}));
}

TEST(TgaFormat, ReadsSixteenBitPixels) {
    Bytes file(18, 0);
    file[2] = 2;
    file[12] = 1;
    file[14] = 1;
    file[16] = 16;
    // Together the two bytes form the little-endian word 0x7C1F: blue 31 in the low five bits, red
    // 31 in bits 10 to 14 and green 0. The expected 255 is full intensity on five bits.
    file.push_back(0x1F);  // blue 31
    file.push_back(0x7C);  // red 31
    RasterImage image;
    ASSERT_TRUE(ReadTga(file.data(), file.size(), &image));
    EXPECT_TRUE(ColorAt(image, 0, 0) == (PaletteColor{255, 0, 255}));
}

// Each case cuts or corrupts a good 10 x 10 palette file.
TEST(TgaFormat, RefusesBrokenFiles) {
    Bytes good;
    ASSERT_TRUE(WriteTga(Indexed(10, 10, 8), &good));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut in the pixels", Bytes(good.begin(), good.end() - 1)});
    cases.push_back({"cut in the colour map", Bytes(good.begin(), good.begin() + 100)});
    Bytes hugeMap = good;
    // The colour-map length word at bytes 5 and 6 is set to 65535 entries.
    hugeMap[5] = 0xFF;
    hugeMap[6] = 0xFF;
    cases.push_back({"colour map past the file", hugeMap});
    Bytes longId = good;
    // Identification length 255, with the file cut to 200 bytes.
    longId[0] = 255;
    cases.push_back({"identification past the file", Bytes(longId.begin(), longId.begin() + 200)});
    const Bytes packed = PackedTopDownTga();
    // 21 bytes: the header plus only 3 of the run packet's 5.
    cases.push_back({"packed run cut", Bytes(packed.begin(), packed.begin() + 21)});
    Bytes type = good;
    // Image type 32, which ReadTga must refuse.
    type[2] = 32;
    cases.push_back({"Huffman-coded type", type});
    Bytes zero = good;
    // The width word becomes 0.
    zero[12] = zero[13] = 0;
    cases.push_back({"zero width", zero});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage image;
        EXPECT_FALSE(ReadTga(c.bytes.data(), c.bytes.size(), &image));
    }
}

// A 24-bit picture built from an indexed one has at most 2^bits colours. Reduction must therefore
// keep them all and change no pixel.
TEST(ColourReduction, KeepsPicturesThatAlreadyFitExactly) {
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const RasterImage indexed = Indexed(37, 23, bits);
        RasterImage full;
        AllocateRaster(&full, indexed.width, indexed.height, 24);
        for (int y = 0; y < full.height; ++y)
            for (int x = 0; x < full.width; ++x) {
                const PaletteColor c = ColorAt(indexed, x, y);
                uint8_t* p = full.Row(y) + 3 * x;
                // Raster rows hold blue, green, red.
                p[0] = c.blue;
                p[1] = c.green;
                p[2] = c.red;
            }
        RasterImage reduced;
        ASSERT_TRUE(ReduceColours(full, bits, &reduced));
        EXPECT_EQ(reduced.bitsPerPixel, bits);
        EXPECT_LE(reduced.palette.size(), size_t{1} << bits);
        EXPECT_TRUE(SameColours(full, reduced));
    }
}

TEST(ColourReduction, ManyColoursBecomeTheNearestOfFewer) {
    RasterImage scene;
    AllocateRaster(&scene, 96, 64, 24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            uint8_t* p = scene.Row(y) + 3 * x;
            // Three gradients: byte 0 along x, byte 1 along y and byte 2 along x + y, which
            // reaches 255 at the far corner, where 95 + 63 = 158.
            p[0] = static_cast<uint8_t>(x * 255 / 95);
            p[1] = static_cast<uint8_t>(y * 255 / 63);
            p[2] = static_cast<uint8_t>((x + y) * 255 / 158);
        }
    struct Case {
        int bits;
        double meanError;
    } const cases[] = {{8, 6.0}, {4, 24.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        RasterImage reduced;
        ASSERT_TRUE(ReduceColours(scene, c.bits, &reduced));
        EXPECT_LE(reduced.palette.size(), size_t{1} << c.bits);
        // More than half the palette must be used, e.g. over 128 entries at 8 bits.
        EXPECT_GT(reduced.palette.size(), size_t{1} << (c.bits - 1));
        double error = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const PaletteColor got = ColorAt(reduced, x, y);
                const uint8_t* p = scene.Row(y) + 3 * x;
                // Sums the absolute differences per channel; below, the sum is divided by pixels
                // times 3 for a mean per channel.
                error += std::abs(got.blue - p[0]) + std::abs(got.green - p[1]) + std::abs(got.red - p[2]);
            }
        EXPECT_LT(error / (96.0 * 64 * 3), c.meanError);
    }

    // Two colours: black and white by brightness.
    RasterImage mono;
    ASSERT_TRUE(ReduceColours(scene, 1, &mono));
    ASSERT_EQ(mono.palette.size(), 2u);
    // Pixel (0, 0) has all three bytes at 0 and (95, 63) all at 255, so brightness puts them at
    // black and white.
    EXPECT_TRUE(ColorAt(mono, 0, 0) == (PaletteColor{0, 0, 0}));
    EXPECT_TRUE(ColorAt(mono, 95, 63) == (PaletteColor{255, 255, 255}));
}

TEST(PictureFormats, ExtensionsAndTheDepthsOffered) {
    struct Case {
        const char* path;
        PictureFormat format;
    } const names[] = {
        {"Captured.jpg", PictureFormat::jpeg},      {"C:\\a.b\\photo.JPEG", PictureFormat::jpeg},
        {"photo.old.png", PictureFormat::png},      {"x.Bmp", PictureFormat::bmp},
        {"x.pcx", PictureFormat::pcx},              {"x.tif", PictureFormat::tiff},
        {"x.tga", PictureFormat::tga},              {"x.gif", PictureFormat::gif},
        {"C:\\pictures.png\\noext", PictureFormat::unknown}, {"x.jpg.txt", PictureFormat::unknown},
    };
    // The cases cover case-insensitive matching, dots in folder names, several dots, and a known
    // extension followed by another one.
    for (const Case& c : names) EXPECT_EQ(FormatOfPath(c.path), c.format) << c.path;

    struct Depths {
        PictureFormat format;
        bool d1, d4, d8, d24;
    } const table[] = {
        {PictureFormat::jpeg, false, false, false, true}, {PictureFormat::bmp, true, true, true, true},
        {PictureFormat::png, true, true, true, true},     {PictureFormat::pcx, true, true, true, true},
        {PictureFormat::tiff, false, false, true, true},  {PictureFormat::tga, true, true, true, true},
        {PictureFormat::gif, true, true, true, false},    {PictureFormat::unknown, false, false, false, false},
    };
    // The table repeats DepthOffered's answers for 1, 4, 8 and 24 bits. 32 is refused for every
    // format.
    for (const Depths& d : table) {
        EXPECT_EQ(DepthOffered(d.format, 1), d.d1);
        EXPECT_EQ(DepthOffered(d.format, 4), d.d4);
        EXPECT_EQ(DepthOffered(d.format, 8), d.d8);
        EXPECT_EQ(DepthOffered(d.format, 24), d.d24);
        EXPECT_FALSE(DepthOffered(d.format, 32));
    }
}

}  // namespace
