// Colour quantising of true-colour images.
#include <memory>

#include "imagelib/dib_block.h"
#include "imagelib/quantise.h"

using namespace qvdib;

extern "C" {

// Converts the whole image to an RGB buffer and quantises it to colors entries with dithering on;
// returns 0 for null pointers, a count outside 1 to 256, or an image that lacks an info header,
// has compressed rows or a colour table, or is 16-bit, and -1 when the buffer cannot be made.
int __stdcall IndexDIB(DibHandle dib, int colors, BYTE* indices, BYTE* palette) {
    if (dib == nullptr || indices == nullptr || palette == nullptr || colors < 1 || colors > 256) return 0;
    LockedDib d(dib);
    if (!d.HasInfoHeader() || d.layout().compression != kCompressionRgb || d.layout().colors != 0 ||
        d.layout().bitCount == 16)
        return 0;
    std::unique_ptr<uint8_t[]> rgb(DIBRectToRGB(d, 0, 0, d.layout().width, d.layout().height));
    if (!rgb) return -1;
    return QuantiseColors(rgb.get(), indices, d.layout().width, d.layout().height, colors, true, palette) ? 1 : 0;
}

// Passes its buffers straight to QuantiseColors, any nonzero dither turning dithering on; only
// null pointers are refused here.
int __cdecl dl1quant(BYTE* rgb, BYTE* indices, int width, int height, int colors, int dither,
                     BYTE* palette) {
    if (rgb == nullptr || indices == nullptr || palette == nullptr) return 0;
    return QuantiseColors(rgb, indices, width, height, colors, dither != 0, palette) ? 1 : 0;
}

}  // extern "C"
