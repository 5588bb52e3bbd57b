#include "core/picture/dib_blocks.h"

#include <cstring>

DibHandle NewDib24(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t rows = static_cast<uint64_t>(DibRowBytes(width, 24)) * static_cast<uint64_t>(height);
    const uint64_t total = kDibInfoHeaderSize + rows;
    if (total > SIZE_MAX) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(total));
    if (!block) return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    WriteDibInfoHeader(p, width, height, 24, 0);
    GlobalUnlock(block);
    return block;
}

DibHandle DuplicateAs24(DibHandle image) {
    LockedDib source(image);
    if (!source.valid()) return nullptr;
    const DibLayout& in = source.layout();
    DibHandle copy = NewDib24(in.width, in.height);
    if (!copy) return nullptr;
    LockedDib target(copy);
    if (!target.valid()) {
        FreeDib(copy);
        return nullptr;
    }
    for (int y = 0; y < in.height; ++y)
        ExpandDibRowToBgr24(in, y, target.rows() + static_cast<size_t>(y) * target.layout().stride);
    return copy;
}

void FreeDib(DibHandle image) {
    if (image) GlobalFree(image);
}

LockedDib::LockedDib(DibHandle image) : image_(image) {
    if (!image_) return;
    const SIZE_T size = GlobalSize(image_);
    block_ = static_cast<uint8_t*>(GlobalLock(image_));
    if (!block_) return;
    valid_ = ParsePackedDib(block_, size, &layout_);
}

LockedDib::~LockedDib() {
    if (block_) GlobalUnlock(image_);
}
