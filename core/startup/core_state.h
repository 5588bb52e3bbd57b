// Process-wide state of the core library. Written on the host's thread;
// the flags are plain integers that capture threads read without a lock.
#pragma once

#include <windows.h>

#include <cstdint>

// Views of the frame (the layout) and the multi-screen mode.
extern int g_layoutCount;       // 1
extern int g_multiScreenMode;   // 2, [Panorama] "MultiScreen"

// The Windows folder cut after its first backslash ("C:\"), for the
// recording drive scan; and the snapshot folder "<system drive>ZentriDVR\".
extern char g_windowsRoot[100];
extern char g_snapshotFolder[MAX_PATH];

// From the language library's ResGetHFont; null without it.
extern HFONT g_interfaceFont;

// Drawing tools of the correction dialogs.
extern HCURSOR g_cursorSizeWE;
extern HCURSOR g_cursorArrow;
extern HCURSOR g_cursorSizeNS;
extern HCURSOR g_cursorSizeAll;
extern HBRUSH g_nullBrush;
extern HPEN g_redPen;  // solid, 2 pixels

// Display settings.
extern int g_showLocation;    // 1: draw the camera's location on each view
extern int g_showTime;        // 1: time stamp in DVR playback
extern int g_lockScreen;      // input lock of views
extern int g_protected;       // root password required for protected actions
extern int g_playbackSpeed;   // [DVR] "Speed"
extern int g_mouseInvert;     // reverse drag and arrow navigation
extern int g_backgroundMode;  // [Panorama] "Background", caller id 0

// Recording switch: record HTTP cameras. Off until the recording settings
// are read.
extern int g_dvrRecording;

// Motion-block display switch; exported, hosts read and write it directly.
extern "C" int gfMotionBlock;

// Set by SetPackFlag, read by Snapshot.
extern intptr_t g_packFlag;

// Set by VehicleInspection; nothing reads it.
extern int g_vehicleInspection;

// Top-level windows of other parts, 0 when none: the DVR frame and the
// snapshot frame. Their owners set and clear them.
extern HWND g_dvrFrameWindow;
extern HWND g_snapshotFrameWindow;

// The frame's view windows, indexed by control id; each keeps its
// ViewContext in window long 0.
constexpr int kMaxViews = 32;
extern HWND g_viewWindows[kMaxViews];

// The frame and its host (RunHalvornik). The frame is the host window itself
// when the core subclasses it (caller id 1, one view, windowed).
extern HWND g_frameWindow;
extern HWND g_hostWindow;
// The frame covers the screen without caption ([Panorama] "FullScreen", or
// "PackFullScreen" for caller id 1).
extern int g_fullScreen;
// Set by the exit command once it has stopped every capture: the process
// ends next, so views destroyed from then on free nothing.
extern volatile LONG g_processEnding;
// Set when the Windows session ends: from then on nothing may ask the
// operator or wait for an answer.
extern volatile LONG g_sessionEnding;

// Monitor rectangles in force (left, top, right, bottom in screen
// coordinates), from RunHalvornik's last argument; zeros without them.
extern int g_haveMonitorRects;
extern RECT g_monitorRects[2];

// The view shown alone over its monitor (view commands 916 and 917).
struct SoloViewState {
    int active;
    HWND view;
    int monitor;
};
extern SoloViewState g_soloView;

// The 176-byte block a host may hand to RunHalvornik (zeros without one).
constexpr int kHostBlockSize = 176;
extern uint8_t g_hostBlock[kHostBlockSize];
// Its int32 at byte 20: nonzero makes the HTTP capture threads create no
// motion detector and record no DVR files.
bool HostForbidsRecording();

// The context that keys, the frame's wheel and commands and the tool bar
// address; null when none. Set and read on the host's thread only; cleared
// when that context leaves its window.
struct ViewContext;
extern ViewContext* g_activeView;
