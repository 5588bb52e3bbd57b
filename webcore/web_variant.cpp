// The web build's side of the variant functions (core/startup/build_variant.h):
// its own language library; the camera types that the core library streams
// over RTSP run the HTTP server-push capture with their type's request
// (the web build has no RTSP client, no video decoding and no debug trace);
// and no operator's event library is ever loaded, since every record the
// browser control hands over comes from a web page.
#include "core/capture/capture_threads.h"
#include "core/startup/build_variant.h"

const char* VariantLanguageLibrary() { return "Zentri360Web_003906.r"; }

LPTHREAD_START_ROUTINE VariantStreamThreadProc() { return MjpegPushThreadProc; }

void VariantFreeStreamObjects(ViewContext*) {}

bool VariantLoadsEventLibraries() { return false; }
