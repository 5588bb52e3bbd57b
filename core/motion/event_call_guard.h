// A call of an operator's event library that a fault inside the library
// cannot take the process down with: the call runs under an exception frame
// of its own, and an exception that the library does not handle itself
// (an access violation, an illegal instruction, a division by zero, an
// exception raised and never caught) ends the call there. The library's
// own frames are unwound first, their handlers run, and the caller goes on
// as if the call had returned.
//
// Only the calling thread is guarded, and only for exceptions that reach
// the frame: a library that faults on a thread of its own, or whose stack
// is so damaged that the system cannot walk it back to the frame, still
// ends the process.
#pragma once

#include <cstdint>

#include "core/view/view_context.h"

// Calls proc(record, kind, jpeg, length). 0 when the call returned;
// otherwise the code of the exception that ended it (never 0).
uint32_t CallEventLibraryGuarded(EventLibraryProc proc, CameraRecord* record, int kind, const uint8_t* jpeg,
                                 int length);
