// The slot readers and writer of the camera store: plain C file calls on
// the store's bytes, no windows.h (the native fuzzing build reads them).
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/view/camera_store.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const char* path, const char* mode) { return File(path ? std::fopen(path, mode) : nullptr); }

long long LengthOf(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

bool SeekSlot(std::FILE* f, int index) {
    return std::fseek(f, static_cast<long>(index) * kStoreSlotSize, SEEK_SET) == 0;
}

}  // namespace

int ReadableSlotCount(long long fileLength) {
    const long long n = fileLength / kStoreSlotSize;
    return n < 1 ? 1 : static_cast<int>(n);
}

int ListedSlotCount(long long fileLength) {
    return fileLength < 0 ? 0 : static_cast<int>((fileLength + 100) / kStoreSlotSize);
}

CameraRecord StoredForm(const CameraRecord& record) {
    CameraRecord r = record;
    r.ownerView = 0;
    if (r.user[0] == '\0') std::memset(r.user, 0, sizeof r.user);
    if (r.password[0] == '\0') std::memset(r.password, 0, sizeof r.password);
    return r;
}

int FindCameraSlotIn(const char* storePath, int cameraId) {
    if (cameraId < 0) return -1;
    File f = Open(storePath, "rb");
    if (!f) return -1;
    CameraRecord r;
    for (int index = 0; SeekSlot(f.get(), index); ++index) {
        if (std::fread(&r, 1, sizeof r, f.get()) != sizeof r) break;
        if (r.cameraId == cameraId) return index;
    }
    return -1;
}

bool ReadCameraSlotFrom(const char* storePath, int index, CameraRecord* out, int* slotRead) {
    if (index < 0) return false;
    File f = Open(storePath, "rb");
    if (!f) return false;
    const long long length = LengthOf(f.get());
    if (length < 0) return false;
    index %= ReadableSlotCount(length);
    CameraRecord r;
    if (!SeekSlot(f.get(), index) || std::fread(&r, 1, sizeof r, f.get()) != sizeof r) return false;
    *out = r;
    if (slotRead) *slotRead = index;
    return true;
}

bool WriteCameraSlotTo(const char* storePath, int index, const CameraRecord& record) {
    if (index < 0) return false;
    File f = Open(storePath, "r+b");
    if (!f) return false;
    const long long length = LengthOf(f.get());
    // Only slots that exist are rewritten; the store never grows here.
    if (length < 0 || static_cast<long long>(index) * kStoreSlotSize >= length) return false;
    const CameraRecord stored = StoredForm(record);
    if (!SeekSlot(f.get(), index)) return false;
    const size_t written = std::fwrite(&stored, 1, sizeof stored, f.get());
    const bool flushed = std::fflush(f.get()) == 0;
    return written == sizeof stored && flushed;
}

