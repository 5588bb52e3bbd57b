/*
 * Fits pan, tilt and zoom windows for the sub-views of lenses whose `lensType` is 8 or 9, and
 * keeps the view's live angles (`subViewPan`, `subViewTilt`, `subViewZoom`) in step with the
 * record's preset slots. `FitWidePTZWindow` does the core work: it checks the window, wraps pan,
 * clamps tilt to the limits and shifts pan to fit, then stores the live angles only when the
 * window fits. The loaders and builders copy a slot into the live angles, fit them, and copy the
 * live angles back, so a failed fit leaves the values that were stored first.
 * `BuildWideSubViewMap` then chooses the panorama builder, or sets a view matrix for the
 * perspective builder, or fills the region with black.
 */
#include "core/dewarp/wide/wide_subviews.h"

#include <cmath>

#include "core/dewarp/wide/wide_engine_math.h"
#include "core/dewarp/wide/wide_layouts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsWideLens(const CameraRecord& record) { return record.lensType == 8 || record.lensType == 9; }

// Writes only the live angles; the preset slots are written separately by each caller.
void StoreLive(WideView& view, int index, double pan, double tilt, double zoom) {
    view.subViewPan[index] = pan;
    view.subViewTilt[index] = tilt;
    view.subViewZoom[index] = zoom;
}

// Black over the sub-view's region: a window that cannot be shown.
void FillOffPicture(const WideView& view, int index) {
    const WideMapTarget& map = view.map;
    WideRegion r;
    if (!map.coords || !map.fractions ||
        !WideSubViewRegion(view.record->wideMode, index, map.outputWidth, map.outputHeight, map.cellWidth,
                           map.cellHeight, &r))
        return;
    // A zero placement with `ok` false makes every entry the off-picture marker, and only the
    // clipped region is touched.
    WideLensPlacement none{};
    for (int row = r.bottom; row < r.bottom + r.height; ++row)
        for (int c = r.left; c < r.left + r.width; ++c) WriteWideEntry(map, row * map.outputWidth + c, none, false, 0, 0);
}

}  // namespace

// Returns 1 and stores the fitted window as live angles; on 0, the live angles are left unchanged.
int FitWidePTZWindow(WideView& view, int index, double pan, double tilt, double zoom) {
    const WideMapTarget& m = view.map;
    if (index < 0 || index >= 6) return 0;
    // Not a window at all; also keeps the wrap below finite.
    if (!std::isfinite(pan) || !std::isfinite(tilt) || !std::isfinite(zoom)) return 0;
    // The last check refuses these zooms anyway; refusing them first keeps
    // the focal length of a zero or straight angle out of the arithmetic.
    if (zoom > 150.0 || zoom < 5.0) return 0;
    // These sizes serve as divisors and as pixel ranges in the fit below.
    if (m.subViewWidth <= 0 || m.subViewHeight <= 0 || m.cellWidth <= 0 || m.cellHeight <= 0) return 0;

    const double* limits = view.record->limits180;
    // `limits180` holds tilt max, tilt min, pan max and pan min, in that order.
    double tMax = limits[0], tMin = limits[1], pMax = limits[2], pMin = limits[3];
    double l = view.lensScale;

    // `fmod` keeps the sign of `pan`: 370 gives 10, and -270 stays -270 until the step below turns
    // it into 90.
    pan = std::fmod(pan, 360.0);
    if (pan > 180.0) pan -= 360.0;
    if (pan < -180.0) pan += 360.0;

    // Half the vertical angle, derived from the horizontal half-angle and the aspect ratio; zoom
    // 90 on 320 x 240 gives atan(0.75), about 36.87 degrees.
    double vHalf = std::atan(std::tan(zoom * kPi / 360.0) * m.subViewHeight / m.subViewWidth) * 180.0 / kPi;
    // Keeps the view's top or bottom edge inside the limit: with `tMax` 90 and `vHalf` 36.87, a
    // tilt of 70 becomes 53.13.
    if (tilt > tMax - vHalf) {
        tilt = tMax - vHalf;
    } else if (tilt > tMax) {
        tilt = tMax;
    } else if (tilt < tMin + vHalf) {
        tilt = tMin + vHalf;
    } else if (tilt < tMin) {
        tilt = tMin;
    }

    // The edge row farthest from the horizon spans the most longitude.
    int row = tilt > 0.0 ? 0 : m.cellHeight - 1;
    // Columns are in panorama units, where `l` spans 360 degrees, so c / l * 360 - 180 gives pan
    // in degrees.
    double c0 = wide_engine::PixelToPanoramaColumn(0, row, m.cellWidth, m.cellHeight, l, pan, tilt, zoom);
    double c1 = wide_engine::PixelToPanoramaColumn(m.cellWidth - 1, row, m.cellWidth, m.cellHeight, l, pan, tilt, zoom);
    if (c1 - c0 > (pMax - pMin) / 360.0 * l) return 0;
    // Moves the left edge onto `pMin`: with `l` 3600 and `pMin` -90, a `c0` of 800 is -100
    // degrees, so pan grows by 10.
    if (c0 < (pMin + 180.0) / 360.0 * l) pan += pMin - (c0 / l * 360.0 - 180.0);
    if (c1 > (pMax + 180.0) / 360.0 * l) pan -= c1 / l * 360.0 - 180.0 - pMax;

    // Written as what must hold, so that a limit that is not a number fails.
    bool fits = 2.0 * vHalf <= tMax - tMin && zoom <= 150.0 && zoom >= 5.0 && zoom <= pMax - pMin && tilt >= tMin &&
                tilt <= tMax && pan >= pMin && pan <= pMax;
    // The pan shifted above must still lie within the limits, or the window is refused.
    if (!fits) return 0;
    StoreLive(view, index, pan, tilt, zoom);
    return 1;
}

