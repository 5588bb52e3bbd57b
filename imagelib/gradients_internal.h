// What the gradient exports, the preview control and the chooser share
// inside QvDib7.
#pragma once

#include <windows.h>

#include <cstddef>

#include "imagelib/gradient_record.h"

namespace qvdib {

// A zeroed heap block holding a copy of `size` bytes, freed with
// FreeGradient; NULL when memory runs out. The caller has checked the size.
GradientRecord* NewGradientCopy(const void* bytes, size_t size);

// The chooser's window class is released when the library is freed.
void GradientsProcessDetach(bool unloading);

}  // namespace qvdib
