// Conversion of an image to another depth and compression.
//
// The device draws the source (any depth or compression it reads) into a DIB
// section of the target's true-colour format. Indexed targets take the
// image's logical palette as their colour table and each pixel the nearest of
// its colours: a device without a palette of its own makes up a default table
// when asked for indexed rows, whatever palette is selected, which would
// change the colours of an image that is only being recoded. Run-length coded
// targets are coded by the library.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "imagelib/dib_block.h"

using namespace qvdib;

namespace {

// The requests ChangeDIBFormat accepts; the resolved depth goes to *target.
bool AcceptedRequest(uint16_t ownBits, uint16_t bits, uint32_t compression, uint16_t* target) {
    bool ok;
    switch (bits) {
    case 0:
        ok = compression == kCompressionRgb || (compression == kCompressionRle8 && ownBits == 8) ||
             (compression == kCompressionRle4 && ownBits == 4);
        break;
    case 1:
    case 24: ok = compression == kCompressionRgb; break;
    case 4: ok = compression == kCompressionRgb || compression == kCompressionRle4; break;
    case 8: ok = compression == kCompressionRgb || compression == kCompressionRle8; break;
    case 16:
    case 32: ok = compression == kCompressionRgb || compression == kCompressionBitfields; break;
    default: ok = false;
    }
    *target = bits != 0 ? bits : ownBits;
    return ok;
}

// A new zeroed true-colour image (with the masks of BI_BITFIELDS: 5-6-5, or
// 8 bits a channel) whose image size is set.
DibHandle CreateTrueColorDIB(int width, int height, uint16_t bits, uint32_t compression) {
    if (bits < 16 || (compression != kCompressionRgb && compression != kCompressionBitfields)) return nullptr;
    const uint32_t masks = compression == kCompressionBitfields ? kMaskBytes : 0;
    const uint64_t pixels = DIBRowBytes(bits, static_cast<uint64_t>(width)) * static_cast<uint64_t>(height);
    HGLOBAL dib = AllocDibBlock(kInfoHeaderSize + masks + pixels);
    auto* block = dib != nullptr ? static_cast<uint8_t*>(GlobalLock(dib)) : nullptr;
    if (block == nullptr) {
        if (dib != nullptr) GlobalFree(dib);
        return nullptr;
    }
    const DibInfoHeader h = MakeInfoHeader(width, height, bits, compression, static_cast<uint32_t>(pixels));
    std::memcpy(block, &h, sizeof h);
    if (masks != 0) {
        const uint32_t m[3] = {bits == 16 ? 0xF800u : 0xFF0000u, bits == 16 ? 0x07E0u : 0xFF00u,
                               bits == 16 ? 0x001Fu : 0xFFu};
        std::memcpy(block + kInfoHeaderSize, m, sizeof m);
    }
    GlobalUnlock(dib);
    return dib;
}

// Draws the source into a DIB section made from the target's header and
// copies the section's pixels into the target.
bool DrawInto(const LockedDib& source, const LockedDib& target) {
    ScreenDC screen;
    if (screen.get() == nullptr) return false;
    HDC memory = CreateCompatibleDC(screen.get());
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(target.block()), DIB_RGB_COLORS,
                                       &bits, nullptr, 0);
    HGDIOBJ old = memory != nullptr && section != nullptr ? SelectObject(memory, section) : nullptr;
    const DibLayout& l = source.layout();
    bool ok = old != nullptr && bits != nullptr &&
              SetDIBitsToDevice(memory, 0, 0, static_cast<DWORD>(l.width), static_cast<DWORD>(l.height), 0, 0, 0,
                                static_cast<UINT>(l.height), source.pixels(),
                                reinterpret_cast<BITMAPINFO*>(source.block()), DIB_RGB_COLORS) == l.height;
    if (ok) {
        GdiFlush();
        std::memcpy(target.pixels(), bits, target.layout().pixelBytes);
    }
    if (old != nullptr) SelectObject(memory, old);
    if (section != nullptr) DeleteObject(section);
    if (memory != nullptr) DeleteDC(memory);
    return ok;
}

DibHandle ConvertViaDIBSection(const LockedDib& source, uint16_t bits, uint32_t compression) {
    DibHandle target = CreateTrueColorDIB(source.layout().width, source.layout().height, bits, compression);
    bool ok;
    {
        LockedDib result(target);
        ok = result.ok() && DrawInto(source, result);
    }
    if (!ok && target != nullptr) {
        GlobalFree(target);
        target = nullptr;
    }
    return target;
}

