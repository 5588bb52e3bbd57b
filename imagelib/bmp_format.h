// BMP files (the 14-byte file head, then a packed DIB), read and checked from
// their bytes without Windows headers. Files are outside input: everything is
// validated against the file's real size before a block is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/dib_layout.h"

namespace qvdib {

#pragma pack(push, 2)
// BITMAPFILEHEADER.
struct BmpFileHeader {
    uint16_t type;      // "BM"
    uint32_t size;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t offBits;   // from the start of the file to the pixels
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14);
static_assert(offsetof(BmpFileHeader, offBits) == 10);

constexpr uint16_t kBmpType = 0x4D42;  // "BM"

// Enough leading bytes of any readable file to hold its headers, masks and
// colour table.
constexpr size_t kBmpHeadBytes = sizeof(BmpFileHeader) + kInfoHeaderSize + kMaskBytes + 256 * 4;

// Where the parts of a BMP file lie, and the header its packed DIB gets.
struct BmpLayout {
    DibInfoHeader header;      // always the 40-byte form: sizeImage = pixelBytes,
                               // clrUsed = the entries kept
    uint32_t maskBytes;        // 12 when three masks are kept
    uint64_t maskOffset;       // in the file
    uint32_t entries;          // colour entries kept (none above 8 bits)
    uint32_t fileEntrySize;    // 4, or 3 after a core header
    uint64_t tableOffset;      // in the file
    uint64_t pixelOffset;      // in the file
    uint64_t pixelBytes;

    uint64_t BlockBytes() const { return kInfoHeaderSize + maskBytes + uint64_t{entries} * 4 + pixelBytes; }
};

// `head` holds the first min(file size, kBmpHeadBytes) bytes. A file that
// does not begin with "BM" is read as a bare packed DIB. False for a header
// that is not 40 or 12 bytes, planes other than 1, an unknown depth or
// compression, more colours than the depth can index, an empty or top-down
// picture, one larger than a block may be, or pixels that lie beyond the end
// of the file or overlap the colour table.
bool ParseBmpLayout(const uint8_t* head, size_t headSize, uint64_t fileSize, BmpLayout* layout);

// Writes the header, masks and colour table (as 4-byte entries) of the packed
// DIB into the start of `block`, which has layout.BlockBytes() bytes.
void WriteBmpHeaderBlock(const uint8_t* head, const BmpLayout& layout, uint8_t* block);

// The 14-byte head that WriteDIB puts in front of a block of `blockBytes`
// bytes whose header lies at its start.
BmpFileHeader MakeBmpFileHeader(const uint8_t* header, uint64_t blockBytes);

}  // namespace qvdib
