// Sub-view windows of the 180/90-degree lenses: keeping perspective sub-views
// inside the lens's angle window, repairing their presets, and building the
// map of one sub-view (a perspective view or a piece of the panorama).
#pragma once

#include <cstdint>

#include "core/dewarp/wide/wide_lens.h"
#include "core/dewarp/wide/wide_maps.h"
#include "core/view/camera_record.h"

// What these operations read and write of a view and its engine.
struct WideView {
    CameraRecord* record;      // the view's own record copy
    WideLens* lens;            // null when the view has no engine
    double* subViewPan;        // live values, 6 entries each
    double* subViewTilt;
    double* subViewZoom;
    int lensScale;             // width of a 360-degree panorama
    bool hasFrame;             // a current frame exists
    WideMapTarget map;         // also carries the cell and sub-view sizes
    double (*viewMatrix)[3];   // the engine's sub-view matrix
    int32_t* viewMatrixFixed;  // and its fixed-point copy (9)
    const double* atanTable;   // the global arctangent table
    const int32_t* hypotTable; // the engine's length table
};

// Fits a perspective window (degrees) into the window in `limits180`: wraps
// the pan, clamps the tilt, shifts the pan so that the view's widest row
// stays inside. 1 and the live values of `index` stored when it fits, else
// 0 and nothing stored.
int FitWidePTZWindow(WideView& view, int index, double pan, double tilt, double zoom);

// Sub-views 0..4 of a 180/90 view with a frame: keeps a legacy cut-out inside
// the window, or repairs a perspective preset's zoom and fits the window.
void ClampWideSubView(WideView& view, int index);

// Repairs the five perspective presets and narrows their zooms until they fit.
void Validate180Presets(WideView& view);

// The navigation's entry: fits the window and stores the live values into
// the sub-view's perspective preset.
void SetSubViewAngles(WideView& view, int index, double pan, double tilt, double zoom);

// Slot to live values, ClampWideSubView, live values back to the slot.
void LoadWideSubViewPTZ(WideView& view, int index);

// The lens types 8 and 9 part of a sub-view map build: load the slot, build
// the panorama piece or the perspective view, store the live values back.
void BuildWideSubViewMap(WideView& view, int index);
