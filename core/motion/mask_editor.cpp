/*
 * Runs a single full-screen, topmost popup that shows a 24-bit copy of a view's frame, with a
 * modeless dialog created from its WM_CREATE. All state lives in the one global g_editor. Mouse
 * drags fill the cell grid and reshade the shown copy. OK stores the mask file through
 * SaveMotionMask and then hands the mask and sensitivity to the view that still shows the same
 * camera, under that view's mutex. Either button ends in DestroyWindow, and WM_DESTROY frees the
 * state, which lets the next open go ahead.
 */
#include "core/motion/mask_editor.h"

#include <windowsx.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/motion/mask_cells.h"
#include "core/motion/motion_detector.h"
#include "core/motion/motion_frame.h"
#include "core/motion/motion_handoff.h"
#include "core/motion/motion_mask_file.h"
#include "core/picture/dib_blocks.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/storage/file_errors.h"
#include "core/view/dialog_colors.h"
#include "core/view/dialog_keys.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/record_text.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// Must equal the name the window class is registered under, since CreateWindowExA finds the class
// by this string.
constexpr char kEditorClass[] = "Halvornik Motion Mask";
// The spin's range. A record sensitivity outside it is replaced by the default when the editor
// opens.
constexpr int kEditorMinSensitivity = 5;
constexpr int kEditorMaxSensitivity = 80;

// Which button began the current drag: Mask for the left, Unmask for the right, None while no drag
// is under way.
enum class Drag { None, Mask, Unmask };

struct MaskEditor {
    HWND window = nullptr;
    HWND dialog = nullptr;
    HWND viewWindow = nullptr;
    CameraRecord camera{};  // the record at opening: the mask file's type and name
    // shown is what Paint draws. clean is the frame as opened and is passed to the shading with
    // it, so unmasked blocks get their pixels back.
    DibHandle shown = nullptr;
    DibHandle clean = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    int columns = 0;
    int rows = 0;
    // columns x rows bytes, top row first, 1 masked. Allocated zeroed when the editor opens.
    std::unique_ptr<uint8_t[]> cells;
    int sensitivity = kDefaultMotionSensitivity;
    // The window covers the whole screen, so client coordinates run 0..screenWidth and ToPicture
    // scales them down to the frame.
    int screenWidth = 0;
    int screenHeight = 0;
    Drag drag = Drag::None;
    // Client coordinates of the drag's start and current end; they are converted to picture
    // positions only on release.
    POINT from{};
    POINT to{};
};

MaskEditor g_editor;

// Leaves window and dialog alone. WM_DESTROY and the failed-create path clear those themselves.
void FreeEditor() {
    FreeDib(g_editor.shown);
    FreeDib(g_editor.clean);
    g_editor.shown = g_editor.clean = nullptr;
    g_editor.cells.reset();
    g_editor.viewWindow = nullptr;
    g_editor.drag = Drag::None;
}

// Multiplied as size_t so a large grid cannot overflow int.
size_t CellCount() { return static_cast<size_t>(g_editor.columns) * static_cast<size_t>(g_editor.rows); }

// The view the editor was opened on, reached through its window while that
// window still shows the camera the mask is for: the view may have been
// reloaded (its context freed and made anew) or given another camera while
// the editor was open.
ViewContext* LiveView() {
    HWND window = g_editor.viewWindow;
    auto* view = window && IsWindow(window) ? reinterpret_cast<ViewContext*>(GetWindowLongPtrA(window, 0)) : nullptr;
    // A view asked to stop counts as gone.
    if (!view || view->stopRequest) return nullptr;
    const CameraRecord& r = view->record;
    // Camera type and the stored address field decide identity. A new context of the same camera
    // in that window is accepted, while one of another camera is not.
    if (r.cameraType != g_editor.camera.cameraType ||
        std::memcmp(r.macText, g_editor.camera.macText, sizeof r.macText) != 0)
        return nullptr;
    return view;
}

void Reshade() {
    ShadeMaskedBlocks(g_editor.shown, g_editor.clean, g_editor.cells.get(), g_editor.columns, g_editor.rows);
}

// Scales a screen point to the frame with 64-bit products. On a 1920 x 1080 screen with a 320 x
// 240 frame, (960, 540) maps to (160, 120). A zero screen size divides by 1 instead.
POINT ToPicture(POINT p) {
    const int sw = g_editor.screenWidth > 0 ? g_editor.screenWidth : 1;
    const int sh = g_editor.screenHeight > 0 ? g_editor.screenHeight : 1;
    return POINT{static_cast<LONG>(static_cast<long long>(p.x) * g_editor.frameWidth / sw),
                 static_cast<LONG>(static_cast<long long>(p.y) * g_editor.frameHeight / sh)};
}

