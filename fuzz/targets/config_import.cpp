// The configuration library's work on whole camera stores read from outside:
// making ids and names unique, and importing another store's cameras.
// Properties: an unreadable store is left as it was; a normalised store has
// unique ids (new ones in range) and names and normalises to itself; only
// record bytes change; an import keeps every byte the target held and
// appends exactly the source's new records, none with an id the target or
// an earlier appended record has.
#include <cstdint>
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
        // Low ids, or ids at the top of the range, which have no successor.
        r.cameraId = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-2, 6)
                                      : INT32_MAX - in.ConsumeIntegralInRange<int32_t>(0, 3);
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
    if (outcome == NormalizeOutcome::Unreadable || outcome == NormalizeOutcome::Unchanged) FUZZ_CHECK(target == before);
    if (outcome == NormalizeOutcome::Unreadable) FUZZ_CHECK(ShapeOfStore(before.size()) != StoreShape::Whole);
    if (outcome != NormalizeOutcome::Unreadable && target.size() > sizeof(CameraRecord)) {
        const int count = StoreSlotCount(static_cast<long long>(target.size()));
        FUZZ_CHECK(count == StoreSlotCount(static_cast<long long>(before.size())));
        // Only a short last slot grows, to its whole size.
        FUZZ_CHECK(target.size() == before.size() || target.size() == static_cast<size_t>(count) * kStoreSlotSize);
        std::set<int32_t> ids;
        std::set<std::string> names;
        for (int i = 0; i < count; ++i) {
            CameraRecord r, was;
            FUZZ_CHECK(ReadSlotRecord(target, i, &r));
            FUZZ_CHECK(ReadSlotRecord(before, i, &was));
            FUZZ_CHECK(ids.insert(r.cameraId).second);
            // A new id is in range, however high the ids were.
            FUZZ_CHECK(r.cameraId == was.cameraId || r.cameraId >= 0);
            FUZZ_CHECK(names.insert(LowerName(r)).second);
            // The 16 bytes after the record are the slot's own.
            const size_t further = static_cast<size_t>(i) * kStoreSlotSize + sizeof(CameraRecord);
            for (size_t k = further; k < further + 16 && k < before.size(); ++k) FUZZ_CHECK(target[k] == before[k]);
        }
        std::vector<uint8_t> again = target;
        FUZZ_CHECK(NormalizeStoreBytes(again) == NormalizeOutcome::Unchanged && again == target);
    }

    const std::vector<uint8_t> held = target;
    int appended = -1;
    const ImportOutcome imported = MergeStoreBytes(source, target, &appended);
    if (imported != ImportOutcome::Appended) {
        FUZZ_CHECK(target == held);
        return 0;
    }
    FUZZ_CHECK(appended > 0);
    // The target's slots whole (a short last one filled out with zeros),
    // then the new ones.
    const size_t keptBytes = target.size() - static_cast<size_t>(appended) * kStoreSlotSize;
    FUZZ_CHECK(keptBytes == static_cast<size_t>(StoreSlotCount(static_cast<long long>(held.size()))) * kStoreSlotSize);
    FUZZ_CHECK(keptBytes >= held.size());
    FUZZ_CHECK(std::equal(held.begin(), held.end(), target.begin()));
    for (size_t k = held.size(); k < keptBytes; ++k) FUZZ_CHECK(target[k] == 0);
    std::set<int32_t> taken;
    const int kept = static_cast<int>(keptBytes / kStoreSlotSize);
    for (int i = 0; i < kept; ++i) {
        CameraRecord r;
        FUZZ_CHECK(ReadSlotRecord(target, i, &r));
        taken.insert(r.cameraId);
    }
    for (int i = 0; i < appended; ++i) {
        const uint8_t* slot = target.data() + keptBytes + static_cast<size_t>(i) * kStoreSlotSize;
        for (size_t k = sizeof(CameraRecord); k < kStoreSlotSize; ++k) FUZZ_CHECK(slot[k] == 0);
        CameraRecord r;
        std::memcpy(&r, slot, sizeof r);
        // The target's cameras keep their ids: a newcomer takes a free one.
        FUZZ_CHECK(taken.insert(r.cameraId).second);
    }
    return 0;
}
