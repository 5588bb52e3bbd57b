// The parameter dialogs of the lens correction ("hOrz", "hOrz2", "hOrz21",
// "hOrz3"): spins, checks and radios that change the preview's working
// copy of the view, which OK and Cancel copy back into the view's record.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/calib/alignment.h"
#include "core/calib/alignment_internal.h"
#include "core/calib/colour_balance.h"
#include "core/calib/lens_params.h"
#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/owner_view.h"
#include "core/view/record_defaults.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// Lens model index 6: it disables the field-of-view spin and enables the distance spin on the
// latitude slot.
constexpr int kPerspectiveModel = 6;

// The last value each spin reported from a press, so that the release
// (which reports 0) acts only when it brings a new value.
struct SpinMemory {
    // Parallel arrays hold at most 16 spin ids with their last values. A 17th distinct id is never
    // kept, so its releases always act.
    int ids[16] = {};
    int values[16] = {};
    int count = 0;
    // An id that was never kept reports false, so the first report of each spin always acts.
    bool Same(int id, int value) const {
        for (int i = 0; i < count; ++i)
            if (ids[i] == id) return values[i] == value;
        return false;
    }
    // Updates the entry for an id already seen, otherwise appends one while room remains.
    void Keep(int id, int value) {
        for (int i = 0; i < count; ++i)
            if (ids[i] == id) {
                values[i] = value;
                return;
            }
        if (count < 16) {
            ids[count] = id;
            values[count++] = value;
        }
    }
};
// Reset at each dialog initialisation, so values from an earlier dialog never suppress a release.
SpinMemory g_spins;

int SpinValue(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, WM_SPIN_GETVALUE, 0, 0)); }

// Sets a spin as the program does: the dialog hears it with lParam 1.
void SetSpin(HWND dialog, int id, int value) {
    // The value is masked to 16 bits, so -30 is sent as 0xFFE2. lParam 1 lets OnSpin tell this
    // apart from a user's change and skip the preview refresh.
    SendDlgItemMessageA(dialog, id, WM_SPIN_SETVALUE, static_cast<WPARAM>(value & 0xFFFF), 1);
}
void SetSpinRange(HWND dialog, int id, int low, int high) {
    SendDlgItemMessageA(dialog, id, WM_SPIN_SETRANGE, 0, MAKELPARAM(low, high));
}
// Non-finite values become 0. Otherwise the value rounds to nearest, for example 89.5 to 90.
int Rounded(double value) { return std::isfinite(value) ? static_cast<int>(std::lround(value)) : 0; }

void ShowInt(HWND dialog, int id, int value) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dialog, id, text);
}
void ShowCoefficient(HWND dialog, int id, double value) {
    char text[24];
    std::snprintf(text, sizeof text, "%.2f", value);
    SetDlgItemTextA(dialog, id, text);
}

void Enable(HWND dialog, int id, bool on) {
    if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, on ? TRUE : FALSE);
}

// A field that a spin shows as an integer takes the spin's value only when
// it does not already round to it, so values set with fractions survive.
void StoreFromSpin(double& field, int value) {
    // Example: a field of 89.6 rounds to 90, so a spin value of 90 keeps 89.6, while 91 replaces
    // it. NaN is always replaced.
    if (Rounded(field) != value || !std::isfinite(field)) field = value;
}

void SetFovSpinRange(HWND dialog, int model) {
    // The range comes from the model, and the spin, its text and its label are disabled for the
    // perspective model.
    const SpinRange range = FovSpinRange(model);
    SetSpinRange(dialog, Z360_IDC_SPIN_WIDE_FOV, range.minimum, range.maximum);
    const bool on = model != kPerspectiveModel;
    Enable(dialog, Z360_IDC_SPIN_WIDE_FOV, on);
    Enable(dialog, Z360_IDC_SPIN_WIDE_FOV_TEXT, on);
    Enable(dialog, Z360_IDC_LABEL_WIDE_FOV, on);
}

void EnableDistance(HWND dialog, bool on) {
    Enable(dialog, Z360_IDC_SPIN_LATITUDE, on);
    Enable(dialog, Z360_IDC_SPIN_LATITUDE_TEXT, on);
    Enable(dialog, Z360_IDC_LABEL_LATITUDE, on);
}

