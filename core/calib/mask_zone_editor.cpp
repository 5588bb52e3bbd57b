/*
 * Privacy mask zones of a view: the record's packed cells are unpacked into the view's grid, and
 * ApplyViewMaskZones shades each current frame, keeping the bytes it covered so CleanFrameCopy can
 * hand out the frame unmasked. The editor works on such a clean copy held in the single global
 * g_zone. Each drag or option change fills cells and reshades a second copy from the clean one,
 * which the window stretches over the whole screen. Only when the editor window is destroyed do
 * its cells and type go back to the view, under the view lock and only while the view still shows
 * the same camera.
 */
#include "core/calib/mask_zone_editor.h"

#include <windowsx.h>

#include <cstring>
#include <new>

#include "core/calib/live_view.h"
#include "core/calib/mask_zones.h"
#include "core/picture/dib_blocks.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/dialog_colors.h"
#include "core/view/dialog_keys.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_lock.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// CreateWindowExA opens the editor by this class name as it stands; with no class of that name the
// window is not created and the open fails.
constexpr char kEditorClass[] = "Halvornik MaskZome";
// The low four bits of maskZoneFlags, which StoreMaskZones replaces with the editor's type while
// keeping the bits above.
constexpr int kMaskTypeBits = 0xF;

// Flags outside 0..kMaskTypeLimit-1 start the editor with type 0.
int StoredMaskType(const CameraRecord& r) {
    return r.maskZoneFlags >= 0 && r.maskZoneFlags < kMaskTypeLimit ? r.maskZoneFlags : 0;
}

// The editor: one at a time, on the window's thread.
struct ZoneEditor {
    HWND window = nullptr;
    HWND dialog = nullptr;
    HWND viewWindow = nullptr;
    // LiveView compares the view against this snapshot, so cells drawn for one camera never reach
    // a view that has since switched to another.
    CameraRecord camera{};  // the record at opening: which camera the cells are for
    // shown is what is painted; clean is never masked and is the source every Reshade starts from.
    DibHandle shown = nullptr;
    DibHandle clean = nullptr;
    MaskZoneState grid{};
    int screenWidth = 0;
    int screenHeight = 0;
    bool selecting = false;
    // 1 while the left button drags, 0 for the right; anchor and current are in the full-screen
    // window's client coordinates.
    uint8_t fill = 0;
    POINT anchor{};
    POINT current{};
};

// OpenMaskZoneEditor resets this whole struct, so every field of a new editor starts from its
// default here.
ZoneEditor g_zone;

void FreeEditorPictures() {
    FreeDib(g_zone.shown);
    FreeDib(g_zone.clean);
    // Nulling the handles keeps later opens, failed opens and WM_DESTROY from touching freed
    // pictures.
    g_zone.shown = g_zone.clean = nullptr;
}

// The view the editor was opened on, while it shows the editor's camera.
ViewContext* LiveView() { return LiveViewOf(g_zone.viewWindow, g_zone.camera); }

// The shown picture: the clean copy with the editor's mask over it.
void Reshade() {
    LockedDib shown(g_zone.shown);
    LockedDib clean(g_zone.clean);
    // The shading is redone from the clean copy each time, so a removed cell or a changed strength
    // shows on unshaded pixels instead of stacking.
    if (!shown.valid() || !clean.valid()) return;
    const DibLayout& s = shown.layout();
    const DibLayout& c = clean.layout();
    // Both copies must share width, height and stride, or the single memcpy below would misplace
    // rows; otherwise nothing is redrawn.
    if (s.width != c.width || s.height != c.height || s.stride != c.stride) return;
    // The size_t casts keep stride times height from overflowing int.
    std::memcpy(shown.rows(), c.bits, static_cast<size_t>(s.stride) * static_cast<size_t>(s.height));
    ApplyMaskGrid(g_zone.grid, g_zone.grid.cells, shown.rows(), s.width, s.height, static_cast<int>(s.stride));
}

void StoreMaskZones() {
    ViewContext* view = LiveView();
    // A closed view or one now showing another camera gets nothing, and the drawn cells are
    // dropped.
    if (!view) return;
    ViewLock lock(view);
    MaskZoneState& state = view->maskZones;
    std::memcpy(state.cells, g_zone.grid.cells, sizeof state.cells);
    state.type = g_zone.grid.type;
    view->record.maskZoneFlags = (view->record.maskZoneFlags & ~kMaskTypeBits) | g_zone.grid.type;
    // If keeping the upper bits gives an invalid type, the flags become the editor's type alone.
    if (view->record.maskZoneFlags >= kMaskTypeLimit) view->record.maskZoneFlags = g_zone.grid.type;
    // Writes the view's cells into the record's packed form, which is what ViewMaskWanted and the
    // next unpack read.
    PackMaskCells(view);
}

