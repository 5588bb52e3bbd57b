// The rules of view navigation as tables: steps and their directions and
// limits, which sub-view a gesture addresses, the hit test, presses, the
// wheel, pointing, PTZ commands, view-mode commands, and the rays behind
// dragging.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "core/view/navigation_rules.h"
#include "core/view/subview_rays.h"

namespace {

// The pan or tilt change of one key press (step 0, the default step) on a
// 360 lens, from the direction rules and step functions.
struct KeyCase {
    // The lens type passed to PanForward360 and TiltForward360; the table uses 2 through 7.
    int lensType;
    // Each of these reverses one direction: flipH only the pan, flipV only the tilt, mouseInvert
    // both. Two reversals cancel, as the case with all three set shows for the pan.
    bool flipH, flipV, mouseInvert;
    // A move command, either 1110..1113 or a tool bar command 2022..2025; MoveCommandOf gives its
    // axis and whether it runs the other way.
    int command;
    // Both are compared with the start pan 10 and start tilt -40, so the axis a command does not
    // touch must show 0.
    double pan, tilt;  // expected change
};

// Passing step 0 selects the default steps, 3 for pan and 6 for tilt, so every expected change
// here is plus or minus one of these.
TEST(NavigationRules, KeysStepPanAndTiltOf360Lenses) {
    // Lens 4 with left: left is not reversed and mouseInvert is off, so the step starts backward.
    // Lens type 4 reverses the pan, which makes it forward, so the step is added: 10 + 3 gives the
    // +3 below.
    const KeyCase cases[] = {
        // Fisheye, no flips: left -3, right +3, up +6, down -6.
        {2, false, false, false, kMoveLeftCommand, -3, 0},
        {2, false, false, false, kMoveRightCommand, 3, 0},
        {2, false, false, false, kMoveUpCommand, 0, 6},
        {2, false, false, false, kMoveDownCommand, 0, -6},
        // MouseInvert reverses every direction.
        {2, false, false, true, kMoveLeftCommand, 3, 0},
        {2, false, false, true, kMoveUpCommand, 0, -6},
        // Flips reverse their axis.
        {2, true, false, false, kMoveLeftCommand, 3, 0},
        {2, true, false, false, kMoveUpCommand, 0, 6},
        {2, false, true, false, kMoveUpCommand, 0, -6},
        {2, true, true, true, kMoveLeftCommand, -3, 0},
        // Lens types 4 and 5 reverse the pan, 3 and 5 the tilt.
        {3, false, false, false, kMoveLeftCommand, -3, 0},
        {3, false, false, false, kMoveUpCommand, 0, -6},
        {4, false, false, false, kMoveLeftCommand, 3, 0},
        {4, false, false, false, kMoveUpCommand, 0, 6},
        {5, false, false, false, kMoveLeftCommand, 3, 0},
        {5, false, false, false, kMoveUpCommand, 0, -6},
        {6, false, false, false, kMoveRightCommand, 3, 0},
        {7, false, false, false, kMoveDownCommand, 0, -6},
        // The tool bar's commands pan and tilt the same ways.
        {2, false, false, false, 2024, -3, 0},
        {2, false, false, false, 2025, 3, 0},
        {2, false, false, false, 2022, 0, 6},
        {2, false, false, false, 2023, 0, -6},
    };
    for (const KeyCase& c : cases) {
        // Labels every failure with the case that produced it, because the loop itself has a
        // single source position.
        SCOPED_TRACE(testing::Message() << "lens " << c.lensType << " flips " << c.flipH << c.flipV << " invert "
                                        << c.mouseInvert << " command " << c.command);
        const MoveCommand move = MoveCommandOf(c.command);
        // The start pan is far from the wrap at -180..180, so a step of 3 shows up unchanged.
        double pan = 10, tilt = -40;
        // Any command whose axis is not Pan, None included, steps the tilt; every command in the
        // table names an axis.
        if (move.axis == MoveAxis::Pan) {
            // move.reversed is true for right (1112) and 2025. It turns a backward pan into a
            // forward one, which is why right gives +3.
            pan = StepPan360(pan, PanForward360(c.lensType, c.flipH, c.mouseInvert, move.reversed), 0);
        } else {
            // move.reversed is true for up (1113) and 2022, so up tilts forward and adds 6 on a
            // plain fisheye.
            tilt = StepTilt360(tilt, TiltForward360(c.lensType, c.flipV, c.mouseInvert, move.reversed), 0);
        }
        EXPECT_DOUBLE_EQ(pan - 10, c.pan);
        // The tilt started at -40, so adding 40 gives the change.
        EXPECT_DOUBLE_EQ(tilt + 40, c.tilt);
    }
    // 1115 lies past the four move commands 1110..1113 and has no axis.
    EXPECT_EQ(MoveCommandOf(1115).axis, MoveAxis::None);
    EXPECT_EQ(MoveCommandOf(1100).axis, MoveAxis::None);
}

TEST(NavigationRules, KeysOfWideLenses) {
    // Left -6, right +6; up decreases the tilt by 4, down increases it.
    EXPECT_DOUBLE_EQ(StepPanWide(0, PanForwardWide(false, false, false), 0), -6);
    // The reversed pan command (right) is forward, and a forward wide pan adds: 0 + 6.
    EXPECT_DOUBLE_EQ(StepPanWide(0, PanForwardWide(false, false, true), 0), 6);
    // The reversed tilt command (up) is forward, and a forward wide tilt subtracts: 0 - 4.
    EXPECT_DOUBLE_EQ(StepTiltWide(0, TiltForwardWide(false, false, true), 0), -4);
    // Down is neither reversed nor inverted, so the step is backward and the tilt grows by 4.
    EXPECT_DOUBLE_EQ(StepTiltWide(0, TiltForwardWide(false, false, false), 0), 4);
    // flipH alone reverses the left pan, so left now adds 6.
    EXPECT_DOUBLE_EQ(StepPanWide(0, PanForwardWide(true, false, false), 0), 6);
    // flipV, mouseInvert and the reversing command make three reversals, an odd count, so the tilt
    // is forward and drops by 4.
    EXPECT_DOUBLE_EQ(StepTiltWide(0, TiltForwardWide(true, true, true), 0), -4);
    // Automatic panning passes its own step, negative ones too.
    EXPECT_DOUBLE_EQ(StepPan360(0, true, -7), -7);
    // The band of mode 5 tilts by one degree within -40..40.
    EXPECT_FLOAT_EQ(StepBandTilt(39.5f, true), 40.0f);
    // -39.5 - 1 = -40.5 lies below the band's lower limit, so it is held at -40.
    EXPECT_FLOAT_EQ(StepBandTilt(-39.5f, false), -40.0f);
    // 3 + 1 = 4 is inside -40..40 and passes unchanged.
    EXPECT_FLOAT_EQ(StepBandTilt(3, true), 4);
}

TEST(NavigationRules, PansWrapAndZoomsStopAtTheirLimits) {
    // 179 + 3 = 182 passes 180 and wraps by one turn: 182 - 360 = -178.
    EXPECT_DOUBLE_EQ(StepPan360(179, true, 0), -178);
    // -179 - 3 = -182 wraps the other way: -182 + 360 = 178.
    EXPECT_DOUBLE_EQ(StepPan360(-179, false, 0), 178);
    // 540 - 360 = 180, and 180 stays 180, so the upper end of the range is kept and not mapped to
    // -180.
    EXPECT_DOUBLE_EQ(WrapPan(540), 180);
    // A NaN pan comes back as 0 instead of spreading into later steps.
    EXPECT_DOUBLE_EQ(WrapPan(NAN), 0);
    struct ZoomCase {
        double zoom;
        bool in;
        double expected;
    };
    // 6.5 - 3.5 = 3 is below the limit, so it becomes 5. 60 - 3.5 = 56.5 is inside. 133 + 3.5 =
    // 136.5 is held at 135. A zoom already at a limit stays there.
    for (const ZoomCase& c : {ZoomCase{6.5, true, 5}, ZoomCase{5, true, 5}, ZoomCase{60, true, 56.5},
                              ZoomCase{133, false, 135}, ZoomCase{135, false, 135}, ZoomCase{60, false, 63.5}}) {
        EXPECT_DOUBLE_EQ(StepZoom360(c.zoom, c.in), c.expected) << c.zoom << (c.in ? " in" : " out");
    }
    // 10 - 7 = 3 falls under the minimum of 5.
    EXPECT_DOUBLE_EQ(StepZoomWide(10, true), 5);
    EXPECT_DOUBLE_EQ(StepZoomWide(80, true), 73);
    // 146 + 7 = 153 is held at the maximum of 150.
    EXPECT_DOUBLE_EQ(StepZoomWide(146, false), 150);
    // 16 - 3 = 13 is raised to the band's minimum zoom of 15.
    EXPECT_FLOAT_EQ(StepBandZoom(16, true), 15);
    // 199 + 3 = 202 is held at the band's maximum of 200.
    EXPECT_FLOAT_EQ(StepBandZoom(199, false), 200);
    // Legacy fraction presets.
    FractionWindow w = StepFractionZoom({0.04, 0.5, 0.5}, true);
    EXPECT_DOUBLE_EQ(w.zoom, 0.03);
    w = StepFractionZoom({0.99, 0.5, 0.5}, false);
    // Zooming out from 0.99 is capped at the whole window, 1.0.
    EXPECT_DOUBLE_EQ(w.zoom, 1.0);
    w = StepFractionTilt({0.5, 0.5, 0.01}, true);
    // A forward fraction tilt subtracts: 0.01 - 0.03 is below 0, so the tilt is held at 0.
    EXPECT_DOUBLE_EQ(w.tilt, 0.0);
    w = StepFractionTilt({0.5, 1.4, 0.99}, false);
    // A backward tilt adds: 0.99 + 0.03 = 1.02, held at 1.0.
    EXPECT_DOUBLE_EQ(w.tilt, 1.0);
    // The pan was never stepped, yet 1.4 comes back as 1.0, because the tilt step clamps every
    // fraction of the window.
    EXPECT_DOUBLE_EQ(w.pan, 1.0);
}

TEST(NavigationRules, WhichSubViewAGestureAddresses) {
    struct Case {
        int lens, mode360, wideMode, index, expected;
    };
    // Lens types 2 and 3 follow the mode360 rules and 8 and 9 the wideMode rules; lens 11 is
    // expected to address nothing. In mode 4, index 3 becomes 0 while 4 stays 4. Mode 9 passes 5
    // through, but 6 and -1 lie outside 0..5.
    const Case cases[] = {
        {1, 0, 0, 0, -1},  {10, 0, 0, 2, -1},  {2, 5, 0, 0, -1},  {2, 6, 0, 1, -1},  {2, 2, 0, 0, 4},
        {2, 2, 0, 3, 4},   {2, 7, 0, 0, 3},    {2, 4, 0, 3, 0},   {2, 4, 0, 4, 4},   {2, 1, 0, 2, 2},
        {3, 9, 0, 5, 5},   {2, 1, 0, 6, -1},   {2, 1, 0, -1, -1}, {8, 0, 1, 0, -1},  {9, 0, 3, 2, -1},
        {8, 0, 0, 3, -1},  {8, 0, 0, 2, 2},    {8, 0, 2, 3, 3},   {9, 0, 4, 4, 4},   {11, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressedSubView(c.lens, c.mode360, c.wideMode, c.index), c.expected)
            << "lens " << c.lens << " modes " << c.mode360 << "/" << c.wideMode << " index " << c.index;
    }
}

TEST(NavigationRules, KeysTheWheelAndTheSelection) {
    // Keys: the selection is fixed first; some modes take no keys.
    EXPECT_EQ(KeySubView(8, 0, 0, 3), 0);
    EXPECT_EQ(KeySubView(8, 0, 1, 0), -1);
    EXPECT_EQ(KeySubView(9, 0, 3, 0), -1);
    EXPECT_EQ(KeySubView(2, 5, 0, 0), -1);
    EXPECT_EQ(KeySubView(2, 6, 0, 0), -1);
    // Mode 7 always steers sub-view 3, whatever is selected.
    EXPECT_EQ(KeySubView(2, 7, 0, 1), 3);
    EXPECT_EQ(KeySubView(2, 2, 0, 1), 4);
    // Mode 4 keeps only sub-view 4 and sends any other selection, here 2, to sub-view 0.
    EXPECT_EQ(KeySubView(2, 4, 0, 2), 0);
    EXPECT_EQ(KeySubView(2, 4, 0, 4), 4);
    EXPECT_EQ(KeySubView(2, 1, 0, 2), 2);
    // Lens type 1 takes no keys whatever its mode360.
    EXPECT_EQ(KeySubView(1, 1, 0, 2), -1);

    // The wheel.
    EXPECT_EQ(WheelSubView(8, 0, 1, 0), -1);
    // Wide mode 2 zooms the target as it is.
    EXPECT_EQ(WheelSubView(8, 0, 2, 1), 1);
    EXPECT_EQ(WheelSubView(2, 6, 0, 0), -1);
    EXPECT_EQ(WheelSubView(2, 7, 0, 0), 3);
    EXPECT_EQ(WheelSubView(2, 2, 0, 0), 4);
    EXPECT_EQ(WheelSubView(2, 4, 0, 4), 4);
    // In mode 4 the wheel, like the keys, sends any target but 4 to sub-view 0.
    EXPECT_EQ(WheelSubView(2, 4, 0, 1), 0);
    // In mode 3 the wheel ignores sub-view 3, which the ray test below names the source inset, but
    // zooms the other quadrants.
    EXPECT_EQ(WheelSubView(2, 3, 0, 3), -1);
    EXPECT_EQ(WheelSubView(2, 3, 0, 1), 1);
    // A target of -1, from no selection and no sub-view under the cursor, zooms nothing.
    EXPECT_EQ(WheelSubView(2, 1, 0, -1), -1);

    // Keys of the view.
    EXPECT_EQ(ViewKeyOf(37).command, kMoveLeftCommand);
    EXPECT_EQ(ViewKeyOf(38).command, kMoveUpCommand);
    EXPECT_EQ(ViewKeyOf(39).command, kMoveRightCommand);
    EXPECT_EQ(ViewKeyOf(40).command, kMoveDownCommand);
    // The arrows' PTZ codes match the drag codes of PtzDragSteps: 7 left, 9 up, 8 right, 10 down.
    EXPECT_EQ(ViewKeyOf(37).ptzCode, 7);
    EXPECT_EQ(ViewKeyOf(38).ptzCode, 9);
    EXPECT_EQ(ViewKeyOf(39).ptzCode, 8);
    EXPECT_EQ(ViewKeyOf(40).ptzCode, 10);
    for (int key : {43, 46, 61, 62, 65, 73, 97, 105, 107, 187, 190}) {
        EXPECT_EQ(ViewKeyOf(key).action, KeyAction::ZoomIn) << key;
        // Every zoom-in key sends kPtzZoomIn to lens type 10.
        EXPECT_EQ(ViewKeyOf(key).ptzCode, 5) << key;
    }
    for (int key : {44, 45, 60, 79, 90, 95, 109, 111, 122, 188, 189}) {
        EXPECT_EQ(ViewKeyOf(key).action, KeyAction::ZoomOut) << key;
        // Every zoom-out key sends kPtzZoomOut.
        EXPECT_EQ(ViewKeyOf(key).ptzCode, 6) << key;
    }
    // Keys in no list, such as 66 and 13, do nothing.
    EXPECT_EQ(ViewKeyOf(66).action, KeyAction::None);
    EXPECT_EQ(ViewKeyOf(13).action, KeyAction::None);
}

TEST(NavigationRules, HitTest) {
    // A 642 x 482 output in a 641 x 481 client area: thirds 160 and 322,
    // a third of the width 214.
    const ViewLayout v = ViewLayout::FromSize(642, 482);
    const int W = 641, H = 481;
    struct Case {
        int lens, mode360, wideMode, x, y, expected;
    };
    // The quadrants split between columns 320 and 321 and between rows 239 and 240: (320,239) is
    // 3, (321,240) is 2 and (319,240) is 1. Mode 2's sub-view ends at row 321, because the strip
    // starts at 322. Mode 8 splits at rows 160 and 161, and mode 9's columns begin at 0, 215 and
    // 429.
    const Case cases[] = {
        {1, 0, 0, 10, 10, -1},   {10, 0, 0, 10, 10, -1},  {2, 5, 0, 10, 10, -1},  {2, 6, 0, 10, 10, -1},
        // Quadrants of modes 0, 1 and 3 and of the wide lenses.
        {2, 0, 0, 10, 10, 3},    {2, 1, 0, 400, 10, 0},   {2, 3, 0, 10, 300, 1},  {2, 1, 0, 400, 300, 2},
        {2, 1, 0, 320, 239, 3},  {2, 1, 0, 321, 240, 2},  {2, 1, 0, 319, 240, 1},
        {8, 0, 2, 10, 10, 3},    {8, 0, 2, 400, 10, 0},   {9, 0, 2, 10, 300, 1},  {9, 0, 2, 400, 300, 2},
        {8, 0, 4, 10, 10, 4},    {8, 0, 5, 10, 300, 1},   {8, 0, 5, 400, 10, 0},
        // Mode 2: the sub-view above the strip.
        {2, 2, 0, 10, 321, 4},   {2, 2, 0, 10, 322, -1},
        // Mode 4: sub-view 4 left, 0 right.
        {2, 4, 0, 320, 100, 4},  {2, 4, 0, 321, 100, 0},  {2, 4, 0, 321, 400, -1},
        {2, 7, 0, 600, 400, 3},
        // Mode 8: 3 and 2 above, 1 and 0 below, the strip under them.
        {2, 8, 0, 10, 160, 3},   {2, 8, 0, 10, 161, 1},   {2, 8, 0, 400, 10, 2},  {2, 8, 0, 400, 200, 0},
        {2, 8, 0, 400, 330, -1},
        // Mode 9: 5, 4, 3 above, 2, 1, 0 below.
        {2, 9, 0, 214, 10, 5},   {2, 9, 0, 215, 10, 4},   {2, 9, 0, 429, 10, 3},  {2, 9, 0, 10, 200, 2},
        {2, 9, 0, 300, 200, 1},  {2, 9, 0, 600, 200, 0},  {2, 9, 0, 600, 400, -1},
        // Mode 10: three bands of two.
        {2, 10, 0, 400, 10, 4},  {2, 10, 0, 400, 200, 2}, {2, 10, 0, 400, 400, 0}, {2, 10, 0, 10, 10, 5},
        {2, 10, 0, 10, 161, 3},  {2, 10, 0, 10, 321, 1},
        // Outside the client area nothing is hit, not even a quadrant.
        {2, 1, 0, -1, 10, -1},   {2, 1, 0, 641, 10, -1},  {2, 0, 0, 10, 481, -1}, {2, 3, 0, 10, -40, -1},
        {2, 7, 0, 700, 400, -1}, {8, 0, 4, -20, 10, -1},  {9, 0, 2, 900, 300, -1}, {2, 10, 0, 400, 481, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitTestSubViewAt(c.lens, c.mode360, c.wideMode, v, W, H, c.x, c.y), c.expected)
            << "lens " << c.lens << " modes " << c.mode360 << "/" << c.wideMode << " at " << c.x << "," << c.y;
    }
}

TEST(NavigationRules, WhatAPressDoes) {
    struct Case {
        int lens, mode360, wideMode, selected, hit, x, y;
        PressKind kind;
        int subView;
    };
    // Cells of 321 x 241 in a 642 x 482 output.
    const Case cases[] = {
        {2, 5, 0, 1, -1, 10, 10, PressKind::Nothing, -1},
        {2, 3, 0, 3, 3, 10, 10, PressKind::Aim, 0},
        {2, 3, 0, 2, 3, 10, 10, PressKind::Aim, 2},
        {2, 3, 0, 2, 0, 400, 10, PressKind::Select, 0},
        {2, 3, 0, 0, 2, 400, 300, PressKind::Select, 2},
        {2, 0, 0, 0, 3, 10, 10, PressKind::Select, 3},
        {2, 1, 0, 0, 1, 10, 300, PressKind::Select, 1},
        {2, 2, 0, 0, 4, 10, 10, PressKind::Select, 4},
        {2, 2, 0, 0, -1, 10, 400, PressKind::Marker, 4},
        {2, 4, 0, 4, 0, 400, 10, PressKind::Select, 0},
        {2, 4, 0, 0, 4, 10, 10, PressKind::Select, 4},
        {2, 4, 0, 4, -1, 10, 400, PressKind::Marker, 0},
        {2, 8, 0, 0, 2, 400, 10, PressKind::Select, 2},
        {2, 9, 0, 0, -1, 10, 400, PressKind::Marker, 0},
        {2, 10, 0, 3, -1, 10, 400, PressKind::Select, -1},
        {2, 6, 0, 0, -1, 10, 10, PressKind::Rotate, -1},
        {2, 7, 0, 0, 3, 10, 10, PressKind::Select, 0},
        {8, 0, 0, 3, 3, 10, 10, PressKind::Aim, 0},
        {8, 0, 0, 1, 3, 10, 10, PressKind::Aim, 1},
        {8, 0, 0, 1, 0, 400, 10, PressKind::Select, 0},
        {8, 0, 4, 0, 4, 400, 400, PressKind::Select, 4},
        {9, 0, 5, 0, 3, 10, 10, PressKind::Select, 3},
        {9, 0, 5, 0, 0, 400, 10, PressKind::Select, 0},
        {9, 0, 5, 0, 1, 400, 300, PressKind::Select, 1},
        {8, 0, 2, 0, 2, 400, 300, PressKind::Select, 2},
        {1, 0, 0, 0, -1, 10, 10, PressKind::Nothing, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lens " << c.lens << " modes " << c.mode360 << "/" << c.wideMode << " at "
                                        << c.x << "," << c.y);
        // Passes the same cell size and output height, 321 x 241 and 482, to every case.
        const PressPlan plan = PlanPress(c.lens, c.mode360, c.wideMode, c.selected, c.hit, c.x, c.y, 321, 241, 482);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.subView, c.subView);
    }
}

