// Shared pieces of the picture tests (JPEG bridge, trailers, picture
// loader): fixtures, a reference JPEG decode through libjpeg's plain
// scanline interface, a JPEG maker for the kinds the fixture encoder cannot
// make, images in and out of DibHandles, and a private temporary folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const std::string& name);
Bytes ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const Bytes& bytes);

// A top-down image of blue, green, red bytes, rows packed (3 * width).
struct BgrImage {
    int width = 0;
    int height = 0;
    Bytes pixels;
    const uint8_t* Pixel(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

// libjpeg's own decode with its default settings, turned into BGR (grey
// replicated), the yardstick of the bridge.
bool ReferenceDecode(const Bytes& jpeg, BgrImage* out);

// The pixels of a DibHandle of 24 bits, top-down; false when the block is
// not a plain 24-bit image with rows padded to 4 bytes.
bool DibToBgr(HGLOBAL dib, BgrImage* out);

// A new packed DIB (movable global block) of the image at 24 or 32 bits.
HGLOBAL BgrToDib(const BgrImage& image, int bits = 24);

// A smooth colourful test scene with some detail.
BgrImage MakeScene(int width, int height);

struct JpegMakeOptions {
    bool grey = false;
    int restartRows = 0;   // restart interval in MCU rows; 0 none
    int restartBlocks = 0; // restart interval in MCUs; 0 none
    bool progressive = false;
    int quality = 85;
};
Bytes MakeJpeg(const BgrImage& image, const JpegMakeOptions& options);

// Largest and mean absolute channel difference of two images of one size.
struct ImageDifference {
    int max = 0;
    double mean = 0;
};
ImageDifference Compare(const BgrImage& a, const BgrImage& b);

// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
using zentri_test::TempFolder;