// The two effective angles may span twice the half field of view.
void SetAngleSpinRanges(HWND dialog, ViewContext* w) {
    // Under the perspective model the angle spins keep their present ranges.
    if (w->record.lensModel == kPerspectiveModel) return;
    const int maximum = AngleSpinMaximum(w->record.fovHalf);
    SetSpinRange(dialog, Z360_IDC_SPIN_VERT_ANGLE, 40, maximum);
    SetSpinRange(dialog, Z360_IDC_SPIN_HORZ_ANGLE, 40, maximum);
    // The vertical spin is clamped only when it sits at or above the new maximum; the horizontal
    // spin is always moved to the maximum. Because SetSpin reports with lParam 1, OnSpin stores
    // that maximum into the horizontal angle field.
    if (SpinValue(dialog, Z360_IDC_SPIN_VERT_ANGLE) >= maximum) SetSpin(dialog, Z360_IDC_SPIN_VERT_ANGLE, maximum);
    SetSpin(dialog, Z360_IDC_SPIN_HORZ_ANGLE, maximum);
}

// Shows angles that may lie above the current spin range.
void ShowAngle(HWND dialog, int id, double value) {
    const int v = Rounded(value);
    // The range is widened to the value when it exceeds AngleSpinMaximum(90), so the spin can hold
    // it without clamping.
    SetSpinRange(dialog, id, 40, v > AngleSpinMaximum(90) ? v : AngleSpinMaximum(90));
    SetSpin(dialog, id, v);
    // Each spin's text control uses the spin's id plus one, a convention used throughout this
    // file.
    ShowInt(dialog, id + 1, v);
}

void UpdateModelControls(HWND dialog, ViewContext* w) {
    // NormaliseModelRecord supplies the spin values; the text shows the full field, twice the half
    // value.
    const ModelControls c = NormaliseModelRecord(w->record);
    const bool perspective = w->record.lensModel == kPerspectiveModel;
    EnableDistance(dialog, perspective);
    if (perspective) {
        // Under the perspective model the latitude spin shows the distance, with a range of 2 to
        // 1000.
        SetSpinRange(dialog, Z360_IDC_SPIN_LATITUDE, 2, 1000);
        SetSpin(dialog, Z360_IDC_SPIN_LATITUDE, c.distanceValue);
        ShowInt(dialog, Z360_IDC_SPIN_LATITUDE_TEXT, c.distanceValue);
    }
    SetFovSpinRange(dialog, w->record.lensModel);
    SetSpin(dialog, Z360_IDC_SPIN_WIDE_FOV, c.fovSpinValue);
    ShowInt(dialog, Z360_IDC_SPIN_WIDE_FOV_TEXT, 2 * c.fovSpinValue);
}

void ShowModelValues(HWND dialog, ViewContext* w) {
    CameraRecord& r = w->record;
    const bool perspective = r.lensModel == kPerspectiveModel;
    // buildGuard stays raised while spins are set. In this file OnSpin reads it to skip
    // SelectLensProjection.
    w->buildGuard = 1;
    // The perspective model always shows 90, that is a 180 field, whatever fovHalf holds.
    SetSpin(dialog, Z360_IDC_SPIN_WIDE_FOV, perspective ? 90 : Rounded(r.fovHalf));
    ShowInt(dialog, Z360_IDC_SPIN_WIDE_FOV_TEXT, 2 * (perspective ? 90 : Rounded(r.fovHalf)));
    ShowAngle(dialog, Z360_IDC_SPIN_VERT_ANGLE, VerticalAngleOf(r));
    ShowAngle(dialog, Z360_IDC_SPIN_HORZ_ANGLE, HorizontalAngleOf(r));
    SetSpin(dialog, Z360_IDC_SPIN_OFFSET, Rounded(OffsetOf(r)));
    ShowInt(dialog, Z360_IDC_SPIN_OFFSET_TEXT, Rounded(OffsetOf(r)));
    const int latitude = Rounded(perspective ? r.perspectiveDistance : StandardLatitudeOf(r));
    if (perspective) SetSpinRange(dialog, Z360_IDC_SPIN_LATITUDE, 2, 1000);
    SetSpin(dialog, Z360_IDC_SPIN_LATITUDE, latitude);
    ShowInt(dialog, Z360_IDC_SPIN_LATITUDE_TEXT, latitude);
    w->buildGuard = 0;
    // Ranges and enabling are set after the guard is cleared, using the record's current model.
    SetFovSpinRange(dialog, r.lensModel);
    EnableDistance(dialog, perspective);
}

