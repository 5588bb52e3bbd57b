/*
 * Reads packed device-independent bitmaps and writes their 40-byte header. ParsePackedDib checks
 * the header, colour table or masks, and rows against the block's size. On success it fills a
 * DibLayout whose palette and bits pointers point into that block, so the block must outlive the
 * layout. ExpandDibRowToBgr24 then turns any row of such a layout into blue, green, red bytes.
 * WriteDibInfoHeader counts colour-table entries the same way the parser reads them.
 */
#include "core/picture/packed_dib.h"

#include <cstring>

#include "imagelib/byte_reader.h"

namespace {

// With each side at most 2^20, stride times height (at most about 2^42) fits in the uint64_t
// product computed below.
constexpr int32_t kMaxSide = 1 << 20;

int PixelBitsAllowed(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Position and width of a colour mask, so a channel value can be scaled to
// 8 bits whatever the mask is.
struct MaskShape {
    int shift;
    int width;
};

// shift counts the zero bits below the mask and width the run of ones above them; 0x03e0 gives
// shift 5, width 5. Only the lowest run of ones is counted.
MaskShape ShapeOf(uint32_t mask) {
    MaskShape s{0, 0};
    if (!mask) return s;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++s.shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++s.width;
    }
    return s;
}

// Masks of 8 or more bits keep their top 8 bits; narrower ones are scaled with rounding, so a
// 5-bit value 16 gives (16*255+15)/31 = 132 and 31 gives 255.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    const MaskShape s = ShapeOf(mask);
    const uint32_t value = (pixel & mask) >> s.shift;
    if (s.width >= 8) return static_cast<uint8_t>(value >> (s.width - 8));
    const uint32_t max = (1u << s.width) - 1;
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

}  // namespace

bool ParsePackedDib(const uint8_t* block, size_t size, DibLayout* layout) {
    if (!block || !layout) return false;
    ByteReader r(block, size);
    const uint32_t headerSize = r.DWordLE(0);
    // Has(0, headerSize) bounds every fixed field read below, all of which lie under offset 40.
    if ((headerSize != 40 && headerSize != 108 && headerSize != 124) || !r.Has(0, headerSize)) return false;
    const int32_t width = r.IntLE(4);
    const int32_t height = r.IntLE(8);
    const int bits = r.WordLE(14);
    const uint32_t compression = r.DWordLE(16);
    const uint32_t colorsUsed = r.DWordLE(32);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !PixelBitsAllowed(bits)) return false;

    DibLayout out{};
    out.width = width;
    out.height = height;
    out.bitsPerPixel = bits;
    size_t offset = headerSize;
    // With a 40-byte header the three masks lie after it, so they get their own bounds check and
    // the table and rows start 12 bytes later.
    if (compression == kDibBitfields) {
        if (bits != 16 && bits != 32) return false;
        // The masks follow a 40-byte header; larger headers hold them at the same place.
        for (int i = 0; i < 3; ++i) out.masks[i] = r.DWordLE(40 + 4 * i);
        if (headerSize == 40) {
            if (!r.Has(40, 12)) return false;
            offset += 12;
        }
    } else if (compression == kDibRgb) {
        // Uncompressed 16 and 32-bit pixels use the fixed 5-5-5 and 8-8-8 layouts; other depths
        // keep the zero masks from out{}.
        if (bits == 16) {
            out.masks[0] = 0x7c00;
            out.masks[1] = 0x03e0;
            out.masks[2] = 0x001f;
        } else if (bits == 32) {
            out.masks[0] = 0xff0000;
            out.masks[1] = 0x00ff00;
            out.masks[2] = 0x0000ff;
        }
    } else {
        return false;  // run-length and embedded formats are not packed rows
    }

    // Entries as the image library counts them: biClrUsed when set, else a
    // full table for 1, 4 and 8 bits.
    const uint32_t used = colorsUsed & 0xffff;
    // Only the low 16 bits of biClrUsed count. An 8-bit image with it zero gets 256 entries (1024
    // bytes); a 24-bit image gets none.
    const uint32_t entries = used ? used : (bits <= 8 ? 1u << bits : 0u);
    if (!r.Has(offset, static_cast<size_t>(entries) * 4)) return false;
    out.palette = entries ? block + offset : nullptr;
    out.paletteEntries = static_cast<int>(entries);
    offset += static_cast<size_t>(entries) * 4;

    // For width 3 at 24 bits the stride is ((72+31)/32)*4 = 12. The SIZE_MAX test matters where
    // size_t is 32 bits.
    out.stride = DibRowBytes(width, bits);
    const uint64_t rowsBytes = static_cast<uint64_t>(out.stride) * static_cast<uint64_t>(height);
    if (rowsBytes > SIZE_MAX || !r.Has(offset, static_cast<size_t>(rowsBytes))) return false;
    out.bits = block + offset;
    *layout = out;
    return true;
}

