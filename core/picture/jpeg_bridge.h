// The JPEG bridge: camera frames, snapshot bytes and JPEG files become
// 24-bit DibHandles (bottom-up rows padded to 4 bytes), and a view's frame
// becomes a snapshot file (a JPEG followed by the settings trailer).
//
// The codec is linked in and re-entrant: capture threads decode at the same
// time without waiting for each other, and the snapshot writer may run on
// the window's thread beside them. Nothing is loaded, counted or reset.
#pragma once

#include <cstdint>

#include "core/picture/settings_trailer.h"
#include "core/view/view_context.h"

// Size limits of each side, in pixels.
constexpr int kBufferJpegMinSide = 100;
constexpr int kFileJpegMinSide = 50;
constexpr int kJpegMaxSide = 16384;

// Snapshot files: quality 75, chroma at 4:1:1.
constexpr int kSnapshotJpegQuality = 75;

extern "C" {

// A new 24-bit image from `length` bytes of JPEG (each side 100..16384
// pixels, 1 or 3 channels), or null. Reads nothing outside those bytes; the
// caller frees the image with DestroyDIB.
DibHandle __stdcall DecodeFromJPEGBuffer(const uint8_t* data, int32_t length);

// A new 24-bit image from a JPEG file (each side 50..16384 pixels), or null.
// Bytes after the JPEG (a settings trailer) are ignored.
DibHandle __stdcall LoadJpeg(const char* path);

}  // extern "C"

// 1 when the bytes start with JPEG markers that parse up to the first
// scan, else 0. Decodes no pixels and checks neither size nor channels.
int CheckJPEGBuffer(const uint8_t* data, int32_t length);

// Like DecodeFromJPEGBuffer, but reuses *slot when it already is a 24-bit
// image of the frame's size (the steady state of a camera), so no new
// image is allocated and faulted in per frame; otherwise a new image
// replaces *slot (the old one is freed) once the frame has decoded. Returns
// 1 with the frame in *slot, or 0 with *slot still the image (or null) it
// was, its pixels possibly overwritten when it had the frame's size.
int DecodeJPEGBufferInto(const uint8_t* data, int32_t length, DibHandle* slot);

// Writes view->currentFrame (24 bits) as a JPEG of quality 75 with 4:1:1
// chroma, followed by the settings trailer of view->record (account and
// password zeroed), into a new file: a file already at `path` is never
// written over nor removed. The file takes its name only once whole
// (written beside it first). 1 when the whole file was written; otherwise
// 0 and nothing of this call is left. `unused` is not read.
int WriteSnapshotFile(ViewContext* view, void* unused, const char* path);

enum class SnapshotWrite {
    written,
    exists,  // a file is at the path already; nothing was touched
    failed,  // nothing is left of this attempt (not even a part beside the path)
};

// The bytes of a snapshot file of a view's current frame, made once and
// written into a new file under as many names as it takes.
class SnapshotBytes {
public:
    SnapshotBytes() = default;
    ~SnapshotBytes();
    SnapshotBytes(const SnapshotBytes&) = delete;
    SnapshotBytes& operator=(const SnapshotBytes&) = delete;

    // False without a 24-bit current frame or when it cannot be encoded.
    bool Make(ViewContext* view);
    // Creates the file at `path`, which must not exist yet; *error (when
    // given) gets what the system said of a failure.
    SnapshotWrite WriteNew(const char* path, unsigned long* error = nullptr) const;

private:
    uint8_t* jpeg_ = nullptr;
    size_t jpegSize_ = 0;
    uint8_t trailer_[kTrailerSize] = {};
};
