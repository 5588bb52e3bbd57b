// Lens geometry and sub-view windows of a view: the engine operations that
// read the owning ViewContext, the preset loading and the build of one
// sub-view's map.
#include <cmath>
#include <new>

#include "core/dewarp/dewarp_tables.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/map_builders.h"
#include "core/dewarp/view_access.h"
#include "core/dewarp/view_dewarp.h"

using dewarp_view::Layout;
using dewarp_view::ViewLock;
using dewarp_view::ViewMap;

namespace {

// The durable preset of sub-view `index`; null when the lens has none there.
PresetSlot* SubViewSlot(CameraRecord& r, int index) {
    // 360 lenses have six preset slots, 0..5; wide lenses ask WideSubViewSlot; any other lens type
    // has none, and callers then skip the sub-view.
    if (Is360Lens(r.lensType)) return index >= 0 && index < 6 ? &r.presets360[index] : nullptr;
    return IsWideLens(r.lensType) ? WideSubViewSlot(&r, index) : nullptr;
}

// The live arrays are what the builders and clamps read and change; LoadLive before and StoreLive
// after keep the fitted values in the preset.
void LoadLive(ViewContext* v, int index, const PresetSlot& slot) {
    v->subViewZoom[index] = slot.zoom;
    v->subViewPan[index] = slot.pan;
    v->subViewTilt[index] = slot.tilt;
}

void StoreLive(const ViewContext* v, int index, PresetSlot* slot) {
    slot->zoom = v->subViewZoom[index];
    slot->pan = v->subViewPan[index];
    slot->tilt = v->subViewTilt[index];
}

// 360 modes 2, 4 and 7 show only some sub-views; the others are neither
// loaded nor built.
bool ModeHidesSubView360(int mode, int index) {
    // Mode 2 shows only sub-view 4, mode 4 only 0 and 4, and mode 7 only 3; every other mode shows
    // all.
    return (mode == 2 && index != 4) || (mode == 4 && index != 0 && index != 4) ||
           (mode == 7 && index != 3);
}

RadiusCurve PtzCurve(const DewarpEngine& e, const CameraRecord& r) {
    // The curve is used only for a fisheye lens with rayCurveOn set and an engine curve allocated;
    // otherwise an empty curve is returned.
    if (r.lensType == kLensFisheye && r.rayCurveOn && e.ptzCurve) {
        return RadiusCurve{e.ptzCurve.get(), e.ptzCurveCount};
    }
    return RadiusCurve{nullptr, 0};
}

// Options of a fisheye or ring sub-view in the current frame; false when the
// calibration cannot describe a lens.
bool RadialOptions(const DewarpEngine& e, const ViewContext* v, bool ring, RadialViewOptions* o) {
    const CameraRecord& r = v->record;
    RingFrame frame;
    if (!ComputeRingFrame(r, v->frameWidth, v->frameHeight, &frame)) return false;
    const double R = r.outerRadius;
    // The horizon radius scaled by 64: a ring places upperAngle linearly between outer and inner
    // radius over effectiveAngle, and a fisheye places it between outer radius and the centre over
    // fovHalf.
    const double horizon = ring ? (R - (R - r.innerRadius) * r.upperAngle / r.effectiveAngle) * 64.0
                                : (R - R * r.upperAngle / r.fovHalf) * 64.0;
    // A zero effectiveAngle or fovHalf gives an infinite or NaN horizon; the 1e15 bound keeps
    // horizon * 256 well inside int64_t below.
    if (!std::isfinite(horizon) || std::fabs(horizon) > 1e15) return false;
    o->cx = frame.cx;
    o->cy = frame.cy;
    // The cast truncates toward zero: 10.75 gives 10 and a fraction of 2752 - 2560 = 192, while
    // -10.75 gives -10 and -192.
    o->horizon = static_cast<int64_t>(horizon);
    // The 1/256 parts below the truncated horizon (of its sign), for the
    // builders' finer radius.
    o->horizonFraction = static_cast<int32_t>(static_cast<int64_t>(horizon * 256.0) - o->horizon * 256);
    o->lensScale = v->lensScale;
    // Centres the cell on the origin: a width of 5 gives x0 = -2, a width of 4 gives -1, and a
    // height of 4 gives y0 = -2.
    o->x0 = -((v->subViewWidth - 1) / 2);
    o->y0 = -(v->subViewHeight / 2);
    o->flipH = v->viewFlipH;
    o->flipV = v->viewFlipV;
    o->upsideDown = ring;
    // Ring sub-views never use the PTZ curve.
    o->curve = ring ? RadiusCurve{nullptr, 0} : PtzCurve(e, r);
    return true;
}

void BuildRadialSubView(DewarpEngine& e, int index, bool ring) {
    ViewContext* v = e.view;
    const double zoom = v->subViewZoom[index], pan = v->subViewPan[index], tilt = v->subViewTilt[index];
    // The matrix comes from the live zoom, pan and tilt, so any fitting must happen before this
    // call, as BuildMirrorSubViewMap and the fisheye case do.
    e.SetViewMatrix(zoom, pan, tilt, 0, v->subViewWidth, 1);
    const PixelRect cell = SubViewCell360(v->record.viewMode360, index, Layout(v));
    RadialViewOptions options{};
    options.cell = cell;
    const bool usable = RadialOptions(e, v, ring, &options);
    // When the options cannot be computed, the builder gets null instead of partly filled options.
    BuildRadialViewMap(e, ViewMap(v), usable ? &options : nullptr, cell);
}

}  // namespace

