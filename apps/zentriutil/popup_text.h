// The tooltip of the picture utility's tool buttons: one popup of the
// class "Brenvik Popup Class" at a time, showing a text for a while.
#pragma once

#include <windows.h>

constexpr int kPopupDefaultMs = 3000;

// Registers "Brenvik Popup Class"; its atom, 0 on failure.
ATOM RegisterPopupClass(HINSTANCE instance);

// Shows `text` at the screen point (pulled onto the screen) for timeMs
// (0: 3000 ms). The same non-zero id as the tooltip showing only extends
// its time; another id moves it and shows the new text.
void ShowPopupText(HWND owner, POINT at, const wchar_t* text, int id, int timeMs);

// Takes the tooltip away at once (a menu or a dialog is opening).
void HidePopupText();
// While suspended (a menu of the owner's window is being tracked) no
// tooltip shows; suspending takes away the one showing.
void SuspendPopupText(bool suspended);

LRESULT CALLBACK PopupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The tooltip showing now (null when none), its id and its text, for the
// windows that show it and for tests.
HWND CurrentPopup();
int CurrentPopupId();
const wchar_t* CurrentPopupText();
