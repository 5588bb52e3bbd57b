// The block reader and the header arithmetic of packed DIBs. Properties: a
// described block's colour table and pixels lie inside it, and the header
// routines never read past a header of the size they were given.
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "imagelib/dib_layout.h"

using namespace qvdib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> block(data, data + size);
    DibLayout layout;
    if (DescribeDib(block.data(), block.size(), &layout)) {
        FUZZ_CHECK(layout.headerSize == 40 || layout.headerSize == 12);
        FUZZ_CHECK(layout.width >= 0 && layout.height >= 0);
        FUZZ_CHECK(layout.entriesOffset + uint64_t{layout.colors} * layout.entrySize <= layout.pixelOffset);
        FUZZ_CHECK(uint64_t{layout.pixelOffset} + layout.pixelBytes <= block.size());
        FUZZ_CHECK(layout.bitCount == 1 || layout.bitCount == 4 || layout.bitCount == 8 || layout.bitCount == 16 ||
                   layout.bitCount == 24 || layout.bitCount == 32);
        if (layout.Indexed()) FUZZ_CHECK(layout.colors <= (1u << layout.bitCount));
    }
    // The header routines read a whole 40-byte header at most.
    if (block.size() >= kInfoHeaderSize) {
        (void)HeaderWidth(block.data());
        (void)HeaderHeight(block.data());
        (void)HeaderBitCount(block.data());
        (void)DibNumColorsOf(block.data());
        (void)DibPaletteSizeOf(block.data());
        (void)DIBColorTableBytes(block.data());
    }
    if (size >= 8) {
        uint32_t w, bits;
        int32_t h;
        std::memcpy(&w, data, 4);
        std::memcpy(&h, data + 4, 4);
        bits = size > 8 ? data[8] : 24;
        const uint64_t bytes = PackedDibBytes(w, h, static_cast<int>(bits));
        FUZZ_CHECK(bytes <= kMaxDibBlockBytes);
        (void)DIBRowBytes(static_cast<int>(bits), w);
    }
    return 0;
}
