// Stand-in until the picture utility's splash is shared with the viewer:
// no window of the class is ever made, so default processing serves.
#include "apps/kelpview/logo_link.h"

LRESULT CALLBACK LogoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}