TEST(NavigationRules, PointingIntoTheSourceAndOntoTheStrip) {
    double pan = 0, tilt = 0;
    // The lens centre has no direction: no NaN, the pan stays.
    ASSERT_TRUE(AimAngles360(320, 240, 320, 240, 200, 37, &pan, &tilt));
    EXPECT_DOUBLE_EQ(pan, 37);
    EXPECT_DOUBLE_EQ(tilt, -90);
    // Half the radius to the right: asin(0.5) x 360 / pi - 90 = -30.
    ASSERT_TRUE(AimAngles360(420, 240, 320, 240, 200, 0, &pan, &tilt));
    EXPECT_NEAR(pan, 0, 1e-9) << "dy 0 counts as not above 0";
    EXPECT_NEAR(tilt, -30, 1e-9);
    // y grows downward, so a pixel 100 below the centre points to pan 90 and one above to -90.
    ASSERT_TRUE(AimAngles360(320, 340, 320, 240, 200, 0, &pan, &tilt));
    EXPECT_NEAR(pan, 90, 1e-9);
    ASSERT_TRUE(AimAngles360(320, 140, 320, 240, 200, 0, &pan, &tilt));
    EXPECT_NEAR(pan, -90, 1e-9);
    ASSERT_TRUE(AimAngles360(220, 240, 320, 240, 200, 0, &pan, &tilt));
    // Straight left may come out as 180 or -180; both name the same direction.
    EXPECT_NEAR(std::fabs(pan), 180, 1e-9);
    // Outside the circle (and on it) nothing is aimed.
    pan = tilt = 5;
    EXPECT_FALSE(AimAngles360(521, 240, 320, 240, 200, 0, &pan, &tilt));
    // r = 200 equals the radius and is rejected too, so asin never reaches 1.
    EXPECT_FALSE(AimAngles360(520, 240, 320, 240, 200, 0, &pan, &tilt));
    EXPECT_FALSE(AimAngles360(320, 240, 320, 240, 0, 0, &pan, &tilt)) << "a lens without radius";
    EXPECT_EQ(pan, 5);
    EXPECT_EQ(tilt, 5);

    // The strip of a 640 x 480 view (its rows 320..479).
    MarkerAngles(0, 320, 640, 480, 100, &pan, &tilt);
    EXPECT_DOUBLE_EQ(pan, -90);
    EXPECT_DOUBLE_EQ(tilt, 0);
    // pan = 320 x 360 / 640 - 90 = 90; tilt: (480 + 160 - 480) / 160 = 1, then x 0.9 x 100 = 90,
    // negated to -90.
    MarkerAngles(320, 480, 640, 480, 100, &pan, &tilt);
    EXPECT_DOUBLE_EQ(pan, 90);
    EXPECT_DOUBLE_EQ(tilt, -90);
    // pan = 90 - 90 = 0; tilt: 80 / 160 = 0.5, x 0.9 x 100 = 45, negated to -45.
    MarkerAngles(160, 400, 640, 480, 100, &pan, &tilt);
    EXPECT_DOUBLE_EQ(pan, 0);
    EXPECT_DOUBLE_EQ(tilt, -45);

    // The panorama window of a 180-degree lens: upper, lower tilt, right,
    // left pan.
    const double limits[4] = {60, -40, 90, -90};
    // fx 0 gives the left pan -90 and fy 0 gives the lower tilt -40, so the tilt rises with fy.
    AimWideAngles(0, 0, limits, &pan, &tilt);
    EXPECT_DOUBLE_EQ(pan, -90);
    EXPECT_DOUBLE_EQ(tilt, -40);
    // Half across is midway between -90 and 90; fy 1 reaches the upper tilt 60.
    AimWideAngles(0.5, 1, limits, &pan, &tilt);
    EXPECT_DOUBLE_EQ(pan, 0);
    EXPECT_DOUBLE_EQ(tilt, 60);
    // Fractions outside 0..1 end at the window's edges instead of running past its limits.
    AimWideAngles(-3, 7, limits, &pan, &tilt);
    EXPECT_DOUBLE_EQ(pan, -90);
    EXPECT_DOUBLE_EQ(tilt, 60);
}

