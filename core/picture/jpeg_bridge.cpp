#include "core/picture/jpeg_bridge.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/picture/dib_blocks.h"
#include "core/picture/file_bytes.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/settings_trailer.h"
#include "core/storage/whole_file.h"

namespace {

// Largest JPEG file LoadJpeg reads into memory.
constexpr uint64_t kMaxJpegFileBytes = 256u << 20;

// Decode target over a DibHandle: either the caller's image of the right
// size, or a new one made once the size is known.
struct DibTarget {
    DibHandle reuse = nullptr;  // used as is when it is 24 bits of the frame's size
    DibHandle made = nullptr;   // new image, owned until handed over
    std::optional<LockedDib> lock;  // the image being decoded into
};

bool MakeDibTarget(void* context, int width, int height, JpegRowTarget* target) {
    auto* t = static_cast<DibTarget*>(context);
    if (t->reuse) {
        t->lock.emplace(t->reuse);
        const DibLayout& l = t->lock->layout();
        if (!(t->lock->valid() && l.bitsPerPixel == 24 && l.width == width && l.height == height &&
              l.paletteEntries == 0))
            t->lock.reset();
    }
    if (!t->lock) {
        t->made = NewDib24(width, height);
        if (!t->made) return false;
        t->lock.emplace(t->made);
        if (!t->lock->valid()) return false;
    }
    target->rows = t->lock->rows();
    target->stride = static_cast<ptrdiff_t>(t->lock->layout().stride);
    target->bottomUp = true;
    return true;
}

// Decodes into a target; returns the image the frame is in, or null.
DibHandle DecodeToDib(const uint8_t* data, size_t size, int minSide, DibTarget* target) {
    const JpegDecodeResult result = DecodeJpegToBgr24(data, size, minSide, kJpegMaxSide, MakeDibTarget, target);
    target->lock.reset();
    if (result == JpegDecodeResult::ok) return target->made ? target->made : target->reuse;
    FreeDib(target->made);
    target->made = nullptr;
    return nullptr;
}

}  // namespace

DibHandle __stdcall DecodeFromJPEGBuffer(const uint8_t* data, int32_t length) {
    if (!data || length <= 0) return nullptr;
    DibTarget target;
    return DecodeToDib(data, static_cast<size_t>(length), kBufferJpegMinSide, &target);
}

int DecodeJPEGBufferInto(const uint8_t* data, int32_t length, DibHandle* slot) {
    if (!slot || !data || length <= 0) return 0;
    DibTarget target;
    target.reuse = *slot;
    DibHandle image = DecodeToDib(data, static_cast<size_t>(length), kBufferJpegMinSide, &target);
    if (!image) return 0;
    if (image != *slot) {
        FreeDib(*slot);
        *slot = image;
    }
    return 1;
}

int CheckJPEGBuffer(const uint8_t* data, int32_t length) {
    if (!data || length <= 0) return 0;
    JpegHeaderInfo info;
    return ReadJpegHeader(data, static_cast<size_t>(length), &info) ? 1 : 0;
}

DibHandle __stdcall LoadJpeg(const char* path) {
    if (!path || !*path) return nullptr;
    FileBytes file;
    if (!file.Read(path, kMaxJpegFileBytes)) return nullptr;
    DibTarget target;
    return DecodeToDib(file.data(), file.size(), kFileJpegMinSide, &target);
}

SnapshotBytes::~SnapshotBytes() { free(jpeg_); }

bool SnapshotBytes::Make(ViewContext* view) {
    free(jpeg_);
    jpeg_ = nullptr;
    jpegSize_ = 0;
    if (!view || !view->currentFrame) return false;
    {
        LockedDib frame(view->currentFrame);
        if (!frame.valid() || frame.layout().bitsPerPixel != 24) return false;
        const DibLayout& in = frame.layout();
        if (!EncodeJpegFromBgr24(in.bits, static_cast<ptrdiff_t>(in.stride), true, in.width, in.height,
                                 kSnapshotJpegQuality, JpegChroma::h4v1, &jpeg_, &jpegSize_))
            return false;
    }
    MakeTrailerBytes(view->record, trailer_);
    return true;
}

SnapshotWrite SnapshotBytes::WriteNew(const char* path, unsigned long* error) const {
    unsigned long ignored = 0;
    unsigned long& said = error ? *error : ignored;
    said = 0;
    if (!jpeg_ || !path || !*path) {
        said = ERROR_INVALID_PARAMETER;
        return SnapshotWrite::failed;
    }
    // A name taken already is not written at all; one taken while this
    // snapshot was written keeps its file too (the part takes only a free
    // name): another snapshot taken in the same second keeps its file.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        said = ERROR_ALREADY_EXISTS;
        return SnapshotWrite::exists;
    }
    WholeFileWriter out;
    out.Begin(path);
    out.Write(jpeg_, jpegSize_);
    out.Write(trailer_, sizeof trailer_);
    said = out.Finish(WholeFilePlace::kNewName);
    if (said == 0) return SnapshotWrite::written;
    return NameTaken(said) ? SnapshotWrite::exists : SnapshotWrite::failed;
}

int WriteSnapshotFile(ViewContext* view, void* /*unused*/, const char* path) {
    SnapshotBytes bytes;
    return bytes.Make(view) && bytes.WriteNew(path) == SnapshotWrite::written ? 1 : 0;
}
