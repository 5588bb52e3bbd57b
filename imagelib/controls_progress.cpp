// "Brenvik DIB Progress": a bar that shows "n %" in blue on yellow over the
// filled part and in yellow on blue over the rest.
#include <windows.h>

#include <cstdio>

#include "imagelib/controls.h"
#include "imagelib/controls_internal.h"
#include "imagelib/controls_logic.h"

namespace qvdib {
namespace {

// The last percent set; it is both drawn as text and used to find where the bar ends.
struct ProgressState {
    int percent;
};

const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);

void PaintProgress(HWND window, HDC dc, const ProgressState* s) {
    RECT client;
    GetClientRect(window, &client);
    char text[24];
    int n = snprintf(text, sizeof text, "%d %%", s->percent);
    // snprintf gives the length it wanted to write, so n is clamped to the 23 characters the
    // buffer holds.
    if (n < 0) n = 0;
    if (n >= static_cast<int>(sizeof text)) n = sizeof text - 1;
    SIZE size{};
    GetTextExtentPoint32A(dc, text, n, &size);
    int x = (client.right - size.cx) / 2;
    int y = (client.bottom - size.cy) / 2;
    // The x where the filled part ends; in the tests 50 percent of a 200-wide bar ends at 100.
    int split = ProgressSplit(s->percent, client.right);
    // Two opaque, clipped passes of the same text, so that its colour
    // changes exactly where the bar ends.
    RECT done = {0, 0, split, client.bottom};
    SetBkColor(dc, kYellow);
    SetTextColor(dc, kBlue);
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, n, nullptr);
    RECT rest = {split, 0, client.right, client.bottom};
    SetBkColor(dc, kBlue);
    SetTextColor(dc, kYellow);
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, n, nullptr);
}

}  // namespace

LRESULT CALLBACK DibProgressWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return NewControlState<ProgressState>(window) ? 0 : -1;
    ProgressState* s = ControlState<ProgressState>(window);
    if (!s) return DefWindowProcA(window, msg, wParam, lParam);
    switch (msg) {
        case WM_PROGRESS_SETPERCENT: {
            int percent = static_cast<int>(wParam);
            // An unchanged percent returns 1 without painting unless lParam forces a repaint.
            if (percent == s->percent && lParam == 0) return 1;
            s->percent = percent;
            InvalidateRect(window, nullptr, FALSE);
            // UpdateWindow paints before the message returns, so the bar is redrawn before the
            // sender continues.
            UpdateWindow(window);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            PaintProgress(window, dc, s);
            EndPaint(window, &ps);
            return 0;
        }
        // Erasing is skipped because the two opaque passes in PaintProgress cover the whole client
        // between them.
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_DESTROY:
            FreeControlState<ProgressState>(window);
            return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace qvdib
