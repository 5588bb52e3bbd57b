/*
 * Pure rules of view navigation, with no window or record access. They map commands, keys and
 * mouse positions to the sub-view they address and to the kind of action. They step pan, tilt,
 * zoom and fraction windows within fixed ranges, and turn pointer positions into aim angles. The
 * sub-view resolvers share one shape: a 360 lens is decided by its 360 mode, a wide lens by its
 * wide mode, and any other lens addresses no sub-view (-1, or Nothing in PlanPress). A table of
 * mode commands links menu command ids and modes both ways.
 */
#include "core/view/navigation_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

bool IsOneOf(int value, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

}  // namespace

// Gives two command ids for each axis and direction; the second member is true only for 1112/2025
// and 1113/2022.
MoveCommand MoveCommandOf(int command) {
    switch (command) {
        case 1110:
        case 2024: return {MoveAxis::Pan, false};
        case 1112:
        case 2025: return {MoveAxis::Pan, true};
        case 1111:
        case 2023: return {MoveAxis::Tilt, false};
        case 1113:
        case 2022: return {MoveAxis::Tilt, true};
        default: return {MoveAxis::None, false};
    }
}

// An index outside 0..5 addresses nothing. For 360, modes 5 and 6 have no sub-view, mode 2 always
// means 4 and mode 7 always 3, and mode 4 keeps index 4 and sends every other index to 0 (index 2
// gives 0). Wide modes 1 and 3 have none, and wide mode 0 has no sub-view 3.
int AddressedSubView(int lensType, int mode360, int wideMode, int index) {
    if (index < 0 || index >= 6) return -1;
    if (Is360Lens(lensType)) {
        switch (mode360) {
            case 5:
            case 6: return -1;
            case 2: return 4;
            case 7: return 3;
            case 4: return index == 4 ? 4 : 0;
            default: return index;
        }
    }
    if (IsWideLens(lensType)) {
        if (wideMode == 1 || wideMode == 3) return -1;
        if (wideMode == 0 && index == 3) return -1;
        return index;
    }
    return -1;
}

bool PanForward360(int lensType, bool flipH, bool mouseInvert, bool reversedCommand) {
    // Each set flag flips the direction once, so two flips cancel: flipH and mouseInvert with lens
    // type 1 give false. Lens types 4 and 5 start reversed for pan; types 3 and 5 start reversed
    // for tilt.
    return mouseInvert ^ flipH ^ reversedCommand ^ (lensType == 4 || lensType == 5);
}

bool TiltForward360(int lensType, bool flipV, bool mouseInvert, bool reversedCommand) {
    return mouseInvert ^ flipV ^ reversedCommand ^ (lensType == 3 || lensType == 5);
}

bool PanForwardWide(bool flipH, bool mouseInvert, bool reversedCommand) {
    return mouseInvert ^ flipH ^ reversedCommand;
}

bool TiltForwardWide(bool flipV, bool mouseInvert, bool reversedCommand) {
    return mouseInvert ^ flipV ^ reversedCommand;
}

// Because fmod keeps the sign, it leaves a value in (-360, 360), and one correction brings it into
// [-180, 180]: 550 becomes 190, then -170. Non-finite input gives 0.
double WrapPan(double pan) {
    if (!std::isfinite(pan)) return 0.0;
    pan = std::fmod(pan, 360.0);
    if (pan > 180.0) pan -= 360.0;
    if (pan < -180.0) pan += 360.0;
    return pan;
}

double StepPan360(double pan, bool forward, double step) {
    // A step of 0 selects the default step; any other value, negative included, is used as given.
    if (step == 0.0) step = kPanStep360;
    return WrapPan(forward ? pan + step : pan - step);
}

double StepTilt360(double tilt, bool forward, double step) {
    if (step == 0.0) step = kTiltStep360;
    // Unlike pan, tilt is neither wrapped nor clamped here.
    return forward ? tilt + step : tilt - step;
}

