// RunHalvornik and the frame window in real windows: the grids of every
// layout, placement, the wheel and the frame's commands, the host-subclass
// case, destroying the frame, the close with a password and the exit path.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/dewarp/view_dewarp.h"
#include "core/frame/frame_window.h"
#include "core/picture/dib_blocks.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/settings.h"
#include "core/startup/startup_calls.h"
#include "core/view/camera_store.h"
#include "core/view/owner_view.h"
#include "core/view/user_data.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/core_in_process.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/password_prompt.h"
#include "tests/support/settings_file.h"

namespace {

using zentri_test::CallerIdScope;
using zentri_test::DialogDriver;
using zentri_test::GetKey;
using zentri_test::PlainCameraRecord;
using zentri_test::SetKey;

// Every key the frame and its views read.
std::vector<std::pair<const char*, const char*>> FrameKeys() {
    // The key names are built once and kept in a static vector, because the returned pairs hold
    // their c_str() pointers. The list is the six Panorama and DVR keys, then CCTV0 to CCTV31 in
    // each of the three camera sections: 6 + 32 × 3 = 102 pairs.
    static std::vector<std::string> names;
    std::vector<std::pair<const char*, const char*>> keys = {
        {"Panorama", "MultiScreen"}, {"Panorama", "FullScreen"}, {"Panorama", "PackFullScreen"},
        {"Panorama", "WinPos"},      {"Panorama", "Background"}, {"DVR", "Protected"}};
    // Only the first call fills the names. A second call would otherwise push 32 more strings, and
    // growing the vector could move the strings that earlier pointers still point at.
    if (names.empty())
        for (int i = 0; i < 32; ++i) names.push_back("CCTV" + std::to_string(i));
    for (const std::string& n : names)
        for (const char* section : {"CCTV", "PCCTV", "SCCTV"}) keys.push_back({section, n.c_str()});
    return keys;
}

class FrameTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        // Keys are cleared both before the base setup and after the base teardown. That way no
        // test sees a MultiScreen, FullScreen, WinPos or Protected value left by an earlier one,
        // such as the MultiScreen mode one case of LayoutsBecomeWhatTheModeAllows sets.
        ClearKeys();
        CoreInProcessTest::SetUp();
        WriteStore({PlainCameraRecord(10, "North"), PlainCameraRecord(11, "South")});
        host_ = MakeHost(100, 100, 640, 480);
    }
    void TearDown() override {
        // With caller 1 and one view, RunHalvornik returns the host itself as the frame (see
        // CallerOneWithOneViewUsesTheHostWindow), so only a frame distinct from the host is
        // destroyed here.
        if (frame_ && IsWindow(frame_) && frame_ != host_) DestroyWindow(frame_);
        CoreInProcessTest::TearDown();
        ClearKeys();
    }
    static void ClearKeys() {
        for (const auto& [section, key] : FrameKeys()) WritePrivateProfileStringA(section, key, nullptr, "zentrirc.ini");
    }

    HWND Run(int layout, int caller, const RECT* monitors = nullptr) {
        // The out argument starts as a non-null value. The expectation then shows that
        // RunHalvornik writes it, and writes the same handle it returns, null included.
        HWND out = reinterpret_cast<HWND>(1);
        frame_ = RunHalvornik(host_, 0, layout, &out, caller, nullptr, 0, monitors);
        EXPECT_EQ(out, frame_) << "the frame through the out argument too";
        return frame_;
    }

    // The views of the table, in control id order, until the first gap.
    static std::vector<HWND> Views() {
        std::vector<HWND> v;
        for (HWND w : g_viewWindows)
            if (w) v.push_back(w);
        return v;
    }

    static int ChildViewCount(HWND frame) {
        int n = 0;
        // Only direct children of the frame are walked, in z-order, and each counts when its class
        // name is the view class name.
        for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char name[64];
            GetClassNameA(c, name, sizeof name);
            // The bool of the comparison adds 0 or 1.
            n += std::string(name) == kViewClassName;
        }
        return n;
    }

    // The views' own capture threads (their cameras do not answer here)
    // write the views' fields: ended before a test works on those fields.
    // The views stay live, without threads.
    static void QuietViews() {
        for (HWND w : g_viewWindows) {
            ViewContext* view = w ? ViewOf(w) : nullptr;
            if (!view) continue;
            EXPECT_EQ(EndCaptureThread(view), 1);
            // EndCaptureThread leaves the view without a thread. The stop request goes back to 0
            // so the flag reads as on a running view; a test such as
            // TheHostWindowsCloseAndLayoutsAskUnderProtected checks that it stays 0.
            InterlockedExchange(&view->stopRequest, 0);
        }
    }

    static RECT CellOf(HWND frame, HWND view) {
        RECT r;
        GetWindowRect(view, &r);
        // Two points are mapped, so the whole screen rectangle becomes the view's cell in the
        // frame's client coordinates.
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND host_ = nullptr;
    HWND frame_ = nullptr;
};

