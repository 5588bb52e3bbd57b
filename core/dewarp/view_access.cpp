/*
 * Locks the view's frame and output image handles and parses both as packed DIBs. Their pixels are
 * published only when the frame is 24-bit, the output is 32-bit at the view's output size, and
 * both strides fit an int. Any failure leaves ok false, and the destructor unlocks exactly the
 * handles whose lock succeeded.
 */
#include "core/dewarp/view_access.h"

#include "core/picture/packed_dib.h"

namespace dewarp_view {

LockedPictures::LockedPictures(ViewContext* v) {
    if (!v || !v->currentFrame || !v->outputImage) return;
    frame_ = v->currentFrame;
    image_ = v->outputImage;
    auto* frameBlock = static_cast<uint8_t*>(GlobalLock(frame_));
    frameLocked_ = frameBlock != nullptr;
    auto* imageBlock = static_cast<uint8_t*>(GlobalLock(image_));
    imageLocked_ = imageBlock != nullptr;
    // When one lock fails, the other handle may still be locked, and the destructor releases it.
    if (!frameLocked_ || !imageLocked_) return;

    const size_t frameSize = GlobalSize(frame_), imageSize = GlobalSize(image_);
    DibLayout frame, image;
    if (!ParsePackedDib(frameBlock, frameSize, &frame) || frame.bitsPerPixel != 24) return;
    if (!ParsePackedDib(imageBlock, imageSize, &image) || image.bitsPerPixel != 32) return;
    if (image.width != v->outputWidth || image.height != v->outputHeight) return;
    if (frame.stride > INT32_MAX || image.stride > INT32_MAX) return;
    // The rows lie inside the blocks (checked by the reader); the source may
    // be read up to the end of its block.
    source_ = SourcePixels{frame.bits, frameSize - static_cast<size_t>(frame.bits - frameBlock),
                           static_cast<int>(frame.stride), frame.width, frame.height};
    // The parser gives a const pointer into the locked block; the output is written through it.
    output_ = OutputPixels{const_cast<uint8_t*>(image.bits), static_cast<int>(image.stride), image.width, image.height};
    ok_ = true;
}

LockedPictures::~LockedPictures() {
    if (frameLocked_) GlobalUnlock(frame_);
    if (imageLocked_) GlobalUnlock(image_);
}

}  // namespace dewarp_view
