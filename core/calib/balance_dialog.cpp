/*
 * Runs one modeless colour balance dialog for a view. Five spins edit cyan-red, magenta-green,
 * yellow-blue, brightness and contrast, and a checkbox turns the balance on. Opening copies the
 * view's record into the shared g_balance, which every function here reads, and the spins change
 * only that copy. The preview control is subclassed to paint the view's frame after it has gone
 * through tables rebuilt from the copy. Only OK writes the values back into the view, under its
 * lock; Cancel or destroying the dialog drops them, and WM_DESTROY frees the preview and clears
 * the state.
 */
#include "core/calib/balance_dialog.h"

#include <cstdio>
#include <cstring>

#include "commonlib/qv_varo4.h"
#include "core/calib/colour_balance.h"
#include "core/calib/live_view.h"
#include "core/picture/dib_blocks.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/view_capture.h"
#include "core/view/view_lock.h"
#include "core/view/view_window.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// Spins in the record's order: cyan-red, magenta-green, yellow-blue,
// brightness, contrast; each shows its value in the static one higher.
constexpr int kSpins[5] = {Z360_IDC_BAL_CYAN_RED, Z360_IDC_BAL_MAGENTA_GREEN, Z360_IDC_BAL_YELLOW_BLUE,
                           Z360_IDC_BAL_BRIGHTNESS, Z360_IDC_BAL_CONTRAST};

// Index i of values matches kSpins[i], and on is 0 or 1. BuildColorTables fills tables[0..2], the
// per-channel tables the preview applies, together with tables[3].
struct BalanceState {
    HWND dialog = nullptr;
    HWND viewWindow = nullptr;
    CameraRecord camera{};  // which camera the values are for
    int on = 0;
    int32_t values[5] = {};
    uint8_t tables[4][256] = {};
    DibHandle zoomed = nullptr;    // the view's frame at the preview's size
    DibHandle rendered = nullptr;  // the zoomed frame through the tables
    HWND preview = nullptr;
    // Holds the preview control's procedure from before subclassing. It is called for every
    // message the subclass does not paint, and FreeBalancePreview puts it back.
    WNDPROC previewProc = nullptr;
};

BalanceState g_balance;

// Restores the control's procedure only while the control still exists. It then nulls every
// preview handle, so a repeated call does not free the frames twice.
void FreeBalancePreview() {
    if (g_balance.preview && g_balance.previewProc && IsWindow(g_balance.preview))
        SetWindowLongPtrA(g_balance.preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_balance.previewProc));
    g_balance.preview = nullptr;
    g_balance.previewProc = nullptr;
    FreeDib(g_balance.zoomed);
    FreeDib(g_balance.rendered);
    g_balance.zoomed = g_balance.rendered = nullptr;
}

// The view reached through its window, while it shows the dialog's camera.
ViewContext* LiveView() { return LiveViewOf(g_balance.viewWindow, g_balance.camera); }

void ShowValue(HWND dialog, int spin, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dialog, spin + 1, text);
}

void EnableBalanceControls(HWND dialog) {
    for (int spin : kSpins) {
        EnableWindow(GetDlgItem(dialog, spin), g_balance.on ? TRUE : FALSE);
        EnableWindow(GetDlgItem(dialog, spin + 1), g_balance.on ? TRUE : FALSE);
    }
}

// Rebuilds the tables from the dialog's values on every call. It then fills rendered from zoomed
// through those tables, or copies it unchanged when the balance is off. Frames of different width,
// height or stride leave rendered as it was.
void RenderBalancePreview() {
    if (!g_balance.zoomed || !g_balance.rendered) return;
    BuildColorTables(g_balance.tables[3], g_balance.values[3], g_balance.values[4], g_balance.values[0],
                     g_balance.values[1], g_balance.values[2], g_balance.tables[0], g_balance.tables[1],
                     g_balance.tables[2]);
    {
        // The block releases both locks before the control is invalidated.
        LockedDib from(g_balance.zoomed);
        LockedDib to(g_balance.rendered);
        if (!from.valid() || !to.valid()) return;
        const DibLayout& f = from.layout();
        if (f.width != to.layout().width || f.height != to.layout().height || f.stride != to.layout().stride) return;
        if (g_balance.on) {
            ApplyBalanceTables(f.bits, to.rows(), f.width, f.height, static_cast<int>(f.stride), g_balance.tables[0],
                               g_balance.tables[1], g_balance.tables[2]);
        } else {
            // Stride times height is computed in size_t, so a large frame's byte count does not
            // overflow int.
            std::memcpy(to.rows(), f.bits, f.stride * static_cast<size_t>(f.height));
        }
    }
    if (g_balance.preview) InvalidateRect(g_balance.preview, nullptr, FALSE);
}

