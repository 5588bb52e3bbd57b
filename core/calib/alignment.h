// Lens correction: the modal dialog that DoAlignment runs on a view (the
// lens-circle editor over the source picture, one of the parameter dialogs
// "hOrz", "hOrz2", "hOrz21", "hOrz3" with its live preview, and the ray
// curve window of the advanced fisheye dialog), and the clamps of a view's
// lens parameters that the dewarping and the windows share.
//
// DoAlignment, ValidateLensParams, ValidateRayCurve and g_advancedCorrection
// are declared for the view in core/view/view_calls.h.
#pragma once

#include <windows.h>

#include "core/view/view_calls.h"
#include "core/view/view_context.h"

// The record's radius polynomial redrawn in the ray curve window (lens type
// 2 in the advanced dialog only).
void DrawRayCurve(ViewContext* view);
// The polynomial's controls enabled while the polynomial is on.
void EnableRayCurveItems(HWND dialog, ViewContext* view);
// The bounding rectangles of the outer and (rings) inner lens circles in
// the view's lensCircles, in record pixels. Returns the context.
ViewContext* LensCircleRects(ViewContext* view);
// 1 pauses every view of the frame's grid (their capture threads idle); 0
// lets the views it paused run again.
void PauseAllViews(int pause);
// Renders the preview anew; 0 when the window has no context.
int ResetExampleView(HWND preview);
// Switches the preview's working copy to another lens model and
// presentation and shows the new model's values in the parameter dialog.
void SelectLensModel(HWND dialog, ViewContext* working, int model, int presentation);

// 1 while the correction dialog runs (the tool bar ignores input then).
int IsAlignmentDialogOpen();

// The windows of the running dialog, null when none runs: the host dialog
// ("Blank"), its lens-circle editor (control 100), the parameter dialog,
// its preview and the ray curve window.
struct AlignmentWindows {
    HWND host;
    HWND editor;
    HWND parameters;
    HWND preview;
    HWND rayCurve;
};
AlignmentWindows GetAlignmentWindows();

LRESULT CALLBACK NewStaticWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ExampleWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RayCurveWndProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AlignmentDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AlignParamDlgProc(HWND, UINT, WPARAM, LPARAM);
