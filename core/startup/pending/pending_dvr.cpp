// Stand-ins until the DVR player is linked: the DVR windows cannot be
// created.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"

ZENTRI_PENDING_WNDPROC(, DVRFrameWndProc)
ZENTRI_PENDING_WNDPROC(, DVRPlayerWndProc)
