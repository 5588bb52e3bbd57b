// The image handle's basic routines: make, measure, copy, paint and free.
#include <cstring>
#include <memory>
#include <new>

#include "imagelib/dib_block.h"

using namespace qvdib;

namespace {

// The header of a locked block, for the routines that only read header
// fields: the block must be large enough for the header it claims.
class HeaderLock {
public:
    // Locks the block and sets ok only when its size covers the header its first four bytes name:
    // kInfoHeaderSize when that field equals it, kCoreHeaderSize otherwise; a block under four
    // bytes leaves the field 0 and so needs the core size.
    explicit HeaderLock(HGLOBAL handle) : handle_(handle) {
        if (handle_ == nullptr) return;
        block_ = static_cast<uint8_t*>(GlobalLock(handle_));
        if (block_ == nullptr) return;
        const size_t size = GlobalSize(handle_);
        uint32_t headerSize = 0;
        if (size >= sizeof headerSize) std::memcpy(&headerSize, block_, sizeof headerSize);
        ok_ = size >= (headerSize == kInfoHeaderSize ? kInfoHeaderSize : kCoreHeaderSize);
    }
    ~HeaderLock() {
        // Unlocks whenever the lock took, even when ok is false.
        if (block_ != nullptr) GlobalUnlock(handle_);
    }
    HeaderLock(const HeaderLock&) = delete;
    HeaderLock& operator=(const HeaderLock&) = delete;
    bool ok() const { return ok_; }
    // Valid only while this object lives; null if the lock failed.
    const uint8_t* header() const { return block_; }

private:
    HGLOBAL handle_;
    uint8_t* block_ = nullptr;
    bool ok_ = false;
};

// Selects a palette into a device context for the lifetime of the object.
class SelectedPalette {
public:
    // Selects the palette in foreground or background mode and remembers the one it replaced; with
    // a null palette nothing is selected and nothing is restored.
    SelectedPalette(HDC dc, HPALETTE palette, bool background) : dc_(dc) {
        if (palette != nullptr) previous_ = SelectPalette(dc, palette, background ? TRUE : FALSE);
    }
    ~SelectedPalette() {
        if (previous_ != nullptr) SelectPalette(dc_, previous_, TRUE);
    }
    SelectedPalette(const SelectedPalette&) = delete;
    SelectedPalette& operator=(const SelectedPalette&) = delete;

private:
    HDC dc_;
    HPALETTE previous_ = nullptr;
};

}  // namespace

