// 180/90-degree lenses through a view: RebuildPanorama, SelectLensProjection,
// UpdatePanorama and the sub-view operations of the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/dewarp/dewarp_test_view.h"
#include "core/dewarp/wide_maps.h"
#include "core/dewarp/wide_test_support.h"

namespace {

using wide_test::TestMap;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kW = 64, kH = 48;

// A 180- or 90-degree lens filling a 640 x 480 picture of one colour.
void MakeWideView(TestView& tv, int lensType, int mode, int presets) {
    tv.SetFisheye(lensType, 240, 90);
    CameraRecord& r = tv->record;
    r.lensModel = kLensStereographic;
    r.outputProjection = kOutputMiller;
    r.horizontalAngle180 = r.horizontalAngle90 = 180;
    r.verticalAngle180 = r.verticalAngle90 = 180;
    r.perspectiveDistance = 10;
    r.wideMode = mode;
    r.wideAnglePresets = presets;
    r.wideZoom = 0;  // repaired by the band
    for (int i = 0; i < 5; ++i) r.presets180[i] = r.presets90[i] = PresetSlot{{}, 0.5, 0.5, 0.5};
    tv.FillSource([](int, int) { return Bgr{50, 100, 200}; });
    RebuildPanorama(tv.get());
    ASSERT_EQ(SelectLensProjection(tv.get()), 1);
    RebuildPanorama(tv.get());
}

// Every mode, with perspective and with legacy cut-out sub-views, builds
// every map entry and renders every output pixel, and shows the lens.
TEST(WideView, EveryModeWritesEveryOutputPixel) {
    for (int mode = 0; mode < 7; ++mode) {
        for (int presets : {0, 1}) {
            for (int lensType : {8, 9}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " presets " << presets << " type " << lensType);
                TestView tv(kW, kH, 640, 480);
                MakeWideView(tv, lensType, mode, presets);
                tv.FillMap(TestMap::kUnwritten, TestMap::kUnwritten, 0xee, 0xee);
                tv.FillOutput(1, 2, 3, 77);
                ASSERT_EQ(UpdatePanorama(tv.get()), 1);
                int unbuilt = 0, unrendered = 0, lit = 0;
                for (int y = 0; y < kH; ++y) {
                    for (int x = 0; x < kW; ++x) {
                        unbuilt += tv.MapEntry(x, y).x == TestMap::kUnwritten;
                        std::vector<uint8_t> px = tv.OutputPixel(x, y);
                        unrendered += px[0] == 1 && px[1] == 2 && px[2] == 3;
                        lit += px[2] > 150;
                    }
                }
                EXPECT_EQ(unbuilt, 0);
                EXPECT_EQ(unrendered, 0);
                EXPECT_GT(lit, kW * kH / 3);
                EXPECT_EQ(tv->record.wideZoom, mode == 5 ? 60.0f : 0.0f);
            }
        }
    }
}

// The perspective output code gives the panorama no direction: wherever the
// panorama builder fills the output (the window, the band and every cut-out)
// the picture is black, never the source's top-left pixel.
TEST(WideView, PerspectiveOutputCodeRendersBlack) {
    for (int mode : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(mode);
        TestView tv(kW, kH, 640, 480);
        MakeWideView(tv, 8, mode, 0);
        tv->record.outputProjection = kOutputPerspective;
        ASSERT_EQ(SelectLensProjection(tv.get()), 1);
        RebuildPanorama(tv.get());
        tv.FillSource([](int x, int y) { return x < 2 && y < 2 ? Bgr{9, 200, 30} : Bgr{50, 100, 200}; });
        tv.FillOutput(1, 2, 3, 77);
        ASSERT_EQ(UpdatePanorama(tv.get()), 1);
        int notBlack = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                std::vector<uint8_t> px = tv.OutputPixel(x, y);
                notBlack += px[0] != 0 || px[1] != 0 || px[2] != 0;
            }
        }
        EXPECT_EQ(notBlack, 0);
    }
}

// Without perspective presets every sub-view is a cut-out of the panorama
// window: the map of its region is the panorama builder's.
TEST(WideView, LegacySubViewsAreCutOuts) {
    for (int mode : {0, 2, 4, 5, 6}) {
        SCOPED_TRACE(mode);
        TestView tv(kW, kH, 640, 480);
        MakeWideView(tv, 9, mode, 0);
        tv->record.presets90[0] = PresetSlot{{}, 0.5, 0.4, 0.6};
        tv->record.presets90[4] = PresetSlot{{}, 0.3, 0.6, 0.5};
        int index = mode == 4 ? 4 : 0;
        CameraRecord copy = tv->record;
        RebuildSubViewMap(tv.get(), index);
        TestMap expect(kW, kH);
        BuildWidePanoramaMapDirect(tv->engine->wide, &copy, expect.Target(), index);
        int compared = 0;
        for (size_t i = 0; i < size_t(kW) * kH; ++i) {
            if (expect.coords[2 * i] == TestMap::kUnwritten) continue;
            ++compared;
            ASSERT_EQ(tv.Coords()[2 * i], expect.coords[2 * i]) << i;
            ASSERT_EQ(tv.Coords()[2 * i + 1], expect.coords[2 * i + 1]) << i;
            ASSERT_EQ(tv.Fractions()[2 * i], expect.fractions[2 * i]) << i;
        }
        EXPECT_EQ(compared, mode == 4 ? kW * kH : kW * kH / 4);
    }
}

