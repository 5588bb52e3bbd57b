// The geometry of warped text, without Windows headers: every point of a
// text's outline, measured in the text's own box, is carried into the band
// between an upper and a lower polyline.
#pragma once

#include <cstdint>

namespace qvcomm {

struct WarpPoint {
    int32_t x, y;
};

// The band: polylines running from the text's left end to its right end,
// the upper one where the top of the text goes, the lower one its bottom.
struct WarpBand {
    const WarpPoint* upper;
    int32_t upperCount;
    const WarpPoint* lower;
    int32_t lowerCount;
};

// True for a band both of whose polylines have at least one point.
bool WarpBandValid(const WarpBand& band);

// The point (x, y) of a box width x height (both positive) in the band:
// u = x / width (clamped to 0 ... 1) is the place (count - 1) u along each
// polyline, between its points; the result is (1 - v) upper + v lower with
// v = y / height, truncated toward zero. Following the polylines between
// their points keeps a text on a two-point band stretched over its length
// instead of piled up at the first point.
WarpPoint WarpTextPoint(int32_t x, int32_t y, int32_t width, int32_t height, const WarpBand& band);

}  // namespace qvcomm
