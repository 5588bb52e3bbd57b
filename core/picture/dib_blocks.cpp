/*
 * Thin guards over the image library's DIB calls that reject non-positive sizes and null handles,
 * plus a lock guard that parses a block's layout only once GlobalLock has succeeded.
 */
#include "core/picture/dib_blocks.h"

#include <cstring>

#include "imagelib/qvdib7.h"

DibHandle NewDib24(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return CreateDIB(static_cast<DWORD>(width), height, 24);
}

DibHandle DuplicateAs24(DibHandle image) {
    return image ? Duplicate24BitsDIB(image) : nullptr;
}

void FreeDib(DibHandle image) {
    if (image) DestroyDIB(image);
}

LockedDib::LockedDib(DibHandle image) : image_(image) {
    if (!image_) return;
    // Taken before locking, so parsing is bounded by the block's allocated size.
    const SIZE_T size = GlobalSize(image_);
    block_ = static_cast<uint8_t*>(GlobalLock(image_));
    if (!block_) return;
    valid_ = ParsePackedDib(block_, size, &layout_);
}

LockedDib::~LockedDib() {
    if (block_) GlobalUnlock(image_);
}
