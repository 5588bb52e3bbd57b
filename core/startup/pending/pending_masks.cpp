// Stand-ins until the privacy mask editor is linked.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"
#include "core/view/view_calls.h"

ZENTRI_PENDING_WNDPROC(, MaskZoneWndProc)

// No privacy mask editor opens.
int OpenMaskZoneEditor(ViewContext*) { return 0; }

// No zone editor is open.
bool IsMaskZoneEditorOpen() { return false; }
