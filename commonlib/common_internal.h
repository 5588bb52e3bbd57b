// What the parts of Qv_Varo4 share: the library's module and a DibHandle
// locked for the length of one call with its layout checked.
#pragma once

#include <windows.h>

#include "commonlib/cubic_zoom.h"
#include "imagelib/dib_layout.h"

namespace qvcomm {

// The library's own module, kept by its entry point.
HINSTANCE CommonLibraryInstance();

// Locks a DibHandle and describes it; ok() is false for NULL, a block that
// cannot be locked or one whose layout does not fit its size.
class LockedPicture {
public:
    explicit LockedPicture(HGLOBAL handle);
    ~LockedPicture();
    LockedPicture(const LockedPicture&) = delete;
    LockedPicture& operator=(const LockedPicture&) = delete;

    bool ok() const { return valid_; }
    // A plain 24-bit picture: the only kind the pixel routines read.
    bool Is24Bit() const {
        return valid_ && layout_.bitCount == 24 && layout_.compression == qvdib::kCompressionRgb &&
               layout_.width > 0 && layout_.height > 0;
    }
    uint8_t* block() const { return block_; }
    const qvdib::DibLayout& layout() const { return layout_; }
    Rgb24Rows rows() const {
        return Rgb24Rows{block_ + layout_.pixelOffset, static_cast<size_t>(layout_.rowBytes), layout_.width,
                         layout_.height};
    }

private:
    HGLOBAL handle_;
    uint8_t* block_ = nullptr;
    qvdib::DibLayout layout_{};
    bool valid_ = false;
};

}  // namespace qvcomm
