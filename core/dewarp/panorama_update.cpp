// Rendering and panorama update: which maps a view rebuilds for a frame, and
// the rendering of its output image through them.
//
// Every frame ends with one pass over the whole output: the sub-view cells,
// strip, inset and panorama regions tile it, and each builder writes only
// its own region, so rendering the sub-views separately before (or the whole
// view twice) would only repeat the same pixels.
#include "core/dewarp/view_dewarp.h"

#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/map_builders.h"
#include "core/dewarp/renderer.h"
#include "core/dewarp/view_access.h"

using dewarp_view::Layout;
using dewarp_view::LockedPictures;
using dewarp_view::ViewColorTables;
using dewarp_view::ViewLock;
using dewarp_view::ViewMap;

namespace {

void SetSubViewSizes(ViewContext* v, SubViewSize s) {
    v->cellWidth = s.width;
    v->cellHeight = s.height;
    v->subViewWidth = s.width;
    v->subViewHeight = s.height;
}

void RenderRect(ViewContext* v, const PixelRect& rect) {
    if (v->stopped || rect.Empty()) return;
    LockedPictures pictures(v);
    if (!pictures.ok()) return;
    RenderMapRect(ViewMap(v), pictures.source(), pictures.output(), rect, ViewColorTables(v));
}

// The whole-source and inset maps mirror by the record's flips, the
// horizontal one inverted for lens types 3 and 4.
void BuildSourceViewMap(ViewContext* v, const PixelRect& region) {
    const CameraRecord& r = v->record;
    const int mirrorH = (r.lensType == 3 || r.lensType == 4) ? !r.flipH : r.flipH != 0;
    BuildSourceMap(ViewMap(v), v->frameWidth, v->frameHeight, region, mirrorH, r.flipV != 0);
}

StripOptions StripOptionsOf(const ViewContext* v) {
    StripOptions o{v->viewFlipH, v->viewFlipV, RadiusCurve{nullptr, 0}};
    const DewarpEngine* e = v->engine;
    if (v->record.lensType == kLensFisheye && v->record.rayCurveOn && e->stripCurve) {
        o.curve = RadiusCurve{e->stripCurve.get(), e->stripCurveCount};
    }
    return o;
}

// The column tables follow the output width and the rotation; a view resized
// or turned since they were built gets them anew.
void EnsureColumnTables(ViewContext* v) {
    DewarpEngine* e = v->engine;
    const double rotation = v->record.rotation;
    const bool sameRotation = e->columnRotation == rotation || (rotation != rotation && e->columnRotation != e->columnRotation);
    if (e->columnWidth != v->outputWidth || !sameRotation) e->BuildColumnTables();
}

void BuildStrip(ViewContext* v) {
    EnsureColumnTables(v);
    RingFrame frame;
    const bool usable = ComputeRingFrame(v->record, v->frameWidth, v->frameHeight, &frame);
    BuildStripMap(*v->engine, ViewMap(v), usable ? &frame : nullptr, StripRect(Layout(v)), StripOptionsOf(v));
}

void BuildFullPanorama(ViewContext* v) {
    EnsureColumnTables(v);
    RingFrame frame;
    const bool usable = ComputeRingFrame(v->record, v->frameWidth, v->frameHeight, &frame);
    BuildFullPanoramaMap(*v->engine, ViewMap(v), usable ? &frame : nullptr, StripOptionsOf(v));
}

// Sub-views whose flags a mode clears: those it does not show.
bool ModeShowsSubView(const CameraRecord& r, int index) {
    if (Is360Lens(r.lensType)) {
        switch (r.viewMode360) {
        case 5:
        case 6: return false;
        case 2: return index == 4;
        case 4: return index == 0 || index == 4;
        case 3:
        case 8: return index != 4 && index != 5;
        case 7: return index == 3;
        default: return true;
        }
    }
    switch (r.wideMode) {
    case 3: return index == 5;
    case 4: return index > 3;
    case 5: return index != 2;
    case 1: return index == 3 || index == 5;
    case 6: return index != 4 && index != 5;
    default: return true;
    }
}

// The sub-views a mode rebuilds, in order; -1 ends the list.
const int* SubViewsToRebuild(const CameraRecord& r) {
    static const int kNone[] = {-1};
    static const int kFour[] = {4, -1};
    static const int kThree[] = {3, -1};
    static const int kFourZero[] = {4, 0, -1};
    static const int kZeroToThree[] = {0, 1, 2, 3, -1};
    static const int kZeroToFive[] = {0, 1, 2, 3, 4, 5, -1};
    static const int kZeroToTwo[] = {0, 1, 2, -1};
    static const int kZeroOneThree[] = {0, 1, 3, -1};
    if (Is360Lens(r.lensType)) {
        switch (r.viewMode360) {
        case 2: return kFour;
        case 7: return kThree;
        case 4: return kFourZero;
        case 8: return kZeroToThree;
        case 9:
        case 10: return kZeroToFive;
        case 0:
        case 1: return kZeroToThree;
        case 3: return kZeroToTwo;
        default: return kNone;
        }
    }
    switch (r.wideMode) {
    case 4: return kFour;
    case 2: return kZeroToThree;
    case 5: return kZeroOneThree;
    case 1: return kThree;
    case 0:
    case 3: return kZeroToThree;
    case 6: return kZeroToTwo;
    default: return kNone;
    }
}

}  // namespace

