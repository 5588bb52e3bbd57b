// BMP files: the file head, header, masks and colour table. Properties: the
// parts named lie inside the file; the packed DIB made from the layout is
// one the block reader describes with the same picture; a 40-byte header's
// arithmetic agrees with the block reader's.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "imagelib/bmp_format.h"
#include "imagelib/dib_layout.h"

using namespace qvdib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    const size_t headSize = size < kBmpHeadBytes ? size : kBmpHeadBytes;
    const std::vector<uint8_t> head(data, data + headSize);
    BmpLayout layout;
    if (!ParseBmpLayout(head.data(), head.size(), file.size(), &layout)) return 0;
    FUZZ_CHECK(layout.pixelOffset + layout.pixelBytes <= file.size());
    FUZZ_CHECK(layout.tableOffset + uint64_t{layout.entries} * layout.fileEntrySize <= layout.pixelOffset);
    if (layout.maskBytes) FUZZ_CHECK(layout.maskOffset + layout.maskBytes <= headSize);
    FUZZ_CHECK(layout.tableOffset + uint64_t{layout.entries} * layout.fileEntrySize <= headSize);
    FUZZ_CHECK(layout.BlockBytes() <= kMaxDibBlockBytes);
    FUZZ_CHECK(layout.header.width > 0 && layout.header.height > 0);

    // The block as the reader fills it: header part from the head, pixels
    // from the file.
    std::vector<uint8_t> block(layout.BlockBytes());
    WriteBmpHeaderBlock(head.data(), layout, block.data());
    const uint64_t headerPart = block.size() - layout.pixelBytes;
    std::memcpy(block.data() + headerPart, file.data() + layout.pixelOffset, layout.pixelBytes);
    DibLayout described;
    FUZZ_CHECK(DescribeDib(block.data(), block.size(), &described));
    FUZZ_CHECK(described.width == layout.header.width && described.height == layout.header.height);
    FUZZ_CHECK(described.bitCount == layout.header.bitCount);
    FUZZ_CHECK(described.pixelOffset == headerPart);
    FUZZ_CHECK(described.pixelOffset + described.pixelBytes <= block.size());
    FUZZ_CHECK(HeaderWidth(block.data()) == static_cast<uint32_t>(layout.header.width));
    FUZZ_CHECK(HeaderHeight(block.data()) == static_cast<uint32_t>(layout.header.height));

    // Written back with its file head, the block reads as the same picture.
    const BmpFileHeader fileHead = MakeBmpFileHeader(block.data(), block.size());
    std::vector<uint8_t> written(sizeof fileHead + block.size());
    std::memcpy(written.data(), &fileHead, sizeof fileHead);
    std::memcpy(written.data() + sizeof fileHead, block.data(), block.size());
    BmpLayout again;
    FUZZ_CHECK(ParseBmpLayout(written.data(), std::min<size_t>(written.size(), kBmpHeadBytes), written.size(), &again));
    FUZZ_CHECK(again.BlockBytes() == layout.BlockBytes());
    FUZZ_CHECK(std::memcmp(&again.header, &layout.header, sizeof again.header) == 0);
    FUZZ_CHECK(std::memcmp(written.data() + again.pixelOffset, file.data() + layout.pixelOffset, layout.pixelBytes) == 0);
    return 0;
}
