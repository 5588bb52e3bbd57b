// The image library's window classes, registered when QvDib7 is loaded,
// so that dialogs of every module can place them by class name, and the
// messages they answer.
#pragma once

#include <windows.h>

#include "imagelib/qvdib7.h"

#define QVDIB_CLASS_ACTIVEX_CHILD "Only Activex Child"
#define QVDIB_CLASS_PROGRESS      "Brenvik DIB Progress"
#define QVDIB_CLASS_GRADIENT      "Brenvik Gradient"
#define QVDIB_CLASS_PAINT_DIB     "Brenvik Paint DIB"
#define QVDIB_CLASS_SPIN          "Brenvik DIB Spin"
#define QVDIB_CLASS_PREVIEW       "Brenvik Preview DIB"
#define QVDIB_CLASS_SHOW_COLOR    "Brenvik DIB Show Color"

// Spin control. Notifications to the parent are WM_COMMAND with wParam =
// the control id and lParam = the new value after a step, 1 after an
// accepted WM_SPIN_SETVALUE, 0 when the mouse button is released.
#define WM_SPIN_SETVALUE    1025  // wParam: value (low 16 bits, signed); lParam != 0: even if unchanged
#define WM_SPIN_GETVALUE    1026  // result: the value, sign-extended
#define WM_SPIN_SETWRAP     1027  // wParam != 0: wrap at the limits
#define WM_SPIN_SETRANGE    1028  // lParam: MAKELPARAM(minimum, maximum), signed 16-bit
#define SPIN_TIMER_ID       1030

// Progress bar: "n %" over a yellow and blue bar.
#define WM_PROGRESS_SETPERCENT 1025  // wParam: percent; lParam != 0: repaint even if unchanged

// DIB display: style bit 0 draws the picture unscaled at the top left.
#define WM_PAINTDIB_SETDIB         1025  // wParam: DibHandle or NULL (kept locked, not owned)
#define WM_PAINTDIB_RESETPALETTE   1026

// Square thumbnail preview. Clicks come back as WM_COMMAND (control id,
// MAKELPARAM(x, y) relative to the picture's top-left corner).
#define WM_PREVIEW_GETDIB     2096  // result: the preview DibHandle (owned by the control)
#define WM_PREVIEW_SETSOURCE  2100  // wParam: source DibHandle (not kept); result 1 when fitted
#define WM_PREVIEW_GETSTATE   2101  // result: the control's PreviewState
#define WM_PREVIEW_SETCURSOR  2102  // wParam: show the preview cursor over the control

// Gradient preview: the gradient over a checkerboard of 4 x 4 squares,
// stretched over the control. A click sends WM_COMMAND (control id, 0) to
// the parent unless the style has bit 0 set. The creation parameter is the
// first gradient shown.
#define WM_GRADIENT_SET     1027  // lParam: GradientRecord (kept, not owned); hue shift back to 0
#define WM_GRADIENT_SETHUE  1028  // lParam: address of a float hue shift (0 ... 1)

// Colour swatch. A click posts WM_COMMAND (control id, 0) to the parent.
#define WM_SHOWCOLOR_GET     1124
#define WM_SHOWCOLOR_SET     1125  // lParam: COLORREF
#define WM_SHOWCOLOR_SETALT  1126  // lParam: COLORREF

// The state behind WM_PREVIEW_GETSTATE.
typedef struct PreviewState {
    DibHandle preview;    // 24 bits, owned by the control
    RECT client;          // the client rectangle at creation
    int previewWidth;
    int previewHeight;
    int offsetX;          // of the preview inside the square
    int offsetY;
    int side;             // the square: the smaller of the client's width and height
    HWND parent;          // taken when the button is released
    HWND window;
    int cursorSwitch;
} PreviewState;

#ifdef __cplusplus
extern "C" {
#endif

// A hidden child of `sibling`'s parent that hands every message to
// `procedure` (its non-zero results stand; the rest goes to the default
// procedure); `parameter` is kept as the window's GWLP_USERDATA. NULL when
// the window cannot be made.
HWND __stdcall CreateActivexChild(HWND sibling, LPVOID parameter, WNDPROC procedure);

#ifdef __cplusplus
}
#endif