DewarpEngine* InitDewarpEngine(ViewContext* view) {
    // The product table is set up before the engine exists; allocation failure returns null
    // instead of throwing. The engine is returned, not stored in view->engine.
    InitProductTable();
    auto* engine = new (std::nothrow) DewarpEngine(view);
    if (!engine) return nullptr;
    if (view) {
        // Marks the source size as changed so the first sub-view build runs ComputeLensGeometry.
        view->sourceSizeChanged = 1;
        engine->BuildTrigTables();
    }
    return engine;
}

void FreeDewarpEngine(ViewContext* view) {
    if (!view || !view->engine) return;
    // Frees under the view's lock; clearing the pointer afterwards makes LoadSubViewPTZ and
    // RebuildSubViewMap skip the engine.
    ViewLock lock(view);
    view->engine->FreeDewarpBuffers();
    delete view->engine;
    view->engine = nullptr;
}

void DewarpEngine::BuildTrigTables() {
    // Forwards the view's values to the overload that takes them explicitly; without a view this
    // and the next two forwards do nothing.
    if (view) BuildTrigTables(view->record);
}

void DewarpEngine::BuildAngleTables() {
    if (view) BuildAngleTables(view->lensScale, view->outputWidth, view->outputHeight, &view->record.rotation);
}

void DewarpEngine::BuildColumnTables() {
    if (view) BuildColumnTables(view->outputWidth, view->outputHeight, view->record.rotation);
}

void DewarpEngine::ComputeLensGeometry() {
    if (!view) return;
    // The current scales go through ComputeLensScales, then the angle tables are rebuilt from the
    // new lensScale; clearing sourceSizeChanged last stops the next build from repeating this.
    const LensScales s = ComputeLensScales(view->record, LensScales{view->lensScale, view->elevationScale});
    view->lensScale = s.lensScale;
    view->elevationScale = s.elevationScale;
    BuildAngleTables();
    view->sourceSizeChanged = 0;
}

void DewarpEngine::StepZoom(int direction, int index) {
    // Wide lenses keep their zoom here, and only indexes inside kSubViewCount step.
    if (!view || IsWideLens(view->record.lensType) || index < 0 || index >= kSubViewCount) return;
    view->subViewZoom[index] = SteppedZoom(view->subViewZoom[index], direction);
}

void DewarpEngine::ClampFieldOfView(int index) {
    if (!view) return;
    const CameraRecord& r = view->record;
    if (IsPlainLens(r.lensType)) return;
    if (IsWideLens(r.lensType)) {
        if (index >= 0 && index <= 4) ClampWideSubView(index);
        return;
    }
    if (index < 0 || index >= kSubViewCount || !view->currentFrame) return;
    int w = 0, h = 0;
    const SubViewSize fallback{view->subViewWidth, view->subViewHeight};
    if (!FieldOfViewCell(r.viewMode360, index, Layout(view), fallback, false, &w, &h)) return;
    if (w <= 0 || h <= 0) return;
    // The allowed vertical field: upperAngle 90 and lowerAngle 0 give 90 degrees, or 135 for a
    // fisheye lens.
    const double limit = r.upperAngle - r.lowerAngle + (r.lensType == kLensFisheye ? 45.0 : 0.0);
    // Steps the zoom with direction 1 while the field is too wide, at most 101 times, so the loop
    // ends even when stepping stops changing the field.
    for (int step = 0; step < 101 && VerticalFieldOfView(view->subViewZoom[index], w, h) > limit; ++step) {
        StepZoom(1, index);
    }
}

int DewarpEngine::FitFisheyePTZWindow(int index, double pan, double tilt, double zoom) {
    if (!view || index < 0 || index >= kSubViewCount) return 0;
    const CameraRecord& r = view->record;
    int w = 0, h = 0;
    const SubViewSize fallback{view->subViewWidth, view->subViewHeight};
    FieldOfViewCell(r.viewMode360, index, Layout(view), fallback, true, &w, &h);
    PtzWindow fitted;
    const double extra = r.lensType == kLensFisheye ? 45.0 : 0.0;
    // On failure returns 0 and leaves the live values unchanged; on success writes the fitted
    // window into them and returns 1.
    if (!FitFisheyeWindow(r.upperAngle, r.lowerAngle, extra, w, h, PtzWindow{pan, tilt, zoom}, &fitted)) {
        return 0;
    }
    view->subViewPan[index] = fitted.pan;
    view->subViewTilt[index] = fitted.tilt;
    view->subViewZoom[index] = fitted.zoom;
    return 1;
}

