// New images from old ones (copies, mirror images, turns, negatives, 24-bit
// conversion, rectangles, resizing), colour changes in place, alpha planes.
#include <cstring>
#include <memory>

#include "imagelib/dib_block.h"

using namespace qvdib;

namespace {

// Pixel routines read uncompressed images with a 40-byte header only.
bool Readable(const LockedDib& d) {
    return d.HasInfoHeader() && d.layout().compression == kCompressionRgb;
}

// A new image of the given shape carrying the source's header fields; an
// indexed result keeps the source's colour count, a true-colour one none.
DibHandle NewDibLike(const LockedDib& source, int width, int height, uint16_t bits) {
    // The width goes in as 64 bits.
    DibHandle dib = NewDib(static_cast<uint64_t>(width), height, bits);
    if (dib == nullptr) return nullptr;
    auto* h = static_cast<DibInfoHeader*>(GlobalLock(dib));
    if (h == nullptr) {
        GlobalFree(dib);
        return nullptr;
    }
    *h = *source.info();
    h->width = width;
    h->height = height;
    h->bitCount = bits;
    // For 24 bits, width 5 and height 3, this is 16 × 3 = 48.
    h->sizeImage = static_cast<uint32_t>(DIBRowBytes(bits, static_cast<uint64_t>(width)) * static_cast<uint64_t>(height));
    // The colour counts are cleared if either image is true colour, so an 8-to-24-bit expansion
    // does not claim a table.
    if (bits > 8 || source.layout().bitCount > 8) h->clrUsed = h->clrImportant = 0;
    GlobalUnlock(dib);
    return dib;
}

void CopyColorTable(const LockedDib& from, const LockedDib& to) {
    // Entries are 4 bytes each, as in the info headers that Readable requires.
    std::memcpy(to.entries(), from.entries(), size_t{from.layout().colors} * 4);
}

DibHandle Convert32To24DIB(const LockedDib& source) {
    // Unlike NewDibLike, this starts from a fresh header instead of the source's fields.
    DibHandle dib = NewDib(static_cast<uint64_t>(source.layout().width), source.layout().height, 24);
    LockedDib result(dib);
    if (!result.ok()) {
        if (dib != nullptr) GlobalFree(dib);
        return nullptr;
    }
    Copy32To24(source.rows(), result.rows());
    return dib;
}

DibHandle ExpandTo24DIB(const LockedDib& source) {
    DibHandle dib = NewDibLike(source, source.layout().width, source.layout().height, 24);
    LockedDib result(dib);
    if (!result.ok()) {
        if (dib != nullptr) GlobalFree(dib);
        return nullptr;
    }
    ExpandIndexedTo24(source.rows(), source.table(), result.rows());
    return dib;
}

// Colour-table entries as blue, green, red, reserved.
template <typename Change>
void ForEachEntry(const LockedDib& d, Change change) {
    uint8_t* e = d.entries();
    // Steps by the layout's entry size.
    for (uint32_t i = 0; i < d.layout().colors; ++i, e += d.layout().entrySize) change(e);
}

}  // namespace