void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    LockedDib picture(g_editor.shown);
    if (picture.valid()) {
        // The picture is only enlarged here, and COLORONCOLOR keeps each screen pixel a copy of
        // one picture pixel, so shaded blocks show their exact colour.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, 0, 0, g_editor.screenWidth, g_editor.screenHeight, 0, 0, g_editor.frameWidth,
                      g_editor.frameHeight, picture.layout().bits, reinterpret_cast<BITMAPINFO*>(picture.block()),
                      DIB_RGB_COLORS, SRCCOPY);
    }
    if (g_editor.drag != Drag::None) {
        // The rubber band is blue for masking and green for unmasking. NULL_BRUSH draws only its
        // outline, and the old objects go back into the DC before the pen is deleted.
        HPEN pen = CreatePen(PS_SOLID, 1, g_editor.drag == Drag::Mask ? RGB(0, 0, 255) : RGB(0, 255, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, g_editor.from.x, g_editor.from.y, g_editor.to.x, g_editor.to.y);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    EndPaint(window, &ps);
}

void StartDrag(HWND window, Drag kind, LPARAM lParam) {
    // Capture lets the button-up arrive even when it is released outside the window. from and to
    // start equal, so a plain click fills the blocks around one point.
    SetCapture(window);
    g_editor.drag = kind;
    g_editor.from = g_editor.to = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

void EndDrag(HWND window, Drag kind, LPARAM lParam) {
    // A release of the other button while this drag runs is ignored.
    if (g_editor.drag != kind) return;
    g_editor.to = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The drag is cleared before ReleaseCapture, so the WM_CAPTURECHANGED that release sends finds
    // no drag to cancel.
    g_editor.drag = Drag::None;
    ReleaseCapture();
    FillMaskRect(kind == Drag::Mask ? 1 : 0);
    InvalidateRect(window, nullptr, FALSE);
}

// The dialog over the editor, which is topmost itself: a dialog that is not
// topmost would sit under it, out of the operator's reach.
void KeepDialogOnTop() {
    if (g_editor.dialog && IsWindow(g_editor.dialog))
        SetWindowPos(g_editor.dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The dialog is the active window and its first control has the focus, so
// Enter and Esc reach it.
void GiveDialogTheKeyboard() {
    KeepDialogOnTop();
    GiveKeyboardTo(g_editor.dialog);
}

// Says over the "Mask" dialog which mask file could not be written or
// removed, and why.
void SayMaskFileFailed(DWORD error) {
    char path[MAX_PATH] = "";
    // The path is shown as well as the system's reason. The box takes the dialog's caption and is
    // owned by the dialog, so it appears above it.
    MotionMaskPath(g_editor.camera, path, sizeof path);
    wchar_t caption[128] = L"";
    GetWindowTextW(g_editor.dialog, caption, 128);
    MessageBoxW(g_editor.dialog, DescribeFileError(error, path).c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

void ShowSensitivity(HWND dialog) {
    // Only the editor's copy follows the spin. The record changes only after an OK whose save
    // succeeds.
    const int value = static_cast<int>(SendDlgItemMessageA(dialog, Z360_IDC_SPIN_A, WM_SPIN_GETVALUE, 0, 0));
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dialog, Z360_IDC_SPIN_A_TEXT, text);
    g_editor.sensitivity = value;
}

}  // namespace

bool IsMotionMaskEditorOpen() { return g_editor.window != nullptr; }

HWND MotionMaskEditorWindow() { return g_editor.window; }

void CloseMotionMaskEditor(HWND viewWindow) {
    // A null viewWindow closes whichever editor is open. DestroyWindow's WM_DESTROY frees
    // everything without storing.
    if (viewWindow && g_editor.viewWindow != viewWindow) return;
    if (g_editor.window && IsWindow(g_editor.window)) DestroyWindow(g_editor.window);
}

int OpenMotionMaskEditor(ViewContext* view) {
    // Returns 0 while an editor exists, since g_editor.window is cleared only in WM_DESTROY.
    if (!view || !view->motionDetector || g_editor.window) return 0;
    FreeEditor();
    g_editor.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    g_editor.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // A missing frame gives null copies, which the check below turns into a 0 return.
    g_editor.shown = DuplicateAs24(view->currentFrame);
    g_editor.clean = DuplicateAs24(view->currentFrame);
    {
        // Scoped so the lock on clean is released before the editor goes on.
        LockedDib frame(g_editor.clean);
        if (!g_editor.shown || !frame.valid()) {
            FreeEditor();
            return 0;
        }
        g_editor.frameWidth = frame.layout().width;
        g_editor.frameHeight = frame.layout().height;
    }
    g_editor.columns = MotionBlockCount(g_editor.frameWidth);
    g_editor.rows = MotionBlockCount(g_editor.frameHeight);
    g_editor.viewWindow = view->viewWindow;
    g_editor.camera = view->record;
    CameraRecord& record = view->record;
    // The view's own record is corrected in place when its value lies outside the spin's range.
    if (record.motionSensitivity < kEditorMinSensitivity || record.motionSensitivity > kEditorMaxSensitivity)
        record.motionSensitivity = kDefaultMotionSensitivity;
    g_editor.sensitivity = record.motionSensitivity;

    // The trailing () zeroes the grid, so a fresh editor starts with nothing masked.
    g_editor.cells.reset(new (std::nothrow) uint8_t[CellCount()]());
    if (!g_editor.cells) {
        MessageBeep(0);
        FreeEditor();
        return 0;
    }
    const MotionDetector* detector = view->motionDetector;
    // The detector's mask is shown only when its grid matches this frame's. Otherwise the editor
    // starts empty.
    if (detector->mask() && detector->maskColumns == g_editor.columns && detector->maskRows == g_editor.rows) {
        std::memcpy(g_editor.cells.get(), detector->mask(), CellCount());
        Reshade();
    }

    // g_editor.sensitivity is set before this call because WM_CREATE, run inside it, makes the
    // dialog, and WM_INITDIALOG reads that value.
    HWND window = CreateWindowExA(WS_EX_TOPMOST, kEditorClass, "", WS_POPUP | WS_VISIBLE, 0, 0, g_editor.screenWidth,
                                  g_editor.screenHeight, nullptr, nullptr, g_moduleHandle, nullptr);
    if (!window) {
        FreeEditor();
        // WM_CREATE stored the handle before failing. Clearing it keeps the next open from being
        // refused.
        g_editor.window = nullptr;
        return 0;
    }
    GiveDialogTheKeyboard();
    return 1;
}

LRESULT CALLBACK MotionMaskWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            g_editor.window = window;
            // g_editor.window is set first because WM_INITDIALOG raises that window. Returning -1
            // makes CreateWindowExA fail.
            g_editor.dialog = FittedCreateDialog(g_languageLibrary, Z360_DLG_MASK, window, MotionMaskDlgProc, 0);
            if (!g_editor.dialog) return -1;
            // Its keys (Enter, Esc, Tab) from whatever message loop the
            // host runs.
            FeedDialogKeys(g_editor.dialog);
            return 0;
        case WM_NCHITTEST:
            // Every point counts as client area, so the popup has no caption or border to drag.
            return HTCLIENT;
        // Drawing on the picture leaves the keyboard with the dialog.
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_WINDOWPOSCHANGED:
            KeepDialogOnTop();
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_ACTIVATE:
            // Activated all the same (a click on the task bar, another
            // program going): the keyboard goes on to the dialog.
            if (LOWORD(wParam) != WA_INACTIVE && g_editor.dialog) PostMessageA(window, WM_APP, 0, 0);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_APP:
            if (GetActiveWindow() == window) GiveDialogTheKeyboard();
            return 0;
        case WM_KEYDOWN:
            // Keys that reach the picture act as the dialog's buttons.
            if ((wParam == VK_ESCAPE || wParam == VK_RETURN) && g_editor.dialog) {
                // Posted rather than sent, because OK and Cancel destroy this window and must not
                // run inside its own message.
                PostMessageA(g_editor.dialog, WM_COMMAND, wParam == VK_ESCAPE ? IDCANCEL : IDOK, 0);
                return 0;
            }
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_ERASEBKGND:
            // Paint covers the window with the picture, so skipping the erase avoids a background
            // flash on every drag step.
            return 1;
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_LBUTTONDOWN:
            StartDrag(window, Drag::Mask, lParam);
            return 0;
        case WM_RBUTTONDOWN:
            StartDrag(window, Drag::Unmask, lParam);
            return 0;
        case WM_MOUSEMOVE:
            if (g_editor.drag != Drag::None) {
                g_editor.to = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            EndDrag(window, Drag::Mask, lParam);
            return 0;
        case WM_RBUTTONUP:
            EndDrag(window, Drag::Unmask, lParam);
            return 0;
        case WM_CAPTURECHANGED:
            // Losing capture to another window drops the drag without filling any block.
            if (g_editor.drag != Drag::None && reinterpret_cast<HWND>(lParam) != window) {
                g_editor.drag = Drag::None;
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_DESTROY:
            // Only the editor's own window clears the shared state. Clearing window makes
            // IsMotionMaskEditorOpen false again.
            if (g_editor.window == window) {
                StopDialogKeys(g_editor.dialog);
                FreeEditor();
                g_editor.window = nullptr;
                g_editor.dialog = nullptr;
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

INT_PTR CALLBACK MotionMaskDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // When the helper returns a nonzero brush, the message is answered with it.
    if (INT_PTR brush = LightGreyDialogColor(message, wParam)) return brush;
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessageA(dialog, Z360_IDC_SPIN_A, WM_SPIN_SETRANGE, 0,
                                MAKELPARAM(kEditorMinSensitivity, kEditorMaxSensitivity));
            SendDlgItemMessageA(dialog, Z360_IDC_SPIN_A, WM_SPIN_SETVALUE, static_cast<WPARAM>(g_editor.sensitivity), 1);
            // The editor comes to the top, and the dialog stays above it.
            SetWindowPos(g_editor.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case Z360_IDC_SPIN_A:
                    // The spin reports each change of value through this command.
                    ShowSensitivity(dialog);
                    return TRUE;
                case Z360_IDC_DEFAULT:
                    SendDlgItemMessageA(dialog, Z360_IDC_SPIN_A, WM_SPIN_SETVALUE, kDefaultMotionSensitivity, 1);
                    return TRUE;
                case IDOK:
                    // A mask that could not be stored was said; the editor
                    // stays open with it, and the record keeps its
                    // sensitivity until a save succeeds.
                    if (!SaveMotionMask()) return TRUE;
                    // When the view is gone or shows another camera, the record is left unchanged.
                    if (ViewContext* view = LiveView()) view->record.motionSensitivity = g_editor.sensitivity;
                    DestroyWindow(g_editor.window);
                    return TRUE;
                case IDCANCEL:
                    // Nothing is stored; WM_DESTROY drops the drawn cells.
                    DestroyWindow(g_editor.window);
                    return TRUE;
                default:
                    return FALSE;  // "Invert Mask" has no action
            }
        default:
            return FALSE;
    }
}

void FillMaskRect(int fill) {
    // Nothing to fill before the grid exists.
    if (!g_editor.cells) return;
    const POINT a = ToPicture(g_editor.from);
    const POINT b = ToPicture(g_editor.to);
    // fill is narrowed to 0 or 1. A left drag over picture 100..130 x 60..80 sets blocks 12..16 x
    // 7..10 to 1.
    FillMaskBlocks(g_editor.cells.get(), g_editor.columns, g_editor.rows, a.x, a.y, b.x, b.y,
                   static_cast<uint8_t>(fill ? 1 : 0));
    Reshade();
}

bool SaveMotionMask() {
    // Without a grid there is nothing to store, and OK closes.
    if (!g_editor.cells) return true;
    char name[64];
    // A record that yields no file name stores nothing. The save still returns true, so the editor
    // closes.
    if (!MotionMaskFileName(g_editor.camera, name, sizeof name)) return true;
    // A grid with no masked block removes the file instead of writing it.
    const bool empty = !AnyMaskedBlock(g_editor.cells.get(), g_editor.columns, g_editor.rows);
    DWORD error = 0;
    const bool stored =
        empty ? DeleteMotionMaskFile(g_editor.camera, &error)
              : WriteMotionMaskFile(g_editor.camera, g_editor.frameWidth, g_editor.frameHeight, g_editor.cells.get(),
                                    &error);
    if (!stored) {
        // The earlier file is as it was, and so is the detector's mask.
        SayMaskFileFailed(error);
        return false;
    }
    // The file is stored even when no live view remains to take the mask.
    ViewContext* view = LiveView();
    if (!view) return true;
    std::unique_ptr<uint8_t[]> mask;
    if (!empty) {
        // The copy is made before the view mutex is taken, so the lock covers only the handoff.
        mask.reset(new (std::nothrow) uint8_t[CellCount()]);
        // Stored; without memory for its copy the detector takes the file
        // when it is next made.
        if (!mask) return true;
        std::memcpy(mask.get(), g_editor.cells.get(), CellCount());
    }
    // The detector is read under the mutex, because the view may have dropped it. SetMask takes
    // ownership of the copy.
    WithViewMutex(*view, [&] {
        MotionDetector* detector = view->motionDetector;
        if (!detector) return;
        if (empty)
            detector->DropMask();
        else
            detector->SetMask(std::move(mask), g_editor.columns, g_editor.rows, g_editor.frameWidth,
                              g_editor.frameHeight, g_editor.camera.cameraType);
    });
    return true;
}
