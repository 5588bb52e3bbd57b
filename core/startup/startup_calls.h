// Work of other parts of the core that the start-up runs, and the window
// procedures of the classes it registers. Each is defined by the part that
// owns it.
#pragma once

#include <windows.h>

#include "core/dewarp/dewarp_tables.h"  // InitDewarpTables: the process-wide tables

struct DvrFileNode;

// Recording (core/dvr): settings, drive slots and the recorded-file list.
void ReadDVRSettings();
void ScanDVRDrives();
void ScanDVRDrivesOnce();
DvrFileNode* GetDVRInfo();

// Network storage (core/storage).
void ReadNASSettings();

// Widgets (core/widgets).
ATOM RegisterToolTipClass(HINSTANCE instance);
LRESULT CALLBACK ButtonWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolbarWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SysTrayWndProc(HWND, UINT, WPARAM, LPARAM);

// Lens correction (core/calib).
LRESULT CALLBACK NewStaticWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ExampleWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RayCurveWndProc(HWND, UINT, WPARAM, LPARAM);

// Privacy mask zones and the motion mask editor.
LRESULT CALLBACK MaskZoneWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MotionMaskWndProc(HWND, UINT, WPARAM, LPARAM);

// View window and frame window (exported through the .def by their parts).
extern "C" LRESULT CALLBACK HalvornikWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ZentriTopWndProc(HWND, UINT, WPARAM, LPARAM);

// Snapshot and picture windows (core/picture).
extern "C" LRESULT CALLBACK SnapFrameWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SnapMDIChildWndProc(HWND, UINT, WPARAM, LPARAM);

// DVR frame and player (core/dvr).
LRESULT CALLBACK DVRFrameWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DVRPlayerWndProc(HWND, UINT, WPARAM, LPARAM);
