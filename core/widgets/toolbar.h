// The floating tool bar "Halvornik Transparent": a row of 32 x 32 buttons
// that follows the mouse to the bottom right corner of the view it moves
// over, and parks itself off the screen after more than five seconds
// without movement. White is its transparent colour key.
#pragma once

#include <windows.h>

#include "core/widgets/widget_tables.h"

constexpr char kToolbarClassName[] = "Halvornik Transparent";
constexpr char kToolbarBitmapName[] = "Toolbar";
constexpr UINT_PTR kToolbarTimer = 100;
constexpr UINT kToolbarTimerMs = 1000;
constexpr DWORD kToolbarParkAfterMs = 5000;

struct ToolbarState {
    HWND window;
    HBITMAP bitmap;        // "Toolbar" of the core library
    ToolbarLayout layout;  // button kinds and the bar's width
    HWND servedView;       // null while parked
    DWORD lastActivity;    // GetTickCount of the last movement
    POINT lastCursor;      // cursor at the last hover report
    int hoverIndex;        // button under the pointer
    int pressedIndex;      // button the left button went down on, -1 none
    int menuOpen;
};
extern ToolbarState g_toolbar;

// The tool bar window, null when there is none.
HWND ToolbarWindow();

// Creates the tool bar owned by the frame; 1 when it exists.
int CreateToolbar(HWND owner);
void LayoutToolbarButtons();
// 1: to the bottom right corner of the served view; 0: forget the served
// view and park off the screen.
void PlaceToolbar(int show);
LRESULT CALLBACK ToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The bar stays out of the way of whatever the operator turned to: it is
// hidden (and parked, serving no view) until the mouse moves over a view of
// its frame again while the frame is in front. ToolbarFrameChanged, called
// by the frame's procedure, does so when the frame loses the front, is
// disabled by a modal dialog, hidden or minimised.
void StandToolbarAside();
void ToolbarFrameChanged(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);

// Makes white the window's transparent colour (the alpha value is handed
// on, but only the colour key is in force). 0 when the system cannot layer
// windows.
BOOL SetWindowAlpha(HWND window, int alpha);

// The pop-up menus of the served view: its view modes (owned by the view,
// so that a choice reaches it as a command) and the cameras of the list
// (owned by the tool bar: 28000 + slot).
void BuildToolbarMenu();
void ShowCameraMenu();

// True while a dialog that works on the views is open (the busy flag, a
// view marked busy, a modal dialog that disabled the frame, the motion mask
// editor): the tool bar then ignores hover reports and does not park.
bool ToolbarDialogOpen();
