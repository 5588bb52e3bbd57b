// Steering with real input: pointer, buttons, wheel and keys go through the
// system's input queue to whichever window the pointer, the capture and the
// focus choose, as an operator's do. A mechanical PTZ camera (the loopback
// camera records every request) is moved by keys, the wheel and drags, and
// held still by the lock; a drag ends when its view loses the mouse; the
// wheel zooms only the view under the pointer.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame/frame_window.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/view/view_calls.h"
#include "core/view/view_navigation.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/popup_menu_driver.h"
#include "tests/support/real_input.h"
#include "tests/support/still_view.h"

namespace {

using zentri_test::CallerIdScope;
using zentri_test::LensRecord;
using zentri_test::PopupMenuDriver;
using zentri_test::RealInput;

constexpr int kViewWidth = 641, kViewHeight = 481;
// Two views side by side with a gap, and room below them.
constexpr int kRightViewX = 660;
constexpr int kHostWidth = kRightViewX + kViewWidth + 20, kHostHeight = kViewHeight + 60;

// The request lines a camera received ("Get /SetPTZ.cgi?Dir=Left" ...).
std::vector<std::string> RequestLines(const loopback::Camera& camera) {
    std::vector<std::string> lines;
    for (const std::string& request : loopback::Stats(camera).requests) {
        const size_t end = request.find(" HTTP/");
        lines.push_back(request.substr(0, end));
    }
    return lines;
}

std::string Ptz(const char* direction) { return std::string("Get /SetPTZ.cgi?Dir=") + direction; }

// Two poses a viewer cannot tell apart. A drag solves the pose for the
// pointer iteratively from the current one, so a move repeated at the same
// place (a display may report one late) refines it in the last digits.
bool SamePose(const PresetSlot& a, const PresetSlot& b) {
    constexpr double kDegrees = 0.01;
    double pan = std::fabs(a.pan - b.pan);
    pan = std::min(pan, std::fabs(360.0 - pan));
    return pan < kDegrees && std::fabs(a.tilt - b.tilt) < kDegrees && std::fabs(a.zoom - b.zoom) < 1e-4;
}

class InputTest : public zentri_test::StillViewTest {
protected:
    void SetUp() override {
        StillViewTest::SetUp();
        lockScreen_ = g_lockScreen;
        g_lockScreen = 0;
        // A host wide enough for two views.
        DestroyWindow(parent_);
        parent_ = MakeHost(10, 10, kHostWidth, kHostHeight);
        ASSERT_TRUE(parent_);
        UpdateWindow(parent_);
    }
    void TearDown() override {
        if (GetCapture()) ReleaseCapture();
        g_lockScreen = lockScreen_;
        StillViewTest::TearDown();
    }

    HWND ViewAt(int x, const CameraRecord& record) {
        HWND w = Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, 0, kViewWidth,
                                      kViewHeight, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)),
                                      g_moduleHandle, const_cast<CameraRecord*>(&record)));
        EXPECT_TRUE(w);
        if (w) ShowStill(w);
        return w;
    }
    // A fisheye in mode 1: sub-view 3 top left, 0 top right, 1 bottom left,
    // 2 bottom right.
    HWND FisheyeAt(int x) { return ViewAt(x, LensRecord(2, 256, 256, 120)); }
    // A mechanical PTZ camera of type 131 at the loopback camera.
    HWND PtzViewAt(int x, const loopback::Camera& camera) {
        CameraRecord r = LensRecord(2, 256, 256, 120);
        r.lensType = 10;
        r.cameraType = 131;
        r.httpPort = camera.port;
        return ViewAt(x, r);
    }

    // Every input that moves a mechanical camera, given by the operator on
    // the view: the four arrows, a zoom key each way, the wheel each way, a
    // drag to the right and one upwards.
    static void SteerEveryWay(HWND view) {
        ASSERT_TRUE(RealInput::Focus(view));
        for (WORD key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_ADD, VK_SUBTRACT}) RealInput::Key(key);
        const POINT centre = RealInput::ScreenPoint(view, 320, 240);
        ASSERT_TRUE(RealInput::MoveTo(centre));
        RealInput::Wheel(centre, 1);
        RealInput::Wheel(centre, -1);
        RealInput::Drag(centre, POINT{centre.x + 120, centre.y + 4});
        RealInput::Drag(centre, POINT{centre.x - 3, centre.y - 100});
    }

    int lockScreen_ = 0;
};

TEST_F(InputTest, KeysWheelAndDragsMoveAMechanicalCamera) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    const loopback::Camera camera = loopback::NewCamera("mode=single");
    ASSERT_NE(camera.id, 0);
    HWND view = PtzViewAt(0, camera);
    ASSERT_TRUE(view);
    SteerEveryWay(view);
    // Keys 37..40 are 7, 9, 8, 10; the zoom keys 5 and 6; the wheel away
    // from the operator 5, towards 6; a drag of more than 25 pixels right
    // 7, up 10.
    EXPECT_EQ(RequestLines(camera),
              (std::vector<std::string>{Ptz("Left"), Ptz("Up"), Ptz("Right"), Ptz("Down"), Ptz("ZoomIn"),
                                        Ptz("ZoomOut"), Ptz("ZoomIn"), Ptz("ZoomOut"), Ptz("Left"), Ptz("Down")}));
}

