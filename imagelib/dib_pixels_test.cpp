// Pixel operations: copies, mirror images, turns, negatives, 24-bit
// conversion, rectangles, resizing and colour changes.
#include <gtest/gtest.h>

#include "imagelib/dib_test_support.h"

using dibtest::Dib;
using dibtest::PatternImage;
using dibtest::Snapshot;

namespace {

// Size and bit depth of one test image; kShapes below covers 1, 4, 8, 16, 24 and 32 bits.
struct Shape {
    int width, height, bits;
};

// Odd widths put filler bits and bytes at every row end.
const Shape kShapes[] = {
    {1, 1, 1},  {9, 3, 1},  {33, 2, 1}, {5, 3, 4},  {3, 4, 4},  {5, 3, 8},  {6, 1, 8},
    {5, 3, 16}, {1, 2, 24}, {5, 3, 24}, {7, 2, 24}, {5, 3, 32}, {2, 5, 32},
};

// Where each pixel of a mode's result comes from, in top-down coordinates.
struct Geometry {
    // The mode value handed to DuplicateDIB.
    int mode;
    // True when the result swaps width and height, as a quarter turn does.
    bool turned;
    // Given the source's width and height and a result pixel (x, top), stores the source column
    // and row that pixel must equal; for mode 2 on a 5-wide image, result column 0 reads source
    // column 4.
    void (*source)(int w, int h, int x, int top, int* sx, int* stop);
};

// Modes 1, 2, 4 and 32 keep the size: a plain copy, a left-right mirror, a top-bottom mirror and
// both at once; 16 and 48 are the two quarter turns. Mode 8, the negative, changes colours rather
// than positions and is tested on its own below.
const Geometry kGeometries[] = {
    {1, false, [](int, int, int x, int t, int* sx, int* st) { *sx = x, *st = t; }},
    {2, false, [](int w, int, int x, int t, int* sx, int* st) { *sx = w - 1 - x, *st = t; }},
    {4, false, [](int, int h, int x, int t, int* sx, int* st) { *sx = x, *st = h - 1 - t; }},
    {32, false, [](int w, int h, int x, int t, int* sx, int* st) { *sx = w - 1 - x, *st = h - 1 - t; }},
    // A quarter turn counter-clockwise: the source's top-right corner comes to the top-left.
    {16, true, [](int w, int, int x, int t, int* sx, int* st) { *sx = w - 1 - t, *st = x; }},
    // Clockwise: the source's bottom-left corner comes to the top-left.
    {48, true, [](int, int h, int x, int t, int* sx, int* st) { *sx = t, *st = h - 1 - x; }},
};

// For every shape and every geometry, checks the result's size, bit depth, biSizeImage and colour
// table, checks each pixel against the source pixel the geometry maps it to, and checks that the
// row filler stays zero.
TEST(DuplicateDIB, MovesEveryPixelByMode) {
    for (const Shape& s : kShapes) {
        Dib source = PatternImage(s.width, s.height, s.bits);
        const Snapshot from(source.get());
        for (const Geometry& g : kGeometries) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << "x" << s.bits << " mode " << g.mode);
            Dib result(DuplicateDIB(source.get(), g.mode));
            ASSERT_TRUE(result);
            const Snapshot to(result.get());
            // A turned 5x3 image becomes 3 wide and 5 tall.
            const int w = g.turned ? s.height : s.width, h = g.turned ? s.width : s.height;
            ASSERT_EQ(to.width(), w);
            ASSERT_EQ(to.height(), h);
            EXPECT_EQ(to.bits(), s.bits);
            // A 24-bit image 3 wide has 9 pixel bytes padded to a 12-byte stride, so 5 rows give
            // 60.
            EXPECT_EQ(to.header().biSizeImage, to.stride() * h);
            // Only blue, green and red of each entry are compared; above 8 bits colors() is 0 and
            // the loop does nothing.
            for (uint32_t i = 0; i < from.colors(); ++i) EXPECT_EQ(std::memcmp(to.entry(i), from.entry(i), 3), 0);
            const bool mirrored = g.mode == 2 || g.mode == 32;
            for (int t = 0; t < h; ++t)
                for (int x = 0; x < w; ++x) {
                    int sx, st;
                    g.source(s.width, s.height, x, t, &sx, &st);
                    uint32_t want = from.pixel(sx, st);
                    if (s.bits == 32 && mirrored) want &= 0xFFFFFF;  // a mirrored image has alpha 0
                    ASSERT_EQ(to.pixel(x, t), want) << "at " << x << "," << t;
                }
            // Catches bits written past the last pixel of a row, which pixel() never reads.
            EXPECT_TRUE(to.fillerIsZero());
        }
    }
}

