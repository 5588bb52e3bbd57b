// The frame window "Brenvik Halvornik ZentriTop" with its grid of views, the
// host's entry RunHalvornik, the procedure put on the host's own window when
// it holds the single view, and the exit path.
#pragma once

#include <windows.h>

#include "core/frame/grid_layout.h"

constexpr char kFrameClassName[] = "Brenvik Halvornik ZentriTop";

// Host commands sent as WM_COMMAND to the host window.
constexpr int kHostExitCommand = 999;        // caller id 0, lParam 2
constexpr int kHostStopCommand = 1004;       // caller id 1, lParam 0
// Set on the host window while the core tells it that the process ends:
// the exit was asked for and confirmed here. An exit or stop command that
// arrives without it (posted by another program) is the host's to pass to
// the frame's close, which asks under "Protected".
constexpr char kCoreEndingProperty[] = "Zentri.CoreEnding";

// Host block of RunHalvornik (176 bytes, may be null) and its monitor
// rectangles (two consecutive left, top, right, bottom rectangles of 32-bit
// integers, the first and the second monitor; may be null).
extern "C" HWND __stdcall RunHalvornik(HWND host, int ignored, int layout, HWND* frame, int callerId,
                                       const void* hostBlock, int ignored2, const RECT* monitors);

// [Panorama] "MultiScreen": 0..2, 2 when absent or outside.
int ReadMultiScreenSetting();

LRESULT CALLBACK HostSubclassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Puts HostSubclassWndProc on the host window, keeping its procedure.
void SetHostSubclass(HWND host);

// View command 907 for the whole frame: with the root password when
// Protected is on, closes the DVR player, saves the frame placement, the
// display flags and the records of the started views, stops every capture,
// tells the host and ends the process (exit code 1). Returns 0 only when
// the password was refused. The frame's close, which has asked for the
// password already, grants it (ProtectedActionGrant) while it sends the
// command, so the operator is asked once per close.
int RunExitCommand(HWND owner);
// The same after the root password was given by the caller (the tray
// icon's exit): never returns, but for an exit already under way (0).
int RunConfirmedExit(HWND owner);

// The end of the Windows session (a log-off or shut-down), for the frame and
// for the host's window when it holds the view: WM_QUERYENDSESSION is
// answered yes at once, without a question even under "Protected" (the
// session ends whatever is answered), and WM_ENDSESSION that says the
// session does end runs the confirmed exit, so that what exit saves is saved
// and every recording is closed whole before the session ends the process.
// True when the message was one of them; *result is its answer.
bool AnswerSessionEnd(HWND window, UINT message, WPARAM wParam, LRESULT* result);

// Commands 1100 and 1101 (zoom the active view's selected sub-view out and
// in) and 1110 to 1113 (move it, or PTZ commands for lens type 10), shared
// by the frame and the host-subclass procedure. True when the id is one of
// them.
bool RunSubViewCommand(int id);

// The frame placement for "WinPos", kept by the single-view frame as it
// moves and written when a move or size ends, when the maximised state
// changes, and on close and exit: never on every move event.
// A view window (class "Brenvik Halvornik Classic") in the frame or host,
// with control id `id`.
HWND CreateViewChild(HWND frame, int id, int x, int y, int width, int height);
void RememberFramePlacement(const RECT& windowRect);
void WriteFramePlacement();