// LockScreen holds a grid view's camera still: no key (the down arrow
// included), no wheel, no drag and no command of its PTZ menu moves it.
TEST_F(InputTest, TheLockHoldsAMechanicalCameraStill) {
    ASSERT_NE(loopback::ControlPort(), 0);
    const loopback::Camera camera = loopback::NewCamera("mode=single");
    ASSERT_NE(camera.id, 0);
    HWND view = PtzViewAt(0, camera);
    ASSERT_TRUE(view);
    CallerIdScope caller(0);
    ViewOf(view)->inputLock = 1;  // a view of the grid
    g_lockScreen = 1;
    SteerEveryWay(view);
    // Its PTZ menu, and the frame's move commands for the active view.
    for (int command : {3200, 3201, 3202, 3203, 3204, 3205, 3231, 3270})
        SendMessageA(view, WM_COMMAND, command, 0);
    g_activeView = ViewOf(view);
    for (int command : {1110, 1111, 1112, 1113}) EXPECT_TRUE(RunSubViewCommand(command));
    EXPECT_EQ(loopback::Stats(camera).connections, 0);

    // A drag that began before the lock came on sends nothing either.
    g_lockScreen = 0;
    const POINT centre = RealInput::ScreenPoint(view, 320, 240);
    RealInput::MoveTo(centre);
    RealInput::LeftDown(centre);
    RealInput::MoveTo(POINT{centre.x + 100, centre.y});
    g_lockScreen = 1;
    RealInput::LeftUp(POINT{centre.x + 100, centre.y});
    EXPECT_EQ(loopback::Stats(camera).connections, 0);

    // Unlocked, the same input reaches the camera.
    g_lockScreen = 0;
    RealInput::Key(VK_DOWN);
    SendMessageA(view, WM_COMMAND, 3204, 0);
    RunSubViewCommand(1113);
    EXPECT_EQ(RequestLines(camera), (std::vector<std::string>{Ptz("Down"), Ptz("ZoomIn"), Ptz("Up")}));
}

// The operator presses in a view, right-clicks so that the context menu
// takes the mouse, closes the menu with Esc and lets the button go over
// another view: moving over the first view again, with no button held,
// steers nothing.
TEST_F(InputTest, ADragEndsWhenTheViewLosesTheMouse) {
    HWND left = FisheyeAt(0);
    HWND right = FisheyeAt(kRightViewX);
    ASSERT_TRUE(left && right);
    ViewContext* v = ViewOf(left);
    ViewContext* other = ViewOf(right);
    ASSERT_TRUE(RealInput::Focus(left));

    const POINT press = RealInput::ScreenPoint(left, 470, 110);  // sub-view 0
    RealInput::MoveTo(press);
    RealInput::LeftDown(press);
    RealInput::MoveTo(POINT{press.x + 30, press.y + 20});
    ASSERT_TRUE(v->dragging);
    ASSERT_EQ(GetCapture(), left);
    // The direction the drag left the view in, once a loaded display has
    // delivered every move of it.
    PresetSlot dragged = v->record.presets360[0];
    for (int round = 0; round < 20; ++round) {
        Sleep(50);
        RealInput::Settle();
        if (SamePose(dragged, v->record.presets360[0])) break;
        dragged = v->record.presets360[0];
    }
    EXPECT_NE(dragged.pan, LensRecord(2, 256, 256, 120).presets360[0].pan) << "the drag steers";
    {
        PopupMenuDriver menu(0);  // Esc
        RealInput::RightDown(POINT{press.x + 30, press.y + 20});
        RealInput::RightUp(POINT{press.x + 30, press.y + 20});
        EXPECT_TRUE(menu.Seen());
    }
    RealInput::Settle();
    EXPECT_FALSE(v->dragging) << "the menu took the mouse";
    EXPECT_NE(GetCapture(), left);
    // Where the drag ended: a loaded display may still have delivered a
    // late report of the pointer's way before the menu opened.
    dragged = v->record.presets360[0];

    const POINT overRight = RealInput::ScreenPoint(right, 200, 300);
    RealInput::MoveTo(overRight);
    const PresetSlot rightBefore = other->record.presets360[1];
    RealInput::LeftUp(overRight);
    for (int x : {600, 500, 420, 300, 480})  // back over the left view
        RealInput::MoveTo(left, x, 60);
    EXPECT_TRUE(SamePose(dragged, v->record.presets360[0])) << "nothing turns";
    EXPECT_TRUE(SamePose(rightBefore, other->record.presets360[1]));
    EXPECT_FALSE(v->dragging);
}

