// Steering the sub-views of a view without moving the camera: the step
// functions behind MYZENTRIMoveViewPosition and MYZENTRIZoom, dragging,
// pointing into the source picture or onto the panorama strip, and the
// keyboard and mouse messages of the view procedure (HandleViewInput of
// view_calls.h). Every gesture ends in the pan, tilt or zoom of the
// sub-view's preset in the view's own record, the preset loaded into the
// live state and the sub-view's map marked dirty.
//
// Runs on the window's thread, except MYZENTRIMoveViewPosition, which the
// capture threads also call for automatic panning while they hold the view
// mutex; the record's presets are changed under the view mutex.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// The signed co-ordinates in a mouse message's lParam.
inline int PointX(LPARAM point) { return static_cast<short>(LOWORD(point)); }
inline int PointY(LPARAM point) { return static_cast<short>(HIWORD(point)); }

// The four step functions of MYZENTRIMoveViewPosition (same arguments; a
// step of 0 is the default step): 360-degree and 180/90-degree lenses.
void MoveViewPan(ViewContext* view, int command, int index, double step);
void MoveViewTilt(ViewContext* view, int command, int index, double step);
void MoveWideViewPan(ViewContext* view, int command, int index, double step);
void MoveWideViewTilt(ViewContext* view, int command, int index, double step);

// Applies the drag from dragStart to dragLast to the sub-view: the sub-view
// turns so that what was under the press point is under the pointer (the
// other way round with MouseInvert).
void DragSubView(ViewContext* view, int index);

// 180/90-degree perspective presets: direction 1 copies the live pan, tilt
// and zoom of the sub-view into its wide preset, 0 the preset into the
// live state.
void SyncWidePresetSlot(ViewContext* view, int index, int direction);

// Points a sub-view at a clicked pixel of the source picture: x, y in
// reference pixels (360-degree lenses) or in pixels of the panorama cell
// (180/90-degree lenses).
void AimSubViewAt(ViewContext* view, double x, double y, int index);
void AimWideSubViewAt(ViewContext* view, int x, int y, int index);

// Points a sub-view at a clicked point of the panorama strip of a view
// whose client area is `client`.
void MoveSubViewMarker(ViewContext* view, const RECT& client, int x, int y, int index);

// WM_KEYDOWN of a view: acts on the active view. 1 when the key was taken,
// 0 when there is no active view able to move.
int HandleViewKey(HWND window, UINT message, WPARAM key, LPARAM ignored);
