// The web build of the core that the control's windows forward to. It is
// loaded by its full path from the control's own folder, on first need
// (never from the library entry), once per process, and stays loaded: its
// capture threads may outlive the last control window by a moment.
#pragma once

#include <windows.h>

// The control library's instance (kept by the library entry).
extern HINSTANCE g_controlInstance;

// Loads the web build beside the control, takes HalvornikWndProc and
// SnapFrameWndProc (both required) and SetCallID (optional, called with 2),
// and registers "Halvornik Activex Control" and "Halvornik Activex
// Snapshot". 1 when the web build is bound (even if a class failed to
// register), 0 otherwise; the first call's result stands.
int LoadWebCore();

// True once the web build was loaded into the process.
bool WebCoreLoaded();

LRESULT CALLBACK ControlClassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SnapshotClassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