void ComputeSubViewSizes(ViewContext* v) {
    if (!v) return;
    ViewLock lock(v);
    SetSubViewSizes(v, SubViewSizeFor(v->record, Layout(v), false));
}

void RebuildDirtySubViewMaps(ViewContext* v) {
    if (!v) return;
    ViewLock lock(v);
    const CameraRecord& r = v->record;
    if (IsPlainLens(r.lensType)) return;
    if (v->rebuildLevel != 0) {
        v->rebuildLevel = 0;
        for (int& dirty : v->subViewDirty) dirty = 1;
    }
    for (int i = 0; i < kSubViewCount; ++i) {
        if (!ModeShowsSubView(r, i)) v->subViewDirty[i] = 0;
    }
    for (const int* i = SubViewsToRebuild(r); *i >= 0; ++i) {
        if (v->subViewDirty[*i]) RebuildSubViewMap(v, *i);
    }
}

void RenderSubView(ViewContext* v, int index) {
    if (!v) return;
    ViewLock lock(v);
    const CameraRecord& r = v->record;
    const ViewLayout layout = Layout(v);
    if (Is360Lens(r.lensType)) {
        // Six sub-views in bands (modes 9 and 10) render the whole output,
        // as the single full-screen sub-view of mode 7 does.
        const int mode = r.viewMode360;
        RenderRect(v, mode == 9 || mode == 10 ? WholeMap(ViewMap(v)) : SubViewCell360(mode, index, layout));
    } else if (IsWideLens(r.lensType)) {
        RenderRect(v, WideSubViewRegion(r.wideMode, index, layout));
    }
}

void RenderWholeView(ViewContext* v) {
    if (!v) return;
    ViewLock lock(v);
    RenderRect(v, WholeMap(ViewMap(v)));
}

void RefreshSubView(ViewContext* v, int index) {
    if (!v || index < 0 || index >= kSubViewCount) return;
    ViewLock lock(v);
    if (Is360Lens(v->record.lensType) && v->record.viewMode360 == 3 && index == 3) return;
    v->subViewDirty[index] = 0;
    RebuildSubViewMap(v, index);
    RenderSubView(v, index);
}