// Indexed rows: the colour table is the image's palette (as many entries as
// the depth indexes), each pixel the nearest of its colours to the colour the
// device gives it.
bool IndexRows(const LockedDib& colours, HPALETTE palette, const PixelRows& rows, uint8_t* table) {
    PALETTEENTRY entries[256];
    const UINT count = GetPaletteEntries(palette, 0, std::min<UINT>(1u << rows.bitCount, 256), entries);
    if (count == 0) return false;
    for (UINT i = 0; i < count; ++i) {
        table[4 * i] = entries[i].peBlue;
        table[4 * i + 1] = entries[i].peGreen;
        table[4 * i + 2] = entries[i].peRed;
        table[4 * i + 3] = 0;
    }
    HPALETTE usable = PaletteFromEntries(entries, count);
    if (usable == nullptr) return false;
    std::unordered_map<uint32_t, uint8_t> nearest;
    const PixelRows from = colours.rows();
    for (int r = 0; r < rows.height; ++r) {
        const uint8_t* p = from.Row(r);
        uint8_t* row = rows.Row(r);
        for (int x = 0; x < rows.width; ++x, p += 4) {
            const COLORREF colour = RGB(p[2], p[1], p[0]);
            auto found = nearest.find(colour);
            if (found == nearest.end())
                found = nearest.emplace(colour, static_cast<uint8_t>(GetNearestPaletteIndex(usable, colour))).first;
            SetIndexAt(row, x, rows.bitCount, found->second);
        }
    }
    DeleteObject(usable);
    return true;
}

// The image of 32-bit colours in indexed form.
DibHandle IndexedImage(DibHandle colours, HPALETTE palette, uint16_t bits) {
    LockedDib c(colours);
    if (!c.ok()) return nullptr;
    const int width = c.layout().width, height = c.layout().height;
    const uint32_t table = (1u << bits) * 4;
    const uint64_t rowBytes = DIBRowBytes(bits, static_cast<uint64_t>(width));
    const uint64_t pixels = rowBytes * static_cast<uint64_t>(height);
    OwnedDib indexed(AllocDibBlock(kInfoHeaderSize + table + pixels));
    auto* block = indexed ? static_cast<uint8_t*>(GlobalLock(indexed.get())) : nullptr;
    if (block == nullptr) return nullptr;
    const DibInfoHeader h = MakeInfoHeader(width, height, bits, kCompressionRgb, static_cast<uint32_t>(pixels));
    std::memcpy(block, &h, sizeof h);
    const PixelRows rows{block + kInfoHeaderSize + table, static_cast<size_t>(rowBytes), width, height, bits};
    const bool ok = IndexRows(c, palette, rows, block + kInfoHeaderSize);
    GlobalUnlock(indexed.get());
    return ok ? indexed.release() : nullptr;
}

// A run-length coded copy of plain 4- or 8-bit rows.
DibHandle CodeRuns(DibHandle plain, uint32_t compression) {
    LockedDib rows(plain);
    if (!rows.ok()) return nullptr;
    const DibLayout& l = rows.layout();
    const uint64_t capacity = RleCapacity(l.bitCount, l.width, l.height);
    OwnedDib coded(AllocDibBlock(l.pixelOffset + capacity));
    auto* out = coded ? static_cast<uint8_t*>(GlobalLock(coded.get())) : nullptr;
    if (out == nullptr) return nullptr;
    std::memcpy(out, rows.block(), l.pixelOffset);
    const uint64_t size = EncodeRle(rows.rows(), out + l.pixelOffset, capacity);
    auto* h = reinterpret_cast<DibInfoHeader*>(out);
    h->compression = compression;
    h->sizeImage = static_cast<uint32_t>(size);
    GlobalUnlock(coded.get());
    if (size == 0) return nullptr;
    // The coded rows are usually far shorter than the room made for them.
    HGLOBAL exact = GlobalReAlloc(coded.get(), l.pixelOffset + size, GMEM_MOVEABLE);
    if (exact != nullptr) {
        coded.release();
        return exact;
    }
    return coded.release();
}

DibHandle ConvertViaPalette(const LockedDib& source, uint16_t bits, uint32_t compression) {
    WaitCursor wait;
    HPALETTE palette = MakeDIBPalette(source);
    if (palette == nullptr) return nullptr;
    OwnedDib colours(ConvertViaDIBSection(source, 32, kCompressionRgb));
    OwnedDib plain(colours ? IndexedImage(colours.get(), palette, bits) : nullptr);
    DeleteObject(palette);
    if (!plain || compression == kCompressionRgb) return plain.release();
    return CodeRuns(plain.get(), compression);
}

}  // namespace

extern "C" {

DibHandle __stdcall ChangeDIBFormat(DibHandle dib, WORD bitsPerPixel, DWORD compression) {
    DibHandle result = nullptr;
    {
        LockedDib source(dib);
        if (!source.HasInfoHeader()) return nullptr;
        uint16_t target;
        if (!AcceptedRequest(source.layout().bitCount, bitsPerPixel, compression, &target)) return nullptr;
        result = target <= 8 ? ConvertViaPalette(source, target, compression)
                             : ConvertViaDIBSection(source, target, compression);
    }
    if (result != nullptr) GlobalFree(dib);
    return result;
}

}  // extern "C"