struct GridCase {
    int layout;
    int rows;
    int columns;
};

TEST_F(FrameTest, GridsOfOneMonitorRowByRow) {
    // Each case is one square grid of a single monitor, built, checked and destroyed in turn, so
    // later cases start again from the restored host.
    for (const GridCase c : {GridCase{4, 2, 2}, GridCase{9, 3, 3}, GridCase{16, 4, 4}}) {
        SCOPED_TRACE(c.layout);
        HWND frame = Run(c.layout, 0);
        ASSERT_TRUE(frame);
        char name[64];
        GetClassNameA(frame, name, sizeof name);
        EXPECT_STREQ(name, kFrameClassName);
        EXPECT_EQ(g_layoutCount, c.layout);
        EXPECT_EQ(ChildViewCount(frame), c.layout);
        const std::vector<HWND> views = Views();
        ASSERT_EQ(static_cast<int>(views.size()), c.layout);
        // The expected cells assume a 1920 x 1080 screen. Width is cut down to a multiple of 4.
        // For layout 9: width 640, height 360, and view 5 sits at left (5 % 3) × 640 = 1280, top
        // (5 / 3) × 360 = 360.
        const int width = (1920 / c.columns) & ~3;
        const int height = 1080 / c.rows;
        for (int i = 0; i < c.layout; ++i) {
            EXPECT_EQ(GetDlgCtrlID(views[i]), i);
            const RECT r = CellOf(frame, views[i]);
            // Views fill the grid row by row in control id order: the column is i % columns and
            // the row is i / columns.
            EXPECT_EQ(r.left, (i % c.columns) * width) << i;
            EXPECT_EQ(r.top, (i / c.columns) * height) << i;
            EXPECT_EQ(r.right - r.left, width);
            EXPECT_EQ(r.bottom - r.top, height);
            ViewContext* view = ViewOf(views[i]);
            ASSERT_TRUE(view);
            EXPECT_EQ(view->viewId, i);
            EXPECT_EQ(view->cellRect[0], r.left);
            // Grid cells carry inputLock 1; the single view of SingleViewFramePlacement expects 0.
            EXPECT_EQ(view->inputLock, 1);
            EXPECT_EQ(view->monitorIndex, 0);
        }
        // With caller 0 the host is hidden and disabled while the frame lives, and destroying the
        // frame shows and enables it again.
        EXPECT_FALSE(IsWindowVisible(host_)) << "caller 0 hides its host";
        EXPECT_FALSE(IsWindowEnabled(host_));
        DestroyWindow(frame);
        EXPECT_TRUE(IsWindowVisible(host_));
        EXPECT_TRUE(IsWindowEnabled(host_));
    }
}

TEST_F(FrameTest, ThirtyTwoViewsOverTwoMonitors) {
    // The second monitor is 1280 x 1024, starting where the first ends. The frame spans both, from
    // x 0 to x 3200.
    const RECT monitors[2] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    SetKey("Panorama", "MultiScreen", "1");
    HWND frame = Run(32, 4, monitors);
    ASSERT_TRUE(frame);
    EXPECT_EQ(g_layoutCount, 32);
    const std::vector<HWND> views = Views();
    ASSERT_EQ(views.size(), 32u);
    RECT area;
    GetWindowRect(frame, &area);
    EXPECT_EQ(area.right - area.left, 3200) << "from the first monitor to the end of the second";
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(GetDlgCtrlID(views[i]), i);
        const RECT r = CellOf(frame, views[i]);
        // Views 0 to 15 tile the first monitor 4 x 4 in 480 x 270 cells, and views 16 to 31 tile
        // the second in 1280 / 4 = 320 by 1024 / 4 = 256 cells. For example, view 21 has k = 5,
        // left 1920 + 1 × 320 = 2240 and top 1 × 256 = 256.
        const bool second = i >= 16;
        const int k = i % 16;
        const int width = second ? 320 : 480;
        const int height = second ? 256 : 270;
        EXPECT_EQ(r.left, (second ? 1920 : 0) + (k % 4) * width) << i;
        EXPECT_EQ(r.top, (k / 4) * height) << i;
        EXPECT_EQ(ViewOf(views[i])->monitorIndex, second ? 1 : 0) << i;
    }
}

