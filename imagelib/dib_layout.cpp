/*
 * Reads and checks packed DIB headers from raw bytes without Windows types. Fields are loaded by
 * offset, and the first 32-bit field chooses between the 40-byte and the 12-byte layout.
 * DescribeDib combines these reads into a DibLayout whose offsets and byte counts have all been
 * checked against the block's size. PackedDibBytes works the other way, giving the size a new
 * block needs and refusing anything over kMaxDibBlockBytes. The Header* routines do no size checks
 * of their own, so their callers must pass a whole header.
 */
#include "imagelib/dib_layout.h"

#include <cstring>

namespace qvdib {

namespace {

// Headers live in blocks the caller locked; fields are read through memcpy
// so that no alignment is assumed.
uint32_t Load32(const void* base, size_t offset) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
    return v;
}

uint16_t Load16(const void* base, size_t offset) {
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
    return v;
}

bool IsInfoHeader(const void* header) { return Load32(header, 0) == kInfoHeaderSize; }

}  // namespace

DibInfoHeader MakeInfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                             uint32_t sizeImage) {
    DibInfoHeader h{};
    h.size = kInfoHeaderSize;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = bits;
    h.compression = compression;
    h.sizeImage = sizeImage;
    return h;
}

bool CompressionFitsDepth(uint16_t bits, uint32_t compression) {
    switch (compression) {
    case kCompressionRgb: return true;
    case kCompressionRle8: return bits == 8;
    case kCompressionRle4: return bits == 4;
    case kCompressionBitfields: return bits == 16 || bits == 32;
    default: return false;
    }
}

uint16_t NormaliseBitCount(int bits) {
    const uint16_t b = static_cast<uint16_t>(bits);
    if (b <= 1) return 1;
    // For example, 2 becomes 4, 12 becomes 16, and 0 becomes 1.
    if (b <= 4) return 4;
    if (b <= 8) return 8;
    if (b <= 16) return 16;
    if (b <= 24) return 24;
    return 32;
}

uint64_t DIBRowBytes(int bits, uint64_t width) {
    // For example, 37 pixels at 4 bits: 148 + 31 = 179, then / 32 = 5, then × 4 = 20 bytes.
    return (width * NormaliseBitCount(bits) + 31) / 32 * 4;
}

uint32_t HeaderWidth(const void* header) {
    // A core header holds its sides as 16-bit values at offsets 4 and 6.
    return IsInfoHeader(header) ? Load32(header, 4) : Load16(header, 4);
}

uint32_t HeaderHeight(const void* header) {
    return IsInfoHeader(header) ? Load32(header, 8) : Load16(header, 6);
}

uint16_t HeaderBitCount(const void* header) {
    return IsInfoHeader(header) ? Load16(header, offsetof(DibInfoHeader, bitCount))
                                : Load16(header, offsetof(DibCoreHeader, bitCount));
}

uint32_t DibNumColorsOf(const void* header) {
    if (IsInfoHeader(header)) {
        // Only the low 16 bits of clrUsed count; when they are 0, the full 2^bits applies up to 8
        // bits and 0 entries above.
        const uint32_t used = Load32(header, offsetof(DibInfoHeader, clrUsed)) & 0xFFFF;
        if (used != 0) return used;
    }
    const uint16_t bits = HeaderBitCount(header);
    return bits <= 8 ? 1u << bits : 0;
}

uint32_t DibPaletteSizeOf(const void* header) {
    return DibNumColorsOf(header) * (IsInfoHeader(header) ? 4 : 3);
}

uint32_t DIBColorTableBytes(const void* header) {
    const uint32_t entries = DibNumColorsOf(header);
    // A core header has 3-byte entries and never has masks.
    if (Load32(header, 0) == kCoreHeaderSize) return entries * 3;
    if (Load32(header, offsetof(DibInfoHeader, compression)) == kCompressionBitfields)
        return entries * 4 + kMaskBytes;
    return entries * 4;
}

