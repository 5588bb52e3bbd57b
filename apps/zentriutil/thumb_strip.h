// The thumbnail strip on the frame's right: an owner-drawn list with one
// item per open picture (item data: the picture's context), and the spin
// window above it that scrolls the list.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// Loads the strip's pictures, creates the list (control id 8100) and the
// spin window (8095) as children of the frame, and lists the pictures
// already open.
void CreateThumbnailStrip(HWND frame);
void MeasureThumbnail(MEASUREITEMSTRUCT* item);
void DrawThumbnail(const DRAWITEMSTRUCT* item);
// Command 8100 from the list: on a selection change the selected item's
// picture window becomes the active one.
void SelectThumbnail(int notification);
// The item of a context, or -1 (also without a list).
int FindThumbnail(const ViewContext* context);
// Adds an item for a context that has none; its index, or -1.
int AddThumbnail(ViewContext* context);
// Removes the item of a context, when there is one.
void RemoveThumbnail(const ViewContext* context);
// Adds an item for every picture window of the MDI client without one;
// shows the strip when it is hidden and has items.
void FillThumbnailList();

LRESULT CALLBACK ThumbListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ThumbSpinWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The spin window's state in window long 0: bit 3 the left half pressed,
// bit 4 the right half pressed, bit 2 the pointer has left the pressed
// half.
struct ThumbSpinState {
    HWND self;
    int flags;
    int timerRunning;
    int buttonDown;
};
constexpr int kSpinLeftPressed = 1 << 3;
constexpr int kSpinRightPressed = 1 << 4;
constexpr int kSpinPointerOut = 1 << 2;
constexpr UINT_PTR kSpinTimer = 1000;
constexpr UINT kSpinPeriodMs = 100;