// The view's frame resized to the preview control, and a copy to render
// into. False (no preview) without a frame or memory.
bool SetupBalancePreview(HWND dialog, ViewContext* view) {
    HWND control = GetDlgItem(dialog, Z360_IDC_PREVIEW);
    if (!control || !view || !view->currentFrame) return false;
    RECT client;
    GetClientRect(control, &client);
    // Sized to the control's client area, so the paint can copy it at 0, 0 without scaling. If
    // either DIB fails, both are freed.
    g_balance.zoomed = ZoomDIBEx(view->currentFrame, client.right, client.bottom);
    g_balance.rendered = g_balance.zoomed ? DuplicateAs24(g_balance.zoomed) : nullptr;
    if (!g_balance.rendered) {
        FreeBalancePreview();
        return false;
    }
    g_balance.preview = control;
    g_balance.previewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BalancePreviewWndProc)));
    return true;
}

// Writes the dialog's values into the view's record and tables under the
// view's mutex, and shows them.
void StoreBalance() {
    // This is null when the window no longer shows the camera the dialog opened for, and the
    // values are then dropped.
    ViewContext* view = LiveView();
    if (!view) return;
    {
        ViewLock lock(view);
        CameraRecord& r = view->record;
        r.colorBalanceOn = g_balance.on;
        std::memcpy(r.colorBalance, g_balance.values, sizeof r.colorBalance);
        // With the balance off, only the flag and the values change, and the view's tables keep
        // their last contents.
        if (g_balance.on)
            BuildColorTables(view->colorTables[3], r.colorBalance[3], r.colorBalance[4], r.colorBalance[0],
                             r.colorBalance[1], r.colorBalance[2], view->colorTables[0], view->colorTables[1],
                             view->colorTables[2]);
    }
    RefreshView(g_balance.viewWindow);
}

void InitBalanceDialog(HWND dialog, ViewContext* view) {
    RECT r;
    GetWindowRect(dialog, &r);
    // Centres the dialog on the primary screen, whatever its owner.
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    g_balance.dialog = dialog;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(view));
    for (int i = 0; i < 5; ++i) {
        const int limit = i < 3 ? kBalanceLimit : kAdjustLimit;
        SendDlgItemMessageA(dialog, kSpins[i], WM_SPIN_SETRANGE, 0, MAKELPARAM(-limit, limit));
        // The value is sent as its low 16 bits, so -5 goes as 0xFFFB.
        SendDlgItemMessageA(dialog, kSpins[i], WM_SPIN_SETVALUE, static_cast<WPARAM>(g_balance.values[i] & 0xFFFF), 1);
        ShowValue(dialog, kSpins[i], g_balance.values[i]);
    }
    CheckDlgButton(dialog, Z360_IDC_BAL_ON, g_balance.on ? BST_CHECKED : BST_UNCHECKED);
    EnableBalanceControls(dialog);
    // Without a preview the spins and OK still work; only painting is skipped.
    if (!SetupBalancePreview(dialog, view)) return;
    RenderBalancePreview();
}

int SpinIndex(int id) {
    for (int i = 0; i < 5; ++i)
        if (kSpins[i] == id) return i;
    return -1;
}

}  // namespace

HWND BalanceDialogWindow() { return g_balance.dialog; }

