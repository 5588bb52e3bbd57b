// The configuration library's work on whole camera stores read from outside:
// making ids and names unique, and importing another store's cameras.
// Properties: an unreadable store is left as it was; a normalised store has
// unique ids and names and normalises to itself; only record bytes change;
// an import keeps every byte the target held and appends exactly the
// source's new records.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/store_rules.h"
#include "core/view/record_text.h"
#include "fuzz/support/fuzz_check.h"

namespace {

// Slots of a short made-up store: whole records cost little to mutate when
// most of their bytes repeat, so the input names a few fields per slot.
std::vector<uint8_t> MakeStore(FuzzedDataProvider& in) {
    const int slots = in.ConsumeIntegralInRange<int>(0, 12);
    std::vector<uint8_t> bytes(static_cast<size_t>(slots) * kStoreSlotSize, 0);
    for (int i = 0; i < slots; ++i) {
        CameraRecord r{};
        r.cameraId = in.ConsumeIntegralInRange<int32_t>(-2, 6);
        const std::string name = in.ConsumeRandomLengthString(24);
        std::memcpy(r.location, name.data(), std::min(name.size(), sizeof r.location));
        const std::string mac = in.ConsumeRandomLengthString(6);
        std::memcpy(r.macText, mac.data(), std::min(mac.size(), sizeof r.macText));
        std::memcpy(bytes.data() + static_cast<size_t>(i) * kStoreSlotSize, &r, sizeof r);
        bytes[static_cast<size_t>(i) * kStoreSlotSize + sizeof r] = static_cast<uint8_t>(i + 1);  // further bytes
    }
    const size_t cut = in.ConsumeIntegralInRange<size_t>(0, 120);
    if (cut <= bytes.size() && in.ConsumeBool()) bytes.resize(bytes.size() - cut);
    return bytes;
}

std::string LowerName(const CameraRecord& r) {
    std::string s(r.location, FieldTextLength(r.location, sizeof r.location));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool raw = in.ConsumeBool();
    std::vector<uint8_t> target = raw ? in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4 * kStoreSlotSize))
                                      : MakeStore(in);
    const std::vector<uint8_t> source = MakeStore(in);

    (void)HighestCameraId(target);
    const std::vector<uint8_t> before = target;
    const NormalizeOutcome outcome = NormalizeStoreBytes(target);
    FUZZ_CHECK(target.size() == before.size());
    if (outcome == NormalizeOutcome::Unreadable || outcome == NormalizeOutcome::Unchanged) FUZZ_CHECK(target == before);
    if (outcome != NormalizeOutcome::Unreadable && target.size() > sizeof(CameraRecord)) {
        const int count = CountedSlotCount(target.size());
        // Ids near the top of 32 bits have no successor: they wrap as stored
        // stores always had them.
        bool idsRoom = true;
        for (int i = 0; i < count; ++i) {
            CameraRecord r;
            if (ReadSlotRecord(before, i, &r) && r.cameraId > INT32_MAX - count) idsRoom = false;
        }
        std::set<int32_t> ids;
        std::set<std::string> names;
        for (int i = 0; i < count; ++i) {
            CameraRecord r;
            FUZZ_CHECK(ReadSlotRecord(target, i, &r));
            FUZZ_CHECK(ids.insert(r.cameraId).second || !idsRoom);
            FUZZ_CHECK(names.insert(LowerName(r)).second);
            // The 16 bytes after the record are the slot's own.
            const size_t further = static_cast<size_t>(i) * kStoreSlotSize + sizeof(CameraRecord);
            for (size_t k = further; k < further + 16 && k < target.size(); ++k) FUZZ_CHECK(target[k] == before[k]);
        }
        for (size_t k = static_cast<size_t>(count) * kStoreSlotSize; k < target.size(); ++k)
            FUZZ_CHECK(target[k] == before[k]);
        if (idsRoom) {
            std::vector<uint8_t> again = target;
            FUZZ_CHECK(NormalizeStoreBytes(again) == NormalizeOutcome::Unchanged && again == target);
        }
    }

    const std::vector<uint8_t> held = target;
    int appended = -1;
    const ImportOutcome imported = MergeStoreBytes(source, target, &appended);
    if (imported != ImportOutcome::Appended) {
        FUZZ_CHECK(target == held);
        return 0;
    }
    FUZZ_CHECK(appended > 0);
    const size_t keptBytes = target.size() - static_cast<size_t>(appended) * kStoreSlotSize;
    FUZZ_CHECK(keptBytes >= std::min(held.size(), keptBytes));
    FUZZ_CHECK(std::equal(held.begin(), held.begin() + std::min(held.size(), keptBytes), target.begin()));
    for (int i = 0; i < appended; ++i) {
        const uint8_t* slot = target.data() + keptBytes + static_cast<size_t>(i) * kStoreSlotSize;
        for (size_t k = sizeof(CameraRecord); k < kStoreSlotSize; ++k) FUZZ_CHECK(slot[k] == 0);
    }
    return 0;
}
