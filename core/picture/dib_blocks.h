// DibHandle blocks as the picture code makes and reads them.
#pragma once

#include "core/picture/packed_dib.h"
#include "core/view/view_context.h"

// A new black 24-bit image, or null (the image library's CreateDIB).
DibHandle NewDib24(int width, int height);

// A new 24-bit copy of an image of any depth, or null (the image
// library's Duplicate24BitsDIB).
DibHandle DuplicateAs24(DibHandle image);

// Frees an image (DestroyDIB); null is ignored.
void FreeDib(DibHandle image);

// Locks a DibHandle for the life of the object and reads its layout within
// the block's allocated size.
class LockedDib {
public:
    explicit LockedDib(DibHandle image);
    ~LockedDib();
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;

    bool valid() const { return valid_; }
    const DibLayout& layout() const { return layout_; }
    uint8_t* block() const { return block_; }
    // Writable first (bottom) row.
    uint8_t* rows() const { return const_cast<uint8_t*>(layout_.bits); }

private:
    DibHandle image_;
    uint8_t* block_ = nullptr;
    DibLayout layout_{};
    bool valid_ = false;
};