TEST_F(FrameTest, LayoutsBecomeWhatTheModeAllows) {
    const RECT monitors[2] = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    struct Case {
        int layout;
        const char* mode;  // null: no monitor rectangles
        int views;
    };
    // The two cases without a mode come first, while MultiScreen is still cleared. Each case
    // states the view count the table expects: 7 becomes 4, 32 becomes 24 with no mode or mode 2,
    // and mode 1 gives 2 views whether 7 or 1 was asked for.
    for (const Case c : {Case{7, nullptr, 4}, Case{32, nullptr, 24}, Case{32, "2", 24}, Case{7, "1", 2},
                         Case{1, "1", 2}}) {
        SCOPED_TRACE(std::to_string(c.layout) + " " + (c.mode ? c.mode : "-"));
        if (c.mode) SetKey("Panorama", "MultiScreen", c.mode);
        HWND frame = Run(c.layout, 4, c.mode ? monitors : nullptr);
        ASSERT_TRUE(frame);
        EXPECT_EQ(ChildViewCount(frame), c.views);
        EXPECT_EQ(g_layoutCount, c.views);
        DestroyWindow(frame);
    }
}

TEST_F(FrameTest, SecondMonitorModeCoversTheSecondMonitor) {
    const RECT monitors[2] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    // Mode 0 with two monitors is expected to put the whole frame on the second monitor. Its
    // 1280-wide 2 x 2 grid puts view 3 at 640 from the frame's left.
    SetKey("Panorama", "MultiScreen", "0");
    HWND frame = Run(4, 4, monitors);
    ASSERT_TRUE(frame);
    RECT area;
    GetWindowRect(frame, &area);
    EXPECT_EQ(area.left, 1920);
    EXPECT_EQ(area.right, 3200);
    EXPECT_EQ(area.bottom, 1024);
    for (HWND v : Views()) EXPECT_EQ(ViewOf(v)->monitorIndex, 1);
    EXPECT_EQ(CellOf(frame, Views()[3]).left, 640);
}

TEST_F(FrameTest, SingleViewFramePlacement) {
    // WinPos holds left, top, width, height and the maximised flag. A left of 5000 lies off the
    // screen, so the stored place is expected to be dropped for the default below.
    SetKey("Panorama", "WinPos", "5000 , 10 , 800 , 600 , 0");  // off the screen
    HWND frame = Run(1, 4);
    ASSERT_TRUE(frame);
    RECT r;
    GetWindowRect(frame, &r);
    // Default: 1920 × 2/3 = 1280 by 1080 × 2/3 = 720, placed at 1280 / 10 = 128 and 720 / 10 = 72.
    EXPECT_EQ(r.left, 128) << "two thirds of the screen at a tenth of that";
    EXPECT_EQ(r.top, 72);
    EXPECT_EQ(r.right - r.left, 1280);
    EXPECT_EQ(r.bottom - r.top, 720);
    EXPECT_TRUE(GetMenu(frame)) << "the ViewBox menu";
    const std::vector<HWND> views = Views();
    ASSERT_EQ(views.size(), 1u);
    RECT client, view;
    GetClientRect(frame, &client);
    GetClientRect(views[0], &view);
    // The view's client size is the frame's rounded up to even: a client width of 783 gives a view
    // 784 wide, and an even width stays as it is.
    EXPECT_EQ(view.right, client.right + (client.right & 1));
    EXPECT_EQ(view.bottom, client.bottom + (client.bottom & 1));
    EXPECT_EQ(ViewOf(views[0])->inputLock, 0) << "no grid cell";
    EXPECT_TRUE(IsWindowVisible(host_)) << "callers other than 0 keep their host";
    DestroyWindow(frame);

    SetKey("Panorama", "WinPos", "30 , 40 , 900 , 500 , 0");
    frame = Run(1, 4);
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 900);
    EXPECT_EQ(r.bottom - r.top, 500);
}