extern "C" {

DibHandle __stdcall DuplicateDIB(DibHandle dib, int mode) {
    // A half turn is a mirror followed by a flip; the intermediate image is freed whichever way
    // the flip goes.
    if (mode == DUPLICATE_TURN_HALF) {
        DibHandle mirrored = DuplicateDIB(dib, DUPLICATE_MIRROR);
        if (mirrored == nullptr) return nullptr;
        DibHandle turned = DuplicateDIB(mirrored, DUPLICATE_FLIP);
        GlobalFree(mirrored);
        return turned;
    }
    // Unknown modes are refused before the source is locked.
    if (mode != DUPLICATE_COPY && mode != DUPLICATE_MIRROR && mode != DUPLICATE_FLIP &&
        mode != DUPLICATE_NEGATIVE && mode != DUPLICATE_TURN_LEFT && mode != DUPLICATE_TURN_RIGHT)
        return nullptr;
    LockedDib source(dib);
    if (!Readable(source)) return nullptr;
    const DibLayout& l = source.layout();
    const bool turn = mode == DUPLICATE_TURN_LEFT || mode == DUPLICATE_TURN_RIGHT;
    // Turns swap the sides, so a 5 × 3 image becomes 3 × 5.
    DibHandle copy = NewDibLike(source, turn ? l.height : l.width, turn ? l.width : l.height, l.bitCount);
    LockedDib result(copy);
    if (!result.ok()) {
        if (copy != nullptr) GlobalFree(copy);
        return nullptr;
    }
    // The table is copied first so the negative case can invert the result's table.
    if (l.Indexed()) CopyColorTable(source, result);
    const PixelRows from = source.rows();
    const PixelRows to = result.rows();
    switch (mode) {
    // Source and result share shape and depth, so their pixel byte counts are equal.
    case DUPLICATE_COPY: std::memcpy(to.bits, from.bits, l.pixelBytes); break;
    case DUPLICATE_NEGATIVE:
        // An indexed image turns negative through its colour table alone.
        std::memcpy(to.bits, from.bits, l.pixelBytes);
        if (l.Indexed()) {
            ForEachEntry(result, [](uint8_t* e) {
                // Blue, green and red are inverted; the reserved byte is left unchanged.
                for (int c = 0; c < 3; ++c) e[c] = static_cast<uint8_t>(255 - e[c]);
            });
        } else {
            InvertRows(to);
        }
        break;
    case DUPLICATE_MIRROR: MirrorPixels(from, to); break;
    case DUPLICATE_FLIP: FlipPixels(from, to); break;
    case DUPLICATE_TURN_LEFT: TurnPixelsLeft(from, to); break;
    case DUPLICATE_TURN_RIGHT: TurnPixelsRight(from, to); break;
    }
    return copy;
}

DibHandle __stdcall Duplicate24BitsDIB(DibHandle dib) {
    LockedDib source(dib);
    if (!Readable(source)) return nullptr;
    switch (source.layout().bitCount) {
    case 24: return DuplicateDIB(dib, DUPLICATE_COPY);
    case 32: return Convert32To24DIB(source);
    case 16: return nullptr;  // no colour table to read 16-bit pixels through
    // 1-, 4- and 8-bit images are expanded through their colour table.
    default: return ExpandTo24DIB(source);
    }
}

DibHandle __stdcall TrueColorDIB(DibHandle dib) {
    // A 24-bit image comes back as the same handle; any other comes back as a new block or null.
    // Callers must compare before freeing.
    return GetDIBBitCount(dib) == 24 ? dib : Duplicate24BitsDIB(dib);
}

int __stdcall IsTrueColorDIB(DibHandle dib) { return GetDIBBitCount(dib) == 24 ? 1 : 0; }

int __stdcall IsValidDIB(DibHandle dib) {
    const DWORD size = GetHDIBSize(dib);
    // The handle is valid when its header gives a nonzero size and the global block is at least
    // that large.
    return size != 0 && GlobalSize(dib) >= size ? 1 : 0;
}

DibHandle __stdcall ClipDIBRect(DibHandle dib, int x, int y, int width, int height) {
    LockedDib source(dib);
    if (!Readable(source)) return nullptr;
    const DibLayout& l = source.layout();
    int bits = 24;
    // The result depth follows the colour count: up to 2 gives 1 bit, up to 16 gives 4, and more
    // gives 8. An 8-bit image with 16 colours therefore clips to 4 bits.
    if (l.Indexed()) bits = l.colors <= 2 ? 1 : l.colors <= 16 ? 4 : 8;
    std::unique_ptr<uint8_t[]> rgb(DIBRectToRGB(source, x, y, width, height));
    if (!rgb) return nullptr;
    DibHandle clip = NewDib(static_cast<uint64_t>(width), height, bits);
    LockedDib result(clip);
    if (!result.ok()) {
        if (clip != nullptr) GlobalFree(clip);
        return nullptr;
    }
    const uint32_t colors = l.Indexed() ? l.colors : 0;
    if (colors != 0) CopyColorTable(source, result);
    // For the 24-bit result, colours is 0.
    PackRgb(rgb.get(), &PaletteTriplets[0][0], colors, result.rows());
    return clip;
}

HBITMAP __stdcall DuplicateBitmap(HBITMAP bitmap) {
    BITMAP bm;
    // A handle that GetObject cannot describe gives null.
    if (bitmap == nullptr || GetObject(bitmap, sizeof bm, &bm) == 0) return nullptr;
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HBITMAP copy = nullptr;
    if (from != nullptr && to != nullptr) {
        HGDIOBJ oldFrom = SelectObject(from, bitmap);
        if (oldFrom != nullptr) {
            // Compatible with the context that holds the source: same format.
            copy = CreateCompatibleBitmap(from, bm.bmWidth, bm.bmHeight);
            HGDIOBJ oldTo = copy != nullptr ? SelectObject(to, copy) : nullptr;
            // On failure, the copy is deselected before it is deleted, because GDI does not delete
            // a bitmap still selected into a context.
            if (oldTo == nullptr || !BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY)) {
                if (oldTo != nullptr) SelectObject(to, oldTo);
                if (copy != nullptr) DeleteObject(copy);
                copy = nullptr;
            } else {
                // Deselecting the copy leaves it free to outlive the temporary context.
                SelectObject(to, oldTo);
            }
            SelectObject(from, oldFrom);
        }
    }
    if (from != nullptr) DeleteDC(from);
    if (to != nullptr) DeleteDC(to);
    return copy;
}