void RefreshPreview(ViewContext* w) {
    // The working lens is rebuilt before the preview is reset, so the reset uses the new lens.
    RebuildWorkingLens(w);
    ResetExampleView(g_alignment.preview);
}

// The end of a command that changes the model, presentation or mode: the
// context is made consistent and every sub-view rebuilt.
void FinishCommand(ViewContext* c) {
    // Null does nothing.
    if (!c) return;
    // Only wide lenses are validated and given a projection; every lens type has its source and
    // all five sub-views, 0 to 4, marked for rebuilding.
    if (IsWideLens(c->record.lensType)) {
        ValidateLensParams(c);
        SelectLensProjection(c);
    }
    c->sourceSizeChanged = 1;
    for (int i = 0; i <= 4; ++i) c->subViewDirty[i] = 1;
    RebuildPanorama(c);
    ResetExampleView(g_alignment.preview);
}

void CheckOne(HWND dialog, int first, int last, int chosen) {
    // Checks the chosen id and unchecks every other id from first to last inclusive.
    for (int id = first; id <= last; ++id) CheckDlgButton(dialog, id, id == chosen ? BST_CHECKED : BST_UNCHECKED);
}

// --- Initialisation -----------------------------------------------------------

bool CreatePreviewWindow(HWND dialog, ViewContext* view) {
    HWND placeholder = GetDlgItem(dialog, Z360_IDC_PREVIEW);
    if (!placeholder) return false;
    RECT r;
    GetWindowRect(placeholder, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    // The width is rounded down to a multiple of 4 and the height to an even number, for example
    // 301 by 201 becomes 300 by 200.
    const int width = (r.right - r.left) & ~3;
    const int height = (r.bottom - r.top) & ~1;
    // The placeholder is destroyed first, so the preview takes over its id and
    // GetDlgItem(Z360_IDC_PREVIEW) finds the preview.
    DestroyWindow(placeholder);
    HWND preview = CreateWindowExA(0, "Brenvik Halvornik Example", "", WS_CHILD | WS_VISIBLE, r.left, r.top, width,
                                   height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Z360_IDC_PREVIEW)),
                                   g_moduleHandle, view);
    if (!preview) return false;
    g_alignment.preview = preview;
    // Success requires that ViewOf finds a context on the new window, not merely that the window
    // was created.
    return ViewOf(preview) != nullptr;
}