// A null window closes the dialog whatever view it serves; otherwise only that view's dialog is
// closed. WM_DESTROY clears the state, not this function.
void CloseBalanceDialog(HWND viewWindow) {
    if (viewWindow && g_balance.viewWindow != viewWindow) return;
    if (g_balance.dialog && IsWindow(g_balance.dialog)) DestroyWindow(g_balance.dialog);
}

void OpenBalanceDialog(ViewContext* view) {
    // A dialog that is already open is raised and shown even when it serves another view, and view
    // is not looked at.
    if (g_balance.dialog && IsWindow(g_balance.dialog)) {
        SetWindowPos(g_balance.dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        return;
    }
    if (!view) return;
    InitColorBalanceTables();
    // Must run before the state is reset, which would otherwise lose the previous preview's DIBs
    // and the control's saved procedure.
    FreeBalancePreview();
    g_balance = BalanceState{};
    g_balance.viewWindow = view->viewWindow;
    g_balance.camera = view->record;
    g_balance.on = view->record.colorBalanceOn ? 1 : 0;
    std::memcpy(g_balance.values, view->record.colorBalance, sizeof g_balance.values);
    // Stored values outside the dialog's ranges are shown (and kept) within
    // them.
    ClampBalanceValues(g_balance.values);
    // A host-fed view that has its own owner window gets the dialog under that owner; any other
    // view has it under the frame window.
    HWND owner = view->hostFed && view->dialogOwner ? view->dialogOwner : g_frameWindow;
    if (!FittedCreateDialog(g_languageLibrary, Z360_DLG_BALANCE, owner, BalanceDlgProc,
                            reinterpret_cast<LPARAM>(view))) {
        FreeBalancePreview();
        g_balance.dialog = nullptr;
    }
}

INT_PTR CALLBACK BalanceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // A nonzero brush answers the message at once; every other message goes to the switch.
    if (INT_PTR brush = LightGreyDialogColor(message, wParam)) return brush;
    switch (message) {
        case WM_INITDIALOG: InitBalanceDialog(dialog, reinterpret_cast<ViewContext*>(lParam)); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int index = SpinIndex(id);
            if (index >= 0) {
                const int value = static_cast<int>(SendDlgItemMessageA(dialog, id, WM_SPIN_GETVALUE, 0, 0));
                ShowValue(dialog, id, value);
                // Each step is kept in the state, so the render at the end of the press and a
                // later OK use the last value.
                g_balance.values[index] = value;
                // A step reports its value; the end of the press reports 0.
                if (lParam == 0) RenderBalancePreview();
                return TRUE;
            }
            switch (id) {
                case Z360_IDC_BAL_ON:
                    g_balance.on = IsDlgButtonChecked(dialog, Z360_IDC_BAL_ON) == BST_CHECKED ? 1 : 0;
                    EnableBalanceControls(dialog);
                    RenderBalancePreview();
                    return TRUE;
                case IDOK:
                    StoreBalance();
                    DestroyWindow(dialog);
                    return TRUE;
                // Cancel only destroys the dialog, because the view's record was never touched.
                case IDCANCEL: DestroyWindow(dialog); return TRUE;
                default: return FALSE;
            }
        }
        case WM_DESTROY:
            // Guarded so that only the current dialog clears the shared state.
            if (g_balance.dialog == dialog) {
                FreeBalancePreview();
                g_balance.dialog = nullptr;
                g_balance.viewWindow = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

// Paints rendered at the control's top left while both frames exist. Other messages, and WM_PAINT
// without frames, go to the saved procedure, or to DefWindowProcA when there is none.
LRESULT CALLBACK BalancePreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && g_balance.zoomed && g_balance.rendered) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        LockedDib picture(g_balance.rendered);
        if (picture.valid())
            SetDIBitsToDevice(dc, 0, 0, picture.layout().width, picture.layout().height, 0, 0, 0,
                              picture.layout().height, picture.layout().bits,
                              reinterpret_cast<BITMAPINFO*>(picture.block()), DIB_RGB_COLORS);
        EndPaint(window, &ps);
        return 0;
    }
    WNDPROC previous = g_balance.previewProc;
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
}
