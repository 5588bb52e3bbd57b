// The view window, class "Brenvik Halvornik Classic": one camera view that
// keeps its ViewContext in window long 0. The frame creates a grid of them,
// hosts may create one with a CameraRecord as creation data, and hosts that
// feed the view themselves use HalvornikNewWndProc.
#pragma once

#include <windows.h>

#include "core/view/camera_record.h"
#include "core/view/view_context.h"

constexpr char kViewClassName[] = "Brenvik Halvornik Classic";

// Private messages of the view.
constexpr UINT WM_RECREATEVIEW = 1125;  // lParam: a CameraRecord, or 0 to load from the store
constexpr UINT WM_TOOLBARHOVER = 1274;  // to the floating tool bar; lParam the view window
constexpr UINT WM_RTSPSTARTED = 1533;   // posted by the RTSP start thread

// Window long 8 is nonzero for an MDI child: messages the view does not
// take go to the MDI child's default procedure.
constexpr int kViewMdiChildLong = 8;

// The exit command, handled by a view for the whole frame.
constexpr int kExitCommand = 907;

extern "C" {
LRESULT CALLBACK HalvornikWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HalvornikNewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}

// Renders the view's current frame into its output image and repaints it
// (or hands it to the host's frame callback). 0 when the window has no
// context or no frame.
int RefreshView(HWND window);

// Restarts the view with a copy of the record (null: the view's camera from
// the store): stops its camera and re-creates the view; a host-fed view is
// re-created through HalvornikNewWndProc without stopping. The grid cell
// (and the cell's monitor and input lock) stay. 0 when the window has no
// context.
int ReloadViewCamera(HWND window, const CameraRecord* record);

// [CCTV] "CCTV<view id>" -1 disables a grid view: 1 and the view marked
// stopped; else stopped cleared and 0.
int IsViewDisabled(ViewContext* view);

// The frame's grid cell of a view (frame coordinates) and its monitor; the
// view then obeys the input lock and reports mouse moves to the tool bar.
// Nothing for a window without context.
void SetViewCell(HWND window, int monitor, int x, int y, int width, int height);

// Ends the view's capture thread without freeing anything and then rewrites
// its DVR file's record (the exit path, after which the process ends, and a
// layout command, after which the host destroys the frame and each view
// frees what it held as its window goes).
void StopViewCapture(HWND window);
// StopViewCapture for every view of the frame's table.
void StopAllCaptures();

// Builds the view's colour tables from its record when colour balance is on.
void BuildViewColorTables(ViewContext* view);
