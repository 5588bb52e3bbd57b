// 180/90-degree lens operations of the engine and of the view: the lens
// model and output projection (wide_models.h), the sub-view windows
// (wide_windows.h) and the maps (wide_maps.h), given the view's values.
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_access.h"
#include "core/dewarp/view_dewarp.h"
#include "core/dewarp/wide_maps.h"
#include "core/dewarp/wide_models.h"
#include "core/dewarp/wide_windows.h"

using dewarp_view::ViewLock;
using dewarp_view::ViewMap;

namespace {

WideView WideViewOf(DewarpEngine& engine) {
    ViewContext* v = engine.view;
    return WideView{&v->record,       &engine,           v->subViewPan,      v->subViewTilt,
                    v->subViewZoom,   v->lensScale,      v->currentFrame != nullptr,
                    v->subViewWidth,  v->subViewHeight,  v->cellWidth,       v->cellHeight};
}

WideMapTarget WideMapOf(const ViewContext* v) {
    return WideMapTarget{ViewMap(v), v->subViewWidth, v->subViewHeight, v->frameWidth, v->frameHeight};
}

}  // namespace

int SelectLensProjection(ViewContext* view) {
    if (!view) return 0;
    ViewLock lock(view);
    if (!view->engine) return 0;
    const int selected = SelectWideLensProjection(&view->engine->wide, &view->record);
    // The perspective presets are kept inside the window just computed.
    if (selected) view->engine->Validate180Presets();
    return selected;
}

void SetSubViewAngles(ViewContext* view, int index, double pan, double tilt, double zoom) {
    if (!view) return;
    ViewLock lock(view);
    if (!view->engine) return;
    WideView w = WideViewOf(*view->engine);
    SetWideSubViewAngles(w, index, pan, tilt, zoom);
}

int DewarpEngine::FitWidePTZWindow(int index, double pan, double tilt, double zoom) {
    if (!view) return 0;
    WideView w = WideViewOf(*this);
    return ::FitWidePTZWindow(w, index, pan, tilt, zoom);
}

void DewarpEngine::ClampWideSubView(int index) {
    if (!view) return;
    WideView w = WideViewOf(*this);
    ::ClampWideSubView(w, index);
}

void DewarpEngine::Validate180Presets() {
    // Until a lens model and projection are chosen, the record's window
    // (limits180) is whatever it was stored with, possibly nothing at all:
    // fitting the presets into it would shrink every one of them.
    if (!view || !wide.lensModelFn) return;
    WideView w = WideViewOf(*this);
    ::Validate180Presets(w);
}

void DewarpEngine::BuildWidePanoramaMap(int index) {
    if (!view) return;
    ::BuildWidePanoramaMap(wide, &view->record, WideMapOf(view), index);
}

void DewarpEngine::BuildWidePerspectiveMap(int index) {
    if (!view) return;
    ::BuildWidePerspectiveMap(*this, &view->record, WideMapOf(view), index);
}
