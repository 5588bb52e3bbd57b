// The dewarping of one view, as the rest of the core calls it: preparing a
// view after its record, mode or size changed, the per-frame update, and the
// sub-view operations of navigation.
//
// Locking: every function here that builds maps, renders or changes the
// sub-view state takes the view's mutex (viewMutex; Windows mutexes are
// recursive, so the capture thread that already holds it for its frame
// hand-off may call them). Callers must not send messages to another thread
// while holding the mutex. A view without a mutex is used unlocked.
//
// Images: the source is the view's 24-bit currentFrame and the target its
// 32-bit outputImage (outputWidth x outputHeight); both are locked with
// GlobalLock for the call and their headers checked, so a frame whose size
// differs from what the view believes is never read beyond its rows.
#pragma once

#include "core/dewarp/dewarp_engine.h"
#include "core/view/view_context.h"

extern "C" {
// Prepares the view after its record, view mode or output size changed: the
// sub-view sizes, a full rebuild request, the engine (created when missing),
// its tables and lens geometry, and the sub-view presets of the mode. The
// lookup map is reset to black, so regions that no builder fills stay black.
void __stdcall RebuildPanorama(ViewContext* view);
// Renders the current frame into the output image, rebuilding the maps that
// the frame size, the rebuild request or dirty sub-views ask for. Returns 1
// when the output was rendered, 0 when there was nothing to do.
int __stdcall UpdatePanorama(ViewContext* view);
}

// Sets cellWidth/cellHeight and subViewWidth/subViewHeight for the view mode
// without rebuilding.
void ComputeSubViewSizes(ViewContext* view);
// After a move or zoom of one sub-view: rebuilds its map and renders its
// cell. Does nothing for sub-view 3 in 360 mode 3 (the source inset).
void RefreshSubView(ViewContext* view, int index);
// Renders the region of one sub-view, or every pixel, through the map
// (through the colour tables when colorBalanceOn is 1).
void RenderSubView(ViewContext* view, int index);
void RenderWholeView(ViewContext* view);
// Rebuilds the maps of the dirty sub-views that the mode shows; a pending
// rebuild request (rebuildLevel) marks all of them dirty first and is
// cleared.
void RebuildDirtySubViewMaps(ViewContext* view);

// Loads a sub-view's preset into its live pan/tilt/zoom, narrows the zoom
// until the view fits the lens, and stores it back.
void LoadSubViewPTZ(ViewContext* view, int index);
// Builds the map of one sub-view (when the view has an engine) and clears its
// dirty flag.
void RebuildSubViewMap(ViewContext* view, int index);

// 180/90-degree lenses: the navigation's entry for perspective sub-views,
// and the choice of lens model and output projection (wide_lens.cpp).
void SetSubViewAngles(ViewContext* view, int index, double pan, double tilt, double zoom);
int SelectLensProjection(ViewContext* view);

// Frees the view's engine and its tables and clears view->engine.
void FreeDewarpEngine(ViewContext* view);
