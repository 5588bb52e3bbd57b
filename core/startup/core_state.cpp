/*
 * Defines the process-wide state declared in core_state.h and its starting values. These are one
 * view, multi-screen mode 2, location and time shown, and null handles and windows. The host block
 * stays all zeros until a host hands one over.
 */
#include "core/startup/core_state.h"

#include <cstring>

int g_layoutCount = 1;
int g_multiScreenMode = 2;

char g_windowsRoot[100] = "";
char g_snapshotFolder[MAX_PATH] = "";

HFONT g_interfaceFont = nullptr;

HCURSOR g_cursorSizeWE = nullptr;
HCURSOR g_cursorArrow = nullptr;
HCURSOR g_cursorSizeNS = nullptr;
HCURSOR g_cursorSizeAll = nullptr;
HBRUSH g_nullBrush = nullptr;
HPEN g_redPen = nullptr;

int g_showLocation = 1;
int g_showTime = 1;
int g_lockScreen = 0;
int g_protected = 0;
int g_playbackSpeed = 0;
int g_mouseInvert = 0;
int g_backgroundMode = 0;

int g_dvrRecording = 0;
int gfMotionBlock = 0;  // C linkage from core_state.h

intptr_t g_packFlag = 0;
int g_vehicleInspection = 0;

HWND g_dvrFrameWindow = nullptr;
HWND g_snapshotFrameWindow = nullptr;

HWND g_viewWindows[kMaxViews] = {};

HWND g_frameWindow = nullptr;
HWND g_hostWindow = nullptr;
int g_fullScreen = 0;
volatile LONG g_processEnding = 0;
volatile LONG g_sessionEnding = 0;

int g_haveMonitorRects = 0;
RECT g_monitorRects[2] = {};

SoloViewState g_soloView = {};

uint8_t g_hostBlock[kHostBlockSize] = {};

bool HostForbidsRecording() {
    int32_t flag;
    // The four bytes are copied rather than cast, since byte 20 of a byte array need not be
    // aligned for an int32. A still-zeroed block allows recording.
    std::memcpy(&flag, g_hostBlock + 20, sizeof flag);
    return flag != 0;
}

ViewContext* g_activeView = nullptr;