void InitParameters(HWND dialog, ViewContext* view) {
    g_alignment.parameters = dialog;
    g_spins = SpinMemory{};
    // On failure the flag is set and the rest of initialisation is skipped, so the controls keep
    // their template state.
    if (!CreatePreviewWindow(dialog, view)) {
        g_alignment.failed = true;
        return;
    }
    ViewContext* w = WorkingCopy();
    // Colour tables are built from the view's own record, not from the working copy.
    if (view->record.colorBalanceOn) BuildViewColorTables(view);
    CameraRecord& r = w->record;
    SetFovSpinRange(dialog, r.lensModel);
    ValidateLensParams(w);
    SetSpinRange(dialog, Z360_IDC_SPIN_A, 30, 150);
    SetSpinRange(dialog, Z360_IDC_SPIN_OFFSET, -30, 30);
    CheckDlgButton(dialog, Z360_ID_WIDE_PANO_3PTZ, BST_CHECKED);
    // Written as negated comparisons so NaN is replaced too: fovHalf not above 0 becomes 90, and
    // effectiveAngle not above 20 becomes 70.
    if (!(r.fovHalf > 0)) r.fovHalf = 90;
    if (!(r.effectiveAngle > 20)) r.effectiveAngle = 70;
    SetDlgItemTextW(dialog, Z360_IDC_LABEL_LATITUDE, LoadResString(Z360_IDS_PERSPECTIVE_DISTANCE));
    SetSpin(dialog, Z360_IDC_SPIN_A, Rounded(r.fovHalf));
    ShowInt(dialog, Z360_IDC_SPIN_A_TEXT, 2 * Rounded(r.fovHalf));

    if (r.lensType == kLensFisheye) {
        Enable(dialog, Z360_IDC_SPIN_B, false);
        Enable(dialog, Z360_IDC_SPIN_B_TEXT, false);
        Enable(dialog, Z360_IDC_LABEL_EFFECTIVE, false);
        CheckDlgButton(dialog, Z360_ID_VIEW_SOURCE_3PTZ, BST_CHECKED);
        // Coefficient spins exist only in templates that have them; GetDlgItem decides.
        if (GetDlgItem(dialog, Z360_IDC_SPIN_COEF_B)) {
            for (int i = 0; i < 3; ++i) {
                SetSpinRange(dialog, Z360_IDC_SPIN_COEF_B + i, -250, 250);
                // Coefficients appear on the spins in hundredths: 0.35 shows as 35, and the range
                // -250 to 250 covers -2.5 to 2.5.
                SetSpin(dialog, Z360_IDC_SPIN_COEF_B + i, Rounded(r.rayCurve[i + 1] * 100.0));
                ShowCoefficient(dialog, Z360_IDC_COEF_B_TEXT + i, r.rayCurve[i + 1]);
            }
            CheckDlgButton(dialog, Z360_IDC_RAY_CURVE_ON, r.rayCurveOn ? BST_CHECKED : BST_UNCHECKED);
            EnableRayCurveItems(dialog, w);
        }
    } else if (IsWideLens(r.lensType)) {
        // Wide mode 2 is reset to 0 before anything else reads it.
        if (r.wideMode == 2) r.wideMode = 0;
        CheckDlgButton(dialog, r.wideAnglePresets ? Z360_IDC_PRESETS_ANGLES : Z360_IDC_PRESETS_FRACTIONS, BST_CHECKED);
        // Radios follow the model index from the orthographic radio; a model outside 0 to 6 leaves
        // no model radio checked.
        if (r.lensModel >= 0 && r.lensModel <= kPerspectiveModel)
            CheckDlgButton(dialog, Z360_IDC_MODEL_ORTHOGRAPHIC + r.lensModel, BST_CHECKED);
        // Projections 1 to 4 check their radio, 7 is kept with no projection radio checked, and
        // any other value is reset to 0 with the plain radio checked.
        if (r.outputProjection >= 1 && r.outputProjection <= 4) {
            CheckDlgButton(dialog, Z360_IDC_PROJ_PLAIN + r.outputProjection, BST_CHECKED);
        } else if (r.outputProjection != 7) {
            r.outputProjection = 0;
            CheckDlgButton(dialog, Z360_IDC_PROJ_PLAIN, BST_CHECKED);
        }
        SetAngleSpinRanges(dialog, w);
        ShowModelValues(dialog, w);
        UpdateModelControls(dialog, w);
    } else {
        CheckDlgButton(dialog, Z360_ID_VIEW_SOURCE_3PTZ, BST_CHECKED);
        SetSpinRange(dialog, Z360_IDC_SPIN_B, 30, 150);
        // Adding 0.1 before truncating turns 69.95 into 70, while 69.8 still becomes 69.
        SetSpin(dialog, Z360_IDC_SPIN_B, static_cast<int>(r.effectiveAngle + 0.1));
        ShowInt(dialog, Z360_IDC_SPIN_B_TEXT, static_cast<int>(r.effectiveAngle + 0.1));
    }
    SetSpinRange(dialog, Z360_IDC_SPIN_OVAL, 400, 1000);
    SetSpin(dialog, Z360_IDC_SPIN_OVAL, view->record.referenceWidth);
    ShowInt(dialog, Z360_IDC_SPIN_OVAL_TEXT, view->record.referenceWidth);
    // A ring lens whose inner radius is not within 1 up to the outer radius gets a quarter of it,
    // for example 400 gives 100.
    if (IsRingLens(r.lensType) && !(r.innerRadius >= 1 && r.innerRadius < r.outerRadius))
        r.innerRadius = r.outerRadius / 4;
    CheckDlgButton(dialog, Z360_IDC_FLIP_V, view->record.flipV ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, Z360_IDC_FLIP_H, view->record.flipH ? BST_CHECKED : BST_UNCHECKED);
    // The preview is built last, from the working copy after all its fields have been normalised.
    RefreshPreview(w);
}