double StepZoom360(double zoom, bool in) {
    // Zooming in lowers the value by 3.5, never below 5; zooming out never goes above 135. So 7
    // goes to 5, not 3.5.
    if (in) return std::max(zoom - 3.5, 5.0);
    return std::min(zoom + 3.5, 135.0);
}

double StepPanWide(double pan, bool forward, double step) {
    if (step == 0.0) step = kPanStepWide;
    return forward ? pan + step : pan - step;
}

double StepTiltWide(double tilt, bool forward, double step) {
    if (step == 0.0) step = kTiltStepWide;
    // Forward runs the other way from the 360 tilt: it subtracts the step.
    return forward ? tilt - step : tilt + step;
}

double StepZoomWide(double zoom, bool in) {
    // Wide zoom uses steps of 7 within 5..150.
    if (in) return std::max(zoom - 7.0, 5.0);
    return std::min(zoom + 7.0, 150.0);
}

float StepBandTilt(float tilt, bool forward) {
    // Band tilt moves one unit within ±40; band zoom moves 3 within 15..200.
    return forward ? std::min(tilt + 1.0f, 40.0f) : std::max(tilt - 1.0f, -40.0f);
}

float StepBandZoom(float zoom, bool in) {
    return in ? std::max(zoom - 3.0f, 15.0f) : std::min(zoom + 3.0f, 200.0f);
}

FractionWindow ClampFractions(FractionWindow w) {
    // A non-finite pan or tilt resets to the centre, 0.5, before clamping to 0..1. Zoom is left
    // alone here and is bounded only by StepFractionZoom.
    w.pan = std::clamp(std::isfinite(w.pan) ? w.pan : 0.5, 0.0, 1.0);
    w.tilt = std::clamp(std::isfinite(w.tilt) ? w.tilt : 0.5, 0.0, 1.0);
    return w;
}

FractionWindow StepFractionTilt(FractionWindow w, bool forward) {
    // Forward lowers the tilt fraction by 0.03.
    w.tilt += forward ? -0.03 : 0.03;
    return ClampFractions(w);
}

FractionWindow StepFractionZoom(FractionWindow w, bool in) {
    if (in) {
        // Zoom stays within 0.03..1, so repeated zooming in stops at 0.03 instead of reaching
        // zero.
        w.zoom -= 0.03;
        if (w.zoom < 0.03) w.zoom = 0.03;
    } else {
        w.zoom += 0.03;
        if (w.zoom > 1.0) w.zoom = 1.0;
    }
    return ClampFractions(w);
}

ViewKey ViewKeyOf(int key) {
    switch (key) {
        // Arrow keys move. The third member carries PTZ codes 7 to 10, the same code set that
        // PtzDragSteps and PtzMenuStep produce.
        case 37: return {KeyAction::Move, kMoveLeftCommand, 7};
        case 38: return {KeyAction::Move, kMoveUpCommand, 9};
        case 39: return {KeyAction::Move, kMoveRightCommand, 8};
        case 40: return {KeyAction::Move, kMoveDownCommand, 10};
        default: break;
    }
    // The lists mix character codes, such as '+' (43), with virtual-key codes, such as VK_ADD
    // (107) and VK_OEM_PLUS (187), so either kind of key message matches.
    if (IsOneOf(key, {43, 46, 61, 62, 65, 73, 97, 105, 107, 187, 190})) return {KeyAction::ZoomIn, 0, kPtzZoomIn};
    if (IsOneOf(key, {44, 45, 60, 79, 90, 95, 109, 111, 122, 188, 189})) return {KeyAction::ZoomOut, 0, kPtzZoomOut};
    return {KeyAction::None, 0, 0};
}

// Unlike AddressedSubView, a selection that is out of range or on a missing sub-view falls back to
// 0 instead of none. For example, wide mode 0 with sub-view 3 selected steers sub-view 0.
int KeySubView(int lensType, int mode360, int wideMode, int selected) {
    if (IsWideLens(lensType)) {
        if (wideMode == 1 || wideMode == 3) return -1;
        if (wideMode == 0 && selected == 3) return 0;
        return selected >= 0 && selected < 6 ? selected : 0;
    }
    if (!Is360Lens(lensType)) return -1;
    switch (mode360) {
        case 5:
        case 6: return -1;
        case 7: return 3;
        case 2: return 4;
        case 4: return selected == 4 ? 4 : 0;
        default: return selected >= 0 && selected < 6 ? selected : 0;
    }
}