void ClampWideSubView(WideView& view, int index) {
    CameraRecord& record = *view.record;
    // Sub-view 5 is never clamped, and nothing happens before a frame exists.
    if (index < 0 || index > 4 || !IsWideLens(record) || !view.hasFrame) return;
    if (!record.wideAnglePresets) {
        ClampPTZWindow(&record, index);
        return;
    }
    PresetSlot& slot = record.widePresets[index];
    // A zoom from 3 up to 5 passes this reset, but the fit refuses it, which leaves the live
    // angles as they were; the fit result is not checked.
    if (!(slot.zoom >= 3.0 && slot.zoom <= 150.0)) slot.zoom = 120.0;
    FitWidePTZWindow(view, index, slot.pan, slot.tilt, slot.zoom);
}

void Validate180Presets(WideView& view) {
    CameraRecord& record = *view.record;
    if (!IsWideLens(record)) return;
    for (int n = 0; n < 5; ++n) {
        PresetSlot& slot = record.widePresets[n];
        // Default pans are -120, 0 and 120; for n 3 the value 240 becomes 60, and for n 4 the
        // value 360 becomes 180.
        if (!(slot.zoom >= 5.0 && slot.zoom <= 150.0)) slot.zoom = 105.0;
        if (!(slot.pan >= -180.0 && slot.pan <= 180.0)) {
            double d = -120.0 + 120.0 * n;
            slot.pan = d > 180.0 ? d - 180.0 : d;
        }
        if (!(slot.tilt >= -90.0 && slot.tilt <= 90.0)) slot.tilt = 0.0;
        // Narrows zoom by 3.5 per try, up to 50 times, stopping at 5; the slot keeps its own pan
        // and tilt, and only the live angles get the fitted ones.
        for (int retry = 0; !FitWidePTZWindow(view, n, slot.pan, slot.tilt, slot.zoom) && retry < 50; ++retry) {
            slot.zoom -= 3.5;
            if (slot.zoom < 5.0) {
                slot.zoom = 5.0;
                break;
            }
        }
    }
}

void SetSubViewAngles(WideView& view, int index, double pan, double tilt, double zoom) {
    CameraRecord& record = *view.record;
    int mode = record.wideMode;
    // Panorama windows are refused here: all of mode 1, sub-view 3 of mode 0, and the whole-source
    // mode 3.
    if (index < 0 || index > 4 || mode == 1 || mode == 3 || (mode == 0 && index == 3) || !IsWideLens(record) ||
        !view.hasFrame || !view.lens)
        return;
    FitWidePTZWindow(view, index, pan, tilt, zoom);
    PresetSlot& slot = record.widePresets[index];
    // The fit result is ignored, so on failure the slot takes the previous live window.
    slot.zoom = view.subViewZoom[index];
    slot.pan = view.subViewPan[index];
    slot.tilt = view.subViewTilt[index];
}

void LoadWideSubViewPTZ(WideView& view, int index) {
    if (!view.lens || !view.hasFrame || !IsWideLens(*view.record)) return;
    PresetSlot* slot = WideSubViewSlot(view.record, index);
    if (!slot) return;
    // Loading the slot first means a refused fit writes the slot's own values back.
    StoreLive(view, index, slot->pan, slot->tilt, slot->zoom);
    ClampWideSubView(view, index);
    slot->zoom = view.subViewZoom[index];
    slot->pan = view.subViewPan[index];
    slot->tilt = view.subViewTilt[index];
}

void BuildWideSubViewMap(WideView& view, int index) {
    CameraRecord& record = *view.record;
    if (!view.lens || !IsWideLens(record)) return;
    PresetSlot* slot = WideSubViewSlot(&record, index);
    if (!slot) return;
    StoreLive(view, index, slot->pan, slot->tilt, slot->zoom);
    // Lens type 8 with presets gets a narrower zoom range, 3 to 140, before any map is built.
    if (record.lensType == 8 && record.wideAnglePresets &&
        !(view.subViewZoom[index] >= 3.0 && view.subViewZoom[index] <= 140.0))
        view.subViewZoom[index] = 120.0;

    if (WideSubViewIsPanorama(record.wideMode, index, record.wideAnglePresets != 0)) {
        BuildWidePanoramaMap(*view.lens, &record, view.map, index);
    } else {
        // The fit may move pan or tilt; if it fails, the values loaded from the slot are built as
        // they are.
        FitWidePTZWindow(view, index, view.subViewPan[index], view.subViewTilt[index], view.subViewZoom[index]);
        double pan = view.subViewPan[index], tilt = view.subViewTilt[index], zoom = view.subViewZoom[index];
        // The mode 4 view spans the whole output width.
        int width = record.wideMode == 4 ? view.map.outputWidth : view.map.subViewWidth;
        // A view matrix needs a finite direction, an angle of view short of
        // a straight angle and a width; anything else shows black.
        if (std::isfinite(pan) && std::isfinite(tilt) && zoom > 0.0 && zoom < 180.0 && width > 0) {
            wide_engine::SetViewMatrix(zoom, pan, tilt, 0.0, width, 1, view.viewMatrix, view.viewMatrixFixed);
            BuildWidePerspectiveMap(*view.lens, &record, view.map, index,
                                    {view.atanTable, view.hypotTable, view.viewMatrixFixed});
        } else {
            FillOffPicture(view, index);
        }
    }
    // Writes back the angles that were actually built, so the preset follows them.
    slot->zoom = view.subViewZoom[index];
    slot->pan = view.subViewPan[index];
    slot->tilt = view.subViewTilt[index];
}
