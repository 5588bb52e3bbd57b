// Centring the picture utility's popups and dialogs on the screen.
#pragma once

#include <windows.h>

// Moves the window, keeping its size, so that a rectangle of its client
// area's size is centred on the primary screen: x = screen width / 2 -
// client width / 2, y likewise (integer divisions).
void CenterWindowByClientRect(HWND window);
