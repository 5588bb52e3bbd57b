// PCX pictures (ZSoft, version 5, run-length encoded): monochrome, 16
// colours in four bit planes or one 4-bit plane, 256 colours with the
// palette after the pixels, and 24 bits in three 8-bit planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/qvload5/raster_image.h"

bool ReadPcx(const uint8_t* data, size_t size, RasterImage* image);

// Writes 1 bit as one plane, 4 bits as four planes, 8 bits as one plane
// with the 256-colour palette at the end, 24 bits as three planes.
bool WritePcx(const RasterImage& image, std::vector<uint8_t>* out);