extern "C" {

DibHandle __stdcall CreateDIB(DWORD width, int height, int bitsPerPixel) {
    return NewDib(width, height, bitsPerPixel);
}

// Ignores null and returns 0 in every case.
int __stdcall DestroyDIB(DibHandle dib) {
    if (dib != nullptr) GlobalFree(dib);
    return 0;
}

// Pixels begin after the header, whose first four bytes give its own size, and after the table
// DibPaletteSizeOf measures; null only for a null header.
BYTE* __stdcall FindDIBBits(void* header) {
    if (header == nullptr) return nullptr;
    uint32_t size;
    std::memcpy(&size, header, sizeof size);
    return static_cast<BYTE*>(header) + size + DibPaletteSizeOf(header);
}

// Each of these header readers returns 0 for a null header.
int __stdcall DIBWidth(const void* header) {
    return header != nullptr ? static_cast<int>(HeaderWidth(header)) : 0;
}

int __stdcall DIBHeight(const void* header) {
    return header != nullptr ? static_cast<int>(HeaderHeight(header)) : 0;
}

WORD __stdcall DIBNumColors(const void* header) {
    return header != nullptr ? static_cast<WORD>(DibNumColorsOf(header)) : 0;
}

DWORD __stdcall PaletteSize(const void* header) {
    return header != nullptr ? DibPaletteSizeOf(header) : 0;
}

WORD __stdcall GetDIBBits(const void* header) {
    return header != nullptr ? HeaderBitCount(header) : 0;
}

// Size of a packed image of these dimensions as PackedDibBytes counts it, cut to 32 bits.
DWORD __stdcall GetDIBSize(DWORD width, int height, int bitsPerPixel) {
    return static_cast<DWORD>(PackedDibBytes(width, height, bitsPerPixel));
}

// Works from the header's width, height and depth rather than GlobalSize, so slack in the block is
// not counted; 0 when the block cannot be locked or is smaller than its header.
DWORD __stdcall GetHDIBSize(DibHandle dib) {
    HeaderLock lock(dib);
    if (!lock.ok()) return 0;
    const uint8_t* h = lock.header();
    return GetDIBSize(HeaderWidth(h), static_cast<int>(HeaderHeight(h)), HeaderBitCount(h));
}

WORD __stdcall GetDIBBitCount(DibHandle dib) {
    HeaderLock lock(dib);
    return lock.ok() ? HeaderBitCount(lock.header()) : 0;
}

// Only uncompressed 32-bit images qualify: every pixel's fourth byte, its alpha, becomes 255 and 1
// is returned, otherwise 0.
int __stdcall DIBOpaque(DibHandle dib) {
    LockedDib d(dib);
    if (!d.ok() || d.layout().bitCount != 32 || d.layout().compression != kCompressionRgb) return 0;
    // 32-bit rows have no filler: the pixels are one run.
    uint8_t* p = d.pixels();
    // Counted in 64 bits so width times height cannot wrap; a 5x3 image gives 15 pixels, 60 bytes.
    const uint64_t n = static_cast<uint64_t>(d.layout().width) * static_cast<uint64_t>(d.layout().height);
    for (uint64_t i = 0; i < n; ++i, p += 4) p[3] = 255;
    return 1;
}

// Copies all GlobalSize bytes, including any slack beyond the image, into a new block; returns
// null if the source cannot be locked or the new block cannot be made or locked, freeing it in the
// latter case.
DibHandle __stdcall CopyDIB(DibHandle dib) {
    if (dib == nullptr) return nullptr;
    const SIZE_T size = GlobalSize(dib);
    const void* from = GlobalLock(dib);
    if (from == nullptr) return nullptr;
    HGLOBAL copy = AllocDibBlock(size);
    void* to = copy != nullptr ? GlobalLock(copy) : nullptr;
    if (to != nullptr) {
        std::memcpy(to, from, size);
        GlobalUnlock(copy);
    } else if (copy != nullptr) {
        GlobalFree(copy);
        copy = nullptr;
    }
    GlobalUnlock(dib);
    return copy;
}

// Copies as many bytes as the destination block holds, so the source must be at least that large;
// the same handle for both returns 1 without copying, and otherwise 1 only when both locks
// succeed.
int __stdcall CopyDIBData(DibHandle destination, DibHandle source) {
    if (destination == nullptr || source == nullptr) return 0;
    if (destination == source) return 1;
    const SIZE_T size = GlobalSize(destination);
    if (GlobalSize(source) < size) return 0;
    void* to = GlobalLock(destination);
    const void* from = GlobalLock(source);
    if (to != nullptr && from != nullptr) std::memcpy(to, from, size);
    if (to != nullptr) GlobalUnlock(destination);
    if (from != nullptr) GlobalUnlock(source);
    return to != nullptr && from != nullptr ? 1 : 0;
}

RGBQUAD* __stdcall GetDIBRGBQuad(DibHandle dib) {
    LockedDib d(dib);
    if (!d.HasInfoHeader() || d.layout().colors == 0) return nullptr;
    // A movable block does not move while it exists unless reallocated, so
    // the address stays good after the unlock.
    return reinterpret_cast<RGBQUAD*>(d.entries());
}

// Palette built by MakeDIBPalette from the locked image, passed back as it returns it.
HPALETTE __stdcall CreateDIBPalette(DibHandle dib) {
    LockedDib d(dib);
    return MakeDIBPalette(d);
}

// Builds a device bitmap on the screen's device context from the image's pixels, using the block
// as both the format and the colour table; null when the image or the screen context cannot be
// had.
HBITMAP __stdcall DIBToBitmap(DibHandle dib, HPALETTE palette) {
    LockedDib d(dib);
    if (!d.ok()) return nullptr;
    ScreenDC screen;
    if (screen.get() == nullptr) return nullptr;
    // Declared after screen, so it is destroyed first and the earlier palette goes back before
    // screen's destructor runs.
    SelectedPalette selected(screen.get(), palette, false);
    RealizePalette(screen.get());
    return CreateDIBitmap(screen.get(), reinterpret_cast<BITMAPINFOHEADER*>(d.block()), CBM_INIT,
                          d.pixels(), reinterpret_cast<BITMAPINFO*>(d.block()), DIB_RGB_COLORS);
}

// Describes the bitmap with an info header at a normalised depth, reads its colour table and rows
// from the screen device through two GetDIBits calls, and returns the new block, or null on any
// failure; a null palette falls back to the stock default palette.
DibHandle __stdcall BitmapToDIB(HBITMAP bitmap, HPALETTE palette) {
    BITMAP bm;
    if (bitmap == nullptr || GetObject(bitmap, sizeof bm, &bm) == 0) return nullptr;
    if (palette == nullptr) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    const DibInfoHeader h =
        MakeInfoHeader(bm.bmWidth, bm.bmHeight, NormaliseBitCount(bm.bmPlanes * bm.bmBitsPixel), kCompressionRgb, 0);
    if (h.width <= 0 || h.height <= 0) return nullptr;
    // Room for 2^bits entries up to 8 bits, 1024 bytes at 8 bits, and none above.
    const uint32_t table = h.bitCount <= 8 ? (1u << h.bitCount) * 4 : 0;
    // Stride times rows in 64 bits: 5 pixels at 24 bits give 16-byte rows, 48 bytes for 3 rows.
    const uint64_t pixels = DIBRowBytes(h.bitCount, static_cast<uint64_t>(h.width)) * static_cast<uint64_t>(h.height);
    ScreenDC screen;
    if (screen.get() == nullptr) return nullptr;
    SelectedPalette selected(screen.get(), palette, false);
    RealizePalette(screen.get());
    // The device may answer the header query with three masks: room for them.
    HGLOBAL dib = AllocDibBlock(kInfoHeaderSize + table + kMaskBytes + pixels);
    if (dib == nullptr) return nullptr;
    auto* block = static_cast<uint8_t*>(GlobalLock(dib));
    if (block == nullptr) {
        GlobalFree(dib);
        return nullptr;
    }
    std::memcpy(block, &h, sizeof h);
    auto* info = reinterpret_cast<BITMAPINFO*>(block);
    // With null bits the call only fills the header and colour table.
    bool ok = GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(h.height), nullptr, info, DIB_RGB_COLORS) != 0;
    // Rows are asked for as they were described, whatever the query answered.
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = static_cast<DWORD>(pixels);
    info->bmiHeader.biClrUsed = 0;
    // Rows go directly after the header and table, leaving the mask slack at the end; every row
    // must be read for success.
    ok = ok && GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(h.height), block + kInfoHeaderSize + table,
                         info, DIB_RGB_COLORS) == h.height;
    GlobalUnlock(dib);
    if (!ok) {
        GlobalFree(dib);
        return nullptr;
    }
    // Give the slack for the masks back: the block is exactly the image.
    HGLOBAL exact = GlobalReAlloc(dib, kInfoHeaderSize + table + pixels, GMEM_MOVEABLE);
    // If shrinking fails, the larger block, still intact, is returned.
    return exact != nullptr ? exact : dib;
}

