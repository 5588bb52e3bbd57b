// Reducing a 24-bit picture to 2, 16 or 256 colours for the indexed
// formats. A picture that already has few enough colours keeps them
// exactly; otherwise 2 colours are black and white by brightness, and 16 or
// 256 colours are chosen by median cut.
#pragma once

#include "platform/qvload5/raster_image.h"

// `bits` 1, 4 or 8; `source` a 24-bit image. The result has the same size,
// `bits` bits per pixel and at most 2^bits palette entries.
bool ReduceColours(const RasterImage& source, int bits, RasterImage* result);
