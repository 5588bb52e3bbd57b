/*
 * Tests the view's update, rebuild and sub-view entry points on TestView fixtures. Each test fills
 * the source, the output or the map with known values and calls RebuildPanorama and
 * UpdatePanorama, or a single sub-view call. It then reads back output pixels or map entries.
 * Canary colours and canary map entries mark whatever a call left unwritten, so a test can tell
 * exactly which region was touched. The last two tests run a second thread against the view mutex.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/dewarp/dewarp_test_view.h"
#include "core/dewarp/dewarp_tables.h"
#include "core/dewarp/lens_geometry.h"

namespace {

constexpr Bgr kFlat{200, 100, 50};
constexpr uint8_t kCanary[3] = {7, 250, 3};  // no blend of kFlat with black makes it
// Map coordinates planted by FillMap together with fractions 77 and 99; an entry still holding all
// four was not written by the builder under test.
constexpr int16_t kCanaryX = 12345, kCanaryY = -23456;

// Only the first three bytes (blue, green, red) are compared; the fourth byte of an output pixel
// is ignored.
bool IsCanary(const std::vector<uint8_t>& px) {
    return px[0] == kCanary[0] && px[1] == kCanary[1] && px[2] == kCanary[2];
}

// Index of the first output pixel (memory order) for which bad(b, g, r) holds,
// or -1.
template <typename Bad>
long FirstPixel(const std::vector<uint8_t>& output, Bad bad) {
    // Output pixels take 4 bytes each; i + 3 < size stops before a partial pixel at the end.
    for (size_t i = 0; i + 3 < output.size(); i += 4) {
        if (bad(output[i], output[i + 1], output[i + 2])) return long(i / 4);
    }
    return -1;
}

bool CanaryPixel(uint8_t b, uint8_t g, uint8_t r) { return b == kCanary[0] && g == kCanary[1] && r == kCanary[2]; }

// RebuildPanorama marks the mode's sub-views dirty and sets rebuildLevel to 2, so the first
// UpdatePanorama builds every map the mode needs and renders the whole output.
void Prepare(TestView& v) {
    RebuildPanorama(v.get());
    UpdatePanorama(v.get());
}

// Every lens type in every view mode writes every output pixel: the
// sub-view cells, strips, insets and panoramas tile the output, and regions
// that cannot show a picture (the 180/90-degree lens models, which come
// separately) are written black.
TEST(UpdatePanorama, EveryLensTypeAndModeWritesEveryPixel) {
    struct Case {
        int lensType;
        int firstMode, lastMode;
    };
    // Types 8 and 9 get a field of view of 90 and run through modes 0 to 6; the rest get 100 and,
    // apart from types 1 and 10, run through modes 0 to 10.
    const Case cases[] = {{1, 0, 0},  {10, 0, 0}, {2, 0, 10}, {3, 0, 10}, {4, 0, 10},
                          {5, 0, 10}, {6, 0, 10}, {7, 0, 10}, {8, 0, 6},  {9, 0, 6}};
    for (const Case& c : cases) {
        for (int mode = c.firstMode; mode <= c.lastMode; ++mode) {
            SCOPED_TRACE(testing::Message() << "lens type " << c.lensType << " mode " << mode);
            TestView v(162, 122, 320, 240);
            v.SetFisheye(c.lensType, 115, c.lensType == 8 || c.lensType == 9 ? 90 : 100);
            // Both mode fields take the same number, so the test holds whichever field the lens
            // type reads.
            v->record.viewMode360 = mode;
            v->record.wideMode = mode;
            v.FillSource([](int, int) { return kFlat; });
            // Every output pixel starts as canary; after one update none may be left.
            v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);
            RebuildPanorama(v.get());
            ASSERT_EQ(UpdatePanorama(v.get()), 1);
            ASSERT_EQ(FirstPixel(v.Output(), CanaryPixel), -1);
        }
    }
}

TEST(UpdatePanorama, NothingWithoutAFrameAnOutputOrWhileStopped) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);
    RebuildPanorama(v.get());
    v->stopped = 1;
    // A stopped view returns 0 before any picture is locked.
    EXPECT_EQ(UpdatePanorama(v.get()), 0);
    v->stopped = 0;
    HGLOBAL frame = v->currentFrame;
    v->currentFrame = nullptr;
    EXPECT_EQ(UpdatePanorama(v.get()), 0);
    v->currentFrame = frame;
    // Neither refused call touched the output, so the canary is still there.
    EXPECT_TRUE(IsCanary(v.OutputPixel(10, 10)));
    // Both entry points ignore a null view.
    EXPECT_EQ(UpdatePanorama(nullptr), 0);
    RebuildPanorama(nullptr);
}

TEST(UpdatePanorama, AnOutputImageOfAnotherSizeIsNotWritten) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    RebuildPanorama(v.get());
    // The view and its image now disagree on width, so the picture or map check in UpdatePanorama
    // refuses the frame.
    v->outputWidth = 330;  // the image is still 320 wide
    EXPECT_EQ(UpdatePanorama(v.get()), 0);
}

// A frame whose pixels are fewer than the view believes is read only within
// its own rows; what lies beyond renders black.
TEST(UpdatePanorama, ASmallerFrameIsReadOnlyWithinItsRows) {
    TestView v(320, 240, 640, 480);
    v->record.lensType = 1;
    v.SetFrame(64, 48);
    v.FillSource([](int, int) { return kFlat; });
    // The frame holds 64 by 48 pixels, but the view maps as if it held 640 by 480.
    v->frameWidth = 640;  // what the view believes
    v->frameHeight = 480;
    Prepare(v);
    // Type 1 scales 640 by 480 onto 320 by 240, so output (2, 2) reads near source (4, 4). That
    // point lies inside the real rows and shows kFlat's blue.
    EXPECT_EQ(v.OutputPixel(2, 2)[0], kFlat.b);
    // Output (300, 200) reads near source (600, 400), beyond the 64 by 48 frame, so it renders
    // black.
    EXPECT_EQ(v.OutputPixel(300, 200)[0], 0);
}

TEST(UpdatePanorama, PlainLensesAndModeFiveShowTheSourceScaled) {
    // Types 1 and 10 take the whole-source path directly; types 2 and 5 reach it through 360 mode
    // 5.
    for (int type : {1, 10, 2, 5}) {
        SCOPED_TRACE(type);
        TestView v(320, 240, 320, 240);
        v.SetFisheye(type, 100, 90);
        v->record.viewMode360 = 5;
        // The colour encodes x, y and x ^ y, so each output pixel shows which source pixel it came
        // from.
        v.FillSource([](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; });
        Prepare(v);
        // Same size: every output pixel is its source pixel.
        for (int y = 0; y < 240; y += 7) {
            for (int x = 0; x < 320; x += 3) {
                const auto px = v.OutputPixel(x, y);
                ASSERT_EQ(px[0], uint8_t(x));
                ASSERT_EQ(px[1], uint8_t(y));
                ASSERT_EQ(px[2], uint8_t(x ^ y));
            }
        }
    }
}

TEST(UpdatePanorama, SourceFlipsMirrorThePicture) {
    TestView v(320, 240, 320, 240);
    v.SetFisheye(1, 100, 90);
    v->record.flipH = 1;
    v.FillSource([](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), 0}; });
    Prepare(v);
    // With flipH on type 1, output column 0 reads source column 319 and keeps its row.
    EXPECT_EQ(v.OutputPixel(0, 5)[0], uint8_t(319));
    EXPECT_EQ(v.OutputPixel(0, 5)[1], 5);
    // Lens types 3 and 4 invert the horizontal flip of the source views.
    v->record.lensType = 3;
    v->record.viewMode360 = 5;
    Prepare(v);
    // Type 3 inverts flipH, so the mirror cancels and column 0 reads source column 0.
    EXPECT_EQ(v.OutputPixel(0, 5)[0], 0);
}

// A calibration that cannot describe a lens shows no picture: black, not the
// source's top-left pixel that an empty map would point at.
TEST(UpdatePanorama, DegenerateLensesShowBlack) {
    struct Case {
        const char* name;
        int radius, inner, referenceW;
        double fov;
        bool fisheyeToo;  // the inner radius means nothing to a fisheye
    };
    const Case cases[] = {{"outer radius 0", 0, 0, 320, 90, true},
                          {"inner not below outer", 100, 100, 320, 90, false},
                          {"no reference size", 100, 25, 0, 90, true}};
    for (const Case& c : cases) {
        for (int type : {2, 3}) {
            // The inner-radius case applies only to type 3.
            if (type == 2 && !c.fisheyeToo) continue;
            for (int mode : {0, 2, 6, 9}) {
                SCOPED_TRACE(testing::Message() << c.name << " type " << type << " mode " << mode);
                TestView v(160, 120, 320, 240);
                v.SetFisheye(type, c.radius, c.fov);
                v->record.innerRadius = c.inner;
                v->record.referenceWidth = c.referenceW;
                v->record.viewMode360 = mode;
                // The top-left source pixel differs from kFlat, so a map that points at (0, 0)
                // would still produce a nonzero pixel.
                v.FillSource([](int x, int y) { return x == 0 && y == 0 ? Bgr{1, 2, 3} : kFlat; });
                v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);
                Prepare(v);
                // Exact black everywhere also rules out any canary pixel left behind.
                ASSERT_EQ(FirstPixel(v.Output(), [](uint8_t b, uint8_t g, uint8_t r) { return (b | g | r) != 0; }), -1);
            }
        }
    }
}

TEST(UpdatePanorama, ModeTwoSubViewFourWritesExactlyTheTopTwoThirds) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    v->record.viewMode360 = 2;
    v.FillSource([](int, int) { return kFlat; });
    Prepare(v);
    // The canary is applied after Prepare, so only what RenderSubView draws replaces it.
    v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);
    RenderSubView(v.get(), 4);
    for (int y = 0; y < 240; ++y) {
        // With 240 rows, sub-view 4 covers rows 0 to 159. Rows 160 to 239 must keep the canary.
        for (int x = 0; x < 320; x += 3) ASSERT_EQ(IsCanary(v.OutputPixel(x, y)), y >= 160) << x << "," << y;
    }
}

TEST(UpdatePanorama, RefreshSubViewThreeInModeThreeDoesNothing) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    v->record.viewMode360 = 3;
    v.FillSource([](int, int) { return kFlat; });
    // Prepare has already rebuilt the maps, so any change after this point would come from
    // RefreshSubView alone.
    Prepare(v);
    const std::vector<int16_t> map = v.Coords();
    const std::vector<uint8_t> before = v.Output();
    v->record.presets360[3].pan += 40;
    // The pan change and the dirty flag would make any rebuild show up in the map or the output.
    v->subViewDirty[3] = 1;
    RefreshSubView(v.get(), 3);
    EXPECT_EQ(v.Coords(), map);
    EXPECT_EQ(v.Output(), before);
    // RefreshSubView returns for mode 3 index 3 before it clears the flag, so the flag stays set.
    EXPECT_EQ(v->subViewDirty[3], 1);
}

// A field of view or effective angle that is not a number is repaired as
// one not above 0: the lens is shown, not a black view.
TEST(UpdatePanorama, AngleThatIsNotANumberIsRepaired) {
    for (int type : {2, 3, 7}) {
        SCOPED_TRACE(type);
        TestView v(160, 120, 320, 240);
        // The field of view and the effective angle are both not-a-number.
        v.SetFisheye(type, 100, std::nan(""));
        v->record.effectiveAngle = std::nan("");
        v->record.viewMode360 = 2;
        v.FillSource([](int, int) { return kFlat; });
        v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);
        Prepare(v);
        EXPECT_GT(v->record.fovHalf, 0);
        // Only types 3 and 7 are checked for a repaired effective angle.
        if (type != 2) {
            EXPECT_GT(v->record.effectiveAngle, 0);
        }
        // Blue above 150 and green between 80 and 120 match kFlat's 200 and 100, with room for
        // blending near the edge.
        const long lit = FirstPixel(v.Output(), [](uint8_t b, uint8_t g, uint8_t) { return b > 150 && g > 80 && g < 120; });
        EXPECT_GE(lit, 0) << "the picture shows";
    }
}

// In the six-sub-view modes a sub-view's refresh renders the whole output.
TEST(UpdatePanorama, RenderSubViewInModesNineAndTenRendersTheWholeOutput) {
    for (int mode : {9, 10}) {
        SCOPED_TRACE(mode);
        TestView v(320, 240, 640, 480);
        v.SetFisheye(2, 230, 90);
        v->record.viewMode360 = mode;
        v.FillSource([](int, int) { return kFlat; });
        Prepare(v);
        // The canary is applied after Prepare, so every pixel RenderSubView redraws loses it.
        v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);
        RenderSubView(v.get(), 1);
        for (int y = 0; y < 240; y += 3) {
            for (int x = 0; x < 320; x += 3) ASSERT_FALSE(IsCanary(v.OutputPixel(x, y))) << x << "," << y;
        }
    }
}

TEST(UpdatePanorama, RefreshSubViewRebuildsAndRendersOnlyItsCell) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    v->record.viewMode360 = 8;
    v.FillSource([](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), 9}; });
    Prepare(v);
    v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);
    // Changing the pan makes the refreshed cell differ from what Prepare drew.
    v->record.presets360[2].pan += 30;
    RefreshSubView(v.get(), 2);
    const PixelRect cell = SubViewCell360(8, 2, ViewLayout::FromSize(320, 240));
    for (int y = 0; y < 240; y += 2) {
        for (int x = 0; x < 320; x += 2) {
            const bool inside = x >= cell.left && x < cell.left + cell.width && y >= cell.top && y < cell.top + cell.height;
            // Inside the cell the pixel must be redrawn; outside it the canary must stay.
            ASSERT_EQ(IsCanary(v.OutputPixel(x, y)), !inside) << x << "," << y;
        }
    }
    // The same pixels as a full update renders.
    const std::vector<uint8_t> refreshed = v.Output();
    v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);
    UpdatePanorama(v.get());
    const std::vector<uint8_t> full = v.Output();
    for (int y = cell.top; y < cell.top + cell.height; ++y) {
        for (int x = cell.left; x < cell.left + cell.width; ++x) {
            // Output rows are stored bottom-up at 4 bytes a pixel, so screen row y sits in memory
            // row 239 - y.
            const size_t i = (size_t(239 - y) * 320 + x) * 4;
            // Only the three colour bytes are compared.
            ASSERT_EQ(std::memcmp(&refreshed[i], &full[i], 3), 0) << x << "," << y;
        }
    }
}

// Builders write only their own cell: the map is filled with a canary, one
// sub-view is rebuilt, and everything outside its cell keeps the canary.
TEST(SubViewMaps, EachBuilderWritesOnlyItsCell) {
    constexpr int W = 322, H = 242;
    for (int type : {2, 3, 4, 5, 6, 7}) {
        TestView v(W, H, 640, 480);
        v.SetFisheye(type, 230, 100);
        for (int mode = 0; mode <= 10; ++mode) {
            v->record.viewMode360 = mode;
            // Over modes 0 to 3 this cycles through all four flip combinations, and the cycle
            // repeats for later modes.
            v->record.flipH = mode % 2;
            v->record.flipV = (mode / 2) % 2;
            // Reloads the mode's presets and lens geometry before the sub-views are rebuilt one at
            // a time.
            RebuildPanorama(v.get());
            for (int index = 0; index < 6; ++index) {
                SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode << " index " << index);
                // Each index starts from a fully canaried map, so only that builder's writes are
                // seen.
                v.FillMap(kCanaryX, kCanaryY, 77, 99);
                RebuildSubViewMap(v.get(), index);
                const PixelRect cell = SubViewCell360(mode, index, ViewLayout::FromSize(W, H));
                const std::vector<int16_t>& coords = v.Coords();
                const std::vector<uint8_t>& fractions = v.Fractions();
                int wrong = -1;
                for (int y = 0; y < H && wrong < 0; ++y) {
                    const bool rowInside = y >= cell.top && y < cell.top + cell.height;
                    for (int x = 0; x < W; ++x) {
                        const bool inside = rowInside && x >= cell.left && x < cell.left + cell.width;
                        // The map is also stored bottom-up. Each entry is two int16 coordinates
                        // and two uint8 fractions.
                        const size_t i = size_t(H - 1 - y) * W + x;
                        const bool canary = coords[2 * i] == kCanaryX && coords[2 * i + 1] == kCanaryY &&
                                            fractions[2 * i] == 77 && fractions[2 * i + 1] == 99;
                        // A canary inside the cell means the builder left part of its cell
                        // unwritten; a written entry outside means it wrote past its cell.
                        if (canary == inside) {
                            wrong = y * W + x;
                            break;
                        }
                    }
                }
                ASSERT_EQ(wrong, -1);
            }
        }
    }
}

TEST(SubViewMaps, ASubViewTheModeDoesNotShowIsNeitherLoadedNorBuilt) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    v->record.viewMode360 = 2;
    v->record.presets360[0] = PresetSlot{{}, 170.0, 10.0, -45.0};  // a zoom the lens cannot show
    RebuildPanorama(v.get());
    LoadSubViewPTZ(v.get(), 0);
    // Mode 2 shows only sub-view 4, so loading sub-view 0 leaves its impossible zoom as it was.
    EXPECT_EQ(v->record.presets360[0].zoom, 170.0);
    v.FillMap(kCanaryX, kCanaryY, 77, 99);
    RebuildSubViewMap(v.get(), 0);
    // Rebuilding sub-view 0 in mode 2 leaves the map untouched.
    EXPECT_EQ(v.MapEntry(5, 5).x, kCanaryX);
    // Sub-view 4 of the mode is loaded, and its zoom narrowed to fit.
    v->record.presets360[4] = PresetSlot{{}, 170.0, 10.0, -45.0};
    LoadSubViewPTZ(v.get(), 4);
    EXPECT_LT(v->record.presets360[4].zoom, 170.0);
}

TEST(SubViewMaps, PresetsTravelBackIntoTheRecord) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    v->record.viewMode360 = 7;
    v->record.presets360[3] = PresetSlot{{}, 60.0, 25.0, 30.0};  // tilt above the lens
    RebuildPanorama(v.get());
    RebuildSubViewMap(v.get(), 3);
    // The pan is within range and comes back unchanged.
    EXPECT_EQ(v->record.presets360[3].pan, 25.0);
    EXPECT_LE(v->record.presets360[3].tilt, 0.0);  // kept inside the upper limit
    // The view's per-sub-view tilt follows the clamped value written into the record.
    EXPECT_EQ(v->subViewTilt[3], v->record.presets360[3].tilt);
}

TEST(SubViewMaps, CentreOfASubViewDownTheAxisIsTheLensCentre) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 240, 90);
    v->record.viewMode360 = 7;
    // A tilt of -90 points straight down the lens axis.
    v->record.presets360[3] = PresetSlot{{}, 60.0, 0.0, -90.0};
    RebuildPanorama(v.get());
    RebuildSubViewMap(v.get(), 3);
    const TestView::Entry e = v.MapEntry((v->subViewWidth - 1) / 2, v->subViewHeight / 2);
    // The frame is 640 by 480, so the lens centre is (320, 240) with zero fractions.
    EXPECT_EQ(e.x, 320);
    EXPECT_EQ(e.y, 240);
    EXPECT_EQ(e.fx, 0);
    EXPECT_EQ(e.fy, 0);
}

TEST(UpdatePanorama, ANewFrameSizeRebuildsTheStrip) {
    for (int mode : {2, 4, 8, 9}) {
        SCOPED_TRACE(mode);
        TestView v(320, 240, 640, 480);
        v.SetFisheye(2, 230, 90);
        v->record.viewMode360 = mode;
        Prepare(v);
        // Output row 239 lies in the strip band for each of these modes.
        const TestView::Entry built = v.MapEntry(10, 239);
        // Nothing changed: the next update leaves the strip's map alone.
        v.FillMap(kCanaryX, kCanaryY, 77, 99);
        UpdatePanorama(v.get());
        // The frame size is unchanged and no rebuild is pending, so the strip is not rebuilt and
        // the canary stays.
        EXPECT_EQ(v.MapEntry(10, 239).x, kCanaryX);
        // Another frame size: rebuilt.
        v.SetFrame(320, 240);
        UpdatePanorama(v.get());
        EXPECT_NE(v.MapEntry(10, 239).x, kCanaryX);
        EXPECT_NE(v.MapEntry(10, 239).x, built.x);  // half the frame, half the coordinates
        // The rebuild stores the new frame size as the map size.
        EXPECT_EQ(v->mapWidth, 320);
        EXPECT_EQ(v->mapHeight, 240);
    }
}

// The whole-source, inset and full-panorama maps are built once per request
// and not again on every frame.
TEST(UpdatePanorama, SourceAndPanoramaMapsAreNotRebuiltEveryFrame) {
    struct Case {
        int lensType, mode;
    };
    for (const Case c : {Case{1, 0}, Case{2, 5}, Case{2, 6}, Case{9, 3}}) {
        SCOPED_TRACE(testing::Message() << c.lensType << " " << c.mode);
        TestView v(320, 240, 640, 480);
        v.SetFisheye(c.lensType, 230, 90);
        v->record.viewMode360 = c.mode;
        v->record.wideMode = c.mode;
        Prepare(v);
        // After one update the rebuild request has been used up.
        EXPECT_EQ(v->rebuildLevel, 0);
        v.FillMap(kCanaryX, kCanaryY, 77, 99);
        UpdatePanorama(v.get());
        EXPECT_EQ(v.MapEntry(100, 100).x, kCanaryX);
        // A rebuild request builds them again.
        v->rebuildLevel = 2;
        UpdatePanorama(v.get());
        EXPECT_NE(v.MapEntry(100, 100).x, kCanaryX);
    }
}

TEST(UpdatePanorama, RingLensTypesTurnTheStrip) {
    // Type 3 mirrors the strip vertically, type 4 horizontally, type 5 both,
    // against the same ring seen as type 6.
    TestView reference(320, 240, 640, 480);
    // The reference ring is type 6, with the same radius, field of view and mode as each case.
    reference.SetFisheye(6, 230, 100);
    reference->record.viewMode360 = 2;
    Prepare(reference);
    struct Case {
        int type;
        bool h, v;
    };
    for (const Case c : {Case{3, false, true}, Case{4, true, false}, Case{5, true, true}}) {
        SCOPED_TRACE(c.type);
        TestView v(320, 240, 640, 480);
        v.SetFisheye(c.type, 230, 100);
        v->record.viewMode360 = 2;
        Prepare(v);
        for (int y = 160; y < 240; y += 9) {
            for (int x = 0; x < 320; x += 11) {
                const int mx = c.h ? 319 - x : x;
                // The strip covers rows 160 to 239, so a vertical mirror maps row y to 160 + (239
                // - y). For example, row 160 maps to 239.
                const int my = c.v ? 160 + (239 - y) : y;
                ASSERT_EQ(v.MapEntry(x, y).x, reference.MapEntry(mx, my).x) << x << "," << y;
                ASSERT_EQ(v.MapEntry(x, y).y, reference.MapEntry(mx, my).y) << x << "," << y;
            }
        }
    }
}

TEST(UpdatePanorama, ColourBalanceGoesThroughTheTables) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    v->record.viewMode360 = 0;
    v.FillSource([](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), uint8_t(x + y)}; });
    Prepare(v);
    const std::vector<uint8_t> plain = v.Output();
    // With the tables still at identity, turning balancing on leaves the output unchanged.
    v->record.colorBalanceOn = 1;  // identity tables
    UpdatePanorama(v.get());
    EXPECT_EQ(v.Output(), plain);
    for (int i = 0; i < 256; ++i) {
        // Table 0 feeds output byte 2 and table 1 feeds byte 1, so a red of 40 becomes 215 and a
        // green of 90 becomes 45.
        v->colorTables[0][i] = uint8_t(255 - i);  // red
        v->colorTables[1][i] = uint8_t(i / 2);    // green
        v->colorTables[2][i] = uint8_t(i);        // blue
    }
    UpdatePanorama(v.get());
    const std::vector<uint8_t> balanced = v.Output();
    for (size_t p = 0; p < plain.size(); p += 4 * 97) {
        if ((plain[p] | plain[p + 1] | plain[p + 2]) == 0) continue;  // off the picture: no tables
        EXPECT_EQ(balanced[p], plain[p]);
        EXPECT_EQ(balanced[p + 1], plain[p + 1] / 2);
        EXPECT_EQ(balanced[p + 2], 255 - plain[p + 2]);
    }
}

// The capture thread renders with the view mutex held; any other thread's
// update waits for it.
TEST(UpdatePanorama, WaitsForTheViewMutex) {
    TestView v(160, 120, 640, 480);
    v.SetFisheye(2, 230, 90);
    // Unnamed mutex, not owned at creation.
    v->viewMutex = CreateMutexA(nullptr, FALSE, nullptr);
    v.FillSource([](int, int) { return kFlat; });
    Prepare(v);
    v.FillOutput(kCanary[0], kCanary[1], kCanary[2], 0);

    // Manual-reset events: once set, they stay set for every waiter.
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Takes the mutex, reports that it holds it, and keeps it until release is set or 10 seconds
    // pass.
    std::thread holder([&] {
        WaitForSingleObject(v->viewMutex, INFINITE);
        SetEvent(held);
        WaitForSingleObject(release, 10000);
        ReleaseMutex(v->viewMutex);
    });
    ASSERT_EQ(WaitForSingleObject(held, 10000), WAIT_OBJECT_0);
    std::atomic<bool> done{false};
    std::thread renderer([&] {
        UpdatePanorama(v.get());
        done = true;
    });
    // After 100 ms the renderer must still be blocked on the mutex, with the output untouched.
    Sleep(100);
    EXPECT_FALSE(done);
    EXPECT_TRUE(IsCanary(v.OutputPixel(80, 60)));
    // Releasing the holder lets the blocked update take the mutex and render.
    SetEvent(release);
    renderer.join();
    holder.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(IsCanary(v.OutputPixel(80, 60)));
    CloseHandle(held);
    CloseHandle(release);
}

// A capture thread updating while the window thread steers sub-views and
// rebuilds: the result is the picture a quiet view renders.
TEST(UpdatePanorama, ConcurrentUpdatesAndRefreshesEndInTheSamePicture) {
    TestView v(320, 240, 640, 480);
    v.SetFisheye(2, 230, 90);
    v->record.viewMode360 = 9;
    v->viewMutex = CreateMutexA(nullptr, FALSE, nullptr);
    v.FillSource([](int x, int y) { return Bgr{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x ^ y)}; });
    Prepare(v);
    std::thread capture([&] {
        for (int i = 0; i < 60; ++i) {
            // A Windows mutex can be re-acquired by the thread that owns it, so the lock
            // UpdatePanorama takes inside does not deadlock.
            WaitForSingleObject(v->viewMutex, INFINITE);  // the hand-off holds it
            UpdatePanorama(v.get());
            ReleaseMutex(v->viewMutex);
        }
    });
    for (int i = 0; i < 60; ++i) {
        const int index = i % 6;
        // The record is edited under the mutex; RefreshSubView and RebuildPanorama take it
        // themselves.
        WaitForSingleObject(v->viewMutex, INFINITE);
        v->record.presets360[index].pan += 1;
        ReleaseMutex(v->viewMutex);
        RefreshSubView(v.get(), index);
        // Full rebuilds at iterations 0, 20 and 40 run alongside the capture thread's updates.
        if (i % 20 == 0) RebuildPanorama(v.get());
    }
    capture.join();
    // A final update after the capture thread ends renders from the final record.
    UpdatePanorama(v.get());
    const std::vector<uint8_t> concurrent = v.Output();

    TestView quiet(320, 240, 640, 480);
    quiet.SetFisheye(2, 230, 90);
    // The quiet view gets the same record, with every pan step applied.
    quiet->record = v->record;
    quiet.FillSource([](int x, int y) { return Bgr{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x ^ y)}; });
    Prepare(quiet);
    // Both views must end with identical output bytes.
    EXPECT_EQ(concurrent, quiet.Output());
}

}  // namespace