// A left turn followed by a right turn must restore the pixel area byte for byte, and mode 32 must
// equal mode 2 followed by mode 4 in every byte of the block, header and table included.
TEST(DuplicateDIB, TurnsComposeBackToTheStart) {
    for (const Shape& s : kShapes) {
        Dib source = PatternImage(s.width, s.height, s.bits);
        Dib left(DuplicateDIB(source.get(), 16));
        Dib back(DuplicateDIB(left.get(), 48));
        ASSERT_TRUE(back);
        const Snapshot a(source.get()), b(back.get());
        // Only the pixel area, stride times rows, is compared; each side's start is taken from its
        // own header.
        const size_t from = a.pixelOffset(), n = a.stride() * s.height;
        EXPECT_TRUE(std::equal(a.bytes.begin() + from, a.bytes.begin() + from + n, b.bytes.begin() + b.pixelOffset()))
            << s.width << "x" << s.height << "x" << s.bits;

        Dib half(DuplicateDIB(source.get(), 32));
        Dib mirrored(DuplicateDIB(source.get(), 2));
        Dib both(DuplicateDIB(mirrored.get(), 4));
        EXPECT_EQ(Snapshot(half.get()).bytes, Snapshot(both.get()).bytes);
    }
}

// Only the listed modes are accepted: sums of two of them such as 3 (1 + 2) and 12 (4 + 8) return
// null, as do 0, 64 and negatives.
TEST(DuplicateDIB, RefusesUnknownModes) {
    Dib d = PatternImage(3, 3, 24);
    for (int mode : {0, 3, 5, 12, 64, -1}) EXPECT_EQ(DuplicateDIB(d.get(), mode), nullptr) << mode;
}

// With biClrUsed cut to 17 the table shrinks to 68 bytes, so rows start at 40 + 68 = 108; Snapshot
// and SetPixel both honour that, and the mirrored copy must too.
TEST(DuplicateDIB, KeepsAShortColourTable) {
    Dib d = PatternImage(5, 2, 8);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(d.get()));
    h->biClrUsed = 17;  // rows now start after 17 entries
    GlobalUnlock(d.get());
    for (int t = 0; t < 2; ++t)
        for (int x = 0; x < 5; ++x) dibtest::SetPixel(d.get(), x, t, static_cast<uint32_t>(x * 3 + t));
    Dib copy(DuplicateDIB(d.get(), 2));
    ASSERT_TRUE(copy);
    const Snapshot s(copy.get());
    EXPECT_EQ(s.header().biClrUsed, 17u);
    // Mode 2 mirrors columns: result (0, 1) comes from source (4, 1), which holds 4 * 3 + 1 = 13.
    EXPECT_EQ(s.pixel(0, 1), 4u * 3 + 1);
    // Result (4, 0) comes from source (0, 0), which holds 0.
    EXPECT_EQ(s.pixel(4, 0), 0u);
}

// Mode 8 on an 8-bit image inverts blue, green and red of every table entry, keeps each entry's
// fourth byte and leaves the pixel indices alone; on 24 and 32 bits it inverts every byte of the
// pixel area instead.
TEST(DuplicateDIB, NegativeInvertsColourTableOrEveryByte) {
    Dib d8 = PatternImage(5, 3, 8);
    Dib n8(DuplicateDIB(d8.get(), 8));
    const Snapshot a8(d8.get()), b8(n8.get());
    for (uint32_t i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(b8.entry(i)[c], 255 - a8.entry(i)[c]);
        EXPECT_EQ(b8.entry(i)[3], a8.entry(i)[3]);
    }
    EXPECT_TRUE(std::equal(a8.bytes.begin() + a8.pixelOffset(), a8.bytes.end(), b8.bytes.begin() + b8.pixelOffset()));

    for (int bits : {24, 32}) {
        Dib d = PatternImage(5, 3, bits);
        Dib n(DuplicateDIB(d.get(), 8));
        const Snapshot a(d.get()), b(n.get());
        // The range spans whole strides, so it takes in the filler byte of each 5-pixel 24-bit row
        // (15 bytes padded to 16) and, at 32 bits, the alpha bytes.
        for (size_t i = a.pixelOffset(); i < a.pixelOffset() + a.stride() * 3; ++i)
            ASSERT_EQ(b.bytes[i], 255 - a.bytes[i]) << bits << " byte " << i;
    }
}

