// What the library does when it is loaded into a process and unloaded again.
// The entry point keeps the module instance and calls these hooks; the
// library's window classes are registered and released through them.
#pragma once

#include <windows.h>

// The library's own module, kept by the entry point before the hooks run.
HINSTANCE ImageLibraryInstance();

// Process attach: false fails the library's load.
bool StartImageLibrary(HINSTANCE instance);

// Process detach. `unloading` is true when the library is freed while the
// process goes on (the entry's reserved argument is null), false when the
// process ends.
void StopImageLibrary(bool unloading);