TEST_F(FrameTest, PlacementIsWrittenWhenAMoveEndsNotOnEveryMove) {
    SetKey("Panorama", "WinPos", "30 , 40 , 900 , 500 , 0");
    HWND frame = Run(1, 4);
    ASSERT_TRUE(frame);
    // Ten moves go from x 50 to x 140 without the end of a move; only WM_EXITSIZEMOVE afterwards
    // writes WinPos, with the last position 140.
    for (int x = 50; x < 150; x += 10) SetWindowPos(frame, nullptr, x, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(GetKey("Panorama", "WinPos"), "30 , 40 , 900 , 500 , 0") << "moves write nothing";
    SendMessageA(frame, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(GetKey("Panorama", "WinPos"), "140 , 60 , 900 , 500 , 0");
    // Maximising writes at once, keeping the last normal rectangle and setting the fifth field to
    // 1.
    ShowWindow(frame, SW_MAXIMIZE);
    EXPECT_EQ(GetKey("Panorama", "WinPos"), "140 , 60 , 900 , 500 , 1") << "the maximised state";
}

TEST_F(FrameTest, FullScreenSingleView) {
    SetKey("Panorama", "FullScreen", "1");
    HWND frame = Run(1, 0);
    ASSERT_TRUE(frame);
    RECT r;
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.bottom, 1080);
    EXPECT_FALSE(GetMenu(frame));
    EXPECT_TRUE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // WS_CAPTION minus WS_BORDER leaves WS_DLGFRAME, so this checks that the full-screen frame has
    // no dialog frame bit.
    EXPECT_FALSE(GetWindowLongA(frame, GWL_STYLE) & WS_CAPTION & ~WS_BORDER);
}

TEST_F(FrameTest, CallerOneWithOneViewUsesTheHostWindow) {
    HWND frame = Run(1, 1);
    EXPECT_EQ(frame, host_) << "no frame of its own";
    // The host's window procedure is replaced by HostSubclassWndProc, and the view is a child of
    // the host, kept at the host's client size through its resizes.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(host_, GWLP_WNDPROC)), HostSubclassWndProc);
    ASSERT_TRUE(g_viewWindows[0]);
    EXPECT_EQ(GetParent(g_viewWindows[0]), host_);
    RECT client, view;
    GetClientRect(host_, &client);
    GetClientRect(g_viewWindows[0], &view);
    EXPECT_EQ(view.right, client.right);
    SetWindowPos(host_, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(g_viewWindows[0], &view);
    EXPECT_EQ(view.right, 500);
    EXPECT_EQ(view.bottom, 300);

    g_activeView = nullptr;
    // Command 12345 is no command the test gives meaning to. Without an active view the subclass
    // returns 1 for it rather than passing it on.
    EXPECT_EQ(SendMessageA(host_, WM_COMMAND, 12345, 0), 1) << "swallowed without an active view";

    // The host opens the core again after taking the view away: one new
    // view, and the host's own procedure still answers.
    DestroyWindow(g_viewWindows[0]);
    // A second run over the same host is expected to give a new view under the host again. The
    // WM_SETTEXT that follows shows the host's own procedure still sets its title.
    EXPECT_EQ(Run(1, 1), host_);
    ASSERT_TRUE(g_viewWindows[0]);
    EXPECT_EQ(GetParent(g_viewWindows[0]), host_);
    EXPECT_EQ(SendMessageA(host_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("again")), TRUE);
    char title[16] = "";
    GetWindowTextA(host_, title, sizeof title);
    EXPECT_STREQ(title, "again");
}

// Host command 1000 (a new view) replaces the view there: the old one is
// closed as a closed view is (camera stopped, context freed), so the host
// never holds two views and two streams of one camera.
TEST_F(FrameTest, HostCommandForANewViewReplacesTheOldOne) {
    HWND frame = Run(1, 1);
    ASSERT_EQ(frame, host_);
    // Three rounds show the replacement repeats: each round the view just made becomes the old
    // one.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HWND old = g_viewWindows[0];
        ASSERT_TRUE(old);
        ViewContext* view = ViewOf(old);
        ASSERT_TRUE(view);
        const uint32_t handle = view->record.ownerView;
        g_activeView = view;
        EXPECT_EQ(SendMessageA(host_, WM_COMMAND, 1000, 0), 1);
        EXPECT_FALSE(IsWindow(old)) << "the old view is closed";
        EXPECT_EQ(OwnerViewContext(handle), nullptr) << "its camera stopped and its context freed";
        ASSERT_TRUE(g_viewWindows[0]);
        EXPECT_NE(g_viewWindows[0], old);
        EXPECT_EQ(ChildViewCount(host_), 1) << "one view over the host";
        EXPECT_TRUE(ViewOf(g_viewWindows[0]));
    }
}

// A grid without a camera store: every view is there at once, without a
// camera, and says why in its own window.
TEST_F(FrameTest, AGridWithoutACameraStoreShowsWhyInEachView) {
    // With the camera store file gone, a grid is expected to come up anyway, every view marked
    // storeMissing and without a capture thread.
    ASSERT_TRUE(DeleteFileA(folder_.File(kCameraStoreFile).c_str()));
    SetWindowPos(host_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND frame = Run(4, 4);
    ASSERT_TRUE(frame);
    const std::vector<HWND> views = Views();
    ASSERT_EQ(views.size(), 4u);
    for (HWND v : views) {
        ViewContext* view = ViewOf(v);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->storeMissing, 1);
        EXPECT_FALSE(view->threadHandle) << "no camera, no capture thread";
        InvalidateRect(v, nullptr, TRUE);
        UpdateWindow(v);
        RECT client;
        GetClientRect(v, &client);
        HDC dc = GetDC(v);
        int black = 0, grey = 0;
        // Every second pixel in both directions is sampled, a quarter of the client area. More
        // than area / 8 black samples therefore means over half the samples are black.
        for (int y = 0; y < client.bottom; y += 2)
            for (int x = 0; x < client.right; x += 2) {
                const COLORREF c = GetPixel(dc, x, y);
                black += c == RGB(0, 0, 0);
                grey += c == RGB(192, 192, 192);
            }
        ReleaseDC(v, dc);
        // The grey count picks up the light grey message text, and more than 20 samples are asked
        // for.
        EXPECT_GT(black, client.right * client.bottom / 8) << "a black view";
        EXPECT_GT(grey, 20) << "with the store's message";
    }
}

// A view of the grid made a fisheye with a still picture, as its capture
// thread would leave it.
void MakeFisheyeWithPicture(ViewContext* view) {
    // These settings make the view a fisheye (lensType 2) in view mode 0, with centre, radii and
    // half field of view for a 320 x 240 picture.
    view->record.lensType = 2;
    view->record.viewMode360 = 0;
    view->record.centerX = 160;
    view->record.centerY = 120;
    view->record.outerRadius = 110;
    view->record.innerRadius = 20;
    view->record.fovHalf = 100;
    // The panorama is rebuilt from the record first; then a 320 x 240 DIB is made the current
    // frame, and UpdatePanorama renders from it. Each step is asserted to return 1.
    RebuildPanorama(view);
    ASSERT_EQ(MakeFrameCurrent(view, NewDib24(320, 240)), 1);
    ASSERT_EQ(UpdatePanorama(view), 1);
}

POINT CentreOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

LRESULT Wheel(HWND frame, POINT at, int delta) {
    // The delta is cast to WORD so a negative turn such as -120 keeps its two's complement in the
    // high word. The point is in screen coordinates, as WM_MOUSEWHEEL carries it.
    return SendMessageA(frame, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(at.x, at.y));
}

TEST_F(FrameTest, WheelAndFrameCommandsAddressTheViewsSubView) {
    HWND frame = Run(4, 4);
    ASSERT_TRUE(frame);
    // The capture threads end before the test writes the views' records and pictures, so no thread
    // overwrites them meanwhile.
    QuietViews();
    const std::vector<HWND> views = Views();
    ASSERT_EQ(views.size(), 4u);
    ViewContext* first = ViewOf(views[0]);
    ViewContext* fish = ViewOf(views[2]);
    ViewContext* plain = ViewOf(views[3]);
    ASSERT_TRUE(first && fish && plain);
    MakeFisheyeWithPicture(fish);
    ASSERT_EQ(MakeFrameCurrent(plain, NewDib24(320, 240)), 1);
    // With pointerLock set, the selected sub-view 1 is the one addressed, and it stays 1 after the
    // wheel.
    fish->pointerLock = 1;  // the selected sub-view, not the one under the cursor
    fish->selectedSubView = 1;

    // The wheel over the fisheye makes it the active view.
    g_activeView = first;
    EXPECT_EQ(Wheel(frame, CentreOf(views[2]), WHEEL_DELTA), 1);
    EXPECT_EQ(g_activeView, fish);
    EXPECT_EQ(fish->selectedSubView, 1);

    // A plain picture, the source mode and a view without a picture take
    // no wheel.
    g_activeView = first;
    // Each of these three wheels leaves the first view active: over the plain picture, over the
    // fisheye in view mode 5, and over view 1, which has no picture.
    EXPECT_EQ(Wheel(frame, CentreOf(views[3]), -WHEEL_DELTA), 1);
    EXPECT_EQ(g_activeView, first);
    fish->record.viewMode360 = 5;
    EXPECT_EQ(Wheel(frame, CentreOf(views[2]), WHEEL_DELTA), 1);
    EXPECT_EQ(g_activeView, first);
    fish->record.viewMode360 = 0;
    EXPECT_EQ(Wheel(frame, CentreOf(views[1]), WHEEL_DELTA), 1);
    EXPECT_EQ(g_activeView, first);

    // A turn over no view zooms none, view 0 neither.
    MakeFisheyeWithPicture(first);
    const CameraRecord firstBefore = first->record;
    RECT whole;
    GetWindowRect(frame, &whole);
    // One point lies left of and above the frame's right edge, the other right of and below it,
    // both outside the frame. Neither may change the first view's presets, though that view is now
    // a fisheye with a picture.
    for (POINT outside : {POINT{whole.left - 40, whole.top + 40}, POINT{whole.right + 40, whole.bottom - 40}})
        EXPECT_EQ(Wheel(frame, outside, WHEEL_DELTA), 1);
    EXPECT_EQ(std::memcmp(firstBefore.presets360, first->record.presets360, sizeof firstBefore.presets360), 0);
    EXPECT_EQ(g_activeView, first);

    // Zoom and move commands rebuild and render the active view's selected
    // sub-view; without an active view the frame leaves them alone.
    g_activeView = fish;
    // Before each command the selected sub-view is marked dirty, and each command must return 1
    // and clear the mark.
    for (int command : {1100, 1101, 1110, 1111, 1112, 1113}) {
        fish->subViewDirty[1] = 1;
        EXPECT_EQ(SendMessageA(frame, WM_COMMAND, command, 0), 1) << command;
        EXPECT_EQ(fish->subViewDirty[1], 0) << command;
    }
    g_activeView = nullptr;
    // Without an active view the frame returns 0 for the same command.
    EXPECT_EQ(SendMessageA(frame, WM_COMMAND, 1101, 0), 0);

    // Between cells the grid frame is transparent to the mouse; it cannot
    // be made smaller than 400 x 300.
    const POINT inside = CentreOf(views[0]);
    // A point at the centre of view 0 is sent to the frame, not to the view, and the frame is
    // expected to answer HTTRANSPARENT.
    EXPECT_EQ(SendMessageA(frame, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTTRANSPARENT);
    MINMAXINFO info{};
    SendMessageA(frame, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 400);
    EXPECT_EQ(info.ptMinTrackSize.y, 300);
}

// A capture thread of the test that ends when asked.
std::atomic<int> g_ended{0};
// Each turn of the loop passes WaitAtSafePoint before it checks stopRequest again, and each thread
// adds one to g_ended as it leaves, so four ended threads give 4.
DWORD WINAPI EndingCapture(LPVOID parameter) {
    auto* view = static_cast<ViewContext*>(parameter);
    while (!view->stopRequest) {
        WaitAtSafePoint(view);
        Sleep(2);
    }
    ++g_ended;
    return 1;
}

TEST_F(FrameTest, DestroyingTheFrameStopsEveryViewAndShowsTheHost) {
    HWND frame = Run(4, 0);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(IsWindowVisible(host_));
    std::vector<uint32_t> handles;
    for (HWND v : Views()) {
        ViewContext* view = ViewOf(v);
        // The view's own capture thread makes way for the test's.
        ASSERT_EQ(EndCaptureThread(view), 1);
        InterlockedExchange(&view->stopRequest, 0);
        ASSERT_EQ(StartCaptureThread(view, EndingCapture), 1);
        handles.push_back(view->record.ownerView);
    }
    ASSERT_EQ(handles.size(), 4u);
    // The expectations after DestroyWindow show that it returns only once all four threads have
    // ended and their owner-view contexts are freed.
    DestroyWindow(frame);
    EXPECT_EQ(g_ended, 4) << "every capture thread has ended";
    for (uint32_t h : handles) EXPECT_EQ(OwnerViewContext(h), nullptr) << "and every context is freed";
    for (HWND w : g_viewWindows) EXPECT_FALSE(w);
    EXPECT_EQ(g_frameWindow, nullptr);
    EXPECT_EQ(g_activeView, nullptr);
    EXPECT_TRUE(IsWindowVisible(host_));
    EXPECT_TRUE(IsWindowEnabled(host_));
}

TEST_F(FrameTest, ClosingWithAWrongPasswordKeepsEverythingRunning) {
    // A root password is set so the close has one to check; g_protected turns the check on for the
    // close.
    ASSERT_EQ(ChangeRootPassword("Secret"), 1);
    HWND frame = Run(1, 4);
    ASSERT_TRUE(frame);
    g_protected = 1;
    {
        // The driver answers the prompt: the wrong password, OK on the box that follows, then
        // Cancel on the prompt. The block ends the driver's life around the close.
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "wrong");
            DialogDriver::Press(dialog, IDOK);
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            DialogDriver::Press(box, IDOK);
            ASSERT_TRUE(DialogDriver::WaitClosed(box));
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        // SC_CLOSE is sent synchronously, so the prompt and the box are driven while this call is
        // still under way.
        SendMessageA(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    g_protected = 0;
    EXPECT_TRUE(IsWindow(frame)) << "still running";
    EXPECT_TRUE(ViewOf(Views()[0]));
}

// Caller id 1 with one view: the host's own window holds the view. Its
// close (the close button, the system menu's Close, Alt+F4) and a layout
// command that reaches it (from the host's menu, or handed on by the view,
// which asked already) drop the view and end its recording: with
// "Protected" on they ask for the root password first, once; cancelled,
// the host and the view stay and the host hears nothing.
std::vector<int> g_subclassedHostCommands;
LRESULT CALLBACK CommandRecordingHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_subclassedHostCommands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(FrameTest, TheHostWindowsCloseAndLayoutsAskUnderProtected) {
    // The host's procedure records each WM_COMMAND and answers 0, so any command handed on to the
    // host shows up in g_subclassedHostCommands.
    SetWindowLongPtrA(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CommandRecordingHost));
    ASSERT_EQ(Run(1, 1), host_);
    HWND view = g_viewWindows[0];
    ASSERT_TRUE(view);
    ViewContext* context = ViewOf(view);
    ASSERT_TRUE(context);
    ASSERT_EQ(ChangeRootPassword("Secret"), 1);
    g_protected = 1;
    g_subclassedHostCommands.clear();
    // Each entry is one way to close or relayout: three reach the host (close button, WM_CLOSE and
    // two host commands) and one goes to the view. Under Protected each is answered with Cancel.
    const struct {
        const char* name;
        HWND target;
        UINT message;
        WPARAM wParam;
    } cancelled[] = {
        {"the close button", host_, WM_SYSCOMMAND, SC_CLOSE},
        {"a close message", host_, WM_CLOSE, 0},
        {"the host's layout command", host_, WM_COMMAND, Z360_ID_LAYOUT_4},
        {"the host's full screen", host_, WM_COMMAND, 2210},
        {"the view's layout command", view, WM_COMMAND, Z360_ID_LAYOUT_9},
    };
    for (const auto& c : cancelled) {
        SCOPED_TRACE(c.name);
        {
            // A null password answers the prompt with Cancel, after which the host, the same view
            // and context, and a cleared stop request must remain, and no command may have reached
            // the host.
            DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, nullptr); });
            SendMessageA(c.target, c.message, c.wParam, 0);
        }
        EXPECT_TRUE(IsWindow(host_));
        EXPECT_EQ(g_viewWindows[0], view);
        EXPECT_EQ(ViewOf(view), context);
        EXPECT_EQ(context->stopRequest, 0);
        EXPECT_TRUE(g_subclassedHostCommands.empty());
    }
    // Given, each asks once: the view's layout reaches the host, the close
    // ends the host's window and the view with it.
    {
        DialogDriver driver([](DialogDriver& d) {
            zentri_test::AnswerPasswordPrompt(d, "Secret");
            // After the right password, no second prompt may appear within 800 ms, so one action
            // asks once.
            EXPECT_TRUE(d.NoWindowFor(800)) << "asked once";
        });
        SendMessageA(view, WM_COMMAND, Z360_ID_LAYOUT_9, 0);
    }
    EXPECT_EQ(g_subclassedHostCommands, std::vector<int>{Z360_ID_LAYOUT_9});
    {
        DialogDriver driver([](DialogDriver& d) {
            zentri_test::AnswerPasswordPrompt(d, "Secret");
            EXPECT_TRUE(d.NoWindowFor(800)) << "asked once";
        });
        SendMessageA(host_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_FALSE(IsWindow(host_));
    EXPECT_FALSE(IsWindow(view));
    g_protected = 0;
    ChangeRootPassword("");
}

TEST_F(FrameTest, TheHostWindowClosesAtOnceWhenNotProtected) {
    ASSERT_EQ(Run(1, 1), host_);
    HWND view = g_viewWindows[0];
    ASSERT_TRUE(view);
    ASSERT_EQ(ChangeRootPassword("Secret"), 1);
    g_protected = 0;
    {
        DialogDriver driver([](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(800)); });
        SendMessageA(host_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_FALSE(IsWindow(host_));
    EXPECT_FALSE(IsWindow(view));
    ChangeRootPassword("");
}

// The exit path ends the process: it runs in a child process of the test
// (a death test) that shares the store folder through the environment.
constexpr char kExitFolderVariable[] = "ZENTRI_EXIT_TEST_FOLDER";

// g_hostLog is filled in the child before its host exists; LoggingHost appends one line per
// WM_COMMAND to it, the command id and the lParam.
std::string g_hostLog;

LRESULT CALLBACK LoggingHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (FILE* f = std::fopen(g_hostLog.c_str(), "ab")) {
            std::fprintf(f, "%d %d\n", static_cast<int>(LOWORD(wParam)), static_cast<int>(lParam));
            std::fclose(f);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The child works in the parent's folder: the folder its own fixture made
// goes first, since the process ends without running its destructors.
void LeaveOwnFolder(const std::string& own, const std::string& shared) {
    // When the child's folder is the shared one (the parent running without the variable), nothing
    // is removed.
    if (own == shared) return;
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    *std::strrchr(program, '\\') = '\0';
    // The current directory moves to the program's folder before the delete, so the current
    // directory cannot be the folder being removed.
    SetCurrentDirectoryA(program);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((own + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Only files are deleted, then the emptied folder itself.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((own + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(own.c_str());
}

void RunExitInChild(const std::string& folder, const std::string& own) {
    // The child's fixture folder is removed first, since ExitProcess ends the child before any
    // TearDown or destructor runs.
    LeaveOwnFolder(own, folder);
    // g_moduleFolder points the core at the parent's folder, so the store and settings the child
    // writes are the ones the parent reads after the exit.
    std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder.c_str());
    g_hostLog = folder + "\\host.log";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = LoggingHost;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Zentri Logging Host";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, wc.lpszClassName, "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                wc.hInstance, nullptr);
    // Caller 0 with layout 1 gives one view, so the exit path writes the placement and tells the
    // host with command lParam 2.
    HWND frame = RunHalvornik(host, 0, 1, nullptr, 0, nullptr, 0, nullptr);
    if (!frame) return;
    SetWindowPos(frame, nullptr, 70, 80, 800, 600, SWP_NOZORDER);
    ViewContext* view = ViewOf(g_viewWindows[0]);
    if (!view) return;
    // The view's own capture thread writes its record too: it ends first.
    if (!EndCaptureThread(view)) return;
    InterlockedExchange(&view->stopRequest, 0);
    // The record is marked started and given a new location, so saving the view settings on exit
    // is expected to write "Changed" into record 0.
    view->captureStarted = 1;  // a started view: its record is saved
    std::snprintf(view->record.location, sizeof view->record.location, "Changed");
    // 907 goes to the view; the exit it runs ends the process with code 1. Any early return above
    // ends the child without that exit, which EXPECT_EXIT counts as failure.
    SendMessageA(g_viewWindows[0], WM_COMMAND, 907, 0);
}

// Closing a protected frame asks for the password once: the close asks,
// and the exit command it sends does not ask again.
void CloseProtectedInChild(const std::string& folder, const std::string& own) {
    LeaveOwnFolder(own, folder);
    std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder.c_str());
    const std::string log = folder + "\\asked.log";
    auto note = [&log] {
        if (FILE* f = std::fopen(log.c_str(), "ab")) {
            std::fputs("asked\n", f);
            std::fclose(f);
        }
    };
    if (ChangeRootPassword("Secret") != 1) return;
    // No host and caller 4: the frame is a window of its own, and g_protected is set only after it
    // exists, so only the close asks.
    HWND frame = RunHalvornik(nullptr, 0, 1, nullptr, 4, nullptr, 0, nullptr);
    if (!frame) return;
    g_protected = 1;
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow();
        if (!dialog) return;
        note();
        DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "Secret");
        DialogDriver::Press(dialog, IDOK);
        // After the right password, any further window within 3 seconds is noted and cancelled, so
        // a second prompt would add a second line to the log.
        while (HWND again = d.WaitForWindow(3000)) {
            note();
            DialogDriver::Press(again, IDCANCEL);
        }
    });
    SendMessageA(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
}

TEST_F(FrameTest, ClosingAProtectedFrameAsksForThePasswordOnce) {
    // The threadsafe style runs this test again in a new process of the test program, with its own
    // fixture and folder. That folder is why the child removes its own and works in the one named
    // by the variable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv(kExitFolderVariable);
    // In the parent the variable is unset, so the parent names its own folder; the child inherits
    // it through the environment.
    const std::string folder = inherited ? inherited : folder_.path();
    if (!inherited) SetEnvironmentVariableA(kExitFolderVariable, folder.c_str());
    EXPECT_EXIT(CloseProtectedInChild(folder, folder_.path()), ::testing::ExitedWithCode(1), "");
    // The variable is cleared after the child, so a later test's fixture works in its own folder
    // again.
    SetEnvironmentVariableA(kExitFolderVariable, nullptr);
    const auto log = zentri_test::ReadWholeFile(folder_.File("asked.log"));
    EXPECT_EQ(std::string(log.begin(), log.end()), "asked\n");
}

TEST_F(FrameTest, ExitSavesPlacementAndRecordsAndTellsTheHost) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv(kExitFolderVariable);
    const std::string folder = inherited ? inherited : folder_.path();
    if (!inherited) SetEnvironmentVariableA(kExitFolderVariable, folder.c_str());
    EXPECT_EXIT(RunExitInChild(folder, folder_.path()), ::testing::ExitedWithCode(1), "");
    SetEnvironmentVariableA(kExitFolderVariable, nullptr);

    // 70, 80, 800, 600 is where the child moved its frame. It is written because the exit path
    // saves the placement of one view that is not full screen.
    EXPECT_EQ(GetKey("Panorama", "WinPos"), "70 , 80 , 800 , 600 , 0");
    EXPECT_STREQ(StoredRecord(0).location, "Changed") << "the started view's record";
    EXPECT_STREQ(StoredRecord(1).location, "South");
    const auto log = zentri_test::ReadWholeFile(folder_.File("host.log"));
    // Record 1 keeps "South" because no view showed it; the host log holds exactly one line, so
    // the host heard one command.
    EXPECT_EQ(std::string(log.begin(), log.end()), "999 2\n") << "the host is told once";
}

}  // namespace
