// Stand-ins until core/widgets is linked: the tooltip class is not
// registered and the button, tool bar and tray windows cannot be created.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"

ATOM RegisterToolTipClass(HINSTANCE) { return 0; }

ZENTRI_PENDING_WNDPROC(, ButtonWndProc)
ZENTRI_PENDING_WNDPROC(, ToolbarWndProc)
ZENTRI_PENDING_WNDPROC(, SysTrayWndProc)
