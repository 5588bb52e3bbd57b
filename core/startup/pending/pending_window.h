// The stand-in procedure of a window class whose part is not in the build:
// creation fails, so nothing pretends to be a working window.
#pragma once

#include <windows.h>

inline LRESULT PendingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return FALSE;
    return DefWindowProcA(window, message, wParam, lParam);
}

#define ZENTRI_PENDING_WNDPROC(linkage, name)                                   \
    linkage LRESULT CALLBACK name(HWND w, UINT m, WPARAM wp, LPARAM lp) {       \
        return PendingWindowProc(w, m, wp, lp);                                 \
    }
