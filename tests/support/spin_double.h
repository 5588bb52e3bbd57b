// A stand-in for the image library's spin control ("Brenvik DIB Spin") in
// test processes that do not load the image library: it keeps a value and
// a range and notifies its parent as the real control does for the
// messages below. Registered process-wide, so the language library's
// dialogs can place it.
#pragma once

#include <windows.h>

namespace zentri_test {

constexpr UINT kSpinSetValue = WM_USER + 1;
constexpr UINT kSpinGetValue = WM_USER + 2;
constexpr UINT kSpinSetRange = WM_USER + 4;

struct SpinDoubleState {
    short minimum = 0;
    short maximum = 100;
    short value = 0;
};

inline LRESULT CALLBACK SpinDoubleWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* s = reinterpret_cast<SpinDoubleState*>(GetWindowLongPtrA(w, 0));
    switch (m) {
        case WM_CREATE:
            SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new SpinDoubleState));
            return 0;
        case WM_DESTROY:
            delete s;
            SetWindowLongPtrA(w, 0, 0);
            return 0;
        case kSpinSetValue:
            s->value = static_cast<short>(LOWORD(wp));
            if (s->value >= s->minimum && s->value <= s->maximum)
                SendMessageA(GetParent(w), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(w)), 1);
            return 0;
        case kSpinGetValue:
            return s->value;
        case kSpinSetRange: {
            const short lo = static_cast<short>(LOWORD(lp));
            const short hi = static_cast<short>(HIWORD(lp));
            s->minimum = lo < hi ? lo : 0;
            s->maximum = lo < hi ? hi : 100;
            if (s->value < s->minimum) s->value = s->minimum;
            if (s->value > s->maximum) s->value = s->maximum;
            return 1;
        }
        default:
            return DefWindowProcA(w, m, wp, lp);
    }
}

// Registers the class unless the process has one (the image library's,
// once it registers its controls). Tests drive either through the
// messages above only.
inline bool RegisterSpinDouble() {
    WNDCLASSA wc = {};
    if (GetClassInfoA(GetModuleHandleA(nullptr), "Brenvik DIB Spin", &wc)) return true;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = SpinDoubleWndProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "Brenvik DIB Spin";
    return RegisterClassA(&wc) != 0;
}

}  // namespace zentri_test
