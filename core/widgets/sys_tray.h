// The notification-area icon of background mode: a hidden window of class
// "Halvornik SysTray" that owns the icon and its right-click menu (back to
// the monitoring window, DVR playback, exit), each behind the root password
// when "Protected" is on.
#pragma once

#include <windows.h>

constexpr char kSysTrayClassName[] = "Halvornik SysTray";
constexpr UINT WM_TRAYNOTIFY = 1025;  // lParam: the mouse message over the icon
constexpr char kSysTrayTip[] = "Halvornik 360/180";

// Adds the tray icon (creating its window once). 1 when the icon is in the
// notification area; 0 when it could not be added, so that the caller
// keeps its window in view rather than leave the operator no way back.
int CreateSysTrayIcon();
// Takes the icon out of the notification area (the window stays for the
// next CreateSysTrayIcon).
void RemoveSysTrayIcon();
LRESULT CALLBACK SysTrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The tray window (null before the first icon) and whether its icon shows.
HWND SysTrayWindow();
bool SysTrayIconShown();
