// What the core library and its web build do differently.
//
// Both DLLs are linked from the same static libraries of the core
// (core/CMakeLists.txt). These few functions are defined once per DLL by a
// small variant library: core_variant (core/startup/core_variant.cpp) for
// the core library and for every test program that links the core's
// libraries, webcore_variant (webcore/web_variant.cpp) for the web build.
// Code that only the core library carries (the RTSP client with its stream,
// video decoding, the debug trace) is reached from the shared libraries only
// through these functions, so the web build cannot link it.
#pragma once

#include <windows.h>

struct ViewContext;

// The language library that the start-up loads from the module folder.
const char* VariantLanguageLibrary();

// The capture thread of the camera types that the core library streams over
// RTSP (CaptureKind::Rtsp); null when the build has none for them.
LPTHREAD_START_ROUTINE VariantStreamThreadProc();

// Frees what the build's stream capture made for a view (its stream and
// video decoder) once the view's capture thread has ended; nothing where the
// build has no stream capture.
void VariantFreeStreamObjects(ViewContext* view);

// False where no operator's event library may ever be loaded.
bool VariantLoadsEventLibraries();