extern "C" void __stdcall RebuildPanorama(ViewContext* v) {
    if (!v) return;
    ViewLock lock(v);
    SetSubViewSizes(v, SubViewSizeFor(v->record, Layout(v), true));
    v->rebuildLevel = 2;
    v->sourceSizeChanged = 1;
    if (!v->engine) v->engine = InitDewarpEngine(v);
    // Every region the mode shows is built again by the next update; until
    // then, and wherever no builder can place a picture, the map is black.
    FillOffPicture(ViewMap(v), WholeMap(ViewMap(v)));
    if (!v->engine) return;
    v->engine->BuildTrigTables();
    v->engine->ComputeLensGeometry();

    CameraRecord& r = v->record;
    if (IsPlainLens(r.lensType)) return;
    if (IsWideLens(r.lensType)) {
        switch (r.wideMode) {
        case 5: v->subViewDirty[0] = v->subViewDirty[1] = v->subViewDirty[3] = 1; break;
        case 4: v->subViewDirty[4] = 1; break;
        case 1: return;
        default:
            v->subViewDirty[0] = v->subViewDirty[1] = v->subViewDirty[2] = 1;
            if (r.wideMode == 2) v->subViewDirty[3] = 1;
            break;
        }
        v->engine->Validate180Presets();
        return;
    }
    if (!Is360Lens(r.lensType)) return;
    static const int kMode2[] = {4, -1};
    static const int kMode7[] = {3, -1};
    static const int kMode4[] = {4, 0, -1};
    static const int kMode8[] = {0, 1, 2, 3, -1};
    static const int kMode9[] = {0, 1, 2, 3, 4, 5, -1};
    static const int kMode0[] = {3, 0, 1, 2, -1};
    static const int kOther[] = {0, 1, 2, -1};
    const int* load = kOther;
    switch (r.viewMode360) {
    case 5:
    case 6: return;
    case 2: load = kMode2; break;
    case 7: load = kMode7; break;
    case 4: load = kMode4; break;
    case 8: load = kMode8; break;
    case 9:
    case 10: load = kMode9; break;
    case 0:
    case 1: load = kMode0; break;
    default: break;
    }
    for (const int* i = load; *i >= 0; ++i) LoadSubViewPTZ(v, *i);
}

extern "C" int __stdcall UpdatePanorama(ViewContext* v) {
    if (!v) return 0;
    ViewLock lock(v);
    if (v->stopped || !v->currentFrame || !v->outputImage) return 0;
    LockedPictures pictures(v);
    if (!pictures.ok() || !ViewMap(v).Valid()) return 0;

    CameraRecord& r = v->record;
    v->viewFlipH = r.flipH;
    v->viewFlipV = r.flipV;
    const bool sizeChanged = v->frameWidth != v->mapWidth || v->frameHeight != v->mapHeight;
    auto storeMapSize = [v] {
        v->mapWidth = v->frameWidth;
        v->mapHeight = v->frameHeight;
    };
    // The whole-source, inset and full-panorama maps depend only on what a
    // rebuild request or a new frame size announces; once built, the request
    // is spent (rebuilding them on every frame would give the same map).
    auto sourcePath = [&] {
        if (sizeChanged || v->rebuildLevel > 1) {
            storeMapSize();
            BuildSourceViewMap(v, WholeMap(ViewMap(v)));
            v->rebuildLevel = 0;
        }
    };
    auto insetPath = [&] {
        if (sizeChanged || v->rebuildLevel > 1) {
            v->rebuildLevel = 2;
            storeMapSize();
            BuildSourceViewMap(v, InsetRect(Layout(v)));
        }
        RebuildDirtySubViewMaps(v);
    };

    const int32_t type = r.lensType;
    if (IsPlainLens(type)) {
        sourcePath();
    } else if (IsWideLens(type)) {
        if (!v->engine) return 0;
        if (r.wideMode == 3) {
            sourcePath();
        } else if (r.wideMode == 6) {
            insetPath();
        } else {
            RebuildDirtySubViewMaps(v);
        }
    } else if (Is360Lens(type)) {
        if (type == 3) v->viewFlipV = !v->viewFlipV;
        if (type == 4) v->viewFlipH = !v->viewFlipH;
        if (type == 5) {
            v->viewFlipH = !v->viewFlipH;
            v->viewFlipV = !v->viewFlipV;
        }
        switch (r.viewMode360) {
        case 5:
            sourcePath();
            break;
        case 6:
            if ((sizeChanged || v->rebuildLevel > 1) && v->engine) {
                storeMapSize();
                BuildFullPanorama(v);
                v->rebuildLevel = 0;
            }
            break;
        case 2:
        case 4:
        case 8:
        case 9:
            if ((sizeChanged || v->rebuildLevel >= 1) && v->engine) {
                storeMapSize();
                BuildStrip(v);
            }
            RebuildDirtySubViewMaps(v);
            break;
        case 3:
            insetPath();
            break;
        default:
            RebuildDirtySubViewMaps(v);
            break;
        }
    } else {
        return 0;
    }
    RenderMapRect(ViewMap(v), pictures.source(), pictures.output(), WholeMap(ViewMap(v)),
                  ViewColorTables(v));
    return 1;
}