TEST(NavigationRules, FullPanoramaTurnsWithThePointer) {
    const float half = static_cast<float>(std::numbers::pi / 2);
    // A drag of half the width turns the panorama by a quarter turn.
    EXPECT_NEAR(DraggedRotation(0, 100, 420, 640, 2, false), -half, 1e-6);
    EXPECT_NEAR(DraggedRotation(0, 100, 420, 640, 2, true), half, 1e-6);
    EXPECT_NEAR(DraggedRotation(0, 100, 420, 640, 4, false), half, 1e-6);
    // Lens type 5 and flipH each reverse the turn, so together they give the same sign as lens 2
    // without a flip.
    EXPECT_NEAR(DraggedRotation(0, 100, 420, 640, 5, true), -half, 1e-6);
    // A press and release at the same x leaves the start rotation as it was.
    EXPECT_NEAR(DraggedRotation(1, 100, 100, 640, 2, false), 1, 1e-6);
    // 1.5 pi lies past pi and comes back one turn lower, at -0.5 pi.
    EXPECT_NEAR(WrapRotation(static_cast<float>(1.5 * std::numbers::pi)), -0.5 * std::numbers::pi, 1e-5);
    EXPECT_NEAR(WrapRotation(static_cast<float>(-1.5 * std::numbers::pi)), 0.5 * std::numbers::pi, 1e-5);
    // NaN wraps to 0 rather than staying NaN.
    EXPECT_EQ(WrapRotation(NAN), 0.0f);
}