// --- Spins --------------------------------------------------------------------

bool IsSpin(int id) {
    // Every id listed here is routed to OnSpin by OnCommand before any button handling.
    switch (id) {
        case Z360_IDC_SPIN_A:
        case Z360_IDC_SPIN_B:
        case Z360_IDC_SPIN_OVAL:
        case Z360_IDC_SPIN_WIDE_FOV:
        case Z360_IDC_SPIN_VERT_ANGLE:
        case Z360_IDC_SPIN_HORZ_ANGLE:
        case Z360_IDC_SPIN_OFFSET:
        case Z360_IDC_SPIN_LATITUDE:
        case Z360_IDC_SPIN_COEF_B:
        case Z360_IDC_SPIN_COEF_C:
        case Z360_IDC_SPIN_COEF_D: return true;
        default: return false;
    }
}

// Applies one spin report to the working copy. lParam 1 marks a change made by the program: the
// field is stored but the preview is not refreshed. Other reports come from the user.
void OnSpin(HWND dialog, int id, LPARAM lParam) {
    ViewContext* w = WorkingCopy();
    ViewContext* view = g_alignment.view;
    if (!w || !view) return;
    CameraRecord& r = w->record;
    const int v = SpinValue(dialog, id);
    const bool programmatic = lParam == 1;
    // For user reports, a release (lParam 0) that repeats the remembered value is ignored; every
    // other user report is remembered.
    if (!programmatic) {
        if (lParam == 0 && g_spins.Same(id, v)) return;
        g_spins.Keep(id, v);
    }
    bool curve = false;
    bool relayout = false;
    switch (id) {
        case Z360_IDC_SPIN_A:
            ShowInt(dialog, id + 1, 2 * v);
            StoreFromSpin(r.fovHalf, v);
            curve = true;
            break;
        case Z360_IDC_SPIN_B:
            ShowInt(dialog, id + 1, v);
            StoreFromSpin(r.effectiveAngle, v);
            curve = true;
            break;
        case Z360_IDC_SPIN_OVAL:
            ShowInt(dialog, id + 1, v);
            // The reference width is written into both the working copy and the view itself, and
            // also triggers a host relayout.
            r.referenceWidth = v;
            view->record.referenceWidth = v;
            curve = relayout = true;
            break;
        case Z360_IDC_SPIN_WIDE_FOV:
            ShowInt(dialog, id + 1, 2 * v);
            // A programmatic report stores the half field, except under the perspective model, and
            // stops.
            if (programmatic) {
                if (r.lensModel != kPerspectiveModel) StoreFromSpin(r.fovHalf, v);
                return;
            }
            // A user change that matches the rounded half field needs no rebuild.
            if (v == Rounded(r.fovHalf)) return;
            r.fovHalf = v;
            ValidateLensParams(w);
            // The guard stays raised while the angle ranges are reset, since resetting them sets
            // the angle spins.
            w->buildGuard = 1;
            SetAngleSpinRanges(dialog, w);
            w->buildGuard = 0;
            SelectLensProjection(w);
            break;
        case Z360_IDC_SPIN_VERT_ANGLE:
        case Z360_IDC_SPIN_HORZ_ANGLE:
        case Z360_IDC_SPIN_OFFSET:
        case Z360_IDC_SPIN_LATITUDE: {
            ShowInt(dialog, id + 1, v);
            // The latitude spin writes the perspective distance under the perspective model and
            // the standard latitude under every other model.
            double& field = id == Z360_IDC_SPIN_VERT_ANGLE    ? VerticalAngleOf(r)
                            : id == Z360_IDC_SPIN_HORZ_ANGLE  ? HorizontalAngleOf(r)
                            : id == Z360_IDC_SPIN_OFFSET      ? OffsetOf(r)
                            : r.lensModel == kPerspectiveModel ? r.perspectiveDistance
                                                               : StandardLatitudeOf(r);
            StoreFromSpin(field, v);
            if (programmatic) return;
            ValidateLensParams(w);
            // While buildGuard is raised, the projection is not reselected.
            if (!w->buildGuard) SelectLensProjection(w);
            break;
        }
        case Z360_IDC_SPIN_COEF_B:
        case Z360_IDC_SPIN_COEF_C:
        case Z360_IDC_SPIN_COEF_D: {
            // k is 1 to 3 for spins B to D, which relies on their ids being consecutive. Spin 35
            // stores 0.35, and term 0 is then recomputed from the three.
            const int k = id - Z360_IDC_SPIN_COEF_B + 1;
            r.rayCurve[k] = static_cast<float>(v * 0.01);
            r.rayCurve[0] = RayCurveFirst(r.rayCurve[1], r.rayCurve[2], r.rayCurve[3]);
            ShowCoefficient(dialog, Z360_IDC_COEF_B_TEXT + k - 1, r.rayCurve[k]);
            curve = true;
            break;
        }
        default: return;
    }
    // Programmatic reports reaching here (spins A, B, the oval and the coefficients) update fields
    // and text only.
    if (programmatic) return;
    RefreshPreview(w);
    if (curve) DrawRayCurve(w);
    // Only the oval spin asks the host to lay out again.
    if (relayout && g_alignment.host) PostMessageA(g_alignment.host, WM_ALIGN_RELAYOUT, 0, 0);
}

