#include "core/picture/trailer_files.h"

#include <cstring>

#include "core/picture/file_bytes.h"
#include "core/picture/settings_trailer.h"

namespace {

// The view's path, or null when the field holds no terminated text.
const char* PicturePathOf(const ViewContext* view) {
    if (!view) return nullptr;
    const size_t n = strnlen(view->picturePath, sizeof(view->picturePath));
    return n > 0 && n < sizeof(view->picturePath) ? view->picturePath : nullptr;
}

struct TrailerProbe {
    uint64_t fileSize = 0;
    bool hasTrailer = false;
};

// Finds out whether the open file ends in a trailer.
bool ProbeTrailer(FILE* f, TrailerProbe* probe) {
    if (!FileSizeOf(f, &probe->fileSize)) return false;
    probe->hasTrailer = false;
    if (probe->fileSize < kTrailerSize) return true;
    uint8_t tag[kTrailerTagSize];
    if (!SeekTo(f, probe->fileSize - kTrailerSize) || fread(tag, 1, sizeof(tag), f) != sizeof(tag)) return false;
    probe->hasTrailer = TrailerTagAt(tag, sizeof(tag));
    return true;
}

}  // namespace

int ReadSnapshotTrailer(HWND /*unused*/, const char* path, CameraRecord* record) {
    if (!path || !record) return 0;
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    uint64_t size = 0;
    uint8_t tail[kTrailerSize];
    const bool read = FileSizeOf(f, &size) && size >= kTrailerSize && SeekTo(f, size - kTrailerSize) &&
                      fread(tail, 1, sizeof(tail), f) == sizeof(tail);
    fclose(f);
    return read && ParseSnapshotTrailer(tail, sizeof(tail), record) ? 1 : 0;
}

int RewriteSnapshotTrailer(ViewContext* view, const CameraRecord* record) {
    const char* path = PicturePathOf(view);
    if (!path || !record) return 0;
    FILE* f = fopen(path, "rb+");
    if (!f) return 0;
    TrailerProbe probe;
    bool ok = ProbeTrailer(f, &probe) && probe.hasTrailer;
    if (ok) {
        uint8_t bytes[kTrailerSize];
        MakeTrailerBytes(*record, bytes);
        ok = SeekTo(f, probe.fileSize - kCameraRecordSize) &&
             fwrite(bytes + kTrailerTagSize, 1, kCameraRecordSize, f) == kCameraRecordSize && fflush(f) == 0;
    }
    ok = fclose(f) == 0 && ok;
    return ok ? 1 : 0;
}

int __stdcall PictureAppendCCTVData(ViewContext* view) {
    const char* path = PicturePathOf(view);
    if (!path) return 0;
    FILE* f = fopen(path, "rb+");
    if (!f) return 0;
    TrailerProbe probe;
    bool ok = ProbeTrailer(f, &probe);
    if (ok) {
        uint8_t bytes[kTrailerSize];
        MakeTrailerBytes(view->record, bytes);
        ok = SeekTo(f, TrailerWriteOffset(probe.fileSize, probe.hasTrailer)) &&
             fwrite(bytes, 1, sizeof(bytes), f) == sizeof(bytes) && fflush(f) == 0;
    }
    ok = fclose(f) == 0 && ok;
    return ok ? 1 : 0;
}
