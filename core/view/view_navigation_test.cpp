// View navigation in real windows: keys, the wheel and the mouse steer a
// view that shows a still picture, and the painted picture follows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/dewarp/lens_geometry.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/view/view_calls.h"
#include "core/view/view_navigation.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/still_view.h"
#include "tests/support/window_pixels.h"

namespace {

using zentri_test::CallerIdScope;
using zentri_test::ColourDistance;
using zentri_test::FindSource;
using zentri_test::LensRecord;
using zentri_test::NearestPixel;
using zentri_test::PaintedAt;
using zentri_test::ReadWindowPixels;
using zentri_test::SourceOf;

class NavigationTest : public zentri_test::StillViewTest {
protected:
    // A fisheye view in mode 1 (four sub-views) showing the gradient.
    HWND Fisheye() {
        HWND w = MakeView(LensRecord(2, 256, 256, 120));
        EXPECT_TRUE(w);
        if (w) ShowStill(w);
        return w;
    }

    // How many painted pixels of a region changed between two readings.
    static int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, RECT r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; y += 3)
            for (int x = r.left; x < r.right; x += 3) n += a[size_t(y) * width + x] != b[size_t(y) * width + x];
        return n;
    }
};

constexpr RECT kTopLeft{0, 0, 320, 240};
constexpr RECT kTopRight{322, 0, 641, 240};
constexpr RECT kBottomRight{322, 242, 641, 481};