// Returns -1 for plain and unknown lenses first. The modes then split the area by thirds: mode 9
// uses three columns of thirdWidth and two rows of thirdHeight in the top two-thirds, so a point
// in the top-left cell gives 5. Mode 10 uses six cells over the full height.
int HitTestSubViewAt(int lensType, int mode360, int wideMode, const ViewLayout& v, int W, int H, int x, int y) {
    if (IsPlainLens(lensType) || (!Is360Lens(lensType) && !IsWideLens(lensType))) return -1;
    // A point off the client area (a wheel turned over another window) is
    // over none of the sub-views, whatever the quadrants say.
    if (x < 0 || y < 0 || x >= W || y >= H) return -1;
    const int t3 = v.thirdHeight, t23 = v.twoThirdsHeight, tw = v.thirdWidth;
    if (Is360Lens(lensType)) {
        switch (mode360) {
            case 5:
            case 6: return -1;
            case 2: return y < t23 ? 4 : -1;
            case 4:
                if (y >= t23) return -1;
                return x > W / 2 ? 0 : 4;
            case 7: return 3;
            case 8:
                if (y >= t23) return -1;
                if (x > W / 2) return y > t3 ? 0 : 2;
                return y > t3 ? 1 : 3;
            case 9:
                if (y >= t23) return -1;
                if (x <= tw) return y > t3 ? 2 : 5;
                if (x > 2 * tw) return y > t3 ? 0 : 3;
                return y > t3 ? 1 : 4;
            case 10:
                if (x > W / 2) return y > 2 * t3 ? 0 : y > t3 ? 2 : 4;
                return y > 2 * t3 ? 1 : y > t3 ? 3 : 5;
            default: break;
        }
    } else {
        // Wide mode 4 gives sub-view 4 for the whole area; mode 5 gives 1 for the lower half and
        // uses the quadrants above it.
        if (wideMode == 4) return 4;
        if (wideMode == 5 && y >= H / 2) return 1;
    }
    // The fallback quadrants are 0 top right, 3 top left, 1 bottom left and 2 bottom right. At
    // exactly x == W/2 the top half gives 3 and the bottom half gives 2.
    if (y < H / 2) return x > W / 2 ? 0 : 3;
    return x < W / 2 ? 1 : 2;
}

int WheelSubView(int lensType, int mode360, int wideMode, int target) {
    if (target < 0 || target >= 6) return -1;
    if (IsWideLens(lensType)) return wideMode == 1 || wideMode == 3 ? -1 : target;
    if (!Is360Lens(lensType)) return -1;
    switch (mode360) {
        case 5:
        case 6: return -1;
        case 7: return 3;
        case 2: return 4;
        case 4: return target == 4 ? 4 : 0;
        // Only in 360 mode 3 is sub-view 3 out of reach of the wheel; wide lenses lose only modes
        // 1 and 3.
        case 3: return target == 3 ? -1 : target;
        default: return target;
    }
}