uint64_t PackedDibBytes(uint64_t width, int64_t height, int bits) {
    // A negative height, which would mean a top-down image, gives 0.
    if (height < 0) return 0;
    const uint16_t b = NormaliseBitCount(bits);
    // Blocks of 8 bits or less always get the full table: for example, 256 entries of 4 bytes at 8
    // bits.
    const uint64_t table = b <= 8 ? (uint64_t{1} << b) * 4 : 0;
    // Rows of width x bits stay far from 64-bit overflow; the height factor
    // is checked before multiplying.
    const uint64_t row = DIBRowBytes(b, width);
    // The limit is divided by the height rather than multiplied, so the product below cannot
    // overflow.
    if (height != 0 && row > kMaxDibBlockBytes / static_cast<uint64_t>(height)) return 0;
    const uint64_t total = kInfoHeaderSize + table + row * static_cast<uint64_t>(height);
    return total > kMaxDibBlockBytes ? 0 : total;
}

bool DescribeDib(const uint8_t* block, size_t size, DibLayout* out) {
    if (block == nullptr || size < 4) return false;
    DibLayout l{};
    l.headerSize = Load32(block, 0);
    if (l.headerSize == kInfoHeaderSize) {
        if (size < kInfoHeaderSize) return false;
        DibInfoHeader h;
        std::memcpy(&h, block, sizeof h);
        // Negative sides, which would mean top-down images, are refused, so the casts to unsigned
        // further down stay exact.
        if (h.width < 0 || h.height < 0) return false;
        l.width = h.width;
        l.height = h.height;
        l.bitCount = h.bitCount;
        l.compression = h.compression;
        l.entrySize = 4;
    } else if (l.headerSize == kCoreHeaderSize) {
        if (size < kCoreHeaderSize) return false;
        DibCoreHeader h;
        std::memcpy(&h, block, sizeof h);
        l.width = h.width;
        l.height = h.height;
        l.bitCount = h.bitCount;
        l.compression = kCompressionRgb;
        l.entrySize = 3;
    } else {
        return false;
    }
    // A side of 0 holds no pixel for any routine to work on, while the
    // other side may still be huge (a loop over it would run for nothing).
    if (l.width == 0 || l.height == 0) return false;
    // An unlisted depth such as 12 normalises to 16, no longer matches, and is refused.
    if (NormaliseBitCount(l.bitCount) != l.bitCount || !CompressionFitsDepth(l.bitCount, l.compression))
        return false;
    l.colors = DibNumColorsOf(block);
    // For example, an 8-bit header with clrUsed 300 is refused.
    if (l.Indexed() && l.colors > (1u << l.bitCount)) return false;
    const uint32_t masks = l.compression == kCompressionBitfields ? kMaskBytes : 0;
    l.entriesOffset = l.headerSize + masks;
    // Computed in 64 bits so that the header, masks and up to 65535 entries can be added without
    // wrapping.
    const uint64_t pixelOffset = uint64_t{l.entriesOffset} + uint64_t{l.colors} * l.entrySize;
    if (pixelOffset > size) return false;
    l.pixelOffset = static_cast<uint32_t>(pixelOffset);
    l.rowBytes = DIBRowBytes(l.bitCount, static_cast<uint64_t>(l.width));
    if (l.compression == kCompressionRle8 || l.compression == kCompressionRle4) {
        // The coded length cannot be worked out from the sides, so it is taken from sizeImage and
        // checked against the block below.
        l.pixelBytes = Load32(block, offsetof(DibInfoHeader, sizeImage));
    } else {
        // Cannot underflow, since pixelOffset was checked against size above.
        const uint64_t room = size - pixelOffset;
        if (l.height != 0 && l.rowBytes > room / static_cast<uint64_t>(l.height)) return false;
        l.pixelBytes = l.rowBytes * static_cast<uint64_t>(l.height);
    }
    if (l.pixelBytes > size - pixelOffset) return false;
    *out = l;
    return true;
}

}  // namespace qvdib
