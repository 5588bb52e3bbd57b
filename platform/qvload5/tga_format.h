// Truevision TGA pictures: colour-mapped, true-colour and grey, plain or
// run-length encoded, either row order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/qvload5/raster_image.h"

// Colour-mapped and grey pictures become 8-bit images, true colour (15,
// 16, 24 or 32 bits) 24-bit ones.
bool ReadTga(const uint8_t* data, size_t size, RasterImage* image);

// Writes 24 bits as true colour, 1, 4 and 8 bits as 8-bit indices into a
// colour map of the image's palette; uncompressed, bottom row first.
bool WriteTga(const RasterImage& image, std::vector<uint8_t>* out);