// Copies a device bitmap by blitting it between two memory device contexts into a new bitmap of
// the same size, planes and depth; null, with the copy deleted, on any failure.
HBITMAP __stdcall CopyBitmap(HBITMAP bitmap) {
    BITMAP bm;
    if (bitmap == nullptr || GetObject(bitmap, sizeof bm, &bm) == 0) return nullptr;
    HBITMAP copy = CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr);
    if (copy == nullptr) return nullptr;
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    bool ok = false;
    if (from != nullptr && to != nullptr) {
        HGDIOBJ oldFrom = SelectObject(from, bitmap);
        HGDIOBJ oldTo = SelectObject(to, copy);
        ok = oldFrom != nullptr && oldTo != nullptr &&
             BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
        // The original bitmaps go back before the contexts are deleted, so neither bitmap stays
        // selected.
        if (oldFrom != nullptr) SelectObject(from, oldFrom);
        if (oldTo != nullptr) SelectObject(to, oldTo);
    }
    if (from != nullptr) DeleteDC(from);
    if (to != nullptr) DeleteDC(to);
    if (!ok) {
        DeleteObject(copy);
        return nullptr;
    }
    return copy;
}

// Stretches the source rectangle of the image onto the destination rectangle with COLORONCOLOR,
// selecting and realizing the palette first if one is given; returns StretchDIBits' result, or 0
// for null arguments or an image that cannot be locked.
int __stdcall PaintDIB(HDC dc, const RECT* destination, DibHandle dib, const RECT* source,
                       HPALETTE palette) {
    if (dib == nullptr || dc == nullptr || destination == nullptr || source == nullptr) return 0;
    LockedDib d(dib);
    if (!d.ok()) return 0;
    SelectedPalette selected(dc, palette, true);
    if (palette != nullptr) RealizePalette(dc);
    SetStretchBltMode(dc, COLORONCOLOR);
    return StretchDIBits(dc, destination->left, destination->top, destination->right - destination->left,
                         destination->bottom - destination->top, source->left, source->top,
                         source->right - source->left, source->bottom - source->top, d.pixels(),
                         reinterpret_cast<BITMAPINFO*>(d.block()), DIB_RGB_COLORS, SRCCOPY);
}

