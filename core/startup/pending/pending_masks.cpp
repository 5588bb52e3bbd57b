// Stand-in until the privacy mask editor is linked.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"
#include "core/view/view_calls.h"

ZENTRI_PENDING_WNDPROC(, MaskZoneWndProc)

// No zone editor opens.
bool IsMaskZoneEditorOpen() { return false; }
