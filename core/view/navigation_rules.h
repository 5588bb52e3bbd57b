// The rules of view navigation as plain values: which sub-view a gesture
// addresses, the sub-view under a point, the keys, the steps of pan, tilt
// and zoom with their directions and limits, pointing into the source
// picture and onto the panorama strip, and the PTZ commands of mechanical
// cameras. No window and no ViewContext: view_navigation.cpp applies them.
//
// Angles are degrees. "forward" steps add, the others subtract.
#pragma once

#include <cstdint>

#include "core/dewarp/lens_geometry.h"

// Move commands of MYZENTRIMoveViewPosition (the frame's 1110..1113, the
// keys, the tool bar's 2022..2025 and automatic panning).
enum class MoveAxis { None, Pan, Tilt };
struct MoveCommand {
    MoveAxis axis;
    bool reversed;  // 1112 and 2025 pan, 1113 and 2022 tilt the other way
};
MoveCommand MoveCommandOf(int command);

constexpr int kMoveLeftCommand = 1110;
constexpr int kMoveDownCommand = 1111;
constexpr int kMoveRightCommand = 1112;
constexpr int kMoveUpCommand = 1113;

// MYZENTRIZoom's directions.
constexpr int kZoomInDirection = 1;
constexpr int kZoomOutDirection = 2;

// Default steps when a caller passes 0.
constexpr double kPanStep360 = 3.0;
constexpr double kTiltStep360 = 6.0;
constexpr double kPanStepWide = 6.0;
constexpr double kTiltStepWide = 4.0;

// The sub-view a step or gesture addresses for `index`, or -1 when the lens
// or view mode has none: lens types 1 and 10 none; 360 modes 5 and 6 none,
// mode 2 always 4, mode 7 always 3, mode 4 anything but 4 becomes 0;
// 180/90 modes 1 and 3 none, mode 0 not 3. Indexes outside 0..5 address
// nothing.
int AddressedSubView(int lensType, int mode360, int wideMode, int index);

// The directions of the steps ("forward": the step is added). Each starts
// as MouseInvert and is reversed by the flip of its axis, by the reversing
// commands and, for 360 lenses, by lens types 4 and 5 (pan) or 3 and 5
// (tilt). A forward wide tilt decreases the tilt.
bool PanForward360(int lensType, bool flipH, bool mouseInvert, bool reversedCommand);
bool TiltForward360(int lensType, bool flipV, bool mouseInvert, bool reversedCommand);
bool PanForwardWide(bool flipH, bool mouseInvert, bool reversedCommand);
bool TiltForwardWide(bool flipV, bool mouseInvert, bool reversedCommand);

// Pans are kept within -180..180.
double WrapPan(double pan);
// One step of a 360-lens preset (a step of 0 is the default step).
double StepPan360(double pan, bool forward, double step);
double StepTilt360(double tilt, bool forward, double step);
// Zoom of a 360-lens preset: in -3.5 down to 5, out +3.5 up to 135.
double StepZoom360(double zoom, bool in);
// 180/90-degree perspective presets: pan +-6, tilt -+4 by default; zoom
// in -7 (at least 5), out +7 (at most 150).
double StepPanWide(double pan, bool forward, double step);
double StepTiltWide(double tilt, bool forward, double step);
double StepZoomWide(double zoom, bool in);
// The band of 180/90 mode 5 (sub-view 1): tilt +-1 within -40..40, zoom
// -+3 within 15..200.
float StepBandTilt(float tilt, bool forward);
float StepBandZoom(float zoom, bool in);
// Legacy 180/90 presets (fractions of the panorama window): a pan or tilt
// step of 0.03 and the zoom step, each fraction kept within its limits.
struct FractionWindow {
    double zoom, pan, tilt;
};
FractionWindow ClampFractions(FractionWindow w);
FractionWindow StepFractionTilt(FractionWindow w, bool forward);
FractionWindow StepFractionZoom(FractionWindow w, bool in);

// Keys of a view (virtual-key codes): the arrows move (command 1110 left,
// 1113 up, 1112 right, 1111 down), 43, 46, 61, 62, 65, 73, 97, 105, 107,
// 187, 190 zoom in, 44, 45, 60, 79, 90, 95, 109, 111, 122, 188, 189 zoom
// out. `ptzCode` is what lens type 10 sends instead (0 for other keys).
enum class KeyAction { None, Move, ZoomIn, ZoomOut };
struct ViewKey {
    KeyAction action;
    int command;  // the move command
    int ptzCode;
};
ViewKey ViewKeyOf(int virtualKey);

