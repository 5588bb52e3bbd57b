/*
 * Carries a point of a text box into a band. PlaceAt finds the spot a fraction u along a polyline,
 * and WarpTextPoint blends the spots on the upper and lower polylines by the point's height v.
 */
#include "commonlib/text_warp.h"

namespace qvcomm {
namespace {

struct Place {
    double x, y;
};

// The place u along the polyline; points left of the box (overhanging
// glyphs) or right of it take the end points.
Place PlaceAt(const WarpPoint* line, int32_t count, double u) {
    // The negated test also catches NaN, which compares false.
    if (!(u >= 0.0)) u = 0.0;
    if (u > 1.0) u = 1.0;
    const double at = (count - 1) * u;
    auto index = static_cast<int32_t>(at);
    // At u = 1, or on a one-point polyline, the last point is taken.
    if (index >= count - 1) return Place{static_cast<double>(line[count - 1].x), static_cast<double>(line[count - 1].y)};
    const double f = at - index;
    const WarpPoint& a = line[index];
    const WarpPoint& b = line[index + 1];
    // For points (0, 0) and (100, 0) with u = 0.25: at = 0.25, index 0 and f = 0.25, giving (25,
    // 0).
    return Place{a.x + f * (static_cast<double>(b.x) - a.x), a.y + f * (static_cast<double>(b.y) - a.y)};
}

}  // namespace

bool WarpBandValid(const WarpBand& band) {
    return band.upper != nullptr && band.lower != nullptr && band.upperCount >= 1 && band.lowerCount >= 1;
}

WarpPoint WarpTextPoint(int32_t x, int32_t y, int32_t width, int32_t height, const WarpBand& band) {
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    const Place top = PlaceAt(band.upper, band.upperCount, u);
    const Place bottom = PlaceAt(band.lower, band.lowerCount, u);
    return WarpPoint{static_cast<int32_t>((1.0 - v) * top.x + v * bottom.x),
                     static_cast<int32_t>((1.0 - v) * top.y + v * bottom.y)};
}

}  // namespace qvcomm
