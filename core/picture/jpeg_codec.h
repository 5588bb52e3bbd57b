// JPEG decoding and encoding on plain buffers (libjpeg-turbo underneath).
// Every call owns its own codec state, so any number of threads may decode
// and encode at once. Nothing here knows about DibHandles or windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

struct JpegHeaderInfo {
    int width;
    int height;
    int components;  // 1 grey, 3 colour, 4 CMYK/YCCK
};

// Reads the markers up to the first scan; decodes no pixels.
bool ReadJpegHeader(const uint8_t* data, size_t size, JpegHeaderInfo* info);

// Where decoded rows go, chosen once the header is known.
struct JpegRowTarget {
    uint8_t* rows;     // first row in memory
    ptrdiff_t stride;  // bytes from one memory row to the next (>= 3 * width)
    bool bottomUp;     // the JPEG's top row is the last row in memory
};

// Called once with the checked size; returns false when no target can be
// made (the decode then fails without touching anything).
typedef bool (*JpegTargetFn)(void* context, int width, int height, JpegRowTarget* target);

enum class JpegDecodeResult {
    ok,
    badHeader,    // not a JPEG, or the markers before the first scan are broken
    badSize,      // width or height outside [minSide, maxSide], or more pixels
                  // than the data can hold (over 4096 per byte)
    badChannels,  // neither 1 nor 3 components
    noTarget,     // the target function refused
    corrupt,      // truncated or corrupt scan data; the target holds a partial image
};

// Decodes within exactly `size` bytes into 24-bit blue-green-red rows. Grey
// pictures fill all three bytes of each pixel. Sizes are checked before the
// target function is called, so a huge stated size allocates nothing.
JpegDecodeResult DecodeJpegToBgr24(const uint8_t* data, size_t size, int minSide, int maxSide,
                                   JpegTargetFn makeTarget, void* context);

enum class JpegChroma {
    none,    // 4:4:4
    h4v1,    // 4:1:1: chroma at a quarter of the horizontal resolution
};

// Encodes 24-bit blue-green-red rows into a new buffer from malloc (the
// caller frees it with free()). Returns false, with *out null, on failure.
bool EncodeJpegFromBgr24(const uint8_t* rows, ptrdiff_t stride, bool bottomUp, int width, int height,
                         int quality, JpegChroma chroma, uint8_t** out, size_t* outSize);
