#include "core/dewarp/wide_windows.h"

#include <cmath>
#include <numbers>

#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/wide_models.h"

namespace {

constexpr double kPi = std::numbers::pi;

void StoreLive(WideView& view, int index, double pan, double tilt, double zoom) {
    view.subViewPan[index] = pan;
    view.subViewTilt[index] = tilt;
    view.subViewZoom[index] = zoom;
}

}  // namespace

int FitWidePTZWindow(WideView& view, int index, double pan, double tilt, double zoom) {
    if (index < 0 || index >= 6) return 0;
    // Not a window at all; also keeps the wrap below finite.
    if (!std::isfinite(pan) || !std::isfinite(tilt) || !std::isfinite(zoom)) return 0;
    // The last check refuses these zooms anyway; refusing them first keeps
    // the focal length of a zero or straight angle out of the arithmetic.
    if (zoom > 150.0 || zoom < 5.0) return 0;
    if (view.subViewWidth <= 0 || view.subViewHeight <= 0 || view.cellWidth <= 0 || view.cellHeight <= 0 ||
        !view.engine)
        return 0;

    const double* limits = view.record->limits180;
    double tMax = limits[0], tMin = limits[1], pMax = limits[2], pMin = limits[3];
    double l = view.lensScale;

    pan = std::fmod(pan, 360.0);
    if (pan > 180.0) pan -= 360.0;
    if (pan < -180.0) pan += 360.0;

    double vHalf = std::atan(std::tan(zoom * kPi / 360.0) * view.subViewHeight / view.subViewWidth) * 180.0 / kPi;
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
    int row = tilt > 0.0 ? 0 : view.cellHeight - 1;
    double c0 = view.engine->PixelToPanoramaColumn(0, row, view.cellWidth, view.cellHeight, l, pan, tilt, zoom);
    double c1 =
        view.engine->PixelToPanoramaColumn(view.cellWidth - 1, row, view.cellWidth, view.cellHeight, l, pan, tilt, zoom);
    if (c1 - c0 > (pMax - pMin) / 360.0 * l) return 0;
    if (c0 < (pMin + 180.0) / 360.0 * l) pan += pMin - (c0 / l * 360.0 - 180.0);
    if (c1 > (pMax + 180.0) / 360.0 * l) pan -= c1 / l * 360.0 - 180.0 - pMax;

    // Written as what must hold, so that a limit that is not a number fails.
    bool fits = 2.0 * vHalf <= tMax - tMin && zoom <= 150.0 && zoom >= 5.0 && zoom <= pMax - pMin && tilt >= tMin &&
                tilt <= tMax && pan >= pMin && pan <= pMax;
    if (!fits) return 0;
    StoreLive(view, index, pan, tilt, zoom);
    return 1;
}

void ClampWideSubView(WideView& view, int index) {
    CameraRecord& record = *view.record;
    if (index < 0 || index > 4 || !IsWideLens(record.lensType) || !view.hasFrame) return;
    if (!record.wideAnglePresets) {
        ClampPTZWindow(&record, index);
        return;
    }
    PresetSlot& slot = record.widePresets[index];
    if (!(slot.zoom >= 3.0 && slot.zoom <= 150.0)) slot.zoom = 120.0;
    FitWidePTZWindow(view, index, slot.pan, slot.tilt, slot.zoom);
}

void Validate180Presets(WideView& view) {
    CameraRecord& record = *view.record;
    if (!IsWideLens(record.lensType)) return;
    // A window whose sub-views have no size yet (a picture window being
    // created before its first size, a view not yet laid out) fits no
    // preset: every one would be shrunk to the narrowest zoom and stored so.
    // The presets wait for the sizes; the next rebuild fits them.
    if (view.subViewWidth <= 0 || view.subViewHeight <= 0 || view.cellWidth <= 0 || view.cellHeight <= 0 ||
        !(view.lensScale > 0))
        return;
    for (int n = 0; n < 5; ++n) {
        PresetSlot& slot = record.widePresets[n];
        if (!(slot.zoom >= 5.0 && slot.zoom <= 150.0)) slot.zoom = 105.0;
        if (!(slot.pan >= -180.0 && slot.pan <= 180.0)) {
            double d = -120.0 + 120.0 * n;
            slot.pan = d > 180.0 ? d - 180.0 : d;
        }
        if (!(slot.tilt >= -90.0 && slot.tilt <= 90.0)) slot.tilt = 0.0;
        for (int retry = 0; !FitWidePTZWindow(view, n, slot.pan, slot.tilt, slot.zoom) && retry < 50; ++retry) {
            slot.zoom -= 3.5;
            if (slot.zoom < 5.0) {
                slot.zoom = 5.0;
                break;
            }
        }
    }
}

void SetWideSubViewAngles(WideView& view, int index, double pan, double tilt, double zoom) {
    CameraRecord& record = *view.record;
    int mode = record.wideMode;
    if (index < 0 || index > 4 || mode == 1 || mode == 3 || (mode == 0 && index == 3) || !IsWideLens(record.lensType) ||
        !view.hasFrame || !view.engine)
        return;
    // A window that does not fit leaves the live values as they were, and
    // those go back into the preset: the change is refused.
    FitWidePTZWindow(view, index, pan, tilt, zoom);
    PresetSlot& slot = record.widePresets[index];
    slot.zoom = view.subViewZoom[index];
    slot.pan = view.subViewPan[index];
    slot.tilt = view.subViewTilt[index];
}