TEST(NavigationRules, PtzCommandsOfMechanicalCameras) {
    PtzStep steps[2];
    // 40 is over the threshold of 25, so one pan-left step carries 40.
    ASSERT_EQ(PtzDragSteps(40, 0, steps), 1);
    EXPECT_EQ(steps[0].code, 7);
    EXPECT_EQ(steps[0].argument, 40);
    // A drag to the left or up sends the distance, not a negative step.
    ASSERT_EQ(PtzDragSteps(-40, -30, steps), 2);
    EXPECT_EQ(steps[0].code, 8);
    EXPECT_EQ(steps[0].argument, 40);
    EXPECT_EQ(steps[1].code, 10);
    EXPECT_EQ(steps[1].argument, 30);
    ASSERT_EQ(PtzDragSteps(0, 26, steps), 1);
    EXPECT_EQ(steps[0].code, 9);
    // Exactly 25 either way sends nothing, because the threshold is strict.
    EXPECT_EQ(PtzDragSteps(25, -25, steps), 0);
    // -(INT32_MIN + 1) is INT32_MAX, so the distance still fits an int and stays positive.
    EXPECT_EQ(PtzDragSteps(INT32_MIN + 1, 0, steps), 1);
    EXPECT_GE(steps[0].argument, 1);

    struct MenuCase {
        int command, code, argument;
    };
    // 3231..3238 give code 11 with argument command - 3230, 3241..3248 give code 12 with command -
    // 3240, and 3270..3280 give code 17 with command - 3270.
    for (const MenuCase& c : {MenuCase{3200, 8, 0}, MenuCase{3201, 7, 0}, MenuCase{3202, 9, 0}, MenuCase{3203, 10, 0},
                              MenuCase{3204, 5, 0}, MenuCase{3205, 6, 0}, MenuCase{3210, 16, 0}, MenuCase{3211, 15, 0},
                              MenuCase{3212, 14, 0}, MenuCase{3213, 13, 0}, MenuCase{3215, 18, 0}, MenuCase{3216, 19, 0},
                              MenuCase{3217, 20, 0}, MenuCase{3218, 21, 0}, MenuCase{3231, 11, 1}, MenuCase{3238, 11, 8},
                              MenuCase{3241, 12, 1}, MenuCase{3248, 12, 8}, MenuCase{3270, 17, 0}, MenuCase{3280, 17, 10}}) {
        PtzStep step{};
        ASSERT_TRUE(PtzMenuStep(c.command, &step)) << c.command;
        EXPECT_EQ(step.code, c.code) << c.command;
        EXPECT_EQ(step.argument, c.argument) << c.command;
    }
    PtzStep step{};
    // The gaps next to each block select no step.
    for (int command : {3206, 3214, 3219, 3230, 3239, 3240, 3249, 3269, 3281}) EXPECT_FALSE(PtzMenuStep(command, &step));
    EXPECT_TRUE(PtzDragMode(1));
    EXPECT_TRUE(PtzDragMode(3));
    EXPECT_TRUE(PtzDragMode(5));
    // Mode 2 is not one of 1, 3 and 5, so presses and drags there stay view gestures.
    EXPECT_FALSE(PtzDragMode(2));
}

