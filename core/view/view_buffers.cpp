/*
 * Allocates, installs and frees a view's render buffers and takes captured frames into it. New
 * maps and an output image are made first in a ViewBuffers; InstallViewBuffers then frees the
 * view's old ones, moves the new ones in and leaves the output image locked so that outputBits
 * stays valid. LockedLayout is the shared lock-and-parse check, and it unlocks again when the
 * parse or depth fails. ReleaseViewImage drops every lock before it destroys an image.
 * MakeFrameCurrent moves the current frame to previous and frees the one before;
 * FreeViewFrameBuffers takes everything down.
 */
#include "core/view/view_buffers.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/picture/packed_dib.h"
#include "core/startup/core_state.h"
#include "core/view/frame_convert.h"
#include "core/view/view_calls.h"
#include "imagelib/qvdib7.h"

DibHandle NewOutputImage(int width, int height) {
    // A zero or negative side gives null without calling CreateDIB.
    return width > 0 && height > 0 ? CreateDIB(static_cast<DWORD>(width), height, 32) : nullptr;
}

namespace {

// The layout of a locked image when it has the wanted depth.
bool LockedLayout(DibHandle image, int bitsPerPixel, uint8_t** block, DibLayout* layout) {
    // On success the image stays locked and the caller owes one GlobalUnlock; on any failure no
    // lock is left.
    if (!image) return false;
    auto* p = static_cast<uint8_t*>(GlobalLock(image));
    if (!p) return false;
    if (!ParsePackedDib(p, GlobalSize(image), layout) || layout->bitsPerPixel != bitsPerPixel) {
        GlobalUnlock(image);
        return false;
    }
    *block = p;
    return true;
}

void FreeMaps(int16_t* coords, uint8_t* fractions) {
    std::free(coords);
    std::free(fractions);
}

}  // namespace

bool NewViewBuffers(int outputWidth, int outputHeight, ViewBuffers* out) {
    *out = ViewBuffers{};
    // Each entry takes two int16 values and two bytes.
    const size_t entries = LookupMapEntries(outputWidth, outputHeight);
    // Two int16 and two bytes per entry; the map builders write every entry
    // they use, so the tables need no clearing here.
    out->mapCoords = static_cast<int16_t*>(std::malloc(entries * 2 * sizeof(int16_t)));
    out->mapFractions = static_cast<uint8_t*>(std::malloc(entries * 2));
    out->outputImage = NewOutputImage(outputWidth, outputHeight);
    // FreeViewBuffers also handles a partly filled set: free takes null and ReleaseViewImage
    // ignores it.
    if (!out->mapCoords || !out->mapFractions || !out->outputImage) {
        FreeViewBuffers(out);
        return false;
    }
    return true;
}

void FreeViewBuffers(ViewBuffers* buffers) {
    FreeMaps(buffers->mapCoords, buffers->mapFractions);
    ReleaseViewImage(buffers->outputImage);
    *buffers = ViewBuffers{};
}

void ApplyViewSizes(ViewContext* view, const ViewSizes& s) {
    view->outputWidth = s.outputWidth;
    view->outputHeight = s.outputHeight;
    view->layoutWidth = s.layoutWidth;
    view->thirdHeight = s.thirdHeight;
    view->twoThirdsHeight = s.twoThirdsHeight;
    view->thirdWidth = s.thirdWidth;
}

void InstallViewBuffers(ViewContext* view, const ViewSizes& sizes, ViewBuffers* buffers) {
    // The old buffers are freed before the sizes change.
    FreeMaps(view->mapCoords, view->mapFractions);
    ReleaseViewImage(view->outputImage);
    ApplyViewSizes(view, sizes);
    view->mapCoords = buffers->mapCoords;
    view->mapFractions = buffers->mapFractions;
    view->outputImage = buffers->outputImage;
    *buffers = ViewBuffers{};

    // Cleared first, so a failed lock leaves null rather than pointers into the freed image.
    view->outputHeader = nullptr;
    view->outputBits = nullptr;
    view->outputStride = 0;
    uint8_t* block = nullptr;
    DibLayout layout{};
    // The lock is kept while the image is the view's; ReleaseViewImage drops it.
    if (LockedLayout(view->outputImage, 32, &block, &layout)) {
        view->outputHeader = reinterpret_cast<BITMAPINFOHEADER*>(block);
        view->outputBits = const_cast<uint8_t*>(layout.bits);
        view->outputStride = static_cast<int>(layout.stride);
    }
}

