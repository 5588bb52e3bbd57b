// What the library does when it is loaded into a process and unloaded again.
// The entry point keeps the module instance and calls these hooks; the
// library's window classes are registered and released through them.
#pragma once

#include <windows.h>

// The library's own module, kept by the entry point before the hooks run.
HINSTANCE ImageLibraryInstance();

// Process attach: false fails the library's load.
bool StartImageLibrary(HINSTANCE instance);

// Process detach.
void StopImageLibrary();
