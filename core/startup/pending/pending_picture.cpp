// Stand-ins until core/picture is linked: snapshot and picture windows
// cannot be created.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"

ZENTRI_PENDING_WNDPROC(extern "C", SnapFrameWndProc)
ZENTRI_PENDING_WNDPROC(, SnapMDIChildWndProc)