void RestoreDefaults(HWND dialog, ViewContext* w) {
    CameraRecord& r = w->record;
    DefaultWidePresentation(&r);
    // A fisheye with advanced correction only gets its ray curve reset to 1, 0, 0, 0, and returns
    // before the model defaults below.
    if (r.lensType == kLensFisheye && g_advancedCorrection) {
        r.rayCurve[0] = 1;
        r.rayCurve[1] = r.rayCurve[2] = r.rayCurve[3] = 0;
        for (int i = 0; i < 3; ++i) {
            SetSpin(dialog, Z360_IDC_SPIN_COEF_B + i, 0);
            ShowCoefficient(dialog, Z360_IDC_COEF_B_TEXT + i, 0);
        }
        DrawRayCurve(w);
        return;
    }
    r.lensModel = 3;
    r.fovHalf = 90;
    r.outputProjection = 4;
    r.wideMode = 0;
    r.wideAnglePresets = 1;
    if (IsWideLens(r.lensType)) {
        // The angle fields are set only for wide lenses, but the spins below show 125, 180 and 0
        // for any lens.
        VerticalAngleOf(r) = 125;
        HorizontalAngleOf(r) = 180;
        OffsetOf(r) = 0;
    }
    // The guard is raised while defaults are pushed into the spins.
    w->buildGuard = 1;
    SetSpinRange(dialog, Z360_IDC_SPIN_WIDE_FOV, 40, 125);
    SetSpin(dialog, Z360_IDC_SPIN_WIDE_FOV, 90);
    ShowAngle(dialog, Z360_IDC_SPIN_VERT_ANGLE, 125);
    ShowAngle(dialog, Z360_IDC_SPIN_HORZ_ANGLE, 180);
    SetSpin(dialog, Z360_IDC_SPIN_OFFSET, 0);
    w->buildGuard = 0;
    // Only the 3-PTZ wide radio is checked; the plain and 2-PTZ radios are unchecked one by one.
    CheckOne(dialog, Z360_ID_WIDE_PANO_3PTZ, Z360_ID_WIDE_PANO_3PTZ, Z360_ID_WIDE_PANO_3PTZ);
    for (int id : {Z360_ID_WIDE_PANO, Z360_ID_WIDE_PANO_2PTZ}) CheckDlgButton(dialog, id, BST_UNCHECKED);
    CheckOne(dialog, Z360_IDC_PROJ_PLAIN, Z360_IDC_PROJ_MILLER, Z360_IDC_PROJ_MILLER);
    CheckOne(dialog, Z360_IDC_MODEL_ORTHOGRAPHIC, Z360_IDC_MODEL_PERSPECTIVE, Z360_IDC_MODEL_STEREOGRAPHIC);
    CheckOne(dialog, Z360_IDC_PRESETS_ANGLES, Z360_IDC_PRESETS_FRACTIONS, Z360_IDC_PRESETS_ANGLES);
    UpdateModelControls(dialog, w);
}

