// The slot readers of the camera store and the slot rule of its writer:
// plain C file calls and the store's bytes, no windows.h (the native
// fuzzing build reads them).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/view/camera_store.h"
#include "imagelib/byte_reader.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A null path gives an empty File without calling fopen.
File Open(const char* path, const char* mode) { return File(path ? std::fopen(path, mode) : nullptr); }

// Leaves the file position at the end. Returns -1 when the seek fails; ftell itself can also
// return -1.
long long LengthOf(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

}  // namespace

// A trailing partial slot still counts when it is at most kShortSlotLack bytes short of a full
// slot. The count is clamped to INT_MAX.
int StoreSlotCount(long long fileLength) {
    if (fileLength <= 0) return 0;
    const long long n = (fileLength + kShortSlotLack) / kStoreSlotSize;
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

bool StoreIsWhole(long long fileLength) {
    // True when the counted slots cover every byte, meaning no trailing bytes are too short to
    // count. A length of 0 counts as whole.
    return fileLength >= 0 && static_cast<long long>(StoreSlotCount(fileLength)) * kStoreSlotSize >= fileLength;
}

bool ReadStoreSlot(std::FILE* store, long long fileLength, int index, StoreSlot* out) {
    if (!store || index < 0 || index >= StoreSlotCount(fileLength)) return false;
    const long long at = static_cast<long long>(index) * kStoreSlotSize;
    // The last slot may be short. Only the bytes present are read, and the rest stays zero from
    // slot{}.
    const long long held = fileLength - at < kStoreSlotSize ? fileLength - at : kStoreSlotSize;
    StoreSlot slot{};
    // fseek takes a long, so offsets beyond LONG_MAX are refused rather than wrapped.
    if (at > LONG_MAX || std::fseek(store, static_cast<long>(at), SEEK_SET) != 0) return false;
    if (std::fread(&slot, 1, static_cast<size_t>(held), store) != static_cast<size_t>(held)) return false;
    *out = slot;
    return true;
}

CameraRecord StoredForm(const CameraRecord& record) {
    CameraRecord r = record;
    // A window handle means nothing in a file, so ownerView is cleared. An empty user or password
    // is zeroed over its whole width, so bytes after the terminator are not stored.
    r.ownerView = 0;
    if (r.user[0] == '\0') std::memset(r.user, 0, sizeof r.user);
    if (r.password[0] == '\0') std::memset(r.password, 0, sizeof r.password);
    return r;
}

void DisarmEventLibrary(CameraRecord& record) {
    record.eventOn = 0;
    std::memset(record.eventLibrary, 0, sizeof record.eventLibrary);
    std::memset(record.eventFunction, 0, sizeof record.eventFunction);
}

int FindCameraSlotIn(const char* storePath, int cameraId) {
    // Negative ids never match. The scan stops at the first slot that cannot be read.
    if (cameraId < 0) return -1;
    File f = Open(storePath, "rb");
    if (!f) return -1;
    const long long length = LengthOf(f.get());
    const int count = StoreSlotCount(length);
    StoreSlot slot;
    for (int index = 0; index < count; ++index) {
        if (!ReadStoreSlot(f.get(), length, index, &slot)) break;
        if (slot.record.cameraId == cameraId) return index;
    }
    return -1;
}

bool ReadCameraSlotFrom(const char* storePath, int index, CameraRecord* out, int* slotRead) {
    if (index < 0) return false;
    File f = Open(storePath, "rb");
    if (!f) return false;
    const long long length = LengthOf(f.get());
    const int count = StoreSlotCount(length);
    if (count <= 0) return false;
    // The index wraps modulo the slot count, so with 4 slots index 5 reads slot 1; slotRead
    // reports the slot actually read.
    index %= count;
    StoreSlot slot;
    if (!ReadStoreSlot(f.get(), length, index, &slot)) return false;
    *out = slot.record;
    if (slotRead) *slotRead = index;
    return true;
}

bool ReadStoreSlotBytes(const std::vector<uint8_t>& bytes, int slot, StoreSlot* out) {
    if (slot < 0 || slot >= StoreSlotCount(static_cast<long long>(bytes.size()))) return false;
    const size_t at = static_cast<size_t>(slot) * kStoreSlotSize;
    const size_t held = std::min<size_t>(kStoreSlotSize, bytes.size() - at);
    const ByteReader reader(bytes.data(), bytes.size());
    // A null span from the reader ends the read with false.
    const uint8_t* from = reader.Span(at, held);
    if (!from) return false;
    StoreSlot s{};
    std::memcpy(&s, from, held);
    *out = s;
    return true;
}

bool ReadSlotRecord(const std::vector<uint8_t>& bytes, int slot, CameraRecord* out) {
    StoreSlot s;
    if (!ReadStoreSlotBytes(bytes, slot, &s)) return false;
    *out = s.record;
    return true;
}

bool PutSlotRecord(std::vector<uint8_t>& store, int index, const CameraRecord& record) {
    // Only slots that StoreSlotCount counts can be written, including a short last one, which is
    // then padded to a whole record.
    if (index < 0 || index >= StoreSlotCount(static_cast<long long>(store.size()))) return false;
    const size_t at = static_cast<size_t>(index) * kStoreSlotSize;
    // Only slots that exist are rewritten: the store grows here only when a
    // short last slot gets its whole record back.
    if (store.size() < at + sizeof(CameraRecord)) store.resize(at + sizeof(CameraRecord));
    const CameraRecord stored = StoredForm(record);
    std::memcpy(store.data() + at, &stored, sizeof stored);
    return true;
}
