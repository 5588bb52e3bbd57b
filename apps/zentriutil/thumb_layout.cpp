/*
 * Scales in integers for thumbnail placement. MulDivRound computes a rounded a*b/c in 64 bits, and
 * LetterboxThumbnail uses it to fit the longer side to the box and centre the shorter side, one
 * pixel in.
 */
#include "apps/zentriutil/thumb_layout.h"

#include <climits>
#include <cstdint>

int MulDivRound(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    const uint64_t d = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    // Adding half the divisor to the magnitude and putting the sign back afterwards rounds halves
    // away from zero: 5/2 gives 3, and -5/2 gives -3.
    const uint64_t q = (p + d / 2) / d;
    if (q > static_cast<uint64_t>(INT_MAX)) return -1;
    return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

ThumbPlacement LetterboxThumbnail(int w, int h, int box) {
    if (w <= 0 || h <= 0 || box <= 0) return ThumbPlacement{1, 1, 0, 0};
    if (w < h) {
        const int width = MulDivRound(w, box, h);
        // Example: w 100, h 200, box 64 gives width 32 and x = 33/2 + 1 = 17.
        return ThumbPlacement{(box - width + 1) / 2 + 1, 1, width, box};
    }
    const int height = MulDivRound(h, box, w);
    return ThumbPlacement{1, (box - height + 1) / 2 + 1, box, height};
}
