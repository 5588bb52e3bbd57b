/*
 * Finds the pixel rows inside a packed DIB block. It reads little-endian header fields through
 * bounds-checked helpers, rejects any header the renderer cannot use, and then computes where the
 * rows start and how many bytes each row takes.
 */
#include "core/dewarp/packed_dib.h"

namespace {

constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

uint32_t ReadU32(const uint8_t* p, size_t size, size_t offset) {
    // Reads that would pass the end return 0 instead; testing size - offset avoids the wrap that
    // offset + 4 could cause.
    if (offset > size || size - offset < 4) return 0;
    p += offset;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t ReadU16(const uint8_t* p, size_t size, size_t offset) {
    if (offset > size || size - offset < 2) return 0;
    p += offset;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool ParsePackedDib(uint8_t* block, size_t blockSize, int bitCount, PackedDibPixels* out) {
    if (!block || blockSize < kInfoHeaderSize) return false;
    const uint32_t headerSize = ReadU32(block, blockSize, 0);
    const int32_t width = static_cast<int32_t>(ReadU32(block, blockSize, 4));
    const int32_t height = static_cast<int32_t>(ReadU32(block, blockSize, 8));
    const uint16_t bits = ReadU16(block, blockSize, 14);
    const uint32_t compression = ReadU32(block, blockSize, 16);
    const uint32_t coloursUsed = ReadU32(block, blockSize, 32);
    if (headerSize < kInfoHeaderSize || headerSize > blockSize) return false;
    if (width <= 0 || height <= 0 || bits != bitCount || (bitCount != 24 && bitCount != 32)) return false;
    if (compression != kBiRgb && compression != kBiBitfields) return false;
    if (coloursUsed > 256) return false;

    uint64_t offset = headerSize;
    // A bare 40-byte header with bit-field compression is followed by three 4-byte colour masks,
    // which a larger header already contains.
    if (compression == kBiBitfields && headerSize == kInfoHeaderSize) offset += 12;
    offset += uint64_t{coloursUsed} * 4;
    // Rows are padded to whole 32-bit words. For example, width 3 at 24 bits is 72 bits, (72 + 31)
    // / 32 = 3 words, so the stride is 12 bytes.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t rowsBytes = stride * uint64_t(height);
    // Offset is checked before blockSize - offset so the subtraction cannot wrap.
    if (stride > INT32_MAX || offset > blockSize || rowsBytes > blockSize - offset) return false;

    out->bits = block + offset;
    out->size = blockSize - static_cast<size_t>(offset);
    out->width = width;
    out->height = height;
    out->bitCount = bits;
    out->stride = static_cast<int>(stride);
    return true;
}
