// "Brenvik DIB Show Color": a colour swatch that reports clicks.
#include <windows.h>

#include "imagelib/controls.h"
#include "imagelib/controls_internal.h"

namespace qvdib {

// The colour itself lives in window long 0 (black at creation).
LRESULT CALLBACK ShowColorWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SHOWCOLOR_GET:
            // Only the COLORREF part of the stored value is returned; 0 means black.
            return static_cast<LRESULT>(static_cast<COLORREF>(GetWindowLongPtrA(window, 0)));
        case WM_SHOWCOLOR_SET:
        case WM_SHOWCOLOR_SETALT:
            // Both set messages do the same; the new colour shows on the next paint, without
            // erasing.
            SetWindowLongPtrA(window, 0, static_cast<LONG_PTR>(static_cast<COLORREF>(lParam)));
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
            // Posted, so the parent sees the click only after its queue is pumped; lParam is
            // always 0.
            PostMessageA(GetParent(window), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)), 0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT r;
            GetClientRect(window, &r);
            // Shrinking the rect by one leaves a one-pixel frame in the class background around
            // the colour.
            InflateRect(&r, -1, -1);
            HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(window, 0)));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            EndPaint(window, &ps);
            return 0;
        }
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace qvdib
