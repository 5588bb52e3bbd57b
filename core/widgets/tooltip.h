// The core's tooltip, class "Brenvik ToolTip Class": one small bordered
// pop-up at a time below a control, showing a text of at most 99
// characters until its display time runs out, a key is pressed or the next
// tooltip takes its place.
#pragma once

#include <windows.h>

constexpr char kToolTipClassName[] = "Brenvik ToolTip Class";
constexpr int kToolTipDefaultMs = 5000;

ATOM RegisterToolTipClass(HINSTANCE instance);
LRESULT CALLBACK ToolTipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows text for a control whose screen rectangle is controlRect, for
// displayMs milliseconds (0: 5000). The group id has no effect. Returns
// the new tooltip window; 0 when one was already open (it is moved and
// shows the new text), when the text is empty or longer than 99
// characters, or while tooltips are suppressed.
HWND ShowToolTip(HWND control, const RECT* controlRect, const wchar_t* text, int group, int displayMs);
void HideToolTip();
// While on, no tooltip shows and an open one goes.
void SuppressToolTips(int on);

// The open tooltip and its text (empty when none).
HWND CurrentToolTip();
const wchar_t* CurrentToolTipText();
