// DoAlignment, the host dialog "Blank" and its lens-circle editor.
#include <cmath>
#include <cstring>

#include "commonlib/qv_varo4.h"
#include "core/calib/alignment.h"
#include "core/calib/alignment_internal.h"
#include "core/calib/alignment_layout.h"
#include "core/calib/lens_params.h"
#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/picture/dib_blocks.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_store.h"
#include "core/view/chosen_record.h"
#include "core/view/dialog_keys.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/owner_view.h"
#include "core/view/protected_actions.h"
#include "core/view/view_capture.h"
#include "core/view/view_hold.h"
#include "core/widgets/floating_list.h"
#include "resources/zentri360/zentri360_ids.h"

AlignmentState g_alignment;
int g_advancedCorrection = 0;

namespace {

// Client points of mouse messages (signed: a drag may leave the window).
int PointX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
int PointY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

constexpr char kHostTemplate[] = "Blank";
constexpr UINT WM_ALIGNMENT_CLOSED = WM_USER + 512;  // to the dialog's owner
constexpr int kAcceptFromMenu = 1;
constexpr int kCircleGrip = 8;
constexpr int kInvalidateMargin = 5;

// Editor pixels per record (reference) pixel: the editor shows the source
// 480 pixels high, stretched to the reference aspect.
double EditorScale(const CameraRecord& r) {
    return r.referenceHeight > 0 ? static_cast<double>(kEditorHeight) / r.referenceHeight : 1.0;
}
int ToEditor(const CameraRecord& r, int value) { return static_cast<int>(std::lround(value * EditorScale(r))); }
int ToRecord(const CameraRecord& r, double value) { return static_cast<int>(value / EditorScale(r)); }

RECT EditorRect(const CameraRecord& r, const int rect[4]) {
    return RECT{ToEditor(r, rect[0]), ToEditor(r, rect[1]), ToEditor(r, rect[2]), ToEditor(r, rect[3])};
}

HPEN CirclePen() {
    static HPEN own = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    return g_redPen ? g_redPen : own;
}

HCURSOR Cursor(HCURSOR made, LPCSTR system) { return made ? made : LoadCursor(nullptr, system); }

LayoutSize WindowSize(HWND window) {
    RECT r{};
    if (window) GetWindowRect(window, &r);
    return LayoutSize{r.right - r.left, r.bottom - r.top};
}

void MoveTo(HWND window, LayoutPlace p) {
    if (window) SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The editor, the parameter dialog and the curve window on the work area
// of the editor's monitor, each wholly on it; on a small screen the other
// two cover as little of the editor as the screen allows.
void PlaceAlignmentWindows() {
    HWND host = g_alignment.host, parameters = g_alignment.parameters, curve = g_alignment.rayCurve;
    if (!host) return;
    const RECT work = WorkAreaOf(host);
    const AlignmentLayout layout =
        PlanAlignmentLayout(LayoutArea{work.left, work.top, work.right, work.bottom}, WindowSize(host),
                            WindowSize(parameters), WindowSize(curve));
    MoveTo(host, layout.host);
    MoveTo(parameters, layout.parameters);
    MoveTo(curve, layout.curve);
}

// The curve window and the parameter dialog above the host dialog that owns
// them, on the display too, the parameter dialog in front (on a small
// screen they may overlap); it takes the keyboard when asked to.
void RaiseOwnedWindows(bool activate) {
    RaiseOnDisplay(g_alignment.rayCurve);
    HWND parameters = g_alignment.parameters;
    if (!parameters || !IsWindow(parameters)) return;
    RaiseOnDisplay(parameters);
    if (activate) GiveKeyboardTo(parameters);
}

// The parameter dialog's keys (Tab, Enter, Esc) end with the correction,
// before the dialog goes.
void StopParameterKeys() { StopDialogKeys(g_alignment.parameters); }

// Esc anywhere in the correction: Cancel, through the parameter dialog when
// there is one (it hands its working copy back first).
void CancelAlignment(HWND host) {
    if (g_alignment.closing) return;
    if (g_alignment.parameters && IsWindow(g_alignment.parameters))
        PostMessageA(g_alignment.parameters, WM_COMMAND, IDCANCEL, 0);
    else if (host)
        PostMessageA(host, WM_COMMAND, IDCANCEL, 0);
}

bool IsGridView(HWND window) {
    for (HWND w : g_viewWindows)
        if (w && w == window) return true;
    return false;
}

// The windows DoAlignment hides while the dialog runs, to show again.
struct HiddenWindows {
    HWND windows[kMaxViews + 2] = {};
    int count = 0;
    void Hide(HWND w) {
        if (!w || !IsWindow(w) || !IsWindowVisible(w) || count >= kMaxViews + 2) return;
        ShowWindow(w, SW_HIDE);
        windows[count++] = w;
    }
    // Shown again under the window the operator returns to, which keeps
    // the keyboard (a live frame must not come up over the snapshot window
    // the correction was made from).
    void ShowAgainUnder(HWND back) {
        const bool under = back && IsWindow(back) && IsWindowVisible(back);
        for (int i = 0; i < count; ++i) {
            if (!IsWindow(windows[i])) continue;
            const bool topLevel = !(GetWindowLongA(windows[i], GWL_STYLE) & WS_CHILD);
            if (under && topLevel && windows[i] != back)
                SetWindowPos(windows[i], back, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            else
                ShowWindow(windows[i], SW_SHOWNA);
        }
        count = 0;
    }
};

// The editor's size and picture for the current reference size; false when
// the picture cannot be made.
bool LayoutEditor(HWND host) {
    ViewContext* view = g_alignment.view;
    if (!view) return false;
    CameraRecord& r = view->record;
    const int width = MulDiv(kEditorHeight, r.referenceWidth, r.referenceHeight);
    if (width <= 0) return false;
    DibHandle zoomed = ZoomDIBEx(view->currentFrame, width, kEditorHeight);
    if (!zoomed) return false;
    FreeDib(g_alignment.zoomed);
    g_alignment.zoomed = zoomed;
    g_alignment.editorWidth = width;

    RECT frame{0, 0, width, kEditorHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(host, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(host, GWL_EXSTYLE)));
    SetWindowPos(host, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (g_alignment.editor)
        SetWindowPos(g_alignment.editor, nullptr, 0, 0, width, kEditorHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    if (ViewContext* working = WorkingCopy()) {
        working->record.referenceWidth = r.referenceWidth;
        working->record.referenceHeight = r.referenceHeight;
        SetRecordOwner(working);
        RebuildWorkingLens(working);
    }
    LensCircleRects(view);
    if (g_alignment.editor) InvalidateRect(g_alignment.editor, nullptr, FALSE);
    return true;
}

// Ends the host dialog once: frees the editor's picture, destroys the
// parameter dialog (and with it the preview), lets the views run again.
void CloseAlignment(HWND host, int result) {
    if (g_alignment.closing) return;
    g_alignment.closing = true;
    StopParameterKeys();
    FreeDib(g_alignment.zoomed);
    g_alignment.zoomed = nullptr;
    if (g_alignment.parameters && IsWindow(g_alignment.parameters)) DestroyWindow(g_alignment.parameters);
    g_alignment.parameters = nullptr;
    g_alignment.preview = nullptr;
    if (HWND owner = GetWindow(host, GW_OWNER)) SendMessageA(owner, WM_ALIGNMENT_CLOSED, 0, 0);
    PauseAllViews(0);
    EndDialog(host, result);
}

// The view went while the correction was open (its window destroyed from
// outside the dialog): the correction ends as its Cancel would, and nothing
// of it touches the view again.
void EndCorrectionOfGoneView(void*) {
    g_alignment.view = nullptr;
    g_alignment.dragging = false;
    if (g_alignment.editor && IsWindow(g_alignment.editor)) SetWindowLongPtrA(g_alignment.editor, 0, 0);
    if (g_alignment.host && IsWindow(g_alignment.host)) CloseAlignment(g_alignment.host, 0);
}

// Said over the window the operator comes back to: the correction that was
// open is not kept.
void SayCorrectionNotKept(HWND owner) {
    if (g_processEnding) return;
    MessageBoxW(owner, LoadResString(Z360_IDS_CORRECTION_VIEW_GONE), LoadResString2(Z360_IDS_TITLE),
                MB_OK | MB_ICONINFORMATION);
}

const char* ParameterTemplate(ViewContext* view, bool* rayCurve) {
    CameraRecord& r = view->record;
    *rayCurve = false;
    if (r.lensType == kLensFisheye) {
        *rayCurve = g_advancedCorrection != 0;
        return g_advancedCorrection ? Z360_DLG_HORZ3 : Z360_DLG_HORZ;
    }
    if (IsWideLens(r.lensType)) {
        if (g_advancedCorrection) return Z360_DLG_HORZ2;
        r.lensModel = 2;
        r.outputProjection = 1;
        return Z360_DLG_HORZ21;
    }
    return Z360_DLG_HORZ;
}

bool InitAlignment(HWND host, ViewContext* view) {
    g_alignment.host = host;
    g_alignment.view = view;
    if (!view->hostFed) PauseAllViews(1);
    CameraRecord& r = view->record;
    if (r.referenceWidth <= 0) r.referenceWidth = 640;
    if (r.referenceHeight <= 0) r.referenceHeight = 480;

    bool rayCurve = false;
    const char* name = ParameterTemplate(view, &rayCurve);
    if (rayCurve) {
        g_alignment.rayCurve = CreateWindowExA(0, "Brenvik Ray Curve", LoadResStringA(Z360_IDS_RAY_CURVE),
                                               WS_POPUP | WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT, 320, 320, host,
                                               nullptr, g_moduleHandle, nullptr);
    }
    g_alignment.editor = GetDlgItem(host, kEditorControl);
    g_alignment.parameters =
        FittedCreateDialog(g_languageLibrary, name, host, AlignParamDlgProc, reinterpret_cast<LPARAM>(view));
    if (!g_alignment.parameters || g_alignment.failed || !g_alignment.editor) return false;
    SetWindowLongPtrA(g_alignment.editor, 0, reinterpret_cast<LONG_PTR>(view));
    if (!LayoutEditor(host)) return false;
    PlaceAlignmentWindows();
    if (g_alignment.rayCurve) {
        DrawRayCurve(WorkingCopy());
        ShowWindow(g_alignment.rayCurve, SW_SHOWNOACTIVATE);
    }
    SetFocus(g_alignment.editor);
    // The host dialog's modal loop serves only the host: the parameter
    // dialog is fed its keys.
    FeedDialogKeys(g_alignment.parameters);
    return true;
}

// --- The lens-circle editor ---------------------------------------------------

void PaintEditor(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    ViewContext* view = g_alignment.view;
    {
        LockedDib picture(g_alignment.zoomed);
        if (picture.valid())
            SetDIBitsToDevice(dc, 0, 0, picture.layout().width, picture.layout().height, 0, 0, 0,
                              picture.layout().height, picture.layout().bits,
                              reinterpret_cast<BITMAPINFO*>(picture.block()), DIB_RGB_COLORS);
    }
    if (view) {
        HGDIOBJ oldPen = SelectObject(dc, CirclePen());
        HGDIOBJ oldBrush = SelectObject(dc, g_nullBrush ? g_nullBrush : GetStockObject(NULL_BRUSH));
        const CameraRecord& r = view->record;
        RECT outer = EditorRect(r, view->lensCircles);
        Ellipse(dc, outer.left, outer.top, outer.right, outer.bottom);
        if (IsRingLens(r.lensType)) {
            RECT inner = EditorRect(r, view->lensCircles + 4);
            Ellipse(dc, inner.left, inner.top, inner.right, inner.bottom);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }
    EndPaint(window, &ps);
}

void InvalidateCircles(HWND window, ViewContext* view) {
    RECT outer = EditorRect(view->record, view->lensCircles);
    InflateRect(&outer, kInvalidateMargin, kInvalidateMargin);
    InvalidateRect(window, &outer, FALSE);
}

// Chooses what a press at the point would drag, and the cursor that says so.
void Hover(ViewContext* view, POINT p) {
    const CameraRecord& r = view->record;
    const double s = EditorScale(r);
    const double dx = p.x - r.centerX * s, dy = p.y - r.centerY * s;
    const int d = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    const int outer = static_cast<int>(r.outerRadius * s), inner = static_cast<int>(r.innerRadius * s);
    HCURSOR resize = std::fabs(dx) > std::fabs(dy) ? Cursor(g_cursorSizeWE, IDC_SIZEWE) : Cursor(g_cursorSizeNS, IDC_SIZENS);
    if (d > outer + kCircleGrip) {
        g_alignment.cursor = Cursor(g_cursorArrow, IDC_ARROW);
        g_alignment.mode = CircleDrag::None;
    } else if (outer - kCircleGrip <= d) {
        g_alignment.cursor = resize;
        g_alignment.mode = CircleDrag::Outer;
    } else if (IsRingLens(r.lensType) && d >= inner - kCircleGrip && d <= inner + kCircleGrip) {
        g_alignment.cursor = resize;
        g_alignment.mode = CircleDrag::Inner;
    } else {
        g_alignment.cursor = Cursor(g_cursorSizeAll, IDC_SIZEALL);
        g_alignment.mode = CircleDrag::Centre;
    }
}

void Drag(HWND window, ViewContext* view, POINT p) {
    CameraRecord& r = view->record;
    InvalidateCircles(window, view);
    const double s = EditorScale(r);
    switch (g_alignment.mode) {
        case CircleDrag::Centre:
            r.centerX = g_alignment.savedCentreX + ToRecord(r, p.x - g_alignment.dragStart.x);
            r.centerY = g_alignment.savedCentreY + ToRecord(r, p.y - g_alignment.dragStart.y);
            break;
        case CircleDrag::Outer:
        case CircleDrag::Inner: {
            const double dx = p.x - r.centerX * s, dy = p.y - r.centerY * s;
            const int radius = ToRecord(r, std::sqrt(dx * dx + dy * dy));
            (g_alignment.mode == CircleDrag::Outer ? r.outerRadius : r.innerRadius) = radius;
            break;
        }
        case CircleDrag::None: break;
    }
    LensCircleRects(view);
    InvalidateCircles(window, view);
    if (ViewContext* working = WorkingCopy()) {
        working->record.centerX = r.centerX;
        working->record.centerY = r.centerY;
        working->record.outerRadius = r.outerRadius;
        working->record.innerRadius = r.innerRadius;
    }
}

void ShowAcceptMenu(HWND window, POINT p) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuA(menu, MF_STRING, kAcceptFromMenu, LoadResStringA(Z360_IDS_SETUP_OK));
    RECT host{};
    GetWindowRect(g_alignment.host, &host);
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, host.left + p.x + 5,
                                      host.top + p.y, 0, g_alignment.host, nullptr);
    DestroyMenu(menu);
    // Accepts what the circles say; the parameter dialog's changes stay in
    // its working copy.
    if (chosen == kAcceptFromMenu && g_alignment.host) CloseAlignment(g_alignment.host, 1);
    (void)window;
}

}  // namespace

ViewContext* WorkingCopy() { return g_alignment.preview ? ViewOf(g_alignment.preview) : nullptr; }

void RebuildWorkingLens(ViewContext* working) {
    if (!working) return;
    if (working->engine) {
        working->engine->BuildTrigTables();
        working->engine->BuildAngleTables();
        working->engine->ComputeLensGeometry();
    }
    working->rebuildLevel = 2;
    working->sourceSizeChanged = 1;
    const int last = IsWideLens(working->record.lensType) ? 4 : 3;
    for (int i = 0; i <= last; ++i) working->subViewDirty[i] = 1;
}

int IsAlignmentDialogOpen() { return g_alignment.open ? 1 : 0; }

AlignmentWindows GetAlignmentWindows() {
    if (!g_alignment.open) return AlignmentWindows{};
    return AlignmentWindows{g_alignment.host, g_alignment.editor, g_alignment.parameters, g_alignment.preview,
                            g_alignment.rayCurve};
}

ViewContext* LensCircleRects(ViewContext* view) {
    if (!view) return view;
    const CameraRecord& r = view->record;
    int* c = view->lensCircles;
    c[0] = r.centerX - r.outerRadius;
    c[1] = r.centerY - r.outerRadius;
    c[2] = r.centerX + r.outerRadius;
    c[3] = r.centerY + r.outerRadius;
    if (IsRingLens(r.lensType)) {
        c[4] = r.centerX - r.innerRadius;
        c[5] = r.centerY - r.innerRadius;
        c[6] = r.centerX + r.innerRadius;
        c[7] = r.centerY + r.innerRadius;
    }
    return view;
}

void PauseAllViews(int pause) {
    if (pause) {
        const int count = g_layoutCount < kMaxViews ? g_layoutCount : kMaxViews;
        for (int i = 0; i < count; ++i) {
            ViewContext* v = g_viewWindows[i] && IsWindow(g_viewWindows[i]) ? ViewOf(g_viewWindows[i]) : nullptr;
            // Views the operator paused stay paused afterwards.
            if (!v || v->pauseState) continue;
            v->pauseState = 1;
            g_alignment.pausedViews[i] = g_viewWindows[i];
        }
        return;
    }
    for (HWND& w : g_alignment.pausedViews) {
        if (w && IsWindow(w))
            if (ViewContext* v = ViewOf(w)) v->pauseState = 0;
        w = nullptr;
    }
}

extern "C" int __stdcall DoAlignment(ViewContext* view) {
    if (!view || !view->currentFrame || g_alignment.open) {
        MessageBeep(0);
        return 0;
    }
    // The dialog pauses every live view and may save the views' records:
    // under "Protected" only with the root password, whoever calls (the
    // core's own commands have asked already and grant it).
    if (g_protected) {
        const uint32_t handle = OwnerViewHandle(view);
        HWND asker = view->viewWindow && IsWindow(view->viewWindow) ? view->viewWindow : g_frameWindow;
        // The prompt runs a message loop, in which the view may go.
        if (!ProtectedActionAllowed(asker) || OwnerViewContext(handle) != view) return 0;
        if (!view->currentFrame || g_alignment.open) return 0;
    }
    // Cancel gives the record back as it was, whatever the caller keeps;
    // until OK that is the record stored, also by an exit meanwhile.
    const CameraRecord backup = view->record;
    ChosenRecordScope chosen(view);
    chosen.KeepRecord(backup);
    HiddenWindows hidden;
    if (g_layoutCount == 1) hidden.Hide(g_frameWindow);
    const int count = g_layoutCount < kMaxViews ? g_layoutCount : kMaxViews;
    for (int i = 0; i < count; ++i) hidden.Hide(g_viewWindows[i]);
    if (view->dialogOwner) hidden.Hide(view->dialogOwner);

    g_alignment = AlignmentState{};
    g_alignment.open = true;
    HWND owner = view->hostFed && view->dialogOwner ? view->dialogOwner : g_frameWindow;
    // A window outside the frame (snapshot and picture windows) owns the
    // dialog, kept out of reach while it runs: the operator comes back to
    // it afterwards.
    HWND root = view->viewWindow ? GetAncestor(view->viewWindow, GA_ROOT) : nullptr;
    if (!owner) owner = root;
    if (!view->hostFed && root && IsWindowVisible(root) && !IsGridView(view->viewWindow) && root != g_frameWindow)
        owner = root;
    // Whatever would re-make or drop the view waits for the dialog; should
    // the view go all the same, the dialog ends without it.
    ViewHold hold(view, EndCorrectionOfGoneView);
    const INT_PTR result =
        DialogBoxParamA(g_moduleHandle, kHostTemplate, owner, AlignmentDlgProc, reinterpret_cast<LPARAM>(view));
    const bool alive = hold.Alive();
    FreeDib(g_alignment.zoomed);
    g_alignment = AlignmentState{};
    HWND back = owner && IsWindow(owner) ? owner : nullptr;
    hidden.ShowAgainUnder(back);
    if (!alive) {
        SayCorrectionNotKept(back ? back : g_frameWindow && IsWindow(g_frameWindow) ? g_frameWindow : nullptr);
        return 0;
    }
    if (back) {
        SetActiveWindow(back);
        if (view->viewWindow && IsWindow(view->viewWindow) && (view->viewWindow == back || IsChild(back, view->viewWindow)))
            SetFocus(view->viewWindow);
    }
    const int accepted = result == 1 ? 1 : 0;
    if (accepted) chosen.Settle();
    if (!accepted) view->record = backup;
    if (view->hostFed) return accepted;
    if (accepted) SaveViewSettings();
    return accepted;
}

INT_PTR CALLBACK AlignmentDlgProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            if (!InitAlignment(host, reinterpret_cast<ViewContext*>(lParam))) {
                // Nothing to correct with: the dialog ends as cancelled.
                CloseAlignment(host, 0);
            }
            return FALSE;
        case WM_ALIGN_RELAYOUT:
            if (!g_alignment.closing && LayoutEditor(host)) PlaceAlignmentWindows();
            return TRUE;
        case WM_SHOWWINDOW:
            if (wParam && !g_alignment.closing) PostMessageA(host, WM_ALIGN_RAISE, 0, 0);
            return FALSE;
        case WM_ALIGN_RAISE:
            if (!g_alignment.closing) RaiseOwnedWindows(true);
            return TRUE;
        case WM_WINDOWPOSCHANGED: {
            // Brought forward (a click on the editor): what it owns stays above.
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!g_alignment.closing && !(pos->flags & SWP_NOZORDER) && IsWindowVisible(host)) RaiseOwnedWindows(false);
            return FALSE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case Z360_IDC_EXIT: CloseAlignment(host, 1); return TRUE;
                case IDCANCEL: CloseAlignment(host, 0); return TRUE;
                default: return FALSE;
            }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
            if (message == WM_CTLCOLORSTATIC) SetBkColor(reinterpret_cast<HDC>(wParam), RGB(192, 192, 192));
            return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
        case WM_DESTROY:
            // Ended from outside (its owner went): the same clean-up, once.
            if (!g_alignment.closing) {
                g_alignment.closing = true;
                StopParameterKeys();
                FreeDib(g_alignment.zoomed);
                g_alignment.zoomed = nullptr;
                if (g_alignment.parameters && IsWindow(g_alignment.parameters)) DestroyWindow(g_alignment.parameters);
                PauseAllViews(0);
            }
            g_alignment.parameters = nullptr;
            g_alignment.preview = nullptr;
            g_alignment.rayCurve = nullptr;
            g_alignment.editor = nullptr;
            return FALSE;
        default: return FALSE;
    }
}

