// Stand-in until the snapshot windows are linked: no snapshot is taken and
// no snapshot frame opens.
#include "core/view/view_calls.h"

extern "C" HWND __stdcall Snapshot(HWND, ViewContext*) { return nullptr; }