// Same steps as PaintDIB for a device bitmap, which is selected into a memory context compatible
// with dc and stretched with StretchBlt.
int __stdcall PaintBitmap(HDC dc, const RECT* destination, HBITMAP bitmap, const RECT* source,
                          HPALETTE palette) {
    if (dc == nullptr || destination == nullptr || source == nullptr) return 0;
    HDC memory = CreateCompatibleDC(dc);
    if (memory == nullptr) return 0;
    HGDIOBJ old = SelectObject(memory, bitmap);
    int result;
    {
        SelectedPalette onTarget(dc, palette, true);
        SelectedPalette onMemory(memory, palette, true);
        if (palette != nullptr) RealizePalette(dc);
        SetStretchBltMode(dc, COLORONCOLOR);
        result = StretchBlt(dc, destination->left, destination->top, destination->right - destination->left,
                            destination->bottom - destination->top, memory, source->left, source->top,
                            source->right - source->left, source->bottom - source->top, SRCCOPY);
    }
    if (old != nullptr) SelectObject(memory, old);
    DeleteDC(memory);
    return result;
}

int __stdcall PalEntriesOnDevice(HDC dc) {
    // SIZEPALETTE is 0 on devices without a palette, and then the NUMCOLORS count is used.
    const int size = GetDeviceCaps(dc, SIZEPALETTE);
    return size != 0 ? size : GetDeviceCaps(dc, NUMCOLORS);
}

// Copies the screen's system palette entries into a new palette; null when there is no screen
// context, no palette, or the entries cannot be read.
HPALETTE __stdcall GetSystemPalette(void) {
    ScreenDC screen;
    if (screen.get() == nullptr) return nullptr;
    int n = PalEntriesOnDevice(screen.get());
    if (n <= 0) return nullptr;  // a display without a palette
    if (n > 256) n = 256;        // no system palette is larger
    // Fixed array of 256 entries, which the clamp above keeps n within.
    PALETTEENTRY entries[256];
    if (GetSystemPaletteEntries(screen.get(), 0, n, entries) == 0) return nullptr;
    return PaletteFromEntries(entries, static_cast<uint32_t>(n));
}

}  // extern "C"