void DewarpEngine::BuildMirrorSubViewMap(int index) {
    FitFisheyePTZWindow(index, view->subViewPan[index], view->subViewTilt[index], view->subViewZoom[index]);
    // A mirror sub-view is fitted like a fisheye but built as a ring, with no PTZ curve.
    BuildRadialSubView(*this, index, true);
}

void DewarpEngine::BuildSubViewMapForLens(int index) {
    ViewContext* v = view;
    if (!v || index < 0 || index >= kSubViewCount) return;
    CameraRecord& r = v->record;
    // Flips restart from the record on every build, so the mirror cases below toggle them relative
    // to the record instead of accumulating.
    v->viewFlipH = r.flipH;
    v->viewFlipV = r.flipV;
    const int32_t type = r.lensType;
    if (Is360Lens(type) && ModeHidesSubView360(r.viewMode360, index)) return;
    // buildGuard stops a nested build of the same view; every return after it clears the flag
    // again.
    if (v->buildGuard) return;
    v->buildGuard = 1;
    if (v->sourceSizeChanged) ComputeLensGeometry();

    PresetSlot* slot = SubViewSlot(r, index);
    if (!slot) {
        v->buildGuard = 0;
        return;
    }
    LoadLive(v, index, *slot);
    // For 180-degree lenses with wide-angle presets, a zoom outside 3..140 is replaced by 120; NaN
    // is replaced too, since both comparisons fail.
    if (type == kLens180 && r.wideAnglePresets &&
        !(v->subViewZoom[index] >= 3 && v->subViewZoom[index] <= 140)) {
        v->subViewZoom[index] = 120;
    }

    switch (type) {
    case kLensFisheye:
    case kLensAnnularFisheye:
        FitFisheyePTZWindow(index, v->subViewPan[index], v->subViewTilt[index], v->subViewZoom[index]);
        BuildRadialSubView(*this, index, false);
        break;
    case 3:
        BuildMirrorSubViewMap(index);
        break;
    // Lens types 3 to 6 share the mirror build and differ only in flips: 4 flips both axes, 5 only
    // horizontally and 6 only vertically.
    case 4:
        v->viewFlipV = !v->viewFlipV;
        v->viewFlipH = !v->viewFlipH;
        BuildMirrorSubViewMap(index);
        break;
    case 5:
        v->viewFlipH = !v->viewFlipH;
        BuildMirrorSubViewMap(index);
        break;
    case 6:
        v->viewFlipV = !v->viewFlipV;
        BuildMirrorSubViewMap(index);
        break;
    case kLens180:
    case kLens90: {
        const int mode = r.wideMode;
        // Cut from the panorama when presets are off, in wide mode 1, for sub-view 3 in mode 0 and
        // for sub-view 1 in mode 5; the others get a fitted perspective window.
        const bool panoramaCut = !r.wideAnglePresets || mode == 1 || (mode == 0 && index == 3) ||
                                 (mode == 5 && index == 1);
        if (panoramaCut) {
            BuildWidePanoramaMap(index);
        } else {
            FitWidePTZWindow(index, v->subViewPan[index], v->subViewTilt[index], v->subViewZoom[index]);
            // Mode 4 sets the matrix for the full output width, the other modes for the sub-view
            // width.
            const int width = mode == 4 ? v->outputWidth : v->subViewWidth;
            SetViewMatrix(v->subViewZoom[index], v->subViewPan[index], v->subViewTilt[index], 0, width, 1);
            BuildWidePerspectiveMap(index);
        }
        break;
    }
    default:
        break;
    }
    // Writes the fitted or reset values back to the preset; lens types without a case store their
    // loaded values unchanged.
    StoreLive(v, index, slot);
    v->buildGuard = 0;
}

void LoadSubViewPTZ(ViewContext* v, int index) {
    if (!v) return;
    ViewLock lock(v);
    CameraRecord& r = v->record;
    // Nothing is loaded without an engine, for a plain lens, or without a current frame.
    if (!v->engine || IsPlainLens(r.lensType) || !v->currentFrame) return;
    if (Is360Lens(r.lensType)) {
        if (index < 0 || index >= kSubViewCount || ModeHidesSubView360(r.viewMode360, index)) return;
        PresetSlot* slot = &r.presets360[index];
        LoadLive(v, index, *slot);
        // ClampFieldOfView works on the live values, so the preset is loaded first and stored
        // after.
        v->engine->ClampFieldOfView(index);
        StoreLive(v, index, slot);
        return;
    }
    PresetSlot* slot = SubViewSlot(r, index);
    if (!slot) return;
    LoadLive(v, index, *slot);
    // Wide lenses are clamped by ClampWideSubView instead.
    v->engine->ClampWideSubView(index);
    StoreLive(v, index, slot);
}

void RebuildSubViewMap(ViewContext* v, int index) {
    if (!v || index < 0 || index >= kSubViewCount) return;
    ViewLock lock(v);
    if (v->engine) v->engine->BuildSubViewMapForLens(index);
    // The dirty flag is cleared even when the view has no engine.
    v->subViewDirty[index] = 0;
}