// OK and Cancel: the working copy's record becomes the view's, which keeps
// its own view modes and owner; the host dialog then ends.
void CopyBack(ViewContext* w, ViewContext* view) {
    CameraRecord& target = view->record;
    // These three are saved before the whole-record assignment overwrites them.
    const int32_t wideMode = target.wideMode;
    const int32_t viewMode360 = target.viewMode360;
    const uint32_t owner = target.ownerView;
    target = w->record;
    target.wideMode = wideMode;
    target.viewMode360 = viewMode360;
    target.ownerView = owner;
}

// Maps wide-mode radios to record values; -1 means the id is not a wide-mode radio. The values are
// not in radio order.
int WideModeOf(int id) {
    switch (id) {
        case Z360_ID_WIDE_PANO: return 1;
        case Z360_ID_WIDE_PANO_3PTZ: return 0;
        case Z360_ID_WIDE_1PTZ: return 4;
        case Z360_ID_WIDE_PANO_2PTZ: return 5;
        default: return -1;
    }
}

// Maps view-source radios to viewMode360; -1 means the id is not a view-source radio.
int ViewModeOf(int id) {
    switch (id) {
        case Z360_ID_VIEW_SOURCE_3PTZ: return 3;
        case Z360_ID_VIEW_PANO: return 6;
        case Z360_ID_VIEW_PANO_2PTZ: return 4;
        default: return -1;
    }
}

BOOL OnCommand(HWND dialog, int id, LPARAM lParam) {
    ViewContext* w = WorkingCopy();
    ViewContext* view = g_alignment.view;
    // With no copy or view, or while closing, FALSE leaves the command unhandled.
    if (!w || !view || g_alignment.closing) return FALSE;
    if (IsSpin(id)) {
        OnSpin(dialog, id, lParam);
        return TRUE;
    }
    CameraRecord& r = w->record;
    // Model, projection, preset, wide-mode and default commands end in FinishCommand on the
    // working copy.
    ViewContext* finished = w;
    if (id == Z360_IDC_RAY_CURVE_ON) {
        r.rayCurveOn = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
        EnableRayCurveItems(dialog, w);
        RefreshPreview(w);
        DrawRayCurve(w);
        return TRUE;
    }
    if (id == Z360_IDC_FLIP_V || id == Z360_IDC_FLIP_H) {
        (id == Z360_IDC_FLIP_V ? r.flipV : r.flipH) = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
        w->rebuildLevel = 2;
        RefreshPreview(w);
        return TRUE;
    }
    // All sub-views are marked dirty only on a real change, but sizes, the panorama and the
    // preview are rebuilt every time.
    if (const int mode = ViewModeOf(id); mode >= 0) {
        if (r.viewMode360 != mode) {
            r.viewMode360 = mode;
            for (int& dirty : w->subViewDirty) dirty = 1;
        }
        ComputeSubViewSizes(w);
        RebuildPanorama(w);
        RefreshPreview(w);
        return TRUE;
    }
    if (const int mode = WideModeOf(id); mode >= 0) {
        if (r.wideMode != mode) {
            r.wideMode = mode;
            // Switching to the 3-PTZ panorama also marks sub-views 3 and 4.
            if (id == Z360_ID_WIDE_PANO_3PTZ) w->subViewDirty[3] = w->subViewDirty[4] = 1;
            RebuildPanorama(w);
        }
    } else if (id >= Z360_IDC_MODEL_ORTHOGRAPHIC && id <= Z360_IDC_MODEL_PERSPECTIVE) {
        const int model = id - Z360_IDC_MODEL_ORTHOGRAPHIC;
        if (model != r.lensModel) {
            // The record still holds the old model while SelectLensModel converts it; the new
            // model is stored only afterwards.
            SelectLensModel(dialog, w, model, r.wideAnglePresets);
            r.lensModel = model;
            UpdateModelControls(dialog, w);
        }
    } else if (id >= Z360_IDC_PROJ_PLAIN && id <= Z360_IDC_PROJ_MILLER) {
        const int projection = id - Z360_IDC_PROJ_PLAIN;
        if (projection != r.outputProjection) {
            r.outputProjection = projection;
            w->subViewDirty[3] = w->subViewDirty[4] = 1;
            UpdateModelControls(dialog, w);
        }
    } else if (id == Z360_IDC_PRESETS_ANGLES || id == Z360_IDC_PRESETS_FRACTIONS) {
        // The angles radio gives 1 and the fractions radio gives 0.
        const int presentation = id == Z360_IDC_PRESETS_ANGLES ? 1 : 0;
        if (presentation != r.wideAnglePresets) {
            SelectLensModel(dialog, w, r.lensModel, presentation);
            r.wideAnglePresets = presentation;
            UpdateModelControls(dialog, w);
        }
    } else if (id == Z360_IDC_DEFAULT) {
        RestoreDefaults(dialog, w);
    } else if (id == IDOK || id == IDCANCEL) {
        CopyBack(w, view);
        finished = nullptr;  // the view is rebuilt by its caller
        // The host receives a WM_COMMAND carrying the same id, with lParam 0.
        if (g_alignment.host) PostMessageA(g_alignment.host, WM_COMMAND, id, 0);
        return TRUE;
    } else {
        return FALSE;
    }
    FinishCommand(finished);
    return TRUE;
}

}  // namespace

