// The gradient preview control ("Brenvik Gradient") is registered with the
// other controls, in its place in their order; its drawing comes with the
// gradients. Until then its windows are plain windows that draw nothing.
#include <windows.h>

extern "C" LRESULT CALLBACK GradientWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, msg, wParam, lParam);
}
