// The core library's side of the variant functions (build_variant.h).
#include "core/rtsp/rtsp_capture.h"
#include "core/startup/build_variant.h"

const char* VariantLanguageLibrary() { return "Zentri360_003906.r"; }

LPTHREAD_START_ROUTINE VariantStreamThreadProc() { return RtspCameraThreadProc; }

void VariantFreeStreamObjects(ViewContext* view) {
    CloseRtspStream(view);
    FreeVideoDecoder(view);
}

bool VariantLoadsEventLibraries() { return true; }
