/*
 * Derives a view's output size from its client area, with each side optionally rounded up to even,
 * plus the thirds its layout uses.
 */
#include "core/view/view_geometry.h"

ViewSizes ViewSizesFor(int clientWidth, int clientHeight, bool roundUpToEven) {
    ViewSizes s{};
    // Adding the low bit makes an odd side even: 641 becomes 642, while 480 stays 480.
    s.outputWidth = roundUpToEven ? clientWidth + (clientWidth & 1) : clientWidth;
    s.outputHeight = roundUpToEven ? clientHeight + (clientHeight & 1) : clientHeight;
    s.layoutWidth = s.outputWidth;
    s.thirdHeight = s.outputHeight / 3;
    s.twoThirdsHeight = s.outputHeight - s.outputHeight / 3;
    s.thirdWidth = s.outputWidth / 3;
    return s;
}
