// Stand-ins until core/dvr is linked: no recording settings are read (the
// recording switch stays off), no drive gets a slot, no file is listed, and
// the DVR windows cannot be created.
#include "core/startup/pending/pending_window.h"
#include "core/startup/startup_calls.h"

void ReadDVRSettings() {}
void ScanDVRDrives() {}
DvrFileNode* GetDVRInfo() { return nullptr; }

ZENTRI_PENDING_WNDPROC(, DVRFrameWndProc)
ZENTRI_PENDING_WNDPROC(, DVRPlayerWndProc)
