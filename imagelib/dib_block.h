// The Win32 side of a DibHandle inside the library: allocation, the lock held
// for the length of one call, and the shared colour-triplet table.
#pragma once

#include <windows.h>

#include <cstdint>

#include "imagelib/dib_layout.h"
#include "imagelib/pixel_ops.h"
#include "imagelib/qvdib7.h"

namespace qvdib {

// A movable, zero-initialised block; NULL when `bytes` is 0, larger than a
// block may be, or cannot be had.
HGLOBAL AllocDibBlock(uint64_t bytes);

// CreateDIB without the export's calling convention.
DibHandle NewDib(uint64_t width, int64_t height, int bits);

// Owns a block until released (freed with GlobalFree otherwise).
class OwnedDib {
public:
    explicit OwnedDib(HGLOBAL handle) : handle_(handle) {}
    ~OwnedDib() {
        if (handle_ != nullptr) GlobalFree(handle_);
    }
    OwnedDib(const OwnedDib&) = delete;
    OwnedDib& operator=(const OwnedDib&) = delete;
    HGLOBAL get() const { return handle_; }
    HGLOBAL release() {
        HGLOBAL h = handle_;
        handle_ = nullptr;
        return h;
    }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HGLOBAL handle_;
};

// Locks a DibHandle for the length of a call and describes its layout; the
// lock is released when the object goes out of scope. ok() is false for NULL,
// a block that cannot be locked, or one whose layout does not fit its size:
// no routine reads or writes such a block.
class LockedDib {
public:
    explicit LockedDib(HGLOBAL handle);
    ~LockedDib();
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;

    bool ok() const { return valid_; }
    uint8_t* block() const { return block_; }
    size_t size() const { return size_; }
    const DibLayout& layout() const { return layout_; }
    DibInfoHeader* info() const { return reinterpret_cast<DibInfoHeader*>(block_); }
    uint8_t* pixels() const { return block_ + layout_.pixelOffset; }
    uint8_t* entries() const { return block_ + layout_.entriesOffset; }
    PixelRows rows() const;
    ColorTable table() const;
    // True for a 40-byte header: the routines that build new images from old
    // ones work on those only (the readers turn core headers into them).
    bool HasInfoHeader() const { return valid_ && layout_.headerSize == kInfoHeaderSize; }

private:
    HGLOBAL handle_;
    uint8_t* block_ = nullptr;
    size_t size_ = 0;
    DibLayout layout_{};
    bool valid_ = false;
};

// The process-wide colour table in triplet form (red, green, blue), shared by
// the routines that expand indexed pixels. Not guarded: its users must not
// run on two threads at once.
extern uint8_t PaletteTriplets[256][3];

// Copies the image's 1 to 256 colour entries into PaletteTriplets as red,
// green, blue and returns the table; an image without a colour table leaves
// it as it was.
uint8_t* ColorTableToRGBTriplets(const LockedDib& dib);

// The rectangle of pixels as a buffer of width x height red-green-blue
// triplets, top row first; NULL when the rectangle is not inside the image,
// the image is 16-bit or memory runs out. Free with delete[].
uint8_t* DIBRectToRGB(const LockedDib& dib, int x, int y, int width, int height);

// The screen's device context for the lifetime of the object.
class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// A logical palette (version 0x300) of these entries; NULL for none.
HPALETTE PaletteFromEntries(const PALETTEENTRY* entries, uint32_t count);

// The logical palette that shows an image on a palette display: its colour
// table, or for a true-colour image the popularity palette (or the 3-3-2
// palette). NULL for a core header or an unsupported depth.
HPALETTE MakeDIBPalette(const LockedDib& dib);

}  // namespace qvdib