// A view that takes no capture (the pointer lock) sees the pointer leave
// with the button held and come back without it: the drag is over.
TEST_F(InputTest, ADragEndsOnAMoveWithoutTheButton) {
    HWND left = FisheyeAt(0);
    HWND right = FisheyeAt(kRightViewX);
    ASSERT_TRUE(left && right);
    ViewContext* v = ViewOf(left);
    v->pointerLock = 1;
    ASSERT_TRUE(RealInput::Focus(left));
    const POINT press = RealInput::ScreenPoint(left, 470, 110);
    RealInput::MoveTo(press);
    RealInput::LeftDown(press);
    RealInput::MoveTo(POINT{press.x + 40, press.y});
    ASSERT_TRUE(v->dragging);
    const POINT overRight = RealInput::ScreenPoint(right, 100, 110);
    RealInput::MoveTo(overRight);
    RealInput::LeftUp(overRight);
    const PresetSlot released = v->record.presets360[0];
    for (int x : {620, 560, 470, 600}) RealInput::MoveTo(left, x, 140);
    EXPECT_FALSE(v->dragging);
    EXPECT_TRUE(SamePose(released, v->record.presets360[0]));
}

// The wheel goes to the window with the keyboard; it zooms the sub-view
// under the pointer in the view under the pointer, and nothing when the
// pointer is over no view.
TEST_F(InputTest, TheWheelZoomsOnlyTheViewUnderThePointer) {
    HWND left = FisheyeAt(0);
    HWND right = FisheyeAt(kRightViewX);
    ASSERT_TRUE(left && right);
    ViewContext* a = ViewOf(left);
    ViewContext* b = ViewOf(right);
    const CameraRecord leftStart = a->record;
    const double zoom = leftStart.presets360[2].zoom;
    ASSERT_TRUE(RealInput::Focus(left));

    // Over sub-view 2 of the right view.
    const POINT overRight = RealInput::ScreenPoint(right, 500, 400);
    ASSERT_TRUE(RealInput::MoveTo(overRight));
    RealInput::Wheel(overRight, 1);
    EXPECT_DOUBLE_EQ(b->record.presets360[2].zoom, zoom - 3.5);
    // Where the system hands the wheel to the focus, the view with the
    // keyboard passes it on.
    SendMessageA(left, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(overRight.x, overRight.y));
    EXPECT_DOUBLE_EQ(b->record.presets360[2].zoom, zoom - 7);
    EXPECT_EQ(std::memcmp(&leftStart.presets360, &a->record.presets360, sizeof leftStart.presets360), 0);

    // Over no view: below them, and in the gap between them.
    const CameraRecord rightNow = b->record;
    for (POINT p : {RealInput::ScreenPoint(left, 300, kViewHeight + 30),
                    RealInput::ScreenPoint(left, kViewWidth + 8, 200)}) {
        ASSERT_TRUE(RealInput::MoveTo(p));
        RealInput::Wheel(p, 1);
        SendMessageA(left, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
        SendMessageA(right, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
    }
    EXPECT_EQ(std::memcmp(&leftStart.presets360, &a->record.presets360, sizeof leftStart.presets360), 0);
    EXPECT_EQ(std::memcmp(&rightNow.presets360, &b->record.presets360, sizeof rightNow.presets360), 0);

    // Over the view with the keyboard: its own sub-view.
    const POINT overLeft = RealInput::ScreenPoint(left, 500, 400);
    ASSERT_TRUE(RealInput::MoveTo(overLeft));
    RealInput::Wheel(overLeft, -1);
    EXPECT_DOUBLE_EQ(a->record.presets360[2].zoom, zoom + 3.5);
    EXPECT_EQ(std::memcmp(&rightNow.presets360, &b->record.presets360, sizeof rightNow.presets360), 0);
}

// A mechanical camera with the keyboard zooms only while the pointer is
// over it; a wheel turned over the fisheye beside it zooms the fisheye.
TEST_F(InputTest, TheWheelOverAnotherViewLeavesAMechanicalCameraAlone) {
    ASSERT_NE(loopback::ControlPort(), 0);
    const loopback::Camera camera = loopback::NewCamera("mode=single");
    ASSERT_NE(camera.id, 0);
    HWND ptz = PtzViewAt(0, camera);
    HWND fisheye = FisheyeAt(kRightViewX);
    ASSERT_TRUE(ptz && fisheye);
    const double zoom = ViewOf(fisheye)->record.presets360[0].zoom;
    ASSERT_TRUE(RealInput::Focus(ptz));
    const POINT overFisheye = RealInput::ScreenPoint(fisheye, 500, 100);
    ASSERT_TRUE(RealInput::MoveTo(overFisheye));
    RealInput::Wheel(overFisheye, 1);
    SendMessageA(ptz, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(overFisheye.x, overFisheye.y));
    EXPECT_DOUBLE_EQ(ViewOf(fisheye)->record.presets360[0].zoom, zoom - 7);
    EXPECT_EQ(loopback::Stats(camera).connections, 0);
    const POINT overPtz = RealInput::ScreenPoint(ptz, 300, 300);
    ASSERT_TRUE(RealInput::MoveTo(overPtz));
    RealInput::Wheel(overPtz, 1);
    EXPECT_EQ(RequestLines(camera), (std::vector<std::string>{Ptz("ZoomIn")}));
}

}  // namespace
