// "Brenvik DIB Spin": an up/down button pair that steps a signed 16-bit
// value, faster the longer a half is held.
#include <windows.h>

#include <cstdint>

#include "imagelib/controls.h"
#include "imagelib/controls_internal.h"
#include "imagelib/controls_logic.h"

namespace qvdib {
namespace {

// Bits of SpinState::flags; the two pressed bits are never set together, since Press clears both
// before setting one.
enum : uint8_t {
    kDisabled = 1 << 0,
    kOutside = 1 << 2,    // the pointer left the pressed half
    kLowerPressed = 1 << 3,
    kUpperPressed = 1 << 4,
};

// State of one spin control; the value may lie outside minimum..maximum after WM_SPIN_SETVALUE,
// and ticks counts timer ticks since the current press began.
struct SpinState {
    HWND window;
    int32_t wrap;
    int16_t minimum;
    int16_t maximum;
    int16_t value;
    uint8_t flags;
    int32_t timerRunning;
    int32_t pressed;
    int32_t ticks;
};

const COLORREF kShadow = RGB(128, 128, 128);
const COLORREF kDisabledArrow = RGB(0, 0, 255);

// The face of one half, inside the black outline and the middle line.
RECT HalfRect(HWND window, bool lower) {
    RECT r;
    GetClientRect(window, &r);
    // Example: a 20 x 40 client gives a middle of 20, an upper face from 1,1 to 19,20 and a lower
    // face from 1,21 to 19,39.
    int middle = r.bottom / 2;
    if (lower)
        return RECT{1, middle + 1, r.right - 1, r.bottom - 1};
    return RECT{1, 1, r.right - 1, middle};
}

void InvalidateHalf(SpinState* s, bool lower, bool now) {
    RECT r = HalfRect(s->window, lower);
    InvalidateRect(s->window, &r, FALSE);
    // now forces the paint before returning, so a press shows sunken before its first step.
    if (now) UpdateWindow(s->window);
}

void StopTimer(SpinState* s) {
    KillTimer(s->window, SPIN_TIMER_ID);
    s->timerRunning = 0;
}

void SpinStep(SpinState* s) {
    // The step grows with the ticks held and is negated for the lower half; the tests expect 1 for
    // the press and the first three timer ticks, rising to 200 by the 37th tick.
    int step = SpinStepSize(s->ticks);
    if (s->flags & kLowerPressed) step = -step;
    int old = s->value;
    SpinStepResult r = SpinAdvance(old, step, s->minimum, s->maximum, s->wrap != 0);
    s->value = static_cast<int16_t>(r.value);
    // SpinAdvance decides clamping or wrapping at the limits and whether the timer stops or a beep
    // sounds.
    if (r.stopTimer) StopTimer(s);
    if (r.beep) MessageBeep(0);
    // The parent hears only of a changed value; the tests see it as the lParam of a WM_COMMAND.
    if (s->value != old) NotifyParent(s->window, s->value);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
    // Each line gets its own pen, deselected and deleted before returning.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A button face: raised with a white highlight top and left and a
// two-pixel grey shadow bottom and right; sunken with a grey top-left line.
void DrawSpinBevel(HDC dc, const RECT& r, bool sunken) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    if (sunken) {
        Line(dc, r.left, r.bottom - 1, r.left, r.top, kShadow);
        Line(dc, r.left, r.top, r.right, r.top, kShadow);
        return;
    }
    Line(dc, r.left, r.bottom - 1, r.left, r.top, RGB(255, 255, 255));
    Line(dc, r.left, r.top, r.right, r.top, RGB(255, 255, 255));
    // Two rows and two columns of shadow, 1 and 2 pixels in from the bottom and right edges.
    for (int i = 1; i <= 2; ++i) {
        Line(dc, r.left, r.bottom - i, r.right, r.bottom - i, kShadow);
        Line(dc, r.right - i, r.top, r.right - i, r.bottom, kShadow);
    }
}

// A triangle 7 pixels wide and 3 high centred in the half, pointing up or
// down; outlined in white and blue when the control is disabled.
void DrawSpinArrow(HDC dc, const RECT& r, bool up, bool disabled, int shift) {
    // shift is 1 when the half is sunken, moving the arrow one pixel right and down.
    int cx = (r.left + r.right) / 2 + shift;
    int cy = (r.top + r.bottom) / 2 + shift;
    // Rows from the base to the tip: 7, 5 and 3 pixels.
    int baseY = up ? cy + 1 : cy - 1;
    int dir = up ? -1 : 1;
    if (!disabled) {
        for (int row = 0; row < 3; ++row) {
            // half goes 3, 2, 1 and the end x is exclusive, giving rows of 7, 5 and 3 pixels.
            int half = 3 - row;
            Line(dc, cx - half, baseY + dir * row, cx + half + 1, baseY + dir * row, RGB(0, 0, 0));
        }
        return;
    }
    // A four-point outline of the same triangle: its base 3 to either side of the centre and its
    // far edge 1 to either side, two rows toward the tip.
    POINT pts[4] = {{cx - 3, baseY}, {cx + 3, baseY}, {cx + 1, baseY + 2 * dir},
                    {cx - 1, baseY + 2 * dir}};
    // The white outline is drawn first, one pixel right and down, then the blue one over it at the
    // true position.
    for (int pass = 0; pass < 2; ++pass) {
        COLORREF colour = pass == 0 ? RGB(255, 255, 255) : kDisabledArrow;
        int off = pass == 0 ? 1 : 0;
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, pts[3].x + off, pts[3].y + off, nullptr);
        for (const POINT& p : pts) LineTo(dc, p.x + off, p.y + off);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
}

void PaintSpin(SpinState* s, HDC dc) {
    RECT client;
    GetClientRect(s->window, &client);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // The stock light grey brush and black pen draw the face and its black outline in one call.
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    int middle = client.bottom / 2;
    Line(dc, 0, middle, client.right, middle, RGB(0, 0, 0));
    bool disabled = (s->flags & kDisabled) != 0;
    for (int half = 0; half < 2; ++half) {
        bool lower = half == 1;
        RECT r = HalfRect(s->window, lower);
        uint8_t pressedBit = lower ? kLowerPressed : kUpperPressed;
        // A pressed half looks raised again while the pointer is outside it.
        bool sunken = (s->flags & pressedBit) && !(s->flags & kOutside);
        DrawSpinBevel(dc, r, sunken);
        DrawSpinArrow(dc, r, !lower, disabled, sunken ? 1 : 0);
    }
}

void Press(SpinState* s, LPARAM lParam) {
    // Each press restarts acceleration from the first step size and any running timer.
    s->ticks = 0;
    if (s->timerRunning) StopTimer(s);
    SetTimer(s->window, SPIN_TIMER_ID, 100, nullptr);
    RECT client;
    GetClientRect(s->window, &client);
    // A y exactly on the middle line counts as the upper half.
    bool lower = static_cast<short>(HIWORD(lParam)) > client.bottom / 2;
    s->flags = static_cast<uint8_t>((s->flags & ~(kLowerPressed | kUpperPressed | kOutside)) |
                                    (lower ? kLowerPressed : kUpperPressed));
    s->timerRunning = 1;
    s->pressed = 1;
    InvalidateHalf(s, lower, true);
    // The press itself makes one step; the timer makes the rest.
    SpinStep(s);
    // Capture keeps button-up and mouse moves coming while the pointer is outside the control.
    SetCapture(s->window);
}

}  // namespace

LRESULT CALLBACK DibSpinWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        SpinState* s = NewControlState<SpinState>(window);
        if (!s) return -1;
        s->window = window;
        // A new control's maximum is 100; the disabled bit mirrors a WS_DISABLED style given at
        // creation.
        s->maximum = 100;
        if (GetWindowLongA(window, GWL_STYLE) & WS_DISABLED) s->flags |= kDisabled;
        return 0;
    }
    SpinState* s = ControlState<SpinState>(window);
    if (!s) return DefWindowProcA(window, msg, wParam, lParam);
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            Press(s, lParam);
            return 0;
        case WM_TIMER:
            if (wParam != SPIN_TIMER_ID) break;
            SpinStep(s);
            // ticks is raised after the step, so the first timer tick still uses the press's step
            // size.
            s->ticks++;
            return 0;
        case WM_MOUSEMOVE: {
            // Moves matter only during a press; the half is repainted only when the pointer
            // crosses its edge, and stepping goes on outside it.
            if (!(s->flags & (kLowerPressed | kUpperPressed))) return 0;
            bool lower = (s->flags & kLowerPressed) != 0;
            RECT r = HalfRect(window, lower);
            POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            bool outside = !PtInRect(&r, p);
            if (outside != ((s->flags & kOutside) != 0)) {
                s->flags = static_cast<uint8_t>(outside ? s->flags | kOutside : s->flags & ~kOutside);
                InvalidateHalf(s, lower, false);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            ReleaseCapture();
            s->ticks = 0;
            s->pressed = 0;
            StopTimer(s);
            // Every button-up reports 0 to the parent, even when the value did not change.
            NotifyParent(window, 0);
            if (s->flags & (kLowerPressed | kUpperPressed))
                InvalidateHalf(s, (s->flags & kLowerPressed) != 0, false);
            s->flags &= static_cast<uint8_t>(~(kLowerPressed | kUpperPressed | kOutside));
            return 0;
        }
        case WM_CANCELMODE:
            // The press is over without a button release (a dialog or menu
            // took the mouse): stop stepping as well.
            if (s->flags & (kLowerPressed | kUpperPressed))
                InvalidateHalf(s, (s->flags & kLowerPressed) != 0, false);
            s->flags &= static_cast<uint8_t>(~(kLowerPressed | kUpperPressed | kOutside));
            s->pressed = 0;
            StopTimer(s);
            ReleaseCapture();
            return 0;
        case WM_ENABLE:
            // A nonzero wParam enables; the arrows are redrawn at once in the matching look.
            s->flags = static_cast<uint8_t>(wParam ? s->flags & ~kDisabled : s->flags | kDisabled);
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
            return 0;
        case WM_SETFOCUS:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            PaintSpin(s, dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_SPIN_SETVALUE: {
            // The low word is read as signed, so the word of -7 comes back as -7.
            int16_t value = static_cast<int16_t>(LOWORD(wParam));
            // An unchanged value does nothing unless lParam is nonzero.
            if (value == s->value && lParam == 0) return 0;
            s->value = value;
            // A value outside the range is still stored but not reported; a report carries 1, not
            // the value.
            if (value >= s->minimum && value <= s->maximum) NotifyParent(window, 1);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case WM_SPIN_GETVALUE:
            return static_cast<LRESULT>(s->value);
        case WM_SPIN_SETWRAP:
            s->wrap = wParam != 0;
            return 1;
        case WM_SPIN_SETRANGE: {
            int16_t lo = static_cast<int16_t>(LOWORD(lParam));
            int16_t hi = static_cast<int16_t>(HIWORD(lParam));
            // SpinNormalizeRange adjusts the pair; the tests expect 5..5 to become 0..100.
            SpinNormalizeRange(&lo, &hi);
            s->minimum = lo;
            s->maximum = hi;
            // The current value is clamped into the new range without notifying the parent.
            if (s->value < lo) s->value = lo;
            if (s->value > hi) s->value = hi;
            InvalidateRect(window, nullptr, FALSE);
            return 1;
        }
        case WM_DESTROY:
            // The timer is killed here in case the window goes while a press is held.
            KillTimer(window, SPIN_TIMER_ID);
            FreeControlState<SpinState>(window);
            return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace qvdib
