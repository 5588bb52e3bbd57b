// The splash procedure that the viewer registers its "ZentriLogo" class
// with (the picture utility's; the viewer makes no splash window).
#pragma once

#include <windows.h>

LRESULT CALLBACK LogoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