TEST(NavigationRules, ViewModeCommands) {
    struct Case {
        int command;
        bool wide;
        int mode;
    };
    // Each row must also map back through ViewModeCommandFor, so every mode has exactly one
    // command.
    const Case cases[] = {{2658, false, 0}, {2659, false, 1}, {2661, false, 2}, {2657, false, 3}, {2662, false, 4},
                          {931, false, 5},  {2668, false, 6}, {2656, false, 7}, {2671, false, 8}, {2672, false, 9},
                          {2673, false, 10}, {2665, true, 0}, {2664, true, 1},  {2666, true, 2},  {2667, true, 3},
                          {2669, true, 4},  {2670, true, 5},  {2655, true, 6}};
    for (const Case& c : cases) {
        ViewModeCommand m{};
        ASSERT_TRUE(ViewModeCommandOf(c.command, &m)) << c.command;
        EXPECT_EQ(m.wide, c.wide) << c.command;
        EXPECT_EQ(m.mode, c.mode) << c.command;
        EXPECT_EQ(ViewModeCommandFor(c.wide, c.mode), c.command);
    }
    ViewModeCommand m{};
    // 2660 and 2663 lie among the mode commands but select no mode.
    EXPECT_FALSE(ViewModeCommandOf(2660, &m));
    EXPECT_FALSE(ViewModeCommandOf(2663, &m));
    // The strip maps: 2668 always, 2656 only when the mode changes, 2658
    // never.
    EXPECT_TRUE(ViewModeClearsStripMaps(2668, false));
    EXPECT_TRUE(ViewModeClearsStripMaps(931, false));
    EXPECT_TRUE(ViewModeClearsStripMaps(2667, false));
    // 2656 selects 360 mode 7 and clears the strip maps only when it changes the mode.
    EXPECT_FALSE(ViewModeClearsStripMaps(2656, false));
    EXPECT_TRUE(ViewModeClearsStripMaps(2656, true));
    EXPECT_FALSE(ViewModeClearsStripMaps(2658, true));
    // A wide-mode command such as 2665 never clears the strip maps.
    EXPECT_FALSE(ViewModeClearsStripMaps(2665, true));
}

