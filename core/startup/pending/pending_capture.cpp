// Stand-ins until the capture threads are linked: no capture kind has a
// thread procedure, so views run no capture thread and there is nothing of
// theirs to free; the same-camera table stays empty.
#include "core/view/view_calls.h"

LPTHREAD_START_ROUTINE CaptureThreadProcFor(CaptureKind) { return nullptr; }
void FreeCaptureObjects(ViewContext*) {}
void ClearCameraWindowTable() {}
void RegisterCameraWindow(ViewContext*) {}
void RefreshSameCameraFlags(ViewContext*) {}
