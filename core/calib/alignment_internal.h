// State of the running correction dialog, shared by its windows. One
// dialog runs at a time, on the window's thread.
#pragma once

#include <windows.h>

#include "core/startup/core_state.h"
#include "core/view/view_context.h"

// The host dialog's own message from the parameter dialog: the reference
// width changed, so the editor is laid out again.
constexpr UINT WM_ALIGN_RELAYOUT = WM_USER;
// Posted to the host dialog once it is on the screen: its parameter dialog
// and curve window are brought above it and the parameter dialog takes the
// keyboard.
constexpr UINT WM_ALIGN_RAISE = WM_USER + 1;
constexpr int kEditorControl = 100;
constexpr int kEditorHeight = 480;

enum class CircleDrag { Outer = 0, Centre = 2, None = 3, Inner = 4 };

struct AlignmentState {
    ViewContext* view = nullptr;
    HWND host = nullptr;
    HWND editor = nullptr;
    HWND parameters = nullptr;
    HWND preview = nullptr;
    HWND rayCurve = nullptr;
    DibHandle zoomed = nullptr;  // the source at the editor's size, 24 bits
    int editorWidth = 0;
    bool closing = false;        // the host dialog is ending: nothing re-enters it
    bool failed = false;         // a window of the dialog could not be made
    bool open = false;
    // Circle drag of the editor (editor pixels for points).
    CircleDrag mode = CircleDrag::None;
    bool dragging = false;
    POINT dragStart{};
    int savedCentreX = 0;
    int savedCentreY = 0;
    int savedOuter = 0;
    int savedInner = 0;
    HCURSOR cursor = nullptr;
    // Views of the grid that the dialog paused.
    HWND pausedViews[kMaxViews] = {};
};

extern AlignmentState g_alignment;

// The preview's working copy, or null.
ViewContext* WorkingCopy();
// Builds the working copy's lens tables anew and marks its maps for
// rebuilding (sub-views 0..3, or 0..4 for 180/90 lenses).
void RebuildWorkingLens(ViewContext* working);