// A press in the top-left cell aims the selected sub-view in wide mode 0 and 360 mode 3, with 3
// replaced by 0. In 360 modes 2, 4, 8 and 9, a press that hits no sub-view places a marker. Mode
// 10 passes hit through as it is, and mode 6 rotates.
PressPlan PlanPress(int lensType, int mode360, int wideMode, int selected, int hit, int x, int y, int cellWidth,
                    int cellHeight, int outputHeight) {
    const bool topLeftCell = x < cellWidth && y < cellHeight;
    if (IsWideLens(lensType)) {
        switch (wideMode) {
            case 0:
                if (topLeftCell) return {PressKind::Aim, selected == 3 ? 0 : selected};
                break;
            case 4: return {PressKind::Select, 4};
            case 5:
                if (y < outputHeight / 2) return {PressKind::Select, x < cellWidth ? 3 : 0};
                return {PressKind::Select, 1};
            default: break;
        }
        if (y < cellHeight) return {PressKind::Select, x < cellWidth ? 3 : 0};
        return {PressKind::Select, x < cellWidth ? 1 : 2};
    }
    if (!Is360Lens(lensType)) return {PressKind::Nothing, -1};
    switch (mode360) {
        case 5: return {PressKind::Nothing, -1};
        case 3:
            if (topLeftCell) return {PressKind::Aim, selected == 3 ? 0 : selected};
            break;
        case 2: return hit >= 0 ? PressPlan{PressKind::Select, 4} : PressPlan{PressKind::Marker, 4};
        case 4:
            if (hit < 0) return {PressKind::Marker, 0};
            return {PressKind::Select, hit == 0 ? 0 : 4};
        case 8:
        case 9: return hit >= 0 ? PressPlan{PressKind::Select, hit} : PressPlan{PressKind::Marker, 0};
        case 10: return {PressKind::Select, hit};
        case 6: return {PressKind::Rotate, -1};
        default: break;
    }
    // Only 360 modes 0 and 1 make the top-left cell sub-view 3; other modes select 0 there.
    if (y < cellHeight) return {PressKind::Select, (mode360 == 0 || mode360 == 1) && x < cellWidth ? 3 : 0};
    return {PressKind::Select, x < cellWidth ? 1 : 2};
}

// Points on or outside the circle, a non-positive radius and NaN are all rejected; the negated
// comparisons also catch NaN.
bool AimAngles360(double x, double y, double centerX, double centerY, double radius, double currentPan, double* pan,
                  double* tilt) {
    const double dx = x - centerX, dy = y - centerY;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(r) || !(r < radius) || !(radius > 0)) return false;
    *tilt = std::asin(r / radius) * 114.59155902616465 - 90.0;
    // The lens centre has no direction: the sub-view keeps its pan.
    if (r == 0.0) {
        *pan = currentPan;
        return true;
    }
    // The clamp keeps rounding from pushing dx/r past ±1. Pan is negative above or level with the
    // centre: dx=0 with dy<0 gives -90.
    const double a = std::acos(std::clamp(dx / r, -1.0, 1.0)) * 57.29577951308232;
    *pan = dy <= 0 ? -a : a;
    return true;
}

void MarkerAngles(int x, int y, int W, int H, double fovHalf, double* pan, double* tilt) {
    // Pan maps the full width to 360 degrees, offset by -90, so x = W/4 gives 0. With H=300 and
    // y=250, tilt is -(50/100)·0.9·fovHalf = -0.45·fovHalf; tilt is 0 at y = H - H/3.
    const int third = H / 3;
    *pan = W > 0 ? static_cast<double>(x) * 360.0 / W - 90.0 : 0.0;
    *tilt = third > 0 ? -(static_cast<double>(y + third - H) / third) * 0.9 * fovHalf : 0.0;
}

void AimWideAngles(double fx, double fy, const double limits[4], double* pan, double* tilt) {
    fx = std::clamp(fx, 0.0, 1.0);
    fy = std::clamp(fy, 0.0, 1.0);
    // The limits come in the order upper, lower, right, left. fx=0 gives the left pan and 1 the
    // right; fy=0 gives the lower tilt and 1 the upper.
    const double upper = limits[0], lower = limits[1], right = limits[2], left = limits[3];
    *pan = left + fx * (right - left);
    *tilt = lower + fy * (upper - lower);
}

float DraggedRotation(float startRotation, int pressX, int x, int width, int lensType, bool flipH) {
    if (width <= 0) return startRotation;
    // The strip runs the other way for lens types 4 and 5 unless flipped.
    const bool mirrored = (lensType == 4 || lensType == 5) ? !flipH : flipH;
    // A drag across the whole width turns by π: with width 640, a 320-pixel drag turns π/2.
    const double turn = static_cast<double>(x - pressX) * kPi / width;
    return static_cast<float>(mirrored ? startRotation + turn : startRotation - turn);
}

