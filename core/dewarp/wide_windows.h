// Sub-view windows of the 180/90-degree lenses: keeping perspective sub-views
// inside the lens's angle window and repairing their presets. The engine's
// wide operations (wide_lens.cpp) call these with the view's values.
#pragma once

#include "core/view/camera_record.h"

class DewarpEngine;

// What these operations read and write of a view and its engine.
struct WideView {
    CameraRecord* record;      // the view's own record copy
    DewarpEngine* engine;      // the view's engine (its panorama column)
    double* subViewPan;        // live values, 6 entries each
    double* subViewTilt;
    double* subViewZoom;
    int lensScale;             // width of a 360-degree panorama
    bool hasFrame;             // a current frame exists
    int subViewWidth, subViewHeight;
    int cellWidth, cellHeight;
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

// The navigation's entry for a perspective sub-view (0..4): fits the window
// and stores the live values, those of the last window that fitted, into
// the sub-view's perspective preset.
void SetWideSubViewAngles(WideView& view, int index, double pan, double tilt, double zoom);