// Every depth but 16 and 24 is widened to 24 bits: indexed pixels become their table colour and
// 32-bit pixels lose alpha; the result carries no colour table, and a 16-bit source returns null.
TEST(Duplicate24BitsDIB, ExpandsThroughTheColourTable) {
    for (const Shape& s : kShapes) {
        if (s.bits == 24 || s.bits == 16) continue;
        SCOPED_TRACE(s.bits);
        Dib source = PatternImage(s.width, s.height, s.bits);
        Dib wide(Duplicate24BitsDIB(source.get()));
        ASSERT_TRUE(wide);
        const Snapshot from(source.get()), to(wide.get());
        EXPECT_EQ(to.bits(), 24);
        EXPECT_EQ(to.colors(), 0u);
        // biSizeImage is checked only for indexed sources.
        if (s.bits <= 8) {
            EXPECT_EQ(to.header().biSizeImage, to.stride() * s.height);
        }
        for (int t = 0; t < s.height; ++t)
            for (int x = 0; x < s.width; ++x) {
                uint32_t want;
                if (s.bits == 32) {
                    want = from.pixel(x, t) & 0xFFFFFF;
                } else {
                    // Looks up the source pixel's table entry, whose bytes are blue, green, red,
                    // and packs them in the order Snapshot::pixel returns.
                    const uint8_t* e = from.entry(from.pixel(x, t));
                    want = e[0] | e[1] << 8 | e[2] << 16;
                }
                ASSERT_EQ(to.pixel(x, t), want);
            }
        EXPECT_TRUE(to.fillerIsZero());
    }
    Dib d16 = PatternImage(3, 2, 16);
    EXPECT_EQ(Duplicate24BitsDIB(d16.get()), nullptr);
}

// The rectangle starts one column in and one row down from the top left, dropping the last column;
// 16-bit shapes and shapes too small for that (narrower than 3 or shorter than 2) are skipped.
TEST(ClipDIBRect, CopiesTheRectangleCountedFromTheTop) {
    for (const Shape& s : kShapes) {
        if (s.bits == 16 || s.width < 3 || s.height < 2) continue;
        SCOPED_TRACE(s.bits);
        Dib source = PatternImage(s.width, s.height, s.bits);
        const int x = 1, y = 1, w = s.width - 2, h = s.height - 1;
        Dib clip(ClipDIBRect(source.get(), x, y, w, h));
        ASSERT_TRUE(clip);
        const Snapshot from(source.get()), to(clip.get());
        EXPECT_EQ(to.width(), w);
        EXPECT_EQ(to.height(), h);
        // A 32-bit source comes back as 24 bits, so the expected values below drop alpha.
        EXPECT_EQ(to.bits(), s.bits == 32 ? 24 : s.bits);
        for (int t = 0; t < h; ++t)
            for (int c = 0; c < w; ++c) {
                // Source pixel at the same offset into the rectangle, rows counted from the top.
                const uint32_t want = from.pixel(x + c, y + t);
                if (s.bits <= 8) {
                    // Same colour (the pattern's tables hold distinct colours).
                    ASSERT_EQ(std::memcmp(to.entry(to.pixel(c, t)), from.entry(want), 3), 0);
                } else {
                    ASSERT_EQ(to.pixel(c, t), want & 0xFFFFFF);
                }
            }
    }
}

// Columns 2 to 8 of a 9-wide 1-bit row are cut out; the result stays 1 bit with both table entries
// identical (8 bytes), and clip column c holds source column c + 2, set when that is a multiple of
// 3.
TEST(ClipDIBRect, TwoColourImageKeepsItsTable) {
    Dib d(CreateDIB(9, 2, 1));
    dibtest::SetEntry(d.get(), 0, 200, 10, 20);
    dibtest::SetEntry(d.get(), 1, 5, 250, 90);
    for (int x = 0; x < 9; ++x) dibtest::SetPixel(d.get(), x, 0, x % 3 == 0);
    Dib clip(ClipDIBRect(d.get(), 2, 0, 7, 1));
    ASSERT_TRUE(clip);
    const Snapshot s(clip.get());
    EXPECT_EQ(s.bits(), 1);
    EXPECT_EQ(std::memcmp(s.entry(0), Snapshot(d.get()).entry(0), 8), 0);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(s.pixel(c, 0), (c + 2) % 3 == 0 ? 1u : 0u) << c;
}

