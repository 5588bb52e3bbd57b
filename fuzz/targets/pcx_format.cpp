// PCX pictures. Properties: a picture read has the rows and palette its size
// and depth call for; written and read back it is the same picture.
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "platform/qvload5/pcx_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    RasterImage image;
    if (!ReadPcx(file.data(), file.size(), &image)) return 0;
    FUZZ_CHECK(RasterSizeAllowed(image.width, image.height));
    FUZZ_CHECK(image.stride == DibRowBytes(image.width, image.bitsPerPixel));
    FUZZ_CHECK(image.rows.size() == image.stride * static_cast<size_t>(image.height));
    // For indexed depths the palette has at most 2 to the depth entries; for example, 8 bits
    // allows 256.
    if (image.bitsPerPixel < 24) FUZZ_CHECK(image.palette.size() <= (1u << image.bitsPerPixel));
    std::vector<uint8_t> written;
    // If writing is refused, the round trip is not checked.
    if (!WritePcx(image, &written)) return 0;
    RasterImage again;
    FUZZ_CHECK(ReadPcx(written.data(), written.size(), &again));
    FUZZ_CHECK(again.width == image.width && again.height == image.height);
    FUZZ_CHECK(again.bitsPerPixel == image.bitsPerPixel);
    // 24-bit rows compare 3 times width bytes, so row padding is ignored; indexed rows compare
    // each pixel's index, so bits past the width and palette contents are not compared.
    for (int y = 0; y < image.height; ++y) {
        if (image.bitsPerPixel == 24) {
            FUZZ_CHECK(std::memcmp(again.Row(y), image.Row(y), 3 * static_cast<size_t>(image.width)) == 0);
        } else {
            for (int x = 0; x < image.width; ++x)
                FUZZ_CHECK(IndexAt(again.Row(y), x, again.bitsPerPixel) == IndexAt(image.Row(y), x, image.bitsPerPixel));
        }
    }
    return 0;
}
