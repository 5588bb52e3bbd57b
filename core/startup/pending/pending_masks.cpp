// Stand-ins until the privacy mask and motion mask editors are linked.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"

ZENTRI_PENDING_WNDPROC(, MaskZoneWndProc)
ZENTRI_PENDING_WNDPROC(, MotionMaskWndProc)