// The sub-view the keys act on, after fixing the selection; -1 when the
// view takes no keys (lens types 1 and 10, 360 modes 5 and 6, 180/90 modes
// 1 and 3).
int KeySubView(int lensType, int mode360, int wideMode, int selected);

// The sub-view under a client point (x, y; y down) of a W x H client area,
// with the layout values of the view's output; -1 for none, and for every
// point outside the area.
int HitTestSubViewAt(int lensType, int mode360, int wideMode, const ViewLayout& view, int W, int H, int x, int y);

// The sub-view the wheel zooms: `target` is the selected sub-view (pointer
// lock) or the one under the cursor; -1 for nothing.
int WheelSubView(int lensType, int mode360, int wideMode, int target);

// What a left button press does on a view with a frame.
enum class PressKind {
    Nothing,  // 360 mode 5
    Select,   // select `subView` (-1 keeps the selection); the drag steers it
    Aim,      // point `subView` at the pressed pixel of the source or panorama
    Marker,   // point `subView` at the pressed point of the strip
    Rotate,   // 360 mode 6: turn the whole panorama
};
struct PressPlan {
    PressKind kind;
    int subView;
};
// `hit` is HitTestSubViewAt of the press point; cellWidth/cellHeight and
// outputHeight are the view's.
PressPlan PlanPress(int lensType, int mode360, int wideMode, int selected, int hit, int x, int y, int cellWidth,
                    int cellHeight, int outputHeight);

// Pointing a 360-lens sub-view at a pixel of the source picture (reference
// pixels): tilt = asin(r / R) x 360 / pi - 90, pan the direction of the
// pixel from the centre. False outside the lens circle. At the centre the
// pan is undefined: it stays `currentPan`.
bool AimAngles360(double x, double y, double centerX, double centerY, double radius, double currentPan, double* pan,
                  double* tilt);
// Pointing a sub-view at a point of the panorama strip of a W x H view:
// pan = x x 360 / W - 90, tilt = -((y + H/3 - H) / (H/3)) x 0.9 x fovHalf.
void MarkerAngles(int x, int y, int W, int H, double fovHalf, double* pan, double* tilt);
// Pointing a 180/90-degree sub-view at a fraction (0..1 across, 0..1 down)
// of the panorama window: linear within the window's pan and tilt limits
// (limits180: upper tilt, lower tilt, right pan, left pan).
void AimWideAngles(double fx, double fy, const double limits[4], double* pan, double* tilt);

// The pan of the full panorama (360 mode 6) dragged from pressX to x in an
// output of `width`: radians, grabbed with the pointer.
float DraggedRotation(float startRotation, int pressX, int x, int width, int lensType, bool flipH);
// Into -pi..pi.
float WrapRotation(float rotation);

// PTZ commands of mechanical cameras (lens type 10).
struct PtzStep {
    int code;
    int argument;
};
constexpr int kPtzZoomIn = 5;
constexpr int kPtzZoomOut = 6;
// A drag released (dx, dy) pixels from its press point: pan left 7 for
// dx > 25, right 8 for dx < -25, up 9 for dy > 25, down 10 for dy < -25,
// each with the distance as its (positive) argument. Returns the count.
int PtzDragSteps(int dx, int dy, PtzStep out[2]);
// The view commands 3200..3280 of the PTZ menu; false for other commands.
bool PtzMenuStep(int command, PtzStep* out);
// ptzMode values in which presses and drags become PTZ commands.
inline bool PtzDragMode(int ptzMode) { return ptzMode == 1 || ptzMode == 3 || ptzMode == 5; }

// View-mode commands: the command selects a mode of viewMode360 (wide
// false) or of wideMode (wide true).
struct ViewModeCommand {
    bool wide;
    int mode;
};
bool ViewModeCommandOf(int command, ViewModeCommand* out);
// The view-mode command of a mode, 0 for none.
int ViewModeCommandFor(bool wide, int mode);
// Whether choosing the command clears mapWidth, so that the strip maps are
// built again: 931, 2667 and 2668 always; 2656, 2661, 2662, 2671, 2672 and
// 2673 when the mode changes.
bool ViewModeClearsStripMaps(int command, bool modeChanged);
