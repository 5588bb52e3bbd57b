// Sizes a view derives from its client area. Plain integers only.
#pragma once

#include <cstddef>

struct ViewSizes {
    int outputWidth;      // of the 32-bit output image
    int outputHeight;
    int layoutWidth;      // the output width
    int thirdHeight;      // output height / 3
    int twoThirdsHeight;  // output height - output height / 3
    int thirdWidth;       // output width / 3
};

// Views of the frame round each side up to an even number; views that a
// host feeds itself take the client size as it is.
ViewSizes ViewSizesFor(int clientWidth, int clientHeight, bool roundUpToEven);

// A resize rebuilds maps and output image only above 32 x 32 pixels; a
// smaller client area (a minimised or collapsing frame) keeps them.
inline bool ResizeRebuilds(int clientWidth, int clientHeight) { return clientWidth > 32 && clientHeight > 32; }

// Entries of each lookup-map table for an output image: the renderers read
// up to five entries past a row and a column.
inline size_t LookupMapEntries(int outputWidth, int outputHeight) {
    return (static_cast<size_t>(outputWidth) + 5) * (static_cast<size_t>(outputHeight) + 5);
}
