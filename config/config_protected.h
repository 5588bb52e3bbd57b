// "Protected" in the configuration library. While [DVR] "Protected" of
// "zentrirc.ini" is on, every export that changes which cameras exist or
// how they are reached (the camera list with its new, delete, properties
// and save, a new camera, a camera's properties, an import) or that writes
// cameras out of the store (the export) asks for the root password first:
// the root password of "User.dat" in the library's folder, asked with the
// same prompt as the core's, from this library's language library. A
// refused or cancelled prompt shows and changes nothing.
#pragma once

#include <windows.h>

// True when the export may go ahead: "Protected" is off, no root password
// is set, or it was given now. Reads the switch and "User.dat" anew on
// every call (the core may have changed either meanwhile).
bool ConfigActionAllowed(HWND owner);
