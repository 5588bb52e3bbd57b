// 180/90-degree lens operations of the engine. Until the lens models exist
// (see wide_lens.h) they place nothing: no window fits, presets are left as
// they are and the maps of these lenses are black.
#include "core/dewarp/wide_lens.h"

#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_access.h"
#include "core/dewarp/view_dewarp.h"

using dewarp_view::Layout;
using dewarp_view::ViewLock;
using dewarp_view::ViewMap;

const WideLensTable kWideLensTable = {};

int SelectLensProjection(ViewContext* view) {
    if (!view) return 0;
    ViewLock lock(view);
    DewarpEngine* engine = view->engine;
    CameraRecord& r = view->record;
    if (!engine || !IsWideLens(r.lensType)) return 0;
    // Codes without a model or projection are stored back as 0.
    if (r.lensModel < 0 || r.lensModel >= kLensModelCount) r.lensModel = 0;
    const bool knownProjection = (r.outputProjection >= 0 && r.outputProjection <= 4) || r.outputProjection == 7;
    if (!knownProjection) r.outputProjection = 0;
    const LensModelSetter model = kWideLensTable.lensModels[r.lensModel];
    const OutputProjectionSetter projection = kWideLensTable.projections[r.outputProjection];
    if (!model || !projection || !kWideLensTable.computeLimits) return 0;
    model(*engine, r);
    projection(*engine, r);
    kWideLensTable.computeLimits(*engine, r);
    return 1;
}

void SetSubViewAngles(ViewContext* view, int index, double pan, double tilt, double zoom) {
    if (!view || index < 0 || index > 4) return;
    ViewLock lock(view);
    const CameraRecord& r = view->record;
    if (!IsWideLens(r.lensType) || r.wideMode == 1 || r.wideMode == 3 || (r.wideMode == 0 && index == 3)) return;
    if (!view->currentFrame || !view->engine) return;
    // Only a window that fits is stored back into the preset.
    if (!view->engine->FitWidePTZWindow(index, pan, tilt, zoom)) return;
    view->record.widePresets[index].pan = view->subViewPan[index];
    view->record.widePresets[index].tilt = view->subViewTilt[index];
    view->record.widePresets[index].zoom = view->subViewZoom[index];
}

int DewarpEngine::FitWidePTZWindow(int, double, double, double) { return 0; }

void DewarpEngine::ClampWideSubView(int) {}

void DewarpEngine::Validate180Presets() {}

void DewarpEngine::BuildWidePanoramaMap(int index) {
    if (!view) return;
    FillOffPicture(ViewMap(view), WideSubViewRegion(view->record.wideMode, index, Layout(view)));
}

void DewarpEngine::BuildWidePerspectiveMap(int index) {
    if (!view) return;
    FillOffPicture(ViewMap(view), WideSubViewRegion(view->record.wideMode, index, Layout(view)));
}
