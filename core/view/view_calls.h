// Work of other parts of the core that the view window and the frame call.
// Each is defined by the part that owns it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/capture/capture_kind.h"
#include "core/dewarp/view_dewarp.h"

struct ViewContext;

// Dewarping (core/dewarp/view_dewarp.h): RebuildPanorama, UpdatePanorama,
// ComputeSubViewSizes, RefreshSubView, SelectLensProjection and
// FreeDewarpEngine; each takes the view's mutex itself where it builds or
// renders.

// Lens correction (core/calib): the clamps of a record's lens parameters
// and radius curve.
void ValidateRayCurve(ViewContext* view);
void ValidateLensParams(ViewContext* view);

// Colour balance: the view's four colour tables from the record's values
// (work table, brightness, contrast, cyan-red, magenta-green, yellow-blue,
// red, green and blue tables).
void BuildColorTables(uint8_t* work, int brightness, int contrast, int cyanRed, int magentaGreen,
                      int yellowBlue, uint8_t* red, uint8_t* green, uint8_t* blue);

// Widgets (core/widgets): the floating tool bar (1 shows it, 0 parks it;
// views send it WM_TOOLBARHOVER), the in-memory camera list and the tray
// icon (1 when it was added; 0 leaves the operator no tray to come back
// through, so the frame must stay in view).
int CreateToolbar(HWND owner);
void PlaceToolbar(int show);
// Handed every message of the frame: the bar leaves when the frame loses
// the front, is disabled, hidden or minimised.
void ToolbarFrameChanged(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
void LoadCameraConfigFile();
// Nonzero once the tray icon (the way back to a hidden frame) exists.
int CreateSysTrayIcon();
void RemoveSysTrayIcon();

// Privacy mask zones: true while the zone editor and its options dialog are
// open (the tool bar does not park meanwhile).
bool IsMaskZoneEditorOpen();

// DVR player (core/dvr): opens the DVR frame owned by the window and plays
// until it closes (a file name or null); the frame, or null.
extern "C" HWND __stdcall PlayDVR(HWND owner, const char* fileName);

// Network storage (core/storage): the log-in before a recording frame opens.
extern "C" int __stdcall LogIntoNAS();

// Capture threads (core/capture; WakeCapture of core/capture/capture_loops.h
// wakes a thread from its blocking calls):
// - the thread procedure of a capture kind (its argument is the context);
//   null while no capture kind is built, and the view then runs no thread;
LPTHREAD_START_ROUTINE CaptureThreadProcFor(CaptureKind kind);
// - frees what the capture thread made for the view (DVR file object,
//   motion detector, event library, RTSP stream and decoder, receive
//   buffer), after the thread has ended;
void FreeCaptureObjects(ViewContext* view);
// - the same-camera table, indexed by the view's control id.
void ClearCameraWindowTable();
void RegisterCameraWindow(ViewContext* view);
void RefreshSameCameraFlags(ViewContext* view);

// PTZ commands of mechanical cameras (lens type 10): 1 sent and answered.
int SendPTZCommand(ViewContext* view, int code, int argument);

// Navigation: the sub-view under a client point (-1 none), the step
// functions, and the view's keyboard and mouse messages (WM_KEYDOWN,
// WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED,
// WM_MOUSEWHEEL). A message
// handler returns true with *result set when it took the message, false to
// leave it to the default handling.
int HitTestSubView(HWND window, ViewContext* view, POINT clientPoint);
extern "C" int __stdcall MYZENTRIMoveViewPosition(ViewContext* view, int command, int index, double step);
extern "C" int __stdcall MYZENTRIZoom(ViewContext* view, int direction, int ignored, int index);
bool HandleViewInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// View commands and the context menu: WM_COMMAND (every command but the
// exit, 907) and WM_RBUTTONDOWN of a view; the frame menu's state.
bool HandleViewCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
void UpdateViewMenu(HMENU menu);

// The dialogs and windows that view commands open on a view (the command
// holds the view's capture thread and marks it busy around the call):
// - a snapshot of the view's current frame in the snapshot frame (window:
//   the owner for caller id 2); the frame, or null;
extern "C" HWND __stdcall Snapshot(HWND window, ViewContext* view);
// - lens correction of the view's record: 1 accepted, 0 cancelled; the
//   advanced mode of the dialog while g_advancedCorrection is 1 (set by
//   the caller before the call, cleared after);
extern "C" int __stdcall DoAlignment(ViewContext* view);
extern int g_advancedCorrection;
// - the privacy mask editor on the view's current frame: 1 opened;
int OpenMaskZoneEditor(ViewContext* view);
// - the colour balance dialog (modeless; brought to the top when open).
void OpenBalanceDialog(ViewContext* view);
// The privacy mask editor's and the colour balance dialog's close, as
// their Cancel (only those on that view window, when given).
void CloseMaskZoneEditor(HWND viewWindow);
void CloseBalanceDialog(HWND viewWindow);

// Packs (core/storage): a self-extracting pack of the picture shown by a
// snapshot or picture window (its picturePath); 1 when it was made.
int PackSnapshots(ViewContext* view, HWND owner);

// Greys, enables and checks the view-mode items of a menu for the record's
// lens type and mode.
void EnableLensMenuItems(HMENU menu, const CameraRecord* record);
