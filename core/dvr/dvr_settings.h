// Recording settings and the "DVR" settings dialog: the recording switch
// and the motion-block display of the caller's section, "SkipSystemDisk" of
// [SCCTV] and "Protected" of [DVR].
#pragma once

#include <windows.h>

// Reads the recording switch (default 1; a stored value is taken only when
// it is 1 or less), "MotionBlock" (1 when absent, 0 when empty) and
// "SkipSystemDisk". Called by the start-up before any host sets its id.
void ReadDVRSettings();

// Exported: runs the modal "DVR" dialog, while "Protected" is on only after
// the root password (ProtectedActionAllowed); returns 0.
extern "C" int __stdcall DVRConfigure(HWND owner);
INT_PTR CALLBACK DVRConfigureDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Exported: the motion-block display switch.
extern "C" int __stdcall IsMotionBlockEnabled();

// Whether deleting recordings, snapshots or backup copies was confirmed with
// the root password; opening the DVR frame or a snapshot window clears it.
extern int g_deleteConfirmed;
