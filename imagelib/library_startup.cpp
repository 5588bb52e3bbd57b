#include "imagelib/library_startup.h"

#include "imagelib/controls_internal.h"

// The library's window classes: registered at load (a failure fails the
// load), released when the library is freed.
bool StartImageLibrary(HINSTANCE) { return qvdib::ControlsProcessAttach() != FALSE; }

void StopImageLibrary(bool unloading) { qvdib::ControlsProcessDetach(unloading); }