TEST_F(NavigationTest, ArrowAndZoomKeysSteerTheSelectedSubView) {
    HWND w = Fisheye();
    ViewContext* v = ViewOf(w);
    ASSERT_TRUE(v);
    ASSERT_EQ(g_activeView, v);
    v->selectedSubView = 0;
    const PresetSlot start = v->record.presets360[0];
    auto before = ReadWindowPixels(w, 641, 481);

    SendMessageA(w, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_DOUBLE_EQ(v->record.presets360[0].pan, start.pan + 3);
    auto after = ReadWindowPixels(w, 641, 481);
    EXPECT_GT(Changed(before, after, 641, kTopRight), 1000) << "sub-view 0 shows the new pan";
    EXPECT_EQ(Changed(before, after, 641, kTopLeft), 0) << "the other sub-views stay";
    EXPECT_EQ(Changed(before, after, 641, kBottomRight), 0);

    SendMessageA(w, WM_KEYDOWN, VK_LEFT, 0);
    SendMessageA(w, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_DOUBLE_EQ(v->record.presets360[0].pan, start.pan - 3);
    SendMessageA(w, WM_KEYDOWN, VK_UP, 0);
    EXPECT_DOUBLE_EQ(v->record.presets360[0].tilt, start.tilt + 6);
    SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_DOUBLE_EQ(v->record.presets360[0].tilt, start.tilt - 6);
    SendMessageA(w, WM_KEYDOWN, VK_OEM_PLUS, 0);
    EXPECT_DOUBLE_EQ(v->record.presets360[0].zoom, start.zoom - 3.5);
    SendMessageA(w, WM_KEYDOWN, VK_SUBTRACT, 0);
    SendMessageA(w, WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_DOUBLE_EQ(v->record.presets360[0].zoom, start.zoom + 3.5);
    EXPECT_DOUBLE_EQ(v->subViewZoom[0], start.zoom + 3.5) << "the preset is loaded into the live state";

    // Other keys are taken without effect.
    const PresetSlot now = v->record.presets360[0];
    EXPECT_EQ(SendMessageA(w, WM_KEYDOWN, 'B', 0), 0);
    EXPECT_EQ(std::memcmp(&now, &v->record.presets360[0], sizeof now), 0);

    // MouseInvert reverses the arrows.
    g_mouseInvert = 1;
    SendMessageA(w, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_DOUBLE_EQ(v->record.presets360[0].pan, now.pan + 3);
    g_mouseInvert = 0;

    // Keys act on the active view, whichever view has them.
    v->selectedSubView = 2;
    SendMessageA(parent_, WM_KEYDOWN, VK_RIGHT, 0);  // not a view: nothing
    HWND other = MakeView(LensRecord(2, 256, 256, 120));
    ASSERT_TRUE(other);
    g_activeView = v;
    const double pan2 = v->record.presets360[2].pan;
    SendMessageA(other, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_DOUBLE_EQ(v->record.presets360[2].pan, pan2 + 3);
}

TEST_F(NavigationTest, KeysWhereTheViewTakesNone) {
    HWND w = Fisheye();
    ViewContext* v = ViewOf(w);
    ASSERT_TRUE(v);
    const CameraRecord before = v->record;
    auto same = [&] { return std::memcmp(before.presets360, v->record.presets360, sizeof before.presets360) == 0; };

    // Locked input: caller id 0, a grid view, LockScreen on.
    {
        CallerIdScope caller(0);
        const int lock = g_lockScreen;
        g_lockScreen = 1;
        v->inputLock = 1;
        SendMessageA(w, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(500, 100));
        Press(w, 500, 100);
        Move(w, 540, 120);
        Release(w, 540, 120);
        EXPECT_TRUE(same()) << "keys, wheel and drags do nothing";
        g_lockScreen = lock;
        v->inputLock = 0;
    }
    // The source picture alone (mode 5) and the full panorama take no keys.
    for (int mode : {5, 6}) {
        v->record.viewMode360 = mode;
        SendMessageA(w, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageA(w, WM_KEYDOWN, VK_ADD, 0);
        EXPECT_TRUE(same()) << mode;
    }
    // A plain picture neither.
    v->record.viewMode360 = 1;
    v->record.lensType = 1;
    EXPECT_EQ(SendMessageA(w, WM_KEYDOWN, VK_RIGHT, 0), 0);
    EXPECT_TRUE(same());
    // Without an active view nothing moves.
    v->record.lensType = 2;
    g_activeView = nullptr;
    SendMessageA(w, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_TRUE(same());
}

TEST_F(NavigationTest, TheWheelZoomsTheSubViewUnderTheCursor) {
    HWND w = Fisheye();
    ViewContext* v = ViewOf(w);
    ASSERT_TRUE(v);
    g_activeView = v;
    v->selectedSubView = 0;
    const double zoom2 = v->record.presets360[2].zoom;
    const double zoom0 = v->record.presets360[0].zoom;
    POINT over2{500, 400};
    ClientToScreen(w, &over2);
    auto before = ReadWindowPixels(w, 641, 481);
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(over2.x, over2.y));
    EXPECT_DOUBLE_EQ(v->record.presets360[2].zoom, zoom2 - 3.5) << "away from the user: zoom in";
    EXPECT_EQ(v->selectedSubView, 2);
    EXPECT_DOUBLE_EQ(v->record.presets360[0].zoom, zoom0);
    auto after = ReadWindowPixels(w, 641, 481);
    EXPECT_GT(Changed(before, after, 641, kBottomRight), 1000);
    EXPECT_EQ(Changed(before, after, 641, kTopRight), 0);
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(over2.x, over2.y));
    EXPECT_DOUBLE_EQ(v->record.presets360[2].zoom, zoom2);

    // With the pointer lock the selected sub-view zooms wherever the cursor is.
    v->pointerLock = 1;
    v->selectedSubView = 1;
    const double zoom1 = v->record.presets360[1].zoom;
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(over2.x, over2.y));
    EXPECT_DOUBLE_EQ(v->record.presets360[1].zoom, zoom1 - 3.5);
    EXPECT_DOUBLE_EQ(v->record.presets360[2].zoom, zoom2);
}

// Dragging moves the picture with the pointer: what was under the press
// point is under the release point, for every lens and every flip; with
// MouseInvert the picture moves the other way.
TEST_F(NavigationTest, DraggingKeepsWhatWasGrabbedUnderThePointer) {
    struct Lens {
        int type, width, height, radius;
    };
    const Lens lenses[] = {{2, 256, 256, 120}, {3, 256, 256, 120}, {4, 256, 256, 120}, {5, 256, 256, 120},
                           {6, 256, 256, 120}, {7, 256, 256, 120}, {8, 640, 480, 240}, {9, 640, 480, 240}};
    for (const Lens& lens : lenses) {
        HWND w = MakeView(LensRecord(lens.type, lens.width, lens.height, lens.radius));
        ASSERT_TRUE(w);
        ViewContext* v = ViewOf(w);
        ASSERT_EQ(MakeFrameCurrent(v, zentri_test::GradientStill(lens.width, lens.height)), 1);
        for (int flips = 0; flips < 4; ++flips) {
            for (int invert : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "lens " << lens.type << " flipH " << (flips & 1) << " flipV "
                                                << (flips >> 1) << " MouseInvert " << invert);
                v->record.flipH = flips & 1;
                v->record.flipV = flips >> 1;
                Rebuild(w);
                // Sub-view 0, top right.
                const int x0 = 470, y0 = 110, dx = 24, dy = 18;
                double sx = 0, sy = 0;
                ASSERT_TRUE(SourceOf(v, x0, y0, &sx, &sy));
                const COLORREF grabbed = PaintedAt(w, x0, y0);
                const PresetSlot before = v->record.presets360[0];
                const PresetSlot wideBefore = v->record.widePresets[0];

                g_mouseInvert = invert;
                Drag(w, x0, y0, x0 + dx, y0 + dy);
                g_mouseInvert = 0;
                EXPECT_EQ(v->selectedSubView, 0);
                EXPECT_FALSE(v->dragging);
                EXPECT_NE(GetCapture(), w);

                // Where the grabbed point went.
                const int ex = invert ? x0 - dx : x0 + dx, ey = invert ? y0 - dy : y0 + dy;
                const NearestPixel found = FindSource(v, sx, sy, ex, ey, 12);
                EXPECT_LT(found.sourceDistance, 1.0);
                EXPECT_LE(std::abs(found.x - ex), 3) << found.x << "," << found.y;
                EXPECT_LE(std::abs(found.y - ey), 3) << found.x << "," << found.y;
                if (!invert) {
                    EXPECT_LE(ColourDistance(PaintedAt(w, ex, ey), grabbed), 12) << "painted there";
                }

                // Back where it was, for the next case.
                v->record.presets360[0] = before;
                v->record.widePresets[0] = wideBefore;
            }
        }
        DestroyWindow(w);
    }
}

// The full panorama (360 mode 6) turns with the pointer.
TEST_F(NavigationTest, DraggingTheFullPanoramaTurnsIt) {
    for (int lens : {2, 4, 5}) {
        for (int flipH : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "lens " << lens << " flipH " << flipH);
            CameraRecord r = LensRecord(lens, 256, 256, 120);
            r.viewMode360 = 6;
            r.flipH = flipH;
            HWND w = MakeView(r);
            ASSERT_TRUE(w);
            ShowStill(w);
            ViewContext* v = ViewOf(w);
            double sx = 0, sy = 0;
            ASSERT_TRUE(SourceOf(v, 200, 100, &sx, &sy));
            Drag(w, 200, 100, 260, 100);
            const NearestPixel found = FindSource(v, sx, sy, 260, 100, 12);
            EXPECT_LT(found.sourceDistance, 1.5);
            EXPECT_LE(std::abs(found.x - 260), 2);
            EXPECT_GE(v->record.rotation, -3.1416f);
            EXPECT_LE(v->record.rotation, 3.1416f);
            DestroyWindow(w);
        }
    }
}

// The angle of a source point around the lens centre, degrees.
double AzimuthAt(const CameraRecord& r, double sx, double sy) {
    return std::atan2(sy - r.centerY, sx - r.centerX) * 180.0 / 3.141592653589793;
}

double AngleBetween(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

// A click on the panorama strip turns the sub-view to what was clicked; the
// click into the source picture of mode 3 likewise.
TEST_F(NavigationTest, ClicksOnTheStripAndIntoTheSourcePointTheSubView) {
    for (int flips = 0; flips < 4; ++flips) {
        SCOPED_TRACE(testing::Message() << "flips " << flips);
        CameraRecord r = LensRecord(2, 256, 256, 120);
        r.viewMode360 = 2;
        r.flipH = flips & 1;
        r.flipV = flips >> 1;
        HWND w = MakeView(r);
        ASSERT_TRUE(w);
        ShowStill(w);
        ViewContext* v = ViewOf(w);
        // The strip is the bottom third; sub-view 4 above it.
        double sx = 0, sy = 0;
        ASSERT_TRUE(SourceOf(v, 150, 400, &sx, &sy));
        Press(w, 150, 400);
        Release(w, 150, 400);
        EXPECT_EQ(v->selectedSubView, 4);
        double cx = 0, cy = 0;
        ASSERT_TRUE(SourceOf(v, 320, 160, &cx, &cy));
        EXPECT_LT(AngleBetween(AzimuthAt(v->record, cx, cy), AzimuthAt(v->record, sx, sy)), 2.0);
        // Dragging along the strip moves the marker with it.
        ASSERT_TRUE(SourceOf(v, 450, 420, &sx, &sy));
        Press(w, 150, 400);
        Move(w, 300, 410);
        Move(w, 450, 420);
        Release(w, 450, 420);
        ASSERT_TRUE(SourceOf(v, 320, 160, &cx, &cy));
        EXPECT_LT(AngleBetween(AzimuthAt(v->record, cx, cy), AzimuthAt(v->record, sx, sy)), 2.0);
        DestroyWindow(w);

        // Mode 3: the source picture top left, sub-views 0, 1, 2.
        r.viewMode360 = 3;
        w = MakeView(r);
        ASSERT_TRUE(w);
        ShowStill(w);
        v = ViewOf(w);
        v->selectedSubView = 1;
        ASSERT_TRUE(SourceOf(v, 90, 70, &sx, &sy));
        Press(w, 90, 70);
        Release(w, 90, 70);
        EXPECT_EQ(v->selectedSubView, 1);
        ASSERT_TRUE(SourceOf(v, 160, 360, &cx, &cy)) << "the centre of sub-view 1";
        EXPECT_LT(AngleBetween(AzimuthAt(v->record, cx, cy), AzimuthAt(v->record, sx, sy)), 2.0);
        // A click outside the lens circle changes nothing.
        const PresetSlot kept = v->record.presets360[1];
        Press(w, 2, 2);
        Release(w, 2, 2);
        EXPECT_EQ(std::memcmp(&kept, &v->record.presets360[1], sizeof kept), 0);
        DestroyWindow(w);
    }
}

TEST_F(NavigationTest, AClickAtTheLensCentreStoresNoNaN) {
    CameraRecord r = LensRecord(2, 256, 256, 120);
    r.viewMode360 = 3;
    HWND w = MakeView(r);
    ASSERT_TRUE(w);
    ShowStill(w);
    ViewContext* v = ViewOf(w);
    v->selectedSubView = 0;
    // The inset is 321 x 241 for a 256 x 256 reference: the centre pixel.
    AimSubViewAt(v, 128, 128, 0);
    EXPECT_TRUE(std::isfinite(v->record.presets360[0].pan));
    EXPECT_DOUBLE_EQ(v->record.presets360[0].tilt, -90);
    EXPECT_EQ(RefreshView(w), 1);
}

// Wide lenses: the band of mode 5 follows a vertical drag; aiming from the
// panorama of mode 0.
TEST_F(NavigationTest, WideBandAndPanorama) {
    CameraRecord r = LensRecord(8, 640, 480, 240);
    r.wideMode = 5;
    HWND w = MakeView(r);
    ASSERT_TRUE(w);
    ShowStill(w);
    ViewContext* v = ViewOf(w);
    ASSERT_EQ(v->record.wideZoom, 60.0f) << "the band's default";
    double sx = 0, sy = 0;
    ASSERT_TRUE(SourceOf(v, 300, 360, &sx, &sy));
    Drag(w, 300, 360, 300, 380);
    EXPECT_EQ(v->selectedSubView, 1);
    EXPECT_LT(v->record.wideTilt, 0.0f);
    const NearestPixel found = FindSource(v, sx, sy, 300, 380, 12);
    EXPECT_LT(found.sourceDistance, 1.5);
    EXPECT_LE(std::abs(found.y - 380), 2);
    // Keys tilt the band by a degree; the wheel zooms it.
    const float tilt = v->record.wideTilt;
    SendMessageA(w, WM_KEYDOWN, VK_UP, 0);
    EXPECT_FLOAT_EQ(v->record.wideTilt, tilt + 1);
    POINT p{300, 380};
    ClientToScreen(w, &p);
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
    EXPECT_FLOAT_EQ(v->record.wideZoom, 57.0f);
    DestroyWindow(w);

    // Mode 0: a click into the panorama (top left) aims the selected
    // sub-view; a second press on a sub-view selects it.
    r.wideMode = 0;
    w = MakeView(r);
    ASSERT_TRUE(w);
    ShowStill(w);
    v = ViewOf(w);
    v->selectedSubView = 2;
    const PresetSlot before = v->record.widePresets[2];
    Press(w, 60, 60);
    EXPECT_TRUE(v->aimDrag);
    Release(w, 60, 60);
    EXPECT_FALSE(v->aimDrag);
    EXPECT_EQ(v->selectedSubView, 2);
    EXPECT_LT(v->record.widePresets[2].pan, before.pan) << "left of the middle";
    DestroyWindow(w);
}

// Mechanical PTZ cameras: the mouse sends PTZ commands, nothing moves here.
TEST_F(NavigationTest, MechanicalCamerasMoveNoSubView) {
    CameraRecord r = LensRecord(2, 256, 256, 120);
    r.lensType = 10;
    HWND w = MakeView(r);
    ASSERT_TRUE(w);
    ShowStill(w);
    ViewContext* v = ViewOf(w);
    const CameraRecord before = v->record;
    Drag(w, 100, 100, 200, 40);
    SendMessageA(w, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(std::memcmp(&before, &v->record, sizeof before), 0);
    EXPECT_EQ(MYZENTRIMoveViewPosition(v, 1110, 0, 0), 0);
    EXPECT_EQ(std::memcmp(&before, &v->record, sizeof before), 0);
}

// Moving the mouse over a view without dragging tells the floating tool bar.
HWND g_reported = nullptr;
LRESULT CALLBACK ToolbarDouble(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 1274) g_reported = reinterpret_cast<HWND>(lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(NavigationTest, HoverReportsReachTheToolbar) {
    // The core registers the tool bar's class for its own module; the
    // double's class has the same name under another module.
    WNDCLASSA wc{};
    wc.lpfnWndProc = ToolbarDouble;
    wc.hInstance = GetModuleHandleA("kernel32.dll");
    wc.lpszClassName = "Halvornik Transparent";
    RegisterClassA(&wc);
    HWND toolbar = Keep(CreateWindowExA(0, "Halvornik Transparent", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        wc.hInstance, nullptr));
    ASSERT_TRUE(toolbar);
    HWND w = Fisheye();
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(g_reported, w);
    g_reported = nullptr;
    ViewOf(w)->toolbarHover = 0;
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(31, 30));
    EXPECT_EQ(g_reported, nullptr);
    DestroyWindow(toolbar);
    UnregisterClassA("Halvornik Transparent", wc.hInstance);
}

}  // namespace