void __stdcall ZoomDIB(DibHandle destination, DibHandle source) {
    // Indexed sources are first expanded to 24 bits. The first lock's scope ends before the second
    // opens, so the source is never held by two LockedDib objects at once.
    DibHandle expanded = nullptr;
    {
        LockedDib s(source);
        if (!Readable(s)) return;
        if (s.layout().Indexed()) {
            expanded = Duplicate24BitsDIB(source);
            if (expanded == nullptr) return;
        }
    }
    {
        LockedDib s(expanded != nullptr ? expanded : source);
        LockedDib d(destination);
        // Only a 24- or 32-bit source zoomed into a 24-bit destination is drawn; any other pair
        // leaves the destination untouched.
        if (Readable(s) && Readable(d) && d.layout().bitCount == 24 &&
            (s.layout().bitCount == 24 || s.layout().bitCount == 32))
            ZoomBilinear(s.rows(), d.rows());
    }
    // The temporary copy is freed only after both locks have closed.
    if (expanded != nullptr) GlobalFree(expanded);
}

int __stdcall GrayDIB(DibHandle dib) {
    LockedDib d(dib);
    if (!d.HasInfoHeader()) return 0;
    const DibLayout& l = d.layout();
    if (l.colors != 0) {
        // Two-colour images are left as they are and report 0.
        if (l.colors <= 2) return 0;  // a two-colour image stays as it is
        // GreyOf takes red, green and blue, which are entry bytes 2, 1 and 0.
        ForEachEntry(d, [](uint8_t* e) { e[0] = e[1] = e[2] = GreyOf(e[2], e[1], e[0]); });
        return 1;
    }
    // Only uncompressed 24- and 32-bit pixels are greyed; 16-bit images report 0.
    if (l.compression != kCompressionRgb || (l.bitCount != 24 && l.bitCount != 32)) return 0;
    GreyPixels(d.rows());
    return 1;
}

int __stdcall BlackDIB(DibHandle dib) {
    LockedDib d(dib);
    if (!d.HasInfoHeader()) return 0;
    const DibLayout& l = d.layout();
    if (l.colors != 0) {
        ForEachEntry(d, [](uint8_t* e) { e[0] = e[1] = e[2] = 0; });
        return 1;
    }
    if (l.compression != kCompressionRgb) return 0;
    if (l.bitCount == 32) {
        FillPixels(d.rows(), 0, 0, 0);  // alpha kept
    } else {
        // Images of any other depth without a table become black when every pixel byte is zeroed.
        std::memset(d.pixels(), 0, l.pixelBytes);
    }
    return 1;
}

int __stdcall SingleColorDIB(DibHandle dib, COLORREF color) {
    LockedDib d(dib);
    if (!d.HasInfoHeader()) return 0;
    const DibLayout& l = d.layout();
    const uint8_t red = GetRValue(color), green = GetGValue(color), blue = GetBValue(color);
    if (l.colors != 0) {
        ForEachEntry(d, [&](uint8_t* e) {
            e[0] = blue;
            e[1] = green;
            e[2] = red;
        });
        return 1;
    }
    // Table-less images are filled only at 24 or 32 bits; other depths report 0.
    if (l.compression != kCompressionRgb || (l.bitCount != 24 && l.bitCount != 32)) return 0;
    FillPixels(d.rows(), blue, green, red);
    return 1;
}

// Blocks come zeroed from the process heap, so a new alpha plane starts at 0.
void* __stdcall DIBAlloc(DWORD bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }

void __stdcall FreeAlpha(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

AlphaPlane __stdcall AllocAlpha(DibHandle dib) {
    LockedDib d(dib);
    if (!d.ok()) return nullptr;
    // One byte per pixel, computed in 64 bits so that 65535 × 65535 cannot wrap before the limit
    // check.
    const uint64_t bytes = static_cast<uint64_t>(d.layout().width) * static_cast<uint64_t>(d.layout().height);
    if (bytes > kMaxDibBlockBytes) return nullptr;
    return static_cast<AlphaPlane>(DIBAlloc(static_cast<DWORD>(bytes)));
}

AlphaPlane __stdcall DuplicateAlpha(DibHandle dib, AlphaPlane alpha) {
    if (alpha == nullptr) return nullptr;
    LockedDib d(dib);
    if (!d.ok()) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(d.layout().width) * static_cast<uint64_t>(d.layout().height);
    // The plane must be the image's: never read past the block it lives in.
    if (bytes > kMaxDibBlockBytes || HeapSize(GetProcessHeap(), 0, alpha) < bytes) return nullptr;
    auto copy = static_cast<AlphaPlane>(DIBAlloc(static_cast<DWORD>(bytes)));
    // The copy has the image's size even when the source block is larger.
    if (copy != nullptr) std::memcpy(copy, alpha, bytes);
    return copy;
}

}  // extern "C"
