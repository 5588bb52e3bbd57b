// The core library's side of the variant functions (build_variant.h).
#include "core/startup/build_variant.h"

const char* VariantLanguageLibrary() { return "Zentri360_003906.r"; }

// RTSP cameras get their thread once the RTSP capture is built into the
// core; until then such a view runs none and shows no picture.
LPTHREAD_START_ROUTINE VariantStreamThreadProc() { return nullptr; }

void VariantFreeStreamObjects(ViewContext*) {}

bool VariantLoadsEventLibraries() { return true; }
