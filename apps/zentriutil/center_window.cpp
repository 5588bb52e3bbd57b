/*
 * Centres a window on the primary screen from its client size, keeping its size, z-order and
 * activation.
 */
#include "apps/zentriutil/center_window.h"

void CenterWindowByClientRect(HWND window) {
    RECT client;
    if (!GetClientRect(window, &client)) return;
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - client.right / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - client.bottom / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
