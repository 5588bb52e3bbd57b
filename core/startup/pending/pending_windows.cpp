// Stand-ins until the view window and the frame window are linked.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"

ZENTRI_PENDING_WNDPROC(extern "C", HalvornikWndProc)
ZENTRI_PENDING_WNDPROC(, ZentriTopWndProc)
