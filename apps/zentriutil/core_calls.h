// What the picture utility calls in the core library "Halvornik_003906.dll"
// and the configuration library "ZentriConfigure_003906.dll" (both linked).
#pragma once

#include <windows.h>

#include "config/config_exports.h"
#include "core/picture/panoramic_picture.h"
#include "core/picture/snap_window.h"
#include "core/picture/trailer_files.h"

extern "C" {
// The core's exports that no header of its own declares for hosts.
int __stdcall SetCallerID(int id);
int __stdcall UnloadLanguageResource();
}
