// A packed DIB handed over by another module. Properties: what the layout
// names lies inside the block, and every row expands without reading past it.
#include <vector>

#include "core/picture/packed_dib.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> block(data, data + size);
    DibLayout layout;
    if (!ParsePackedDib(block.data(), block.size(), &layout)) return 0;
    const uint8_t* end = block.data() + block.size();
    FUZZ_CHECK(layout.width > 0 && layout.height > 0);
    FUZZ_CHECK(layout.stride == DibRowBytes(layout.width, layout.bitsPerPixel));
    FUZZ_CHECK(layout.bits >= block.data() && layout.bits <= end);
    FUZZ_CHECK(layout.stride * static_cast<size_t>(layout.height) <= static_cast<size_t>(end - layout.bits));
    if (layout.paletteEntries > 0)
        FUZZ_CHECK(layout.palette >= block.data() &&
                   static_cast<size_t>(layout.paletteEntries) * 4 <= static_cast<size_t>(end - layout.palette));
    // Rows are expanded for pictures of a sensible width only (time, not safety).
    if (static_cast<size_t>(layout.width) > 1 << 16) return 0;
    std::vector<uint8_t> row(3 * static_cast<size_t>(layout.width));
    for (int y = 0; y < layout.height && y < 64; ++y) ExpandDibRowToBgr24(layout, y, row.data());
    ExpandDibRowToBgr24(layout, layout.height - 1, row.data());
    return 0;
}