void EnableRayCurveItems(HWND dialog, ViewContext* view) {
    // Acts only for a fisheye with advanced correction; otherwise the items are left untouched.
    if (!dialog || !view || view->record.lensType != kLensFisheye || !g_advancedCorrection) return;
    const bool on = view->record.rayCurveOn != 0;
    for (int i = 0; i < 3; ++i) {
        // Each coefficient has a label, a spin and a text control, reached by the same offset i
        // from their first ids.
        Enable(dialog, Z360_IDC_LABEL_COEF_B + i, on);
        Enable(dialog, Z360_IDC_SPIN_COEF_B + i, on);
        Enable(dialog, Z360_IDC_COEF_B_TEXT + i, on);
    }
}

void SelectLensModel(HWND dialog, ViewContext* w, int model, int presentation) {
    if (!w) return;
    // Without a dialog, only the record is switched.
    if (dialog) SetFovSpinRange(dialog, model);
    SwitchLensModel(w->record, LiveSubViews{w->subViewPan, w->subViewTilt, w->subViewZoom}, model, presentation);
    if (!dialog) return;
    const int keptModel = w->record.lensModel;
    // The model is set only while values are shown, then restored, so the caller decides when to
    // commit it.
    w->record.lensModel = model;
    ShowModelValues(dialog, w);
    w->record.lensModel = keptModel;
}

INT_PTR CALLBACK AlignParamDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // The view context arrives as the WM_INITDIALOG parameter.
        case WM_INITDIALOG: InitParameters(dialog, reinterpret_cast<ViewContext*>(lParam)); return TRUE;
        // lParam is passed on unchanged; OnSpin reads it as the programmatic or release marker.
        case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam), lParam);
        case WM_MOUSEWHEEL:
            if (g_alignment.preview) {
                // Wheel input goes to the preview, then the view's own window is refreshed.
                SendMessageA(g_alignment.preview, message, wParam, lParam);
                if (g_alignment.view && g_alignment.view->viewWindow) RefreshView(g_alignment.view->viewWindow);
            }
            return TRUE;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // The ray-curve checkbox is drawn yellow on black; other statics get a light grey
            // background.
            if (message != WM_CTLCOLORDLG && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == Z360_IDC_RAY_CURVE_ON) {
                SetTextColor(dc, RGB(255, 255, 0));
                SetBkColor(dc, RGB(0, 0, 0));
                return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
            }
            if (message == WM_CTLCOLORSTATIC) SetBkColor(dc, RGB(192, 192, 192));
            return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
        }
        case WM_DESTROY:
            // Cleared only when it still names this dialog.
            if (g_alignment.parameters == dialog) g_alignment.parameters = nullptr;
            return FALSE;
        default: return FALSE;
    }
}
