// Stand-ins until core/calib is linked: the correction windows cannot be
// created.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"
#include "core/view/view_calls.h"

ZENTRI_PENDING_WNDPROC(, NewStaticWndProc)
ZENTRI_PENDING_WNDPROC(, ExampleWndProc)
ZENTRI_PENDING_WNDPROC(, RayCurveWndProc)

// The clamps of lens parameters and radius curve: records stay as stored.
void ValidateRayCurve(ViewContext*) {}
void ValidateLensParams(ViewContext*) {}

// No correction dialog: every correction counts as cancelled.
int g_advancedCorrection = 0;
extern "C" int __stdcall DoAlignment(ViewContext*) { return 0; }
