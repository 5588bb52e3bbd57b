// Stand-ins until the DVR player is linked: the DVR windows cannot be
// created and no player opens.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"
#include "core/view/view_calls.h"

ZENTRI_PENDING_WNDPROC(, DVRFrameWndProc)
ZENTRI_PENDING_WNDPROC(, DVRPlayerWndProc)

extern "C" HWND __stdcall PlayDVR(HWND, const char*) { return nullptr; }