void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    {
        LockedDib picture(g_zone.shown);
        if (picture.valid()) {
            // The picture is stretched to the full screen size, which FillZoneRect later uses to
            // map the drag back to cells.
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, 0, 0, g_zone.screenWidth, g_zone.screenHeight, 0, 0, picture.layout().width,
                          picture.layout().height, picture.layout().bits,
                          reinterpret_cast<BITMAPINFO*>(picture.block()), DIB_RGB_COLORS, SRCCOPY);
        }
    }
    if (g_zone.selecting) {
        // Blue outline while setting (left button), green while clearing (right); the null brush
        // leaves the picture inside visible.
        HPEN pen = CreatePen(PS_SOLID, 1, g_zone.fill ? RGB(0, 0, 255) : RGB(0, 255, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, g_zone.anchor.x, g_zone.anchor.y, g_zone.current.x, g_zone.current.y);
        // The old pen is put back before DeleteObject, since a pen still selected into a device
        // context cannot be deleted.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    EndPaint(window, &ps);
}

// GET_X_LPARAM keeps the sign, so a captured drag past the screen's top or left edge gives
// negative coordinates.
POINT CursorPoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

void BeginSelection(HWND window, uint8_t fill, LPARAM lParam) {
    // With the capture, the button-up still arrives when it happens outside the window.
    SetCapture(window);
    g_zone.selecting = true;
    g_zone.fill = fill;
    g_zone.anchor = g_zone.current = CursorPoint(lParam);
    InvalidateRect(window, nullptr, FALSE);
}

void FillZoneRect() {
    // The rectangle goes in screen coordinates, with the screen size the picture is stretched to,
    // so the cells it covers fit the grid of any frame size.
    FillZoneCells(g_zone.grid.cells, g_zone.anchor.x, g_zone.anchor.y, g_zone.current.x, g_zone.current.y,
                  g_zone.screenWidth, g_zone.screenHeight, g_zone.fill);
    Reshade();
}

void EndSelection(HWND window, LPARAM lParam) {
    // A button-up with no drag started, such as one after a click on the dialog, changes nothing.
    if (!g_zone.selecting) return;
    g_zone.current = CursorPoint(lParam);
    g_zone.selecting = false;
    ReleaseCapture();
    FillZoneRect();
    InvalidateRect(window, nullptr, FALSE);
}

// Two bits at kMaskStrengthShift, 0..3, matching kStrengthRadio's order: hidden, half, quarter,
// eighth.
int StrengthOfType(int type) { return (type >> kMaskStrengthShift) & 3; }

void CheckRadios(HWND dialog, int type) {
    static const int kStrengthRadio[4] = {Z360_IDC_ZONE_HIDDEN, Z360_IDC_ZONE_HALF, Z360_IDC_ZONE_QUARTER,
                                          Z360_IDC_ZONE_EIGHTH};
    // CheckRadioButton checks by ID range, so HALF..HIDDEN must span all four strength buttons and
    // no others.
    CheckRadioButton(dialog, Z360_IDC_ZONE_HALF, Z360_IDC_ZONE_HIDDEN, kStrengthRadio[StrengthOfType(type)]);
    CheckRadioButton(dialog, Z360_IDC_ZONE_BLACK, Z360_IDC_ZONE_WHITE,
                     (type & kMaskWhite) ? Z360_IDC_ZONE_WHITE : Z360_IDC_ZONE_BLACK);
    CheckRadioButton(dialog, Z360_IDC_ZONE_ON, Z360_IDC_ZONE_OFF, (type & kMaskOn) ? Z360_IDC_ZONE_ON : Z360_IDC_ZONE_OFF);
}

int MaskTypeFromRadios(HWND dialog) {
    int strength = 0;
    // With none of half, quarter or eighth checked the strength is 0, which CheckRadios shows as
    // hidden.
    if (IsDlgButtonChecked(dialog, Z360_IDC_ZONE_HALF) == BST_CHECKED) strength = 1;
    else if (IsDlgButtonChecked(dialog, Z360_IDC_ZONE_QUARTER) == BST_CHECKED) strength = 2;
    else if (IsDlgButtonChecked(dialog, Z360_IDC_ZONE_EIGHTH) == BST_CHECKED) strength = 3;
    return MaskTypeFromOptions(IsDlgButtonChecked(dialog, Z360_IDC_ZONE_ON) == BST_CHECKED,
                               IsDlgButtonChecked(dialog, Z360_IDC_ZONE_WHITE) == BST_CHECKED, strength);
}

// The options dialog over the editor, which is topmost itself: a dialog
// that is not topmost would sit under it where the operator cannot reach
// its buttons.
void KeepDialogOnTop() {
    if (g_zone.dialog && IsWindow(g_zone.dialog))
        SetWindowPos(g_zone.dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The dialog is the active window and its first option has the focus, so
// Enter and Esc reach it.
void GiveDialogTheKeyboard() {
    KeepDialogOnTop();
    GiveKeyboardTo(g_zone.dialog);
}

// OK, Cancel, Enter and Esc alike: the editor's destruction stores cells
// and type.
void CloseEditor() {
    HWND editor = g_zone.window;
    // The dialog goes first; the editor's WM_DESTROY then stores the cells and frees its pictures.
    if (g_zone.dialog && IsWindow(g_zone.dialog)) DestroyWindow(g_zone.dialog);
    if (editor && IsWindow(editor)) DestroyWindow(editor);
}

void CentreOnScreen(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Centres on the primary screen, the same one the editor covers.
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// --- The view's state --------------------------------------------------------

int InitMaskZones(ViewContext* view) {
    MaskZoneState& s = view->maskZones;
    // Zeroing first leaves no cells from a previous layout once the grid is laid out again.
    std::memset(&s, 0, sizeof s);
    s.type = view->record.maskZoneFlags;
    LayoutMaskGrid(s, view->frameWidth, view->frameHeight);
    UnpackMaskCells(view, &s);
    // Returns 1 whatever happens, so callers cannot use it to detect failure.
    return 1;
}

void UnpackMaskCells(ViewContext* view, MaskZoneState* state) {
    if (!view || !state) return;
    UnpackMaskCells(view->record.maskCells, state->cells);
}

void PackMaskCells(ViewContext* view) {
    if (!view) return;
    PackMaskCells(view->maskZones.cells, view->record.maskCells);
}

void ApplyMaskZones(ViewContext* view, MaskZoneState* state, DibHandle picture, const uint8_t* cells) {
    // A type without the on bit leaves the picture as it is.
    if (!view || !state || !picture || !(state->type & kMaskOn)) return;
    // An invalid type is reset to 0 in the state rather than applied, and nothing is shaded.
    if (state->type >= kMaskTypeLimit) {
        state->type = 0;
        return;
    }
    LockedDib locked(picture);
    // Only 24-bit pictures of exactly the view's frame size are shaded.
    if (!locked.valid() || locked.layout().bitsPerPixel != 24) return;
    const DibLayout& l = locked.layout();
    if (l.width != view->frameWidth || l.height != view->frameHeight) return;
    ApplyMaskGrid(*state, cells, locked.rows(), l.width, l.height, static_cast<int>(l.stride));
}

void StartViewMaskZones(ViewContext* view) {
    if (!view) return;
    // Cleared so the next ApplyViewMaskZones lays the grid out for the first frame's size.
    view->maskZonesReady = 0;
    UnpackMaskCells(view, &view->maskZones);
}

bool ApplyViewMaskZones(ViewContext* view, const uint8_t* alreadyApplied, MaskZoneState* applied) {
    if (!view) return false;
    // Invalidated first, so a frame that ends up unmasked never gets bytes restored that belonged
    // to an earlier one.
    if (view->maskKeep) view->maskKeep->valid = false;
    if (!(view->record.maskZoneFlags & kMaskOn) || !view->currentFrame) return false;
    MaskZoneState& s = view->maskZones;
    // The grid follows the camera when it changes its picture size.
    if (!view->maskZonesReady || s.width != view->frameWidth || s.height != view->frameHeight) {
        InitMaskZones(view);
        view->maskZonesReady = 1;
    }
    // Taken from the record every frame, so an option changed there applies from the next frame
    // on.
    s.type = view->record.maskZoneFlags;
    if (s.type >= kMaskTypeLimit) return false;
    // The grid, type and cells that this frame gets: a recording's frame
    // that already carries cells is not shaded again there.
    MaskZoneState local;
    MaskZoneState& effective = applied ? *applied : local;
    effective = s;
    if (alreadyApplied)
        for (int n = 0; n < kMaskCellCount; ++n)
            if (alreadyApplied[n]) effective.cells[n] = 0;
    // An all-clear effective grid, or a type that hides nothing, leaves the frame untouched and
    // returns false.
    if (!MaskHidesAnything(effective, effective.cells)) return false;

    LockedDib frame(view->currentFrame);
    if (!frame.valid() || frame.layout().bitsPerPixel != 24) return false;
    const DibLayout& l = frame.layout();
    // The grid must match both the frame and the view's frame size, or the cell offsets would not
    // fit the rows.
    if (l.width != view->frameWidth || l.height != view->frameHeight || l.width != s.width || l.height != s.height)
        return false;
    const int stride = static_cast<int>(l.stride);
    // The bytes the mask changes are kept for the editor, which shows the
    // camera's own picture; without room for them the frame is masked all
    // the same.
    uint8_t* kept = nullptr;
    const size_t count = MaskedByteCount(effective, effective.cells);
    if (!view->maskKeep) view->maskKeep = new (std::nothrow) MaskedFrameKeep();
    if (MaskedFrameKeep* keep = view->maskKeep) {
        // The buffer only grows: a smaller count reuses it, and a failed allocation leaves
        // capacity 0 and kept null.
        if (keep->capacity < count) {
            delete[] keep->bytes;
            keep->bytes = new (std::nothrow) uint8_t[count];
            keep->capacity = keep->bytes ? count : 0;
        }
        if (keep->bytes) {
            kept = keep->bytes;
            keep->size = count;
            keep->applied = effective;
            // The frame handle is recorded so CleanFrameCopy restores bytes only into a copy of
            // this very frame.
            keep->frame = view->currentFrame;
        }
    }
    ApplyMaskGrid(effective, effective.cells, frame.rows(), l.width, l.height, stride, kept);
    // Marked valid only after ApplyMaskGrid has written the covered bytes into it.
    if (kept) view->maskKeep->valid = true;
    return true;
}

bool ViewMaskWanted(const ViewContext* view) {
    if (!view) return false;
    const int type = view->record.maskZoneFlags;
    if (type < 0 || type >= kMaskTypeLimit || !(type & kMaskOn)) return false;
    // Any nonzero packed byte counts; with type on and valid but all bytes zero there is nothing
    // to hide.
    for (uint8_t byte : view->record.maskCells)
        if (byte) return true;
    return false;
}

DibHandle CleanFrameCopy(ViewContext* view) {
    if (!view || !view->currentFrame) return nullptr;
    // Held for the copy and the restore, so the frame and its kept bytes cannot change in between.
    ViewLock lock(view);
    DibHandle copy = DuplicateAs24(view->currentFrame);
    const MaskedFrameKeep* keep = view->maskKeep;
    // Without kept bytes for this same frame the copy is returned as it was taken.
    if (!copy || !keep || !keep->valid || keep->frame != view->currentFrame) return copy;
    LockedDib picture(copy);
    if (picture.valid()) {
        const DibLayout& l = picture.layout();
        RestoreMaskGrid(keep->applied, keep->applied.cells, picture.rows(), l.width, l.height,
                        static_cast<int>(l.stride), keep->bytes);
    }
    return copy;
}

// --- The editor --------------------------------------------------------------

HWND MaskZoneEditorWindow() { return g_zone.window; }
void CloseMaskZoneEditor(HWND viewWindow) {
    // A null window closes any editor; otherwise only the editor opened on that view window.
    if (!viewWindow || g_zone.viewWindow == viewWindow) CloseEditor();
}
HWND MaskZoneOptionsDialog() { return g_zone.dialog; }

int OpenMaskZoneEditor(ViewContext* view) {
    if (g_zone.window && IsWindow(g_zone.window)) {
        // A second open on any view reuses the editor already open, keeping its camera and cells,
        // and still reports 1.
        SetWindowPos(g_zone.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        GiveDialogTheKeyboard();
        return 1;
    }
    if (!view || !view->currentFrame) return 0;
    // Freed before the reset below, which would otherwise drop the handles without freeing them.
    FreeEditorPictures();
    g_zone = ZoneEditor{};
    g_zone.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    g_zone.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The camera's own picture, without the mask the view shows over it:
    // the editor draws the mask being edited, once.
    g_zone.clean = CleanFrameCopy(view);
    g_zone.shown = DuplicateAs24(g_zone.clean);
    int width = 0, height = 0;
    {
        LockedDib clean(g_zone.clean);
        // Either copy failing frees both and opens nothing, returning 0.
        if (!g_zone.shown || !clean.valid()) {
            FreeEditorPictures();
            return 0;
        }
        width = clean.layout().width;
        height = clean.layout().height;
    }
    g_zone.viewWindow = view->viewWindow;
    g_zone.camera = view->record;
    g_zone.grid.type = StoredMaskType(view->record);
    // The grid is laid out for the clean copy's size, which Reshade's shading of shown relies on.
    LayoutMaskGrid(g_zone.grid, width, height);
    // The cells come from the record's packed form, so the editor starts from what is stored.
    UnpackMaskCells(view->record.maskCells, g_zone.grid.cells);
    Reshade();

    HWND window = CreateWindowExA(WS_EX_TOPMOST, kEditorClass, "", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0,
                                  g_zone.screenWidth, g_zone.screenHeight, nullptr, nullptr, g_moduleHandle, view);
    // WM_CREATE returning -1 also lands here, after it has already cleared g_zone.window.
    if (!window) {
        FreeEditorPictures();
        g_zone.window = g_zone.dialog = nullptr;
        return 0;
    }
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    GiveDialogTheKeyboard();
    return 1;
}

LRESULT CALLBACK MaskZoneWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            // Window long 0 names the view only for the editor's lifetime;
            // the editor itself reaches the view through the view's window.
            const auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            // The view pointer passed as the create parameter is stored here.
            SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            // Set before the dialog is created, because the dialog's WM_INITDIALOG raises
            // g_zone.window.
            g_zone.window = window;
            g_zone.dialog = FittedCreateDialog(g_languageLibrary, Z360_DLG_MASKZONE, window, MaskZoneDlgProc, 0);
            if (!g_zone.dialog) {
                g_zone.window = nullptr;
                return -1;
            }
            // Its keys (Enter, Esc, Tab) from whatever message loop the
            // host runs.
            FeedDialogKeys(g_zone.dialog);
            return 0;
        }
        // The whole window, border included, answers as client area, so drags reach the picture
        // everywhere.
        case WM_NCHITTEST: return HTCLIENT;
        // Drawing on the picture leaves the keyboard with the dialog.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_WINDOWPOSCHANGED:
            // Each move or z-order change of the editor puts the dialog back above it.
            KeepDialogOnTop();
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
                CloseEditor();
                return 0;
            }
            return DefWindowProcA(window, message, wParam, lParam);
        // Nothing is erased, since the picture covers the whole window; this avoids a flash before
        // each paint.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(window); return 0;
        case WM_LBUTTONDOWN: BeginSelection(window, 1, lParam); return 0;
        case WM_RBUTTONDOWN: BeginSelection(window, 0, lParam); return 0;
        case WM_MOUSEMOVE:
            if (g_zone.selecting) {
                g_zone.current = CursorPoint(lParam);
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: EndSelection(window, lParam); return 0;
        case WM_DESTROY:
            // Only the editor g_zone tracks stores its cells; destroying any other window of this
            // class only clears its window long.
            if (g_zone.window == window) {
                StopDialogKeys(g_zone.dialog);
                StoreMaskZones();
                FreeEditorPictures();
                g_zone.window = nullptr;
                g_zone.dialog = nullptr;
                g_zone.viewWindow = nullptr;
                g_zone.selecting = false;
            }
            SetWindowLongPtrA(window, 0, 0);
            return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

INT_PTR CALLBACK MaskZoneDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // Colour messages get the dialog's light grey brush and nothing else.
    if (INT_PTR brush = LightGreyDialogColor(message, wParam)) return brush;
    switch (message) {
        case WM_INITDIALOG:
            CentreOnScreen(dialog);
            // The editor goes to the top, then the dialog is made topmost above it.
            if (g_zone.window) SetWindowPos(g_zone.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            CheckRadios(dialog, g_zone.grid.type);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // Any radio in HALF..OFF recomputes the whole type from all the buttons and reshades
            // at once.
            if (id >= Z360_IDC_ZONE_HALF && id <= Z360_IDC_ZONE_OFF) {
                g_zone.grid.type = MaskTypeFromRadios(dialog);
                Reshade();
                if (g_zone.window) InvalidateRect(g_zone.window, nullptr, FALSE);
                return TRUE;
            }
            if (id == IDOK || id == IDCANCEL) {
                // Either button keeps what was drawn.
                if (g_zone.dialog != dialog) DestroyWindow(dialog);
                CloseEditor();
                return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // Clears the handle only when it still names this dialog, so later calls do not use a
            // destroyed window.
            if (g_zone.dialog == dialog) g_zone.dialog = nullptr;
            return FALSE;
        default: return FALSE;
    }
}

bool IsMaskZoneEditorOpen() { return g_zone.window && IsWindow(g_zone.window); }
