/*
 * Allocates zeroed movable blocks for images, writes the header into new ones, and through
 * LockedDib locks an existing block and checks its layout against its size for one scope.
 * ColorTableToRGBTriplets fills the shared PaletteTriplets table, and DIBRectToRGB reads it when
 * it expands indexed pixels, so the two share that state.
 */
#include "imagelib/dib_block.h"

#include <cstring>
#include <new>

namespace qvdib {

// Each call to ColorTableToRGBTriplets overwrites only as many rows as the image has colours;
// later rows keep earlier values.
uint8_t PaletteTriplets[256][3];

HGLOBAL AllocDibBlock(uint64_t bytes) {
    // A size of zero or one above the cap gives NULL without calling GlobalAlloc.
    if (bytes == 0 || bytes > kMaxDibBlockBytes) return nullptr;
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
}

DibHandle NewDib(uint64_t width, int64_t height, int bits) {
    const uint64_t bytes = PackedDibBytes(width, height, bits);
    // No image has a side of 0.
    if (bytes == 0 || width == 0 || height == 0 || width > 0x7FFFFFFF) return nullptr;
    HGLOBAL h = AllocDibBlock(bytes);
    if (h == nullptr) return nullptr;
    void* block = GlobalLock(h);
    if (block == nullptr) {
        GlobalFree(h);
        return nullptr;
    }
    // The colour table and pixels start black: the block is zeroed.
    const DibInfoHeader header = MakeInfoHeader(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                NormaliseBitCount(bits), kCompressionRgb, 0);
    std::memcpy(block, &header, sizeof header);
    GlobalUnlock(h);
    return h;
}

LockedDib::LockedDib(HGLOBAL handle) : handle_(handle) {
    if (handle_ == nullptr) return;
    block_ = static_cast<uint8_t*>(GlobalLock(handle_));
    // If locking fails, valid_ stays false and size_ stays 0, and the destructor skips the unlock.
    if (block_ == nullptr) return;
    size_ = GlobalSize(handle_);
    valid_ = DescribeDib(block_, size_, &layout_);
}

LockedDib::~LockedDib() {
    if (block_ != nullptr) GlobalUnlock(handle_);
}

PixelRows LockedDib::rows() const {
    return PixelRows{pixels(), static_cast<size_t>(layout_.rowBytes), layout_.width, layout_.height,
                     layout_.bitCount};
}

ColorTable LockedDib::table() const { return ColorTable{entries(), layout_.colors, layout_.entrySize}; }

uint8_t* ColorTableToRGBTriplets(const LockedDib& dib) {
    const DibLayout& l = dib.layout();
    if (!dib.ok() || l.colors == 0) return &PaletteTriplets[0][0];
    // The count is clamped so a larger colour count cannot run past the 256 rows.
    const uint32_t n = l.colors < 256 ? l.colors : 256;
    const uint8_t* e = dib.entries();
    for (uint32_t i = 0; i < n; ++i, e += l.entrySize) {
        // Entries are stored blue, green, red, so the bytes are reversed here.
        PaletteTriplets[i][0] = e[2];
        PaletteTriplets[i][1] = e[1];
        PaletteTriplets[i][2] = e[0];
    }
    return &PaletteTriplets[0][0];
}

uint8_t* DIBRectToRGB(const LockedDib& dib, int x, int y, int width, int height) {
    if (!dib.ok()) return nullptr;
    const DibLayout& l = dib.layout();
    if (l.compression != kCompressionRgb || l.bitCount == 16) return nullptr;
    if (x < 0 || y < 0 || width < 0 || height < 0) return nullptr;
    // Widening to 64 bits keeps the sum from overflowing int, for example x = 2147483647 with
    // width 1.
    if (int64_t{x} + width > l.width || int64_t{y} + height > l.height) return nullptr;
    // Three bytes per pixel, so a 10 by 4 rectangle takes 120 bytes.
    const uint64_t bytes = uint64_t{3} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (bytes > kMaxDibBlockBytes) return nullptr;
    // An empty rectangle still gets a one-byte buffer, so only a failure returns NULL.
    uint8_t* rgb = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    if (rgb == nullptr) return nullptr;
    const uint8_t* triplets = nullptr;
    uint32_t count = 0;
    if (l.Indexed()) {
        triplets = ColorTableToRGBTriplets(dib);
        count = l.colors;
    }
    RectToRgb(dib.rows(), triplets, count, x, y, width, height, rgb);
    return rgb;
}

}  // namespace qvdib
