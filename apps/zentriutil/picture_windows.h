// The core's picture windows in the utility's MDI client. The utility
// holds no pointer of its own that could outlive a window: every use
// finds the window again and takes its context from its window long 0
// (the core's ViewContext), and a hook tells the frame the moment a
// picture window is destroyed by any route or another one is activated.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// A live picture window of the MDI client: one of the core's MDI picture
// classes with a context.
bool IsPictureWindow(HWND window);
// Its context, or null when it is none.
ViewContext* PictureContext(HWND window);
// The MDI client's active child when that is a live picture window.
HWND ActivePicture();
// The live picture window that holds `context`, or null: a context whose
// window is gone (or that was never one) is found nowhere.
HWND PictureWindowOf(const ViewContext* context);

// The frame's private messages posted by the hook: a picture window is
// going away (wParam: its context, already removed from the thumbnail
// strip) or another one became active.
constexpr UINT WM_UTIL_PICTURE_CLOSED = WM_APP + 1;
constexpr UINT WM_UTIL_PICTURE_ACTIVATED = WM_APP + 2;

// Installs the hooks for the MDI client on this thread; RemovePictureHooks
// takes them away (before the frame is gone).
void InstallPictureHooks();
void RemovePictureHooks();