// A view is built before its lens model and projection are chosen (that
// needs the engine the build makes), so the window stored in the record
// (limits180) may be anything, here nothing at all. The perspective
// presets are checked against the window of the chosen projection, not
// shrunk into the stored one.
TEST(WideView, PresetsAreValidatedAfterTheProjectionIsChosen) {
    for (int lensType : {8, 9}) {
        SCOPED_TRACE(lensType);
        TestView tv(kW, kH, 640, 480);
        tv.SetFisheye(lensType, 240, 90);
        CameraRecord& r = tv->record;
        r.lensModel = kLensEquidistant;
        r.outputProjection = kOutputCylEquidistant;
        r.horizontalAngle180 = r.horizontalAngle90 = 180;
        r.verticalAngle180 = r.verticalAngle90 = 180;
        r.wideMode = 2;
        r.wideAnglePresets = 1;
        for (double& limit : r.limits180) limit = 0;
        const double pans[5] = {0, -30, 30, 10, -10};
        for (int i = 0; i < 5; ++i) r.widePresets[i] = PresetSlot{{}, 80, pans[i], -20};
        // The order of a view's creation.
        RebuildPanorama(tv.get());
        UpdatePanorama(tv.get());
        ASSERT_EQ(SelectLensProjection(tv.get()), 1);
        EXPECT_GT(r.limits180[0], r.limits180[1]) << "the window of the projection";
        for (int i = 0; i < 5; ++i) EXPECT_EQ(r.widePresets[i].zoom, 80) << i;
    }
}

// The perspective zoom of lens type 8 is kept within 3..140 on every build;
// lens type 9 keeps it.
TEST(WideView, BuildRepairsTheZoomOfLensType8) {
    for (int lensType : {8, 9}) {
        TestView tv(kW, kH, 640, 480);
        MakeWideView(tv, lensType, 2, 1);
        tv->record.widePresets[1] = PresetSlot{{}, 145, 0, 0};
        RebuildSubViewMap(tv.get(), 1);
        EXPECT_EQ(tv->record.widePresets[1].zoom, lensType == 8 ? 120 : 145);
    }
}

// A window that cannot make a view matrix shows black in its cell only.
TEST(WideView, UnusableWindowIsBlack) {
    TestView tv(kW, kH, 640, 480);
    MakeWideView(tv, 9, 2, 1);
    tv->record.widePresets[2] = PresetSlot{{}, kNaN, 0, 0};
    tv.FillMap(TestMap::kUnwritten, TestMap::kUnwritten, 0xee, 0xee);
    RebuildSubViewMap(tv.get(), 2);
    for (int y = kH / 2; y < kH; ++y) {
        for (int x = kW / 2; x < kW; ++x) {
            ASSERT_EQ(tv.MapEntry(x, y).x, kOffPicture) << x << "," << y;
            ASSERT_EQ(tv.MapEntry(x, y).y, kOffPicture) << x << "," << y;
        }
    }
    EXPECT_EQ(tv.MapEntry(10, 10).x, TestMap::kUnwritten);
}

TEST(WideView, LoadAndNavigate) {
    TestView tv(kW, kH, 640, 480);
    MakeWideView(tv, 8, 2, 1);
    // Loading fits the preset: the pan is wrapped and stored back.
    tv->record.widePresets[0] = PresetSlot{{}, 60, 400, 0};
    LoadSubViewPTZ(tv.get(), 0);
    EXPECT_EQ(tv->record.widePresets[0].pan, 40);
    EXPECT_EQ(tv->subViewPan[0], 40);

    // Navigation stores a window that fits and refuses one that does not.
    SetSubViewAngles(tv.get(), 1, 20, 10, 50);
    EXPECT_EQ(tv->record.widePresets[1].pan, 20);
    EXPECT_EQ(tv->record.widePresets[1].zoom, 50);
    SetSubViewAngles(tv.get(), 1, 30, 10, 170);
    EXPECT_EQ(tv->record.widePresets[1].pan, 20);
    EXPECT_EQ(tv->record.widePresets[1].zoom, 50);
    // Not for the panorama window of mode 0.
    tv->record.wideMode = 0;
    SetSubViewAngles(tv.get(), 3, 20, 10, 50);
    EXPECT_NE(tv->record.widePresets[3].zoom, 50);
}

TEST(WideView, SelectLensProjection) {
    EXPECT_EQ(SelectLensProjection(nullptr), 0);
    TestView tv(kW, kH, 640, 480);
    tv.SetFisheye(8, 240, 90);
    tv->record.lensModel = 9;
    EXPECT_EQ(SelectLensProjection(tv.get()), 0);  // no engine yet
    EXPECT_EQ(tv->record.lensModel, 9);
    RebuildPanorama(tv.get());
    EXPECT_EQ(SelectLensProjection(tv.get()), 1);
    EXPECT_EQ(tv->record.lensModel, 0);
    EXPECT_EQ(tv->engine->wide.lensModel, kLensOrthographic);
    tv->record.lensType = 2;
    EXPECT_EQ(SelectLensProjection(tv.get()), 0);
}

}  // namespace
