// Lens geometry and the layout of a view's output: the scales that the map
// builders need for a record's calibration, the cells of the sub-views of
// every view mode, and the zoom and tilt rules that keep a sub-view inside
// what the lens can see. Plain values only; the view-facing operations that
// apply them to a ViewContext live in sub_views.cpp.
#pragma once

#include <cstdint>

#include "core/dewarp/lookup_map.h"
#include "core/view/camera_record.h"

// Lens types (CameraRecord.lensType).
enum LensType : int32_t {
    kLensPlain = 1,          // no dewarping
    kLensFisheye = 2,        // fisheye seeing a full circle
    kLensRingFirst = 3,      // 3..6: rings of mirrors and annular lenses
    kLensRingLast = 6,
    kLensAnnularFisheye = 7,
    kLens180 = 8,
    kLens90 = 9,
    kLensPtzCamera = 10,     // mechanical PTZ camera, no dewarping
};

inline bool IsPlainLens(int32_t type) { return type == kLensPlain || type == kLensPtzCamera; }
inline bool IsWideLens(int32_t type) { return type == kLens180 || type == kLens90; }
inline bool Is360Lens(int32_t type) { return type >= kLensFisheye && type <= kLensAnnularFisheye; }
// Mirror rings and annular lenses: a picture between an inner and an outer circle.
inline bool IsRingLens(int32_t type) {
    return (type >= kLensRingFirst && type <= kLensRingLast) || type == kLensAnnularFisheye;
}

// The output size and the layout values derived from it (integer divisions;
// the view keeps W and H even).
struct ViewLayout {
    int width;
    int height;
    int thirdHeight;      // H / 3
    int twoThirdsHeight;  // H - H / 3
    int thirdWidth;       // W / 3

    static ViewLayout FromSize(int w, int h) {
        return ViewLayout{w, h, h / 3, h - h / 3, w / 3};
    }
};

struct LensScales {
    int32_t lensScale;       // a full turn is lensScale / 4 lens angle units
    int32_t elevationScale;  // 360 lenses: radius of 180 degrees in 1/256 pixel
};

// Applies the defaults of the lens type to the record (fovHalf,
// effectiveAngle), writes the derived angles (upperAngle, lowerAngle, or
// limits90 for type 9) and returns the scales. Lens types 1 and 10 (and
// unknown types) return `previous` and leave the record alone. A calibration
// that cannot describe a lens (see LensCalibrationUsable) gives scales 0.
LensScales ComputeLensScales(CameraRecord& record, LensScales previous);

// False when the record's calibration cannot describe a lens picture: an
// outer radius of 0 or less, an inner radius not below the outer one (ring
// lenses), a reference or source size of 0 or less, or a field of view or
// effective angle that is not a finite number. Such a lens shows no picture.
bool LensCalibrationUsable(const CameraRecord& record);

// 360 lenses (types 2-7): the cell of sub-view `index` in view mode `mode`;
// empty when the mode does not show that sub-view.
PixelRect SubViewCell360(int mode, int index, const ViewLayout& layout);
// The panorama strip of 360 modes 2, 4, 8 and 9: the bottom H / 3 rows.
PixelRect StripRect(const ViewLayout& layout);
// Whether 360 view mode `mode` shows a panorama strip.
bool ModeShowsStrip360(int mode);

// 180/90-degree lenses: the region of the output that sub-view `index` fills
// in `wideMode` (whole output in modes 1 and 4, the bottom band for index 1
// of mode 5, otherwise the quadrant of the index: 3 top-left, 0 top-right,
// 1 bottom-left, 2 bottom-right). The wide map builders write exactly this.
PixelRect WideSubViewRegion(int wideMode, int index, const ViewLayout& layout);
// The top-left quadrant that shows the source picture (360 mode 3, wide mode 6).
PixelRect InsetRect(const ViewLayout& layout);

// Sub-view size (focal length and fit tests) and placing cell as the view
// mode sets them (ComputeSubViewSizes); RebuildPanorama's variant gives 360
// mode 10 W/2 x H/3 and mode 9 W/3 x H/3.
struct SubViewSize {
    int width;
    int height;
};
SubViewSize SubViewSizeFor(const CameraRecord& record, const ViewLayout& layout, bool forRebuild);

// The cell (w, h) whose vertical field of view a 360-lens sub-view must fit:
// by mode, else `fallback` (the view's subViewWidth x subViewHeight). For the
// fit test (`forFit`) mode 9 measures W / 3 for every index. False when the
// mode has no cell for the index (mode 8 above 3).
bool FieldOfViewCell(int mode, int index, const ViewLayout& layout, SubViewSize fallback,
                     bool forFit, int* w, int* h);

// Vertical field of view in degrees of a sub-view whose horizontal field of
// view is zoom degrees, for a w x h cell.
double VerticalFieldOfView(double zoom, int w, int h);

// The sub-view window after the fit test of a 360 lens.
struct PtzWindow {
    double pan;
    double tilt;
    double zoom;
};
// Clamps the tilt into the lens's tilt range and tests the window: true, with
// the window stored in *out, when it fits (vertical field of view within the
// range, zoom at most 140, tilt within the range); false and *out untouched
// otherwise. `extraRange` is 45 degrees for lens type 2 and 0 otherwise.
bool FitFisheyeWindow(double upperAngle, double lowerAngle, double extraRange, int w, int h,
                      PtzWindow window, PtzWindow* out);

// One zoom step of a 360-lens sub-view: direction 2 widens by 3.5 degrees up
// to 135, any other value narrows by 3.5 down to 5.
double SteppedZoom(double zoom, int direction);
