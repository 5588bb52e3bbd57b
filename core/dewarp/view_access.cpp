#include "core/dewarp/view_access.h"

#include "core/dewarp/packed_dib.h"

namespace dewarp_view {

ViewLock::ViewLock(const ViewContext* view) {
    if (!view || !view->viewMutex) return;
    const DWORD r = WaitForSingleObject(view->viewMutex, INFINITE);
    // An abandoned mutex is owned all the same.
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) mutex_ = view->viewMutex;
}

ViewLock::~ViewLock() {
    if (mutex_) ReleaseMutex(mutex_);
}

LockedPictures::LockedPictures(ViewContext* v) {
    if (!v || !v->currentFrame || !v->outputImage) return;
    frame_ = v->currentFrame;
    image_ = v->outputImage;
    auto* frameBlock = static_cast<uint8_t*>(GlobalLock(frame_));
    frameLocked_ = frameBlock != nullptr;
    auto* imageBlock = static_cast<uint8_t*>(GlobalLock(image_));
    imageLocked_ = imageBlock != nullptr;
    if (!frameLocked_ || !imageLocked_) return;

    PackedDibPixels frame, image;
    if (!ParsePackedDib(frameBlock, GlobalSize(frame_), 24, &frame)) return;
    if (!ParsePackedDib(imageBlock, GlobalSize(image_), 32, &image)) return;
    if (image.width != v->outputWidth || image.height != v->outputHeight) return;
    source_ = SourcePixels{frame.bits, frame.size, frame.stride, frame.width, frame.height};
    output_ = OutputPixels{image.bits, image.stride, image.width, image.height};
    ok_ = true;
}

LockedPictures::~LockedPictures() {
    if (frameLocked_) GlobalUnlock(frame_);
    if (imageLocked_) GlobalUnlock(image_);
}

}  // namespace dewarp_view