// memoryRow must lie in [0, height) and dst must hold 3 * width bytes; rows are stored blue first,
// so 24 bits is a plain copy.
void ExpandDibRowToBgr24(const DibLayout& layout, int memoryRow, uint8_t* dst) {
    const uint8_t* src = layout.bits + static_cast<size_t>(memoryRow) * layout.stride;
    const int w = layout.width;
    switch (layout.bitsPerPixel) {
    case 24:
        memcpy(dst, src, static_cast<size_t>(w) * 3);
        return;
    case 32:
        // With the default masks, bytes 0 to 2 already are blue, green, red; any other masks
        // assemble the little-endian pixel and take each channel through Channel.
        if (layout.masks[0] == 0xff0000 && layout.masks[1] == 0xff00 && layout.masks[2] == 0xff) {
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
            return;
        }
        for (int x = 0; x < w; ++x) {
            const uint32_t p = static_cast<uint32_t>(src[4 * x]) | static_cast<uint32_t>(src[4 * x + 1]) << 8 |
                               static_cast<uint32_t>(src[4 * x + 2]) << 16 | static_cast<uint32_t>(src[4 * x + 3]) << 24;
            dst[3 * x] = Channel(p, layout.masks[2]);
            dst[3 * x + 1] = Channel(p, layout.masks[1]);
            dst[3 * x + 2] = Channel(p, layout.masks[0]);
        }
        return;
    case 16:
        for (int x = 0; x < w; ++x) {
            const uint32_t p = static_cast<uint32_t>(src[2 * x]) | static_cast<uint32_t>(src[2 * x + 1]) << 8;
            dst[3 * x] = Channel(p, layout.masks[2]);
            dst[3 * x + 1] = Channel(p, layout.masks[1]);
            dst[3 * x + 2] = Channel(p, layout.masks[0]);
        }
        return;
    default:
        break;
    }
    // 1, 4 and 8 bits: indices into the colour table, leftmost pixel in the high bits.
    const int bits = layout.bitsPerPixel;
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < w; ++x) {
        // At 4 bits, x = 3 reads the low nibble of byte 1 (shift 0); at 1 bit, x = 0 reads bit 7.
        const int shift = (perByte - 1 - x % perByte) * bits;
        const int index = (src[x / perByte] >> shift) & mask;
        // The test also keeps every read inside the table ParsePackedDib checked.
        if (index < layout.paletteEntries) {
            const uint8_t* e = layout.palette + 4 * index;
            dst[3 * x] = e[0];
            dst[3 * x + 1] = e[1];
            dst[3 * x + 2] = e[2];
        } else {
            dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = 0;
        }
    }
}

// Fields left zero mean uncompressed, no image size and no resolution. biClrUsed is written as 0
// for a full 1, 4 or 8-bit table, so 8 bits with 256 entries gives 0, 8 bits with 16 gives 16.
void WriteDibInfoHeader(uint8_t out[kDibInfoHeaderSize], int width, int height, int bitsPerPixel,
                        int paletteEntries) {
    memset(out, 0, kDibInfoHeaderSize);
    auto put32 = [&](size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
        out[at + 2] = static_cast<uint8_t>(v >> 16);
        out[at + 3] = static_cast<uint8_t>(v >> 24);
    };
    put32(0, kDibInfoHeaderSize);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    out[12] = 1;  // planes
    out[14] = static_cast<uint8_t>(bitsPerPixel);
    const bool fullTable = bitsPerPixel <= 8 && paletteEntries == (1 << bitsPerPixel);
    put32(32, fullTable ? 0u : static_cast<uint32_t>(paletteEntries));
}