float WrapRotation(float rotation) {
    if (!std::isfinite(rotation)) return 0.0f;
    // Wraps into [-π, π] in the same way WrapPan does in degrees; non-finite input gives 0.
    double r = std::fmod(static_cast<double>(rotation), 2.0 * kPi);
    if (r > kPi) r -= 2.0 * kPi;
    if (r < -kPi) r += 2.0 * kPi;
    return static_cast<float>(r);
}

int PtzDragSteps(int dx, int dy, PtzStep out[2]) {
    int n = 0;
    // The distance goes out as a step size: its magnitude, never below 1.
    auto step = [](int d) { return std::max(1, std::abs(d)); };
    // Moves within 25 pixels on an axis send nothing for that axis, and each axis gives at most
    // one step, so out receives 0 to 2 entries. For example, dx=40 and dy=-10 give only {7, 40}.
    if (dx > 25) out[n++] = {7, step(dx)};
    else if (dx < -25) out[n++] = {8, step(dx)};
    if (dy > 25) out[n++] = {9, step(dy)};
    else if (dy < -25) out[n++] = {10, step(dy)};
    return n;
}

bool PtzMenuStep(int command, PtzStep* out) {
    switch (command) {
        case 3200: *out = {8, 0}; return true;
        case 3201: *out = {7, 0}; return true;
        case 3202: *out = {9, 0}; return true;
        case 3203: *out = {10, 0}; return true;
        case 3204: *out = {5, 0}; return true;
        case 3205: *out = {6, 0}; return true;
        case 3210: *out = {16, 0}; return true;
        case 3211: *out = {15, 0}; return true;
        case 3212: *out = {14, 0}; return true;
        case 3213: *out = {13, 0}; return true;
        case 3215: *out = {18, 0}; return true;
        case 3216: *out = {19, 0}; return true;
        case 3217: *out = {20, 0}; return true;
        case 3218: *out = {21, 0}; return true;
        default: break;
    }
    // The three ranges carry a number: 3231-3238 become code 11 with 1..8, 3241-3248 become code
    // 12 with 1..8, and 3270-3280 become code 17 with 0..10.
    if (command >= 3231 && command <= 3238) {
        *out = {11, command - 3230};
        return true;
    }
    if (command >= 3241 && command <= 3248) {
        *out = {12, command - 3240};
        return true;
    }
    if (command >= 3270 && command <= 3280) {
        *out = {17, command - 3270};
        return true;
    }
    return false;
}

namespace {

struct ModeCommand {
    int command;
    bool wide;
    int mode;
};
// Each command appears once and each (wide, mode) pair appears once, so the two lookups below
// invert each other. No entry has command 0, so 0 can mean none.
constexpr ModeCommand kModeCommands[] = {
    {2658, false, 0}, {2659, false, 1}, {2661, false, 2}, {2657, false, 3}, {2662, false, 4}, {931, false, 5},
    {2668, false, 6}, {2656, false, 7}, {2671, false, 8}, {2672, false, 9}, {2673, false, 10},
    {2665, true, 0},  {2664, true, 1},  {2666, true, 2},  {2667, true, 3},  {2669, true, 4},  {2670, true, 5},
    {2655, true, 6},
};

}  // namespace

bool ViewModeCommandOf(int command, ViewModeCommand* out) {
    for (const ModeCommand& m : kModeCommands)
        if (m.command == command) {
            *out = {m.wide, m.mode};
            return true;
        }
    return false;
}

int ViewModeCommandFor(bool wide, int mode) {
    for (const ModeCommand& m : kModeCommands)
        if (m.wide == wide && m.mode == mode) return m.command;
    return 0;
}

bool ViewModeClearsStripMaps(int command, bool modeChanged) {
    // 931, 2667 and 2668 (360 mode 5, wide mode 3 and 360 mode 6) always clear the strip maps. 360
    // modes 7, 2, 4, 8, 9 and 10 clear them only when the mode changed, and any other command
    // never does.
    if (command == 931 || command == 2667 || command == 2668) return true;
    return modeChanged && IsOneOf(command, {2656, 2661, 2662, 2671, 2672, 2673});
}