void ReleaseViewImage(DibHandle image) {
    if (!image) return;
    while (GlobalFlags(image) & GMEM_LOCKCOUNT) GlobalUnlock(image);
    DestroyDIB(image);
}

void FreeViewFrameBuffers(ViewContext* view) {
    FreeMaps(view->mapCoords, view->mapFractions);
    view->mapCoords = nullptr;
    view->mapFractions = nullptr;
    for (DibHandle* image : {&view->previousFrame, &view->currentFrame, &view->decodeSlot, &view->outputImage}) {
        // The decode slot may still be the current frame's image.
        if (image != &view->decodeSlot || view->decodeSlot != view->currentFrame) ReleaseViewImage(*image);
        *image = nullptr;
    }
    view->sourceBits = nullptr;
    view->outputHeader = nullptr;
    view->outputBits = nullptr;
    delete view->maskKeep;
    view->maskKeep = nullptr;
    // The dewarping engine goes last, after the maps and images.
    FreeDewarpEngine(view);
}

int MakeFrameCurrent(ViewContext* view, DibHandle frame) {
    uint8_t* block = nullptr;
    DibLayout layout{};
    // The frame must be a 24-bit packed image; it stays locked for as long as it is the current
    // frame.
    if (!view || !LockedLayout(frame, 24, &block, &layout)) return 0;
    // The previous frame is freed before it is overwritten.
    ReleaseViewImage(view->previousFrame);
    view->previousFrame = view->currentFrame;
    view->previousWidth = view->frameWidth;
    view->previousHeight = view->frameHeight;
    view->currentFrame = frame;
    // What the mask kept belongs to the frame before.
    if (view->maskKeep) view->maskKeep->valid = false;
    // The decode slot is cleared when it was the frame taken, so the slot no longer names the
    // current frame.
    if (view->decodeSlot == frame) view->decodeSlot = nullptr;
    view->frameWidth = layout.width;
    view->frameHeight = layout.height;
    // The flag is only raised here; this code never lowers it.
    if (view->frameWidth != view->previousWidth || view->frameHeight != view->previousHeight)
        view->sourceSizeChanged = 1;
    view->sourceBits = const_cast<uint8_t*>(layout.bits);
    view->sourceStride = static_cast<int>(layout.stride);
    return 1;
}

DibHandle ConvertDIBTo24(DibHandle image, int format) {
    const int bits = ConvertedBitsPerPixel(format);
    uint8_t* block = nullptr;
    DibLayout in{};
    // A format with no converted depth (0), or a source that is not 32-bit, gives null.
    if (!bits || !LockedLayout(image, 32, &block, &in)) return nullptr;
    DibHandle copy = CreateDIB(static_cast<DWORD>(in.width), in.height, bits);
    uint8_t* target = nullptr;
    DibLayout out{};
    // The copy is unlocked after conversion, or destroyed when it cannot be locked at the expected
    // depth.
    if (copy && LockedLayout(copy, bits, &target, &out)) {
        ConvertOutputRows(in.bits, in.stride, in.width, in.height, format, const_cast<uint8_t*>(out.bits), out.stride);
        GlobalUnlock(copy);
    } else if (copy) {
        DestroyDIB(copy);
        copy = nullptr;
    }
    // Matches the one lock that LockedLayout took on the source.
    GlobalUnlock(image);
    return copy;
}

void PointPresetSlots(ViewContext* view) {
    CameraRecord& r = view->record;
    for (int i = 0; i < 6; ++i) view->presetSlots[i] = &r.presets360[i];
    for (int i = 0; i < 5; ++i) {
        view->presetSlots[6 + i] = &r.presets180[i];
        view->presetSlots[11 + i] = &r.presets90[i];
        view->presetSlots[16 + i] = &r.widePresets[i];
    }
    if (r.presets360[4].zoom < 10) r.presets360[4] = r.presets360[0];
}

bool SetUpViewRendering(ViewContext* view, const ViewSizes& sizes) {
    ViewBuffers buffers;
    // When the buffers cannot be made, the view is left as it was.
    if (!NewViewBuffers(sizes.outputWidth, sizes.outputHeight, &buffers)) return false;
    InstallViewBuffers(view, sizes, &buffers);
    PointPresetSlots(view);
    // The record's upper and lower angles are overwritten with 0 and -90.
    view->record.upperAngle = 0;
    view->record.lowerAngle = -90;
    g_activeView = view;
    view->sourceSizeChanged = 1;
    return true;
}
