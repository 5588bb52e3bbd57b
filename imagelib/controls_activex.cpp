// "Only Activex Child": a hidden child window that hands its messages to a
// procedure given at creation, for hosts that cannot subclass.
#include <windows.h>

#include "imagelib/controls.h"
#include "imagelib/controls_internal.h"
#include "imagelib/library_startup.h"

namespace qvdib {

LRESULT CALLBACK ActivexChildWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        ShowWindow(window, SW_HIDE);
    }
    // Until CreateActivexChild stores the procedure (after creation) the
    // default procedure alone answers.
    auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, 0));
    if (procedure) {
        LRESULT r = CallWindowProcA(procedure, window, msg, wParam, lParam);
        if (r != 0) return r;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace qvdib

extern "C" HWND __stdcall CreateActivexChild(HWND sibling, LPVOID parameter, WNDPROC procedure) {
    HWND window = CreateWindowExA(0, QVDIB_CLASS_ACTIVEX_CHILD, "", WS_CHILD, 0, 0, 0, 0,
                                  GetParent(sibling), nullptr, ImageLibraryInstance(), parameter);
    if (window) SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(procedure));
    return window;
}
