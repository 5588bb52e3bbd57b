// Everything the operator does to a view beyond steering it: the commands
// of the view procedure (HandleViewCommand of view_calls.h), the context
// menu, the frame menu's state, the auto-pan speed dialog and the exports
// that choose, change and re-lens a view's camera.
//
// Commands that open a dialog on a view hold its capture thread at its
// safe point for the dialog and mark the view busy; a busy view ignores
// further such commands.
#pragma once

#include <windows.h>

#include "core/view/camera_record.h"
#include "core/view/view_context.h"
#include "resources/zentri360/zentri360_ids.h"

// Set while a view's context menu is open (the user interface counts as
// busy meanwhile).
extern int g_contextMenuOpen;

// The context menu of a view, built for its caller id, lens type, view mode
// and state (the caller destroys it). Null without a context.
HMENU CreateViewContextMenu(HWND window);
// Builds the context menu and tracks it at the client point (lParam of the
// mouse message): screen x = window left + x + 5, y = window top + y; the
// chosen command arrives at the view as WM_COMMAND.
void BuildViewContextMenu(HWND window, WPARAM keys, LPARAM point, int ignored);

// Commands a view hands to its host program: the layouts (2000..2009), full
// screen (2210), the configuration library's camera list (2011) and new
// camera (2012), and the settings and tools the host runs through the
// core's exports: the recording settings (2013), backup (2014) and the
// administrator password (2015). A host that opens another frame for one
// answers it with a nonzero result, and the views then stop their cameras;
// a host that answers 0 leaves them running. The views' settings are saved
// before a layout or full-screen command; the camera-list commands write
// nothing before (HandCameraListToHost).
constexpr int kHostFullScreenCommand = Z360_ID_FULL_SCREEN;
inline bool IsCameraListCommand(int command) {
    return command == Z360_ID_CAMERA_LIST || command == Z360_ID_NEW_CAMERA;
}
inline bool IsHostCommand(int command) {
    return (command >= Z360_ID_LAYOUT_1 && command <= Z360_ID_LAYOUT_24) || command == kHostFullScreenCommand ||
           (command >= Z360_ID_CAMERA_LIST && command <= Z360_ID_ROOT_PASSWORD);
}

// The host commands that replace the frame: a layout or full screen.
inline bool IsLayoutCommand(int command) {
    return (command >= Z360_ID_LAYOUT_1 && command <= Z360_ID_LAYOUT_24) || command == kHostFullScreenCommand;
}

// The editors that work on a view beside its window, without holding it
// (privacy mask zones, motion mask, colour balance), end as their Cancel
// does: the mask zones keep what was drawn, the others leave the view as it
// was. Called before the views are saved and then dropped or ended (a
// layout, full screen, the exit, the end of the Windows session), and for
// one view window when that window goes: an editor never outlives its view.
void EndViewEditors(HWND viewWindow = nullptr);

// The modal "Cruise" dialog on the view's record: the automatic panning
// speed, -120..120, in force while the dialog is open; Cancel puts the old
// speed back. Ends with -1.
INT_PTR RunCruiseDialog(ViewContext* view);
INT_PTR CALLBACK CruiseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

extern "C" {
// Runs the "Source" dialog; the scratch record holding the chosen camera,
// or null when cancelled.
CameraRecord* __stdcall SelectCamera(HWND owner);
// The view shows the record from now on (its frames and maps made anew,
// the capture thread held meanwhile). 1 done; 0 for no view, no record, a
// record that names no live view as its owner (a record of the store), or
// when "Protected" is on and the root password was not given.
int __stdcall ChangeCamera(ViewContext* view, CameraRecord* record);
// Sets the record's lens type and, when the record is a view's own, that
// view's lens model and maps. Always 1.
int __stdcall SetLensType(CameraRecord* record, int lensType);
}
