// Logical palettes for showing images on palette displays.
#include <cstring>
#include <memory>
#include <new>

#include "imagelib/dib_block.h"

namespace qvdib {

namespace {

// Entries are blue, green, red, reserved; the palette takes red, green, blue.
HPALETTE PaletteFromColorTable(const uint8_t* quads, uint32_t count, uint32_t entrySize) {
    // At least one entry is allocated even for count 0. PaletteFromEntries then refuses that count
    // and returns null.
    std::unique_ptr<PALETTEENTRY[]> e(new (std::nothrow) PALETTEENTRY[count ? count : 1]);
    if (!e) return nullptr;
    for (uint32_t i = 0; i < count; ++i, quads += entrySize)
        e[i] = PALETTEENTRY{quads[2], quads[1], quads[0], 0};
    return PaletteFromEntries(e.get(), count);
}

// Red is i % 8 in steps of 32, green is (i / 8) % 8 in steps of 32, and blue is i / 64 in steps of
// 64. Entry 200 is therefore red 0, green 32 and blue 192.
HPALETTE Make332Palette() {
    PALETTEENTRY e[256];
    for (int i = 0; i < 256; ++i)
        e[i] = PALETTEENTRY{static_cast<BYTE>((i % 8) * 32), static_cast<BYTE>((i / 8 % 8) * 32),
                            static_cast<BYTE>((i / 64) * 64), 0};
    return PaletteFromEntries(e, 256);
}

// Builds a 256-colour palette from the most frequent pixel colours of a 16-, 24- or 32-bit
// uncompressed or masked image. Odd masks or a failed histogram fall back to the fixed 3-3-2
// palette; other depths and compressions get null.
HPALETTE PopularityPalette(const LockedDib& dib) {
    const DibLayout& l = dib.layout();
    if (l.compression != kCompressionRgb && l.compression != kCompressionBitfields) return nullptr;
    const PixelRows rows = dib.rows();
    ColorHistogram* histogram = nullptr;
    if (l.bitCount == 16 || l.bitCount == 32) {
        uint32_t masks[3];
        if (l.compression == kCompressionBitfields) {
            // The three masks sit right after the 40-byte header.
            std::memcpy(masks, dib.block() + l.headerSize, sizeof masks);
        } else if (l.bitCount == 16) {
            // Without BI_BITFIELDS, 16-bit pixels are read as 5-5-5 and 32-bit pixels as 8-8-8.
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
        if (!IsContiguousMask(masks[0]) || !IsContiguousMask(masks[1]) || !IsContiguousMask(masks[2])) {
            MessageBoxA(nullptr,
                        "These DWORD masks look strange!\n\nI'm going to substitute a halftone palette.",
                        "Problem?", MB_OK | MB_ICONINFORMATION);
            return Make332Palette();
        }
        const ChannelMask red = MakeChannelMask(masks[0]);
        const ChannelMask green = MakeChannelMask(masks[1]);
        const ChannelMask blue = MakeChannelMask(masks[2]);
        histogram = NewColorHistogram();
        if (histogram == nullptr) return Make332Palette();
        for (int r = 0; r < rows.height; ++r) {
            const uint8_t* p = rows.Row(r);
            if (l.bitCount == 16) {
                // A 16-bit row's filler pixel, when the width is odd, is counted too.
                const int n = rows.width + rows.width % 2;
                for (int x = 0; x < n; ++x, p += 2) {
                    // Pixels are little-endian 16-bit words.
                    const uint32_t v = p[0] | p[1] << 8;
                    CountHistogramColor(histogram, blue.Value(v), green.Value(v), red.Value(v));
                }
            } else {
                for (int x = 0; x < rows.width; ++x, p += 4) {
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    CountHistogramColor(histogram, blue.Value(v), green.Value(v), red.Value(v));
                }
            }
        }
    } else if (l.bitCount == 24) {
        histogram = NewColorHistogram();
        if (histogram == nullptr) return Make332Palette();
        for (int r = 0; r < rows.height; ++r) {
            const uint8_t* p = rows.Row(r);
            // Bytes are stored blue, green, red, matching CountHistogramColor's argument order in
            // the masked loops above.
            for (int x = 0; x < rows.width; ++x, p += 3) CountHistogramColor(histogram, p[0], p[1], p[2]);
        }
    } else {
        return nullptr;
    }
    uint8_t quads[256][4];
    // The result is 256 table-style quads, blue first, which PaletteFromColorTable swaps into
    // palette order.
    MostFrequentColors(histogram, quads);
    FreeColorHistogram(histogram);
    return PaletteFromColorTable(&quads[0][0], 256, 4);
}

}  // namespace

HPALETTE PaletteFromEntries(const PALETTEENTRY* entries, uint32_t count) {
    // palNumEntries is a WORD, so counts above 65535 cannot be stated.
    if (count == 0 || count > 65535) return nullptr;
    // LOGPALETTE already holds one entry, so 256 entries need sizeof(LOGPALETTE) + 255 × 4 bytes.
    const size_t bytes = sizeof(LOGPALETTE) + (count - 1) * sizeof(PALETTEENTRY);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
    if (!buffer) return nullptr;
    auto* log = reinterpret_cast<LOGPALETTE*>(buffer.get());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(count);
    std::memcpy(log->palPalEntry, entries, count * sizeof(PALETTEENTRY));
    return CreatePalette(log);
}

HPALETTE MakeDIBPalette(const LockedDib& dib) {
    // Images with a core header get no palette.
    if (!dib.ok() || dib.layout().headerSize == kCoreHeaderSize) return nullptr;
    const DibLayout& l = dib.layout();
    // This changes the image: clrUsed is overwritten with the layout's colour count, which is 0
    // for true colour.
    dib.info()->clrUsed = l.colors;
    if (l.colors != 0) return PaletteFromColorTable(dib.entries(), l.colors, l.entrySize);
    return PopularityPalette(dib);
}

}  // namespace qvdib
