// The slots of "Config.ure" as the core reads and writes them, on a store
// file of any bytes. Properties: a slot found or read is one of the file's
// slots (a short last one reads with zeros for what it lacks);
// putting a record into the store's bytes changes only that slot's record
// bytes (never the 16 bytes behind it, never another slot, never the
// file's start) and they then hold the stored form of the record; a slot
// the store does not hold changes nothing.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/view/camera_store.h"
#include "fuzz/support/fuzz_check.h"

namespace {

std::string StorePath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/zentri-fuzz-store-" + std::to_string(getpid()) + ".ure";
    }();
    return path;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    if (!bytes.empty()) FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int id = in.ConsumeIntegralInRange<int>(-1, 8);
    const int index = in.ConsumeIntegralInRange<int>(-1, 6);
    const int slots = in.ConsumeIntegralInRange<int>(0, 4);
    const size_t extra = in.ConsumeIntegralInRange<size_t>(0, 3100);
    // Slots whose ids come from the input, then loose bytes.
    std::vector<uint8_t> store(static_cast<size_t>(slots) * kStoreSlotSize, 0x20);
    for (int i = 0; i < slots; ++i) {
        const int32_t slotId = in.ConsumeIntegralInRange<int32_t>(-1, 8);
        std::memcpy(store.data() + static_cast<size_t>(i) * kStoreSlotSize + offsetof(CameraRecord, cameraId), &slotId, 4);
    }
    std::vector<uint8_t> tail = in.ConsumeBytes<uint8_t>(extra);
    store.insert(store.end(), tail.begin(), tail.end());
    const std::string path = StorePath();
    WriteFile(path, store);

    const int found = FindCameraSlotIn(path.c_str(), id);
    if (found >= 0) {
        FUZZ_CHECK(found < StoreSlotCount(static_cast<long long>(store.size())));
        int32_t stored;
        std::memcpy(&stored, store.data() + static_cast<size_t>(found) * kStoreSlotSize + offsetof(CameraRecord, cameraId), 4);
        FUZZ_CHECK(stored == id);
    }
    CameraRecord read;
    std::memset(&read, 0x77, sizeof read);
    int slotRead = -1;
    if (ReadCameraSlotFrom(path.c_str(), index, &read, &slotRead)) {
        FUZZ_CHECK(slotRead >= 0 && slotRead < StoreSlotCount(static_cast<long long>(store.size())));
        // The stored bytes, and zeros for what a short last slot lacks.
        const size_t at = static_cast<size_t>(slotRead) * kStoreSlotSize;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&read);
        for (size_t k = 0; k < sizeof read; ++k) FUZZ_CHECK(bytes[k] == (at + k < store.size() ? store[at + k] : 0));
    }

    CameraRecord record{};
    record.cameraId = id;
    record.ownerView = 1234;
    std::memcpy(record.location, "Written", 8);
    std::vector<uint8_t> after = store;
    if (PutSlotRecord(after, index, record)) {
        const size_t at = static_cast<size_t>(index) * kStoreSlotSize;
        FUZZ_CHECK(index >= 0 && index < StoreSlotCount(static_cast<long long>(store.size())) &&
                   after.size() >= store.size());
        for (size_t k = 0; k < store.size(); ++k)
            if (k < at || k >= at + sizeof(CameraRecord)) FUZZ_CHECK(after[k] == store[k]);
        const CameraRecord expected = StoredForm(record);
        FUZZ_CHECK(after.size() >= at + sizeof expected && std::memcmp(after.data() + at, &expected, sizeof expected) == 0);
        FUZZ_CHECK(after.size() == std::max(store.size(), at + sizeof expected));
    } else {
        FUZZ_CHECK(after == store);
    }
    std::remove(path.c_str());
    return 0;
}
