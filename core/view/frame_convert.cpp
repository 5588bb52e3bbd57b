/*
 * Turns a view's 32-bit output rows into the copy that a frame-callback format asks for.
 * ConvertedBitsPerPixel gives the copy's depth and also decides whether a format has a copy at
 * all, and ConvertOutputRows refuses any format it reports 0 for before copying row by row.
 */
#include "core/view/frame_convert.h"

int ConvertedBitsPerPixel(int format) {
    switch (format) {
        case 0:
        case 1: return 24;
        case 3: return 32;
        default: return 0;
    }
}

bool ConvertOutputRows(const uint8_t* source, size_t sourceStride, int width, int height, int format,
                       uint8_t* target, size_t targetStride) {
    if (!ConvertedBitsPerPixel(format)) return false;
    for (int y = 0; y < height; ++y) {
        // Format 1 reads the source from its last row up: with height 4, target rows 0..3 come
        // from source rows 3..0.
        const int from = format == 1 ? height - 1 - y : y;
        const uint8_t* s = source + static_cast<size_t>(from) * sourceStride;
        uint8_t* t = target + static_cast<size_t>(y) * targetStride;
        // Every source pixel takes 4 bytes, while the target advances 3 or 4. Each target row
        // restarts at its own stride, so padding bytes are never written. Only format 3 reaches
        // the default case here.
        for (int x = 0; x < width; ++x, s += 4) {
            switch (format) {
                case 0:
                    t[0] = s[0];
                    t[1] = s[1];
                    t[2] = s[2];
                    t += 3;
                    break;
                case 1:
                    t[0] = s[2];
                    t[1] = s[1];
                    t[2] = s[0];
                    t += 3;
                    break;
                default:
                    t[0] = s[2];
                    t[1] = s[1];
                    t[2] = s[0];
                    t[3] = s[3];
                    t += 4;
                    break;
            }
        }
    }
    return true;
}