// Entries 4 and 7 share one colour; the clip stores each pixel as the lowest index with its
// colour, so 7 becomes 4 and 3 becomes 0.
TEST(ClipDIBRect, RepeatedColoursTakeTheFirstEntry) {
    Dib d(CreateDIB(2, 1, 8));
    dibtest::SetEntry(d.get(), 4, 9, 9, 9);
    dibtest::SetEntry(d.get(), 7, 9, 9, 9);
    dibtest::SetPixel(d.get(), 0, 0, 7);
    dibtest::SetPixel(d.get(), 1, 0, 3);  // black, like entries 0..3
    Dib clip(ClipDIBRect(d.get(), 0, 0, 2, 1));
    const Snapshot s(clip.get());
    EXPECT_EQ(s.pixel(0, 0), 4u);
    EXPECT_EQ(s.pixel(1, 0), 0u);
}

// A rectangle is accepted only when both sides are at least 1 and it lies wholly inside the 6x4
// image.
TEST(ClipDIBRect, RefusesRectanglesOutsideTheImage) {
    Dib d = PatternImage(6, 4, 24);
    struct Case {
        int x, y, w, h;
        bool ok;
    };
    // {5, 0, 2, 1} ends at column 7 and {0, 3, 1, 2} at row 5, past the edges; the 0x7FFFFFFF
    // cases make x + w or the area overflow an int.
    const Case cases[] = {
        {0, 0, 6, 4, true},   {5, 3, 1, 1, true},  {2, 2, 0, 0, false} /* no image has a side of 0 */,
        {2, 2, 0, 1, false},  {-1, 0, 2, 2, false},
        {0, -1, 2, 2, false}, {0, 0, -1, 2, false}, {0, 0, 2, -1, false}, {5, 0, 2, 1, false},
        {0, 3, 1, 2, false},  {0x7FFFFFFF, 0, 2, 1, false}, {0, 0, 0x7FFFFFFF, 0x7FFFFFFF, false},
    };
    for (const Case& c : cases) {
        Dib clip(ClipDIBRect(d.get(), c.x, c.y, c.w, c.h));
        // Dib frees any image that comes back.
        EXPECT_EQ(static_cast<bool>(clip), c.ok) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

// Widening a 2x1 24-bit image to 4x1: the first result pixel copies source pixel 0, the second is
// their per-byte mean, the last two copy source pixel 1.
TEST(ZoomDIB, SamplesBilinearly) {
    Dib source(CreateDIB(2, 1, 24));
    dibtest::SetPixel(source.get(), 0, 0, 0x0A1420);  // blue 0x20, green 0x14, red 0x0A
    dibtest::SetPixel(source.get(), 1, 0, 0x1F2B35);
    Dib destination(CreateDIB(4, 1, 24));
    ZoomDIB(destination.get(), source.get());
    // For the second pixel the means are red (10 + 31) / 2 = 20, green (20 + 43) / 2 = 31 and blue
    // (32 + 53) / 2 = 42.
    const Snapshot s(destination.get());
    EXPECT_EQ(s.pixel(0, 0), 0x0A1420u);
    // The mean of the two, truncated per byte.
    EXPECT_EQ(s.pixel(1, 0), static_cast<uint32_t>((0x0A + 0x1F) / 2 << 16 | (0x14 + 0x2B) / 2 << 8 | (0x20 + 0x35) / 2));
    // The second pixel has no right neighbour.
    EXPECT_EQ(s.pixel(2, 0), 0x1F2B35u);
    EXPECT_EQ(s.pixel(3, 0), 0x1F2B35u);
}

// An 8-bit source is read through its table: a single pixel of index 5 fills a 3x2 24-bit
// destination with red 1, green 2, blue 3.
TEST(ZoomDIB, ReadsIndexedSourcesThroughTheirColours) {
    Dib source(CreateDIB(1, 1, 8));
    dibtest::SetEntry(source.get(), 5, 1, 2, 3);
    dibtest::SetPixel(source.get(), 0, 0, 5);
    Dib destination(CreateDIB(3, 2, 24));
    ZoomDIB(destination.get(), source.get());
    const Snapshot s(destination.get());
    for (int t = 0; t < 2; ++t)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(s.pixel(x, t), 0x010203u);

    // An 8-bit destination must be left unchanged in every byte of its block.
    Dib notTrueColour(CreateDIB(3, 2, 8));
    const Snapshot before(notTrueColour.get());
    ZoomDIB(notTrueColour.get(), source.get());
    EXPECT_EQ(Snapshot(notTrueColour.get()).bytes, before.bytes);
}

// GrayDIB turns 24- and 32-bit pixels, or the table of an 8-bit image, into grey and returns 1,
// keeping alpha; a 1-bit image returns 0 untouched.
TEST(GrayDIB, UsesLumaWeightsForTableAndPixels) {
    Dib d24(CreateDIB(1, 1, 24));
    dibtest::SetPixel(d24.get(), 0, 0, 50 << 16 | 200 << 8 | 100);  // red 50, green 200, blue 100
    EXPECT_EQ(GrayDIB(d24.get()), 1);
    // Multiplying by 0x010101 puts 144 in each of blue, green and red; the input is red 50, green
    // 200, blue 100.
    EXPECT_EQ(Snapshot(d24.get()).pixel(0, 0), 144u * 0x010101);

    Dib d32(CreateDIB(1, 1, 32));
    dibtest::SetPixel(d32.get(), 0, 0, 0x7F000000u | 255 << 16);  // pure red, alpha 127
    EXPECT_EQ(GrayDIB(d32.get()), 1);
    // Pure red gives grey 77, and alpha 127 is kept.
    EXPECT_EQ(Snapshot(d32.get()).pixel(0, 0), 0x7F000000u | 77u * 0x010101);

    Dib d8(CreateDIB(1, 1, 8));
    dibtest::SetEntry(d8.get(), 0, 255, 0, 0);
    dibtest::SetEntry(d8.get(), 1, 0, 255, 0);
    EXPECT_EQ(GrayDIB(d8.get()), 1);
    // Entry bytes are blue, green, red: pure red gives 77 and pure green 150.
    const Snapshot s8(d8.get());
    EXPECT_EQ(s8.entry(0)[0], 77);
    EXPECT_EQ(s8.entry(0)[2], 77);
    EXPECT_EQ(s8.entry(1)[1], 150);

    Dib d1(CreateDIB(8, 1, 1));
    dibtest::SetEntry(d1.get(), 1, 255, 0, 0);
    const Snapshot before(d1.get());
    // 1-bit images are refused and left byte for byte as they were.
    EXPECT_EQ(GrayDIB(d1.get()), 0);
    EXPECT_EQ(Snapshot(d1.get()).bytes, before.bytes);
}

// On 24 and 32 bits BlackDIB and SingleColorDIB set blue, green and red of every pixel but keep
// alpha and leave filler zero; on 8 bits SingleColorDIB rewrites the table and not the pixel
// indices.
TEST(ColourChanges, BlackAndSingleColourLeaveFillerAndAlpha) {
    struct Case {
        int bits;
        bool single;
    };
    for (const Case c : {Case{24, false}, Case{24, true}, Case{32, false}, Case{32, true}}) {
        Dib d = PatternImage(3, 2, c.bits);
        // RGB packs red in the low byte, while pixel() puts red in bits 16 to 23, hence 10 << 16
        // below.
        const int result = c.single ? SingleColorDIB(d.get(), RGB(10, 20, 30)) : BlackDIB(d.get());
        EXPECT_EQ(result, 1);
        const Snapshot s(d.get());
        for (int t = 0; t < 2; ++t)
            for (int x = 0; x < 3; ++x) {
                // Alpha that PatternImage wrote, which must survive.
                const uint32_t alpha = c.bits == 32 ? dibtest::PatternValue(32, x, t) & 0xFF000000u : 0;
                EXPECT_EQ(s.pixel(x, t), alpha | (c.single ? 10u << 16 | 20u << 8 | 30u : 0u));
            }
        EXPECT_TRUE(s.fillerIsZero());
    }
    Dib d8 = PatternImage(3, 2, 8);
    const Snapshot before(d8.get());
    EXPECT_EQ(SingleColorDIB(d8.get(), RGB(1, 2, 3)), 1);
    Snapshot after(d8.get());
    for (uint32_t i = 0; i < 256; ++i) {
        // RGB(1, 2, 3) lands in each entry as blue 3 at byte 0 and red 1 at byte 2.
        EXPECT_EQ(after.entry(i)[0], 3);
        EXPECT_EQ(after.entry(i)[2], 1);
    }
    EXPECT_TRUE(std::equal(before.bytes.begin() + before.pixelOffset(), before.bytes.end(),
                           after.bytes.begin() + after.pixelOffset()));
    EXPECT_EQ(BlackDIB(d8.get()), 1);
    after = Snapshot(d8.get());
    // BlackDIB zeros blue, green and red of every entry.
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(after.entry(i)[0] | after.entry(i)[1] | after.entry(i)[2], 0);
}

}  // namespace
