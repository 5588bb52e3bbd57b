// View navigation: the step functions, dragging, pointing, and the keys,
// mouse buttons, moves and wheel of the view procedure.
#include "core/view/view_navigation.h"

#include <windows.h>

#include <cmath>

#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/dewarp/wide_models.h"
#include "core/motion/event_dialog.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/view/camera_store.h"
#include "core/view/navigation_rules.h"
#include "core/view/owner_view.h"
#include "core/view/protected_actions.h"
#include "core/view/subview_rays.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_dialog_scope.h"
#include "core/view/view_lock.h"
#include "core/view/view_window.h"

namespace {

constexpr char kToolbarClass[] = "Halvornik Transparent";

bool MouseInvert() { return g_mouseInvert != 0; }

int Addressed(const ViewContext* v, int index) {
    const CameraRecord& r = v->record;
    return AddressedSubView(r.lensType, r.viewMode360, r.wideMode, index);
}

// The preset a gesture changes: the 360 preset, or the wide preset (angles
// or, for records that keep them, fractions) of sub-views 0..4.
PresetSlot* WideSlot(ViewContext* v, int index) { return WideSubViewSlot(&v->record, index); }

void MarkDirty(ViewContext* v, int index) {
    if (index >= 0 && index < kSubViewCount) v->subViewDirty[index] = 1;
}

// The slot of a 180/90 perspective sub-view with its new angles: the slot
// goes into the live state, the angles are fitted into the lens's window,
// and what was applied goes back into the slot.
void ApplyWideAngles(ViewContext* v, int index, double pan, double tilt, double zoom) {
    SyncWidePresetSlot(v, index, 0);
    SetSubViewAngles(v, index, pan, tilt, zoom);
    SyncWidePresetSlot(v, index, 1);
}

// --- Dragging ---------------------------------------------------------------
//
// What was under the press point: its direction for perspective sub-views,
// or the band tilt and fraction preset the drag starts from. One drag at a
// time (there is one mouse); forgotten when the button goes up.
struct DragAnchor {
    const ViewContext* view = nullptr;
    int index = -1;
    bool hasRay = false;
    double ray[3] = {};
    float bandTilt = 0;
    PresetSlot fractions = {};
};
DragAnchor g_anchor;

bool RasterOf(const ViewContext* v, int index, SubViewRaster* raster) {
    return PerspectiveRasterOf(v->record, v->outputWidth, v->outputHeight, v->subViewWidth, v->subViewHeight, index,
                               raster);
}

void AnchorDrag(ViewContext* v, int index) {
    g_anchor = DragAnchor{};
    g_anchor.view = v;
    g_anchor.index = index;
    g_anchor.bandTilt = v->record.wideTilt;
    if (IsWideLens(v->record.lensType) && !v->record.wideAnglePresets)
        if (const PresetSlot* slot = WideSlot(v, index)) g_anchor.fractions = *slot;
    SubViewRaster raster;
    if (index >= 0 && RasterOf(v, index, &raster))
        g_anchor.hasRay = PixelRay(raster, v->subViewPan[index], v->subViewTilt[index], v->subViewZoom[index],
                                   v->dragStart[0], v->dragStart[1], g_anchor.ray);
}

void ForgetDrag() { g_anchor = DragAnchor{}; }

// The band of 180/90 mode 5: its window moves by the pointer's rows.
void DragBand(ViewContext* v, int dy) {
    CameraRecord& r = v->record;
    const int rows = v->outputHeight / 2;
    if (rows < 2 || !(r.wideZoom > 0)) return;
    const double perRow = r.wideZoom / (rows - 1);
    const double tilt = g_anchor.bandTilt + (r.flipV ? dy : -dy) * perRow;
    r.wideTilt = static_cast<float>(std::fmax(-40.0, std::fmin(40.0, tilt)));
}

// Legacy 180/90 presets: a cut-out of the panorama window, moved by the
// share of its width and height the pointer travelled.
void DragFractions(ViewContext* v, int index, int dx, int dy) {
    PresetSlot* slot = WideSlot(v, index);
    if (!slot || v->subViewWidth <= 0 || v->subViewHeight <= 0) return;
    const CameraRecord& r = v->record;
    FractionWindow w{g_anchor.fractions.zoom, g_anchor.fractions.pan, g_anchor.fractions.tilt};
    w.pan += (r.flipH ? dx : -dx) * w.zoom / v->subViewWidth;
    w.tilt += (r.flipV ? dy : -dy) * w.zoom / v->subViewHeight;
    w = ClampFractions(w);
    slot->pan = w.pan;
    slot->tilt = w.tilt;
}

// --- Pointing -------------------------------------------------------------

// The source inset of 360 mode 3 mirrors as the whole-source view does.
bool InsetMirrorH(const CameraRecord& r) { return (r.lensType == 3 || r.lensType == 4) ? !r.flipH : r.flipH != 0; }

// The strip of the 360 modes runs the other way for some lens types.
bool StripMirrorH(const CameraRecord& r) { return (r.lensType == 4 || r.lensType == 5) ? !r.flipH : r.flipH != 0; }
bool StripMirrorV(const CameraRecord& r) { return (r.lensType == 3 || r.lensType == 5) ? !r.flipV : r.flipV != 0; }

// Points the selected sub-view at the pressed pixel of the source inset
// (360 mode 3) or of the panorama cell (180/90 mode 0).
void AimAtPoint(ViewContext* v, int x, int y) {
    const CameraRecord& r = v->record;
    const int index = v->selectedSubView;
    const int cw = v->cellWidth, ch = v->cellHeight;
    if (cw <= 0 || ch <= 0) return;
    if (IsWideLens(r.lensType)) {
        AimWideSubViewAt(v, x, y, index);
        return;
    }
    const int column = InsetMirrorH(r) ? cw - 1 - x : x;
    const int row = r.flipV ? ch - 1 - y : y;
    AimSubViewAt(v, static_cast<double>(column) * r.referenceWidth / cw, static_cast<double>(row) * r.referenceHeight / ch,
                 index);
    LoadSubViewPTZ(v, index);
}

// --- The tool bar -----------------------------------------------------------

struct ToolbarSearch {
    HWND found;
};

BOOL CALLBACK FindToolbar(HWND window, LPARAM parameter) {
    char cls[32];
    if (GetClassNameA(window, cls, sizeof cls) && lstrcmpA(cls, kToolbarClass) == 0) {
        reinterpret_cast<ToolbarSearch*>(parameter)->found = window;
        return FALSE;
    }
    return TRUE;
}

// The floating tool bar of this thread's frame, or null.
HWND ToolbarWindow() {
    ToolbarSearch search{nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindToolbar, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// --- Mouse messages ---------------------------------------------------------

POINT ClientPoint(LPARAM lParam) { return POINT{PointX(lParam), PointY(lParam)}; }

void OnEventLibraryClick(HWND window, ViewContext* v) {
    if (v->busy) return;
    // The dialog names code for the capture thread to load.
    if (!ProtectedViewActionAllowed(window, v) || v->busy) return;
    ViewDialogScope scope(window, v);
    if (EditEventAction(window, v) == 1 && scope.Alive()) SaveViewSettings();
}

void OnLeftButtonDown(HWND window, ViewContext* v, WPARAM keys, POINT p) {
    if ((keys & MK_SHIFT) && (keys & MK_CONTROL)) {
        OnEventLibraryClick(window, v);
        return;
    }
    CameraRecord& r = v->record;
    if (r.lensType == kLensPlain || IsInputLocked(v)) return;
    if (r.lensType == kLensPtzCamera) {
        // The drag becomes PTZ commands when the button goes up.
        if (PtzDragMode(v->ptzMode)) {
            v->dragStart[0] = v->dragLast[0] = p.x;
            v->dragStart[1] = v->dragLast[1] = p.y;
            v->dragging = 1;
            if (!v->pointerLock) SetCapture(window);
        }
        return;
    }
    if (!v->currentFrame) return;
    SetFocus(window);
    const int hit = HitTestSubView(window, v, p);
    const PressPlan plan = PlanPress(r.lensType, r.viewMode360, r.wideMode, v->selectedSubView, hit, p.x, p.y,
                                     v->cellWidth, v->cellHeight, v->outputHeight);
    if (plan.kind == PressKind::Nothing) return;
    g_activeView = v;
    if (!v->pointerLock) SetCapture(window);
    v->dragging = 1;
    v->dragStart[0] = v->dragLast[0] = p.x;
    v->dragStart[1] = v->dragLast[1] = p.y;
    ForgetDrag();
    switch (plan.kind) {
        case PressKind::Aim:
            v->aimDrag = 1;
            v->selectedSubView = plan.subView;
            AimAtPoint(v, p.x, p.y);
            break;
        case PressKind::Marker: {
            v->markerDrag = 1;
            v->selectedSubView = plan.subView;
            RECT client;
            GetClientRect(window, &client);
            MoveSubViewMarker(v, client, p.x, p.y, plan.subView);
            break;
        }
        case PressKind::Rotate: v->dragRotation = r.rotation; break;
        default:
            if (plan.subView >= 0) v->selectedSubView = plan.subView;
            AnchorDrag(v, Addressed(v, v->selectedSubView));
            break;
    }
    RefreshView(window);
}

// The end of a drag, by the button going up or by the view losing it: the
// full panorama's turn is kept within -pi..pi and the capture let go.
void EndDrag(HWND window, ViewContext* v) {
    CameraRecord& r = v->record;
    if (Is360Lens(r.lensType) && r.viewMode360 == 6) {
        ViewLock lock(v);
        r.rotation = WrapRotation(r.rotation);
    }
    // Cleared first: letting the capture go tells this view it lost it.
    v->dragging = 0;
    v->aimDrag = 0;
    v->markerDrag = 0;
    ForgetDrag();
    if (!v->pointerLock && GetCapture() == window) ReleaseCapture();
}

void OnMouseMove(HWND window, ViewContext* v, WPARAM keys, POINT p) {
    // The button went up where this view did not see it (over another
    // window after the capture was taken from it): the drag is over, and
    // this is a move like any other.
    if (v->dragging && !(keys & MK_LBUTTON)) EndDrag(window, v);
    if (!v->dragging) {
        if (v->toolbarHover)
            if (HWND toolbar = ToolbarWindow()) SendMessageA(toolbar, WM_TOOLBARHOVER, 0, reinterpret_cast<LPARAM>(window));
        return;
    }
    CameraRecord& r = v->record;
    // Mechanical cameras move when the button goes up.
    if (IsPlainLens(r.lensType)) return;
    const int mode = r.viewMode360;
    if (IsWideLens(r.lensType) && v->aimDrag) {
        AimAtPoint(v, p.x, p.y);
    } else if (Is360Lens(r.lensType) && v->markerDrag && (mode == 2 || mode == 4 || mode == 8 || mode == 9)) {
        RECT client;
        GetClientRect(window, &client);
        MoveSubViewMarker(v, client, p.x, p.y, v->selectedSubView);
    } else if (Is360Lens(r.lensType) && mode == 6) {
        const int x = MouseInvert() ? 2 * v->dragStart[0] - p.x : p.x;
        {
            ViewLock lock(v);
            r.rotation = DraggedRotation(v->dragRotation, v->dragStart[0], x, v->outputWidth, r.lensType, r.flipH != 0);
            v->rebuildLevel = 2;
        }
    } else if (v->aimDrag) {
        AimAtPoint(v, p.x, p.y);
    } else {
        v->dragLast[0] = p.x;
        v->dragLast[1] = p.y;
        const int index = Addressed(v, v->selectedSubView);
        DragSubView(v, index);
        if (index >= 0) LoadSubViewPTZ(v, index);
    }
    RefreshView(window);
}

void OnLeftButtonUp(HWND window, ViewContext* v, POINT p) {
    const CameraRecord& r = v->record;
    // Only a press this view saw ends in PTZ commands, and a lock that came
    // on meanwhile holds the camera still.
    if (r.lensType == kLensPtzCamera && PtzDragMode(v->ptzMode) && v->dragging && !IsInputLocked(v)) {
        PtzStep steps[2];
        const int n = PtzDragSteps(p.x - v->dragStart[0], p.y - v->dragStart[1], steps);
        for (int i = 0; i < n; ++i) SendPTZCommand(v, steps[i].code, steps[i].argument);
    }
    EndDrag(window, v);
}

// Another window took the mouse (a menu, a dialog, a click elsewhere): a
// drag in progress ends here, without the commands of a released drag.
void OnCaptureChanged(HWND window, ViewContext* v, HWND newCapture) {
    if (newCapture != window && v->dragging) EndDrag(window, v);
}

bool IsCoreViewWindow(HWND window) {
    char name[sizeof kViewClassName + 1];
    return window && GetClassNameA(window, name, sizeof name) && lstrcmpA(name, kViewClassName) == 0 &&
           GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// The window a wheel turn at a screen point is for: this view when the
// point lies over it, another view of this thread under the point, or
// none. The wheel goes to the window with the keyboard, wherever the
// pointer is; it zooms only what the pointer is over.
HWND WheelWindowAt(HWND window, POINT screen) {
    HWND under = WindowFromPoint(screen);
    if (under == window) return window;
    return IsCoreViewWindow(under) && ViewOf(under) ? under : nullptr;
}

void OnWheel(HWND window, ViewContext* v, WPARAM wParam, LPARAM lParam) {
    CameraRecord& r = v->record;
    const bool towardsUser = GET_WHEEL_DELTA_WPARAM(wParam) < 0;
    const POINT screen{PointX(lParam), PointY(lParam)};
    // With the pointer lock the selected sub-view of this view zooms
    // wherever the pointer is; otherwise only the view under the pointer.
    if (!v->pointerLock) {
        HWND under = WheelWindowAt(window, screen);
        if (!under) return;
        if (under != window) {
            // Handed on once: the view under the pointer finds itself there.
            static bool handing = false;
            if (handing) return;
            handing = true;
            SendMessageA(under, WM_MOUSEWHEEL, wParam, lParam);
            handing = false;
            return;
        }
    }
    if (r.lensType == kLensPlain || IsInputLocked(v)) return;
    if (r.lensType == kLensPtzCamera) {
        SendPTZCommand(v, towardsUser ? kPtzZoomOut : kPtzZoomIn, 0);
        return;
    }
    if (!v->currentFrame) return;
    int target = v->selectedSubView;
    if (!v->pointerLock) {
        POINT p = screen;
        ScreenToClient(window, &p);
        target = HitTestSubView(window, v, p);
    }
    const int index = WheelSubView(r.lensType, r.viewMode360, r.wideMode, target);
    if (index < 0) return;
    g_activeView = v;
    v->selectedSubView = index;
    MYZENTRIZoom(v, towardsUser ? kZoomOutDirection : kZoomInDirection, 0, index);
    v->rebuildLevel = 2;
    UpdatePanorama(v);
    RefreshSubView(v, index);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

}  // namespace

// --- Step functions ---------------------------------------------------------

void MoveViewPan(ViewContext* v, int command, int index, double step) {
    if (!v) return;
    ViewLock lock(v);
    const int i = Addressed(v, index);
    if (i < 0 || !Is360Lens(v->record.lensType)) return;
    const CameraRecord& r = v->record;
    PresetSlot& slot = v->record.presets360[i];
    const bool forward = PanForward360(r.lensType, r.flipH != 0, MouseInvert(), MoveCommandOf(command).reversed);
    slot.pan = StepPan360(slot.pan, forward, step);
    MarkDirty(v, i);
    LoadSubViewPTZ(v, i);
}

void MoveViewTilt(ViewContext* v, int command, int index, double step) {
    if (!v) return;
    ViewLock lock(v);
    const int i = Addressed(v, index);
    if (i < 0 || !Is360Lens(v->record.lensType)) return;
    const CameraRecord& r = v->record;
    PresetSlot& slot = v->record.presets360[i];
    const bool forward = TiltForward360(r.lensType, r.flipV != 0, MouseInvert(), MoveCommandOf(command).reversed);
    slot.tilt = StepTilt360(slot.tilt, forward, step);
    MarkDirty(v, i);
    LoadSubViewPTZ(v, i);
}

void MoveWideViewPan(ViewContext* v, int command, int index, double step) {
    if (!v) return;
    ViewLock lock(v);
    const int i = Addressed(v, index);
    if (i < 0 || !IsWideLens(v->record.lensType)) return;
    PresetSlot* slot = WideSlot(v, i);
    if (!slot) return;
    CameraRecord& r = v->record;
    const bool forward = PanForwardWide(r.flipH != 0, MouseInvert(), MoveCommandOf(command).reversed);
    if (r.wideAnglePresets) {
        ApplyWideAngles(v, i, StepPanWide(slot->pan, forward, step), slot->tilt, v->subViewZoom[i]);
    } else {
        const FractionWindow w = ClampFractions({slot->zoom, slot->pan, slot->tilt});
        slot->pan = w.pan;
        slot->tilt = w.tilt;
    }
    MarkDirty(v, i);
}

void MoveWideViewTilt(ViewContext* v, int command, int index, double step) {
    if (!v) return;
    ViewLock lock(v);
    const int i = Addressed(v, index);
    if (i < 0 || !IsWideLens(v->record.lensType)) return;
    CameraRecord& r = v->record;
    const bool forward = TiltForwardWide(r.flipV != 0, MouseInvert(), MoveCommandOf(command).reversed);
    if (r.wideMode == 5 && i == 1) {
        r.wideTilt = StepBandTilt(r.wideTilt, forward);
        MarkDirty(v, i);
        return;
    }
    PresetSlot* slot = WideSlot(v, i);
    if (!slot) return;
    if (r.wideAnglePresets) {
        ApplyWideAngles(v, i, slot->pan, StepTiltWide(slot->tilt, forward, step), v->subViewZoom[i]);
    } else {
        const FractionWindow w = StepFractionTilt({slot->zoom, slot->pan, slot->tilt}, forward);
        slot->pan = w.pan;
        slot->tilt = w.tilt;
    }
    MarkDirty(v, i);
}

void SyncWidePresetSlot(ViewContext* v, int index, int direction) {
    if (!v || index < 0 || index > 4) return;
    PresetSlot& slot = v->record.widePresets[index];
    if (direction == 1) {
        slot.pan = v->subViewPan[index];
        slot.tilt = v->subViewTilt[index];
        slot.zoom = v->subViewZoom[index];
    } else {
        v->subViewPan[index] = slot.pan;
        v->subViewTilt[index] = slot.tilt;
        v->subViewZoom[index] = slot.zoom;
    }
}

extern "C" int __stdcall MYZENTRIMoveViewPosition(ViewContext* view, int command, int index, double step) {
    const MoveCommand move = MoveCommandOf(command);
    if (move.axis == MoveAxis::None) return command;
    if (!view || !std::isfinite(step)) return 0;
    const int lens = view->record.lensType;
    if (Is360Lens(lens)) {
        if (move.axis == MoveAxis::Pan) MoveViewPan(view, command, index, step);
        else MoveViewTilt(view, command, index, step);
    } else if (IsWideLens(lens)) {
        if (move.axis == MoveAxis::Pan) MoveWideViewPan(view, command, index, step);
        else MoveWideViewTilt(view, command, index, step);
    }
    return 0;
}

extern "C" int __stdcall MYZENTRIZoom(ViewContext* v, int direction, int, int index) {
    if (!v || (direction != kZoomInDirection && direction != kZoomOutDirection)) return 0;
    const bool in = direction == kZoomInDirection;
    int i = -1;
    {
        ViewLock lock(v);
        CameraRecord& r = v->record;
        i = Addressed(v, index);
        if (i < 0) return 0;
        if (Is360Lens(r.lensType)) {
            PresetSlot& slot = r.presets360[i];
            slot.zoom = StepZoom360(slot.zoom, in);
            MarkDirty(v, i);
            LoadSubViewPTZ(v, i);
        } else if (r.wideMode == 5 && i == 1) {
            r.wideZoom = StepBandZoom(r.wideZoom, in);
            MarkDirty(v, i);
        } else if (PresetSlot* slot = WideSlot(v, i)) {
            if (r.wideAnglePresets) {
                const double zoom = StepZoomWide(slot->zoom, in);
                // A narrower view always fits: it is kept even where the
                // window cannot be placed.
                if (in) slot->zoom = zoom;
                ApplyWideAngles(v, i, slot->pan, slot->tilt, zoom);
            } else {
                const FractionWindow w = StepFractionZoom({slot->zoom, slot->pan, slot->tilt}, in);
                slot->zoom = w.zoom;
                slot->pan = w.pan;
                slot->tilt = w.tilt;
                RebuildSubViewMap(v, i);
            }
            MarkDirty(v, i);
        } else {
            return 0;
        }
    }
    if (v->hostFed) RefreshSubView(v, i);
    return 1;
}

void DragSubView(ViewContext* v, int index) {
    if (!v || IsPlainLens(v->record.lensType) || !v->currentFrame) return;
    const int i = Addressed(v, index);
    if (i < 0) return;
    ViewLock lock(v);
    CameraRecord& r = v->record;
    if (g_anchor.view != v || g_anchor.index != i) AnchorDrag(v, i);
    int x = v->dragLast[0], y = v->dragLast[1];
    // MouseInvert turns the sub-view towards the pointer instead.
    if (MouseInvert()) {
        x = 2 * v->dragStart[0] - x;
        y = 2 * v->dragStart[1] - y;
    }
    if (IsWideLens(r.lensType) && r.wideMode == 5 && i == 1) {
        DragBand(v, y - v->dragStart[1]);
        MarkDirty(v, i);
        return;
    }
    if (IsWideLens(r.lensType) && !r.wideAnglePresets) {
        DragFractions(v, i, x - v->dragStart[0], y - v->dragStart[1]);
        MarkDirty(v, i);
        return;
    }
    SubViewRaster raster;
    if (!g_anchor.hasRay || !RasterOf(v, i, &raster)) return;
    double pan = v->subViewPan[i], tilt = v->subViewTilt[i];
    const double zoom = v->subViewZoom[i];
    if (!PoseForRay(raster, zoom, g_anchor.ray, x, y, &pan, &tilt)) return;
    if (Is360Lens(r.lensType)) {
        PresetSlot& slot = r.presets360[i];
        slot.pan = WrapPan(pan);
        slot.tilt = tilt;
    } else {
        ApplyWideAngles(v, i, pan, tilt, zoom);
    }
    MarkDirty(v, i);
}

void AimSubViewAt(ViewContext* v, double x, double y, int index) {
    if (!v || index < 0 || index >= kSubViewCount) return;
    ViewLock lock(v);
    CameraRecord& r = v->record;
    if (!Is360Lens(r.lensType)) return;
    PresetSlot& slot = r.presets360[index];
    double pan = 0, tilt = 0;
    if (!AimAngles360(x, y, r.centerX, r.centerY, r.outerRadius, slot.pan, &pan, &tilt)) return;
    slot.pan = pan;
    slot.tilt = tilt;
    MarkDirty(v, index);
}

void AimWideSubViewAt(ViewContext* v, int x, int y, int index) {
    if (!v || index < 0 || index > 4) return;
    ViewLock lock(v);
    CameraRecord& r = v->record;
    const int cw = v->cellWidth, ch = v->cellHeight;
    if (!IsWideLens(r.lensType) || cw <= 1 || ch <= 1) return;
    // The panorama cell runs from the right with flipH and from the bottom
    // with flipV.
    double fx = static_cast<double>(x) / (cw - 1), fy = static_cast<double>(y) / (ch - 1);
    if (r.flipH) fx = 1.0 - fx;
    if (r.flipV) fy = 1.0 - fy;
    if (r.wideAnglePresets) {
        double pan = 0, tilt = 0;
        AimWideAngles(fx, fy, r.limits180, &pan, &tilt);
        ApplyWideAngles(v, index, pan, tilt, v->subViewZoom[index]);
    } else if (PresetSlot* slot = WideSlot(v, index)) {
        const FractionWindow w = ClampFractions({slot->zoom, fx, fy});
        slot->pan = w.pan;
        slot->tilt = w.tilt;
    }
    MarkDirty(v, index);
}

void MoveSubViewMarker(ViewContext* v, const RECT& client, int x, int y, int index) {
    if (!v || index < 0 || index >= kSubViewCount) return;
    ViewLock lock(v);
    CameraRecord& r = v->record;
    const int mode = r.viewMode360;
    if (!Is360Lens(r.lensType) || mode == 5 || mode == 6) return;
    const int W = client.right - client.left, H = client.bottom - client.top;
    // The strip may run mirrored: the point is taken where the unmirrored
    // strip has it, so the sub-view looks at what the operator clicked.
    if (StripMirrorH(r)) x = W - 1 - x;
    if (StripMirrorV(r)) y = 2 * H - H / 3 - 1 - y;
    double pan = 0, tilt = 0;
    MarkerAngles(x, y, W, H, r.fovHalf, &pan, &tilt);
    PresetSlot& slot = r.presets360[index];
    slot.pan = WrapPan(pan);
    slot.tilt = tilt;
    MarkDirty(v, index);
    LoadSubViewPTZ(v, index);
}

int HitTestSubView(HWND window, ViewContext* v, POINT p) {
    if (!v) return -1;
    RECT client{};
    GetClientRect(window, &client);
    const CameraRecord& r = v->record;
    const ViewLayout layout = ViewLayout::FromSize(v->outputWidth, v->outputHeight);
    return HitTestSubViewAt(r.lensType, r.viewMode360, r.wideMode, layout, client.right, client.bottom, p.x, p.y);
}

int HandleViewKey(HWND, UINT, WPARAM key, LPARAM) {
    ViewContext* v = g_activeView;
    if (!v || !v->currentFrame || !v->outputImage || !v->outputBits || v->stopped || v->stopRequest) return 0;
    const CameraRecord& r = v->record;
    if (r.lensType == kLensPlain) return 0;
    const ViewKey k = ViewKeyOf(static_cast<int>(key));
    if (r.lensType == kLensPtzCamera) {
        // The lock holds the camera still: no key moves it.
        if (!IsInputLocked(v) && k.action != KeyAction::None) SendPTZCommand(v, k.ptzCode, 0);
        return 1;
    }
    if (IsInputLocked(v) || k.action == KeyAction::None) return 1;
    const int index = KeySubView(r.lensType, r.viewMode360, r.wideMode, v->selectedSubView);
    if (index < 0) return 1;
    v->selectedSubView = index;
    if (k.action == KeyAction::Move) {
        MYZENTRIMoveViewPosition(v, k.command, index, 0.0);
    } else {
        MYZENTRIZoom(v, k.action == KeyAction::ZoomIn ? kZoomInDirection : kZoomOutDirection, 0, index);
    }
    MarkDirty(v, Addressed(v, index));
    if (v->viewWindow) RefreshView(v->viewWindow);
    return 1;
}

bool HandleViewInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    ViewContext* v = ViewOf(window);
    switch (message) {
        case WM_KEYDOWN: return HandleViewKey(window, message, wParam, 0) != 0;
        case WM_MOUSEWHEEL:
            if (!v || !g_activeView) return false;
            OnWheel(window, v, wParam, lParam);
            return true;
        default: break;
    }
    if (!v || v->stopRequest) return false;
    switch (message) {
        case WM_LBUTTONDOWN: OnLeftButtonDown(window, v, wParam, ClientPoint(lParam)); return true;
        case WM_MOUSEMOVE: OnMouseMove(window, v, wParam, ClientPoint(lParam)); return true;
        case WM_LBUTTONUP: OnLeftButtonUp(window, v, ClientPoint(lParam)); return true;
        case WM_CAPTURECHANGED: OnCaptureChanged(window, v, reinterpret_cast<HWND>(lParam)); return true;
        default: return false;
    }
}
