#include "core/picture/trailer_files.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/picture/file_bytes.h"
#include "core/picture/settings_trailer.h"
#include "core/storage/whole_file.h"

namespace {

// The view's path, or null when the field holds no terminated text.
const char* PicturePathOf(const ViewContext* view) {
    if (!view) return nullptr;
    const size_t n = strnlen(view->picturePath, sizeof(view->picturePath));
    return n > 0 && n < sizeof(view->picturePath) ? view->picturePath : nullptr;
}

TrailerWriteFailure g_lastFailure;

// The system's reason of a failed trailer write, kept for its callers and
// left as the thread's last error.
DWORD NoteTrailerWrite(const char* path, DWORD error) {
    if (error) {
        ++g_lastFailure.serial;
        g_lastFailure.error = error;
        std::snprintf(g_lastFailure.path, sizeof g_lastFailure.path, "%s", path ? path : "");
    }
    return error;
}

struct TrailerProbe {
    uint64_t fileSize = 0;
    bool hasTrailer = false;
};

// Opens the picture for reading (no one writes it meanwhile) and finds out
// whether it ends in a trailer. 0, or what the system said.
DWORD OpenAndProbe(const char* path, HANDLE* file, TrailerProbe* probe) {
    *file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (*file == INVALID_HANDLE_VALUE) return GetLastError();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(*file, &size)) return GetLastError();
    probe->fileSize = static_cast<uint64_t>(size.QuadPart);
    probe->hasTrailer = false;
    if (probe->fileSize < kTrailerSize) return 0;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(probe->fileSize - kTrailerSize);
    uint8_t tag[kTrailerTagSize];
    DWORD got = 0;
    if (!SetFilePointerEx(*file, at, nullptr, FILE_BEGIN) || !ReadFile(*file, tag, sizeof tag, &got, nullptr))
        return GetLastError();
    probe->hasTrailer = got == sizeof tag && TrailerTagAt(tag, sizeof tag);
    return 0;
}

// Writes the picture anew as its first `keep` bytes followed by `end`,
// beside it, and puts that in its place once whole: a failure leaves the
// picture byte for byte. Closes `source` (the picture, open) either way.
DWORD RewritePictureEnd(const char* path, HANDLE source, uint64_t keep, const uint8_t* end, size_t size) {
    WholeFileWriter out;
    out.Begin(path);
    out.CopyFrom(source, keep);
    out.Write(end, size);
    // The picture is let go before the new file takes its name.
    CloseHandle(source);
    return out.Finish(WholeFilePlace::kReplace);
}

// RewriteTrailerOf's answer when its rule wrote nothing.
constexpr DWORD kNothingWritten = static_cast<DWORD>(-1);

// Opens the view's picture, and when `rule` (told whether the file ends in
// a trailer) gives its new end, rewrites it so. 0 written; kNothingWritten;
// else what the system said.
template <class Rule>
DWORD RewriteTrailerOf(const char* path, Rule&& rule) {
    HANDLE file = INVALID_HANDLE_VALUE;
    TrailerProbe probe;
    DWORD error = OpenAndProbe(path, &file, &probe);
    uint64_t keep = 0;
    const uint8_t* end = nullptr;
    size_t size = 0;
    if (!error && !rule(probe, &keep, &end, &size)) error = kNothingWritten;
    if (error) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return error;
    }
    return RewritePictureEnd(path, file, keep, end, size);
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
    uint8_t bytes[kTrailerSize];
    MakeTrailerBytes(*record, bytes);
    // Only the record of a trailer the file has: nothing is appended.
    const DWORD error = RewriteTrailerOf(path, [&](const TrailerProbe& probe, uint64_t* keep, const uint8_t** end,
                                                   size_t* size) {
        if (!probe.hasTrailer) return false;
        *keep = probe.fileSize - kCameraRecordSize;
        *end = bytes + kTrailerTagSize;
        *size = kCameraRecordSize;
        return true;
    });
    if (error == kNothingWritten) return 0;
    SetLastError(NoteTrailerWrite(path, error));
    return error ? 0 : 1;
}

int __stdcall PictureAppendCCTVData(ViewContext* view) {
    const char* path = PicturePathOf(view);
    if (!path) {
        // No file to name (the field may not even be text).
        SetLastError(NoteTrailerWrite("", ERROR_INVALID_NAME));
        return 0;
    }
    uint8_t bytes[kTrailerSize];
    MakeTrailerBytes(view->record, bytes);
    // Over the old trailer when there is one, else after the picture.
    const DWORD error = RewriteTrailerOf(path, [&](const TrailerProbe& probe, uint64_t* keep, const uint8_t** end,
                                                   size_t* size) {
        *keep = TrailerWriteOffset(probe.fileSize, probe.hasTrailer);
        *end = bytes;
        *size = sizeof bytes;
        return true;
    });
    SetLastError(NoteTrailerWrite(path, error));
    return error ? 0 : 1;
}

const TrailerWriteFailure& LastTrailerWriteFailure() { return g_lastFailure; }
