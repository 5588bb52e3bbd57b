// The buffers a view renders through: its two lookup-map tables and its
// 32-bit output image (locked while it is the view's), and the source frames
// that its capture thread hands over.
#pragma once

#include <cstdint>

#include "core/view/view_context.h"
#include "core/view/view_geometry.h"

// A new black 32-bit image (the image library's), or null.
DibHandle NewOutputImage(int width, int height);

// Lookup maps and output image for one output size, made before they
// replace the view's so that a failed allocation leaves the view as it was.
struct ViewBuffers {
    int16_t* mapCoords = nullptr;
    uint8_t* mapFractions = nullptr;
    DibHandle outputImage = nullptr;
};
// False (and nothing kept) when the maps or the image cannot be made.
bool NewViewBuffers(int outputWidth, int outputHeight, ViewBuffers* out);
void FreeViewBuffers(ViewBuffers* buffers);

// Gives the view the sizes and the new buffers (which the view then owns)
// and frees the ones they replace; locks the output image and sets
// outputHeader, outputBits and outputStride (null without an image).
void InstallViewBuffers(ViewContext* view, const ViewSizes& sizes, ViewBuffers* buffers);
// The sizes alone (creation, before any buffer exists).
void ApplyViewSizes(ViewContext* view, const ViewSizes& sizes);

// Unlocks an image (every lock it holds) and frees it; null is ignored.
void ReleaseViewImage(DibHandle image);

// Frees the view's lookup maps, frames, output image and dewarping engine;
// every freed field becomes null. The capture thread must have ended.
void FreeViewFrameBuffers(ViewContext* view);

// The frame hand-off into the view, for the capture thread that holds the
// view mutex: locks the decoded 24-bit frame and makes it current; the old
// current frame becomes the previous one and the previous one is freed;
// the sizes, sourceBits, sourceStride and sourceSizeChanged follow. 0 (the
// frame not taken, the view unchanged) when it is no 24-bit image.
int MakeFrameCurrent(ViewContext* view, DibHandle frame);

// A copy of a 32-bit image for a host's frame callback (formats of
// frame_convert.h), or null.
DibHandle ConvertDIBTo24(DibHandle image, int format);

// The creation steps that every view shares: new maps and output image for
// the sizes, the preset slots pointed into the record, the default upper and
// lower angles, and the view made the active one with its source size to be
// taken anew. False (the view unchanged) when the buffers cannot be made.
bool SetUpViewRendering(ViewContext* view, const ViewSizes& sizes);

// Points the 21 preset slots into the view's own record (0..5 the 360
// presets, 6..10 the 180, 11..15 the 90, 16..20 the wide ones); when the
// fifth 360 preset zooms below 10 it becomes a copy of the first.
void PointPresetSlots(ViewContext* view);