LRESULT CALLBACK NewStaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<ViewContext*>(GetWindowLongPtrA(window, 0));
    switch (message) {
        case WM_PAINT: PaintEditor(window); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) CancelAlignment(GetParent(window));
            return 0;
        case WM_SETCURSOR:
            if (view && g_alignment.cursor && LOWORD(lParam) == HTCLIENT) {
                SetCursor(g_alignment.cursor);
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE: {
            if (!view || g_alignment.closing) return 0;
            const POINT p{PointX(lParam), PointY(lParam)};
            if (g_alignment.dragging) {
                Drag(window, view, p);
            } else {
                Hover(view, p);
                SetCursor(g_alignment.cursor);
            }
            if (ViewContext* working = WorkingCopy()) {
                for (int i = 0; i < 4; ++i) working->subViewDirty[i] = 1;
                if (g_alignment.dragging) RebuildWorkingLens(working);
                ResetExampleView(g_alignment.preview);
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            if (!view || g_alignment.closing) return 0;
            const POINT p{PointX(lParam), PointY(lParam)};
            Hover(view, p);
            if (g_alignment.mode == CircleDrag::None) return 0;
            g_alignment.dragging = true;
            g_alignment.dragStart = p;
            g_alignment.savedCentreX = view->record.centerX;
            g_alignment.savedCentreY = view->record.centerY;
            g_alignment.savedOuter = view->record.outerRadius;
            g_alignment.savedInner = view->record.innerRadius;
            SetCapture(window);
            return 0;
        }
        case WM_LBUTTONUP:
            if (g_alignment.dragging) {
                g_alignment.dragging = false;
                ReleaseCapture();
                if (view) view->rebuildLevel = 1;
            }
            return 0;
        case WM_CAPTURECHANGED:
            g_alignment.dragging = false;
            return 0;
        case WM_RBUTTONDOWN:
            if (view && !g_alignment.closing) ShowAcceptMenu(window, POINT{PointX(lParam), PointY(lParam)});
            return 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
