#include "imagelib/library_startup.h"

// Registration of the library's window classes (and the resources they keep
// until the process detaches) belongs here. None is registered yet, so
// loading has nothing that could fail.
bool StartImageLibrary(HINSTANCE) { return true; }

void StopImageLibrary() {}
