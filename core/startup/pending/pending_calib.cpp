// Stand-ins until core/calib is linked: the correction windows cannot be
// created.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"

ZENTRI_PENDING_WNDPROC(, NewStaticWndProc)
ZENTRI_PENDING_WNDPROC(, ExampleWndProc)
ZENTRI_PENDING_WNDPROC(, RayCurveWndProc)
