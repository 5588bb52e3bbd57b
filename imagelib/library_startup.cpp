#include "imagelib/library_startup.h"

#include "imagelib/controls_internal.h"
#include "imagelib/gradients_internal.h"

// The library's window classes: registered at load (a failure fails the
// load), released when the library is freed, as is the gradient chooser's
// dialog class.
bool StartImageLibrary(HINSTANCE) { return qvdib::ControlsProcessAttach() != FALSE; }

void StopImageLibrary(bool unloading) {
    qvdib::GradientsProcessDetach(unloading);
    qvdib::ControlsProcessDetach(unloading);
}