// Dragging: the pose found for a direction puts it under the pointer, for
// every kind of sub-view raster the lenses build.
TEST(SubViewRays, APoseBringsTheGrabbedDirectionUnderThePointer) {
    CameraRecord r{};
    // With 0, the wide-lens sub-views use fraction presets and have no raster, as the check near
    // the end shows.
    r.wideAnglePresets = 1;
    struct Case {
        int lens, mode360, wideMode, index, flipH, flipV;
    };
    const Case cases[] = {
        {2, 1, 0, 0, 0, 0}, {2, 1, 0, 2, 1, 0}, {2, 1, 0, 3, 0, 1}, {3, 1, 0, 1, 1, 1}, {4, 8, 0, 2, 0, 0},
        {5, 9, 0, 4, 1, 0}, {6, 10, 0, 5, 0, 1}, {7, 2, 0, 4, 0, 0}, {2, 7, 0, 3, 1, 1}, {8, 0, 2, 0, 0, 0},
        {8, 0, 2, 3, 1, 1}, {9, 0, 0, 1, 0, 1}, {9, 0, 4, 4, 1, 0}, {8, 0, 5, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lens " << c.lens << " modes " << c.mode360 << "/" << c.wideMode
                                        << " index " << c.index << " flips " << c.flipH << c.flipV);
        r.lensType = c.lens;
        r.viewMode360 = c.mode360;
        r.wideMode = c.wideMode;
        r.flipH = c.flipH;
        r.flipV = c.flipV;
        SubViewRaster raster;
        // The same 642 x 482 output with 321 x 241 cells as the hit and press tests.
        ASSERT_TRUE(PerspectiveRasterOf(r, 642, 482, 321, 241, c.index, &raster));
        const int cx = raster.region.left + raster.region.width / 2;
        const int cy = raster.region.top + raster.region.height / 2;
        double grabbed[3];
        // Takes the ray of the pixel 20 left of and 15 above the raster's centre at pan 30, tilt
        // -40, with 60 as the third pose value. This is the direction grabbed at the press.
        ASSERT_TRUE(PixelRay(raster, 30, -40, 60, cx - 20, cy - 15, grabbed));
        for (auto [dx, dy] : {std::pair{25, 10}, std::pair{-30, 0}, std::pair{0, -35}, std::pair{40, 40}}) {
            double pan = 30, tilt = -40;
            // Each offset is a pointer move; the pose is solved starting from the press pose.
            ASSERT_TRUE(PoseForRay(raster, 60, grabbed, cx - 20 + dx, cy - 15 + dy, &pan, &tilt));
            double now[3];
            ASSERT_TRUE(PixelRay(raster, pan, tilt, 60, cx - 20 + dx, cy - 15 + dy, now));
            // The angle between the grabbed ray and the ray now under the pointer. fmin keeps a
            // dot product rounded above 1 out of acos, where it would give NaN.
            const double miss = std::acos(std::fmin(1.0, grabbed[0] * now[0] + grabbed[1] * now[1] + grabbed[2] * now[2]));
            EXPECT_LT(miss, 1e-6) << dx << "," << dy;
            // Together, pan and tilt moved more than half a degree, so the check cannot pass by
            // leaving the pose as it was.
            EXPECT_GT(std::fabs(pan - 30) + std::fabs(tilt + 40), 0.5) << "the sub-view turned";
        }
    }
    // Sub-views that are no perspective views have no raster.
    SubViewRaster raster;
    r.lensType = 2;
    r.viewMode360 = 3;
    EXPECT_FALSE(PerspectiveRasterOf(r, 642, 482, 321, 241, 3, &raster)) << "the source inset";
    r.viewMode360 = 5;
    EXPECT_FALSE(PerspectiveRasterOf(r, 642, 482, 321, 241, 0, &raster));
    r.lensType = 8;
    r.wideMode = 0;
    // Sub-view 3 of wide mode 0 is the panorama, which has no perspective raster.
    EXPECT_FALSE(PerspectiveRasterOf(r, 642, 482, 321, 241, 3, &raster)) << "the panorama";
    r.wideMode = 5;
    EXPECT_FALSE(PerspectiveRasterOf(r, 642, 482, 321, 241, 1, &raster)) << "the band";
    r.wideMode = 2;
    r.wideAnglePresets = 0;
    EXPECT_FALSE(PerspectiveRasterOf(r, 642, 482, 321, 241, 0, &raster)) << "fraction presets";
    r.lensType = 1;
    EXPECT_FALSE(PerspectiveRasterOf(r, 642, 482, 321, 241, 0, &raster));
    // A direction no pose reaches ends at the nearest pose, finite.
    r.lensType = 2;
    r.viewMode360 = 1;
    ASSERT_TRUE(PerspectiveRasterOf(r, 642, 482, 321, 241, 0, &raster));
    // A ray straight along -y, which the check below treats as one no pose brings under the corner
    // pixel.
    const double up[3] = {0, -1, 0};
    double pan = 0, tilt = 0;
    // Even for that ray PoseForRay returns true, with the pose it got closest to.
    EXPECT_TRUE(PoseForRay(raster, 60, up, raster.region.left, raster.region.top, &pan, &tilt));
    EXPECT_TRUE(std::isfinite(pan) && std::isfinite(tilt));
}

}  // namespace
