// Colour quantiser: reduces red-green-blue pixels to at most 256 colours
// through a six-level colour cube tree built from the top five bits of each
// channel. No Windows headers.
#pragma once

#include <cstdint>

namespace qvdib {

// rgb: width x height pixels, red, green, blue, no filler. indices: width x
// height bytes in the same order. palette: 768 bytes, planar (256 red, 256
// green, 256 blue); entries beyond the colours found are 0. `colors` is
// clamped to 1..256. Returns false when memory runs out (the outputs may then
// be partly written).
bool QuantiseColors(const uint8_t* rgb, uint8_t* indices, int width, int height, int colors,
                    bool dither, uint8_t* palette);

}  // namespace qvdib
