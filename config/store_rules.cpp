#include "config/store_rules.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/view/record_text.h"

namespace {

constexpr char kSuffixes[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int kSuffixCount = 36;

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(const char (&a)[80], const char (&b)[80]) {
    const size_t n = FieldTextLength(a);
    if (n != FieldTextLength(b)) return false;
    for (size_t i = 0; i < n; ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

template <size_t N>
bool SameText(const char (&a)[N], const char (&b)[N]) {
    const size_t n = FieldTextLength(a);
    return n == FieldTextLength(b) && std::memcmp(a, b, n) == 0;
}

bool IsSuffixCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// True when `named` is `name` with one or two suffix characters as
// normalising gives them (see WithSuffix), letter case aside.
bool IsSuffixedForm(const char (&named)[80], const char (&name)[80]) {
    const size_t n = FieldTextLength(name);
    const size_t m = FieldTextLength(named);
    for (size_t length = 1; length <= 2; ++length) {
        const size_t kept = n > 20 ? 19 - length : n;
        if (m != kept + length) continue;
        bool same = true;
        for (size_t i = 0; same && i < kept; ++i) same = FoldCase(named[i]) == FoldCase(name[i]);
        for (size_t i = kept; same && i < m; ++i) same = IsSuffixCharacter(named[i]);
        if (same) return true;
    }
    return false;
}

// The name with a suffix: appended to a name of up to 20 characters, else
// in place of what follows the first 18 (19 for one character).
void WithSuffix(const char (&location)[80], const char* suffix, char (&out)[80]) {
    std::memcpy(out, location, sizeof out);
    size_t n = FieldTextLength(location);
    const size_t length = std::strlen(suffix);
    if (n > 20) n = 19 - length;
    std::memcpy(out + n, suffix, length);
    out[n + length] = '\0';
}

// How many records have each name, letter case folded: a suffix is tried
// against every name at once.
class NameIndex {
public:
    explicit NameIndex(const std::vector<CameraRecord>& records) {
        for (const CameraRecord& r : records) ++counts_[Key(r.location)];
    }
    bool Taken(const char (&name)[80]) const {
        const auto it = counts_.find(Key(name));
        return it != counts_.end() && it->second > 0;
    }
    void Rename(const char (&from)[80], const char (&to)[80]) {
        --counts_[Key(from)];
        ++counts_[Key(to)];
    }

private:
    static std::string Key(const char (&name)[80]) {
        std::string key(name, FieldTextLength(name));
        for (char& c : key) c = FoldCase(c);
        return key;
    }
    std::unordered_map<std::string, int> counts_;
};

// Gives record j the suffix character at s mod 36 and moves s on. A name
// that another record already has would only move the clash elsewhere, so
// the next characters are tried, and after all 36 two characters.
void AddNameSuffix(std::vector<CameraRecord>& records, size_t j, int& s, NameIndex& names) {
    char candidate[80];
    auto take = [&] {
        names.Rename(records[j].location, candidate);
        std::memcpy(records[j].location, candidate, sizeof candidate);
    };
    for (int t = 0; t < kSuffixCount; ++t) {
        const int p = (s + t) % kSuffixCount;
        const char suffix[2] = {kSuffixes[p], '\0'};
        WithSuffix(records[j].location, suffix, candidate);
        if (!names.Taken(candidate)) {
            take();
            s = p + 1;
            return;
        }
    }
    s = s % kSuffixCount + 1;
    for (int t = 0; t < kSuffixCount * kSuffixCount; ++t) {
        const char suffix[3] = {kSuffixes[t / kSuffixCount], kSuffixes[t % kSuffixCount], '\0'};
        WithSuffix(records[j].location, suffix, candidate);
        if (!names.Taken(candidate)) break;
    }
    take();
}

int SlotCount(const std::vector<uint8_t>& bytes) {
    return StoreSlotCount(static_cast<long long>(bytes.size()));
}

std::vector<CameraRecord> ReadRecords(const std::vector<uint8_t>& bytes) {
    std::vector<CameraRecord> out(static_cast<size_t>(SlotCount(bytes)));
    for (size_t i = 0; i < out.size(); ++i) ReadSlotRecord(bytes, static_cast<int>(i), &out[i]);
    return out;
}

// New ids for records whose id another record has: one above the highest
// while that stays in range, then the lowest ids no record has.
class IdSource {
public:
    explicit IdSource(const std::vector<CameraRecord>& records) : records_(records) {
        for (const CameraRecord& r : records)
            if (r.cameraId >= next_) next_ = int64_t{r.cameraId} + 1;
    }
    int32_t Next() {
        if (next_ <= kMaxCameraId) return static_cast<int32_t>(next_++);
        std::vector<int32_t> used;
        used.reserve(records_.size());
        for (const CameraRecord& r : records_) used.push_back(r.cameraId);
        return LowestFreeCameraId(used);
    }

private:
    const std::vector<CameraRecord>& records_;
    int64_t next_ = 0;
};

// The cameras a store holds keep their ids: an appended slot whose id a
// camera of the store, or an earlier appended one, already has gets an id
// that no camera of either has (one above the highest while that stays in
// range, else the lowest free one). Views are assigned cameras by id, so a
// camera from elsewhere never takes the place of one of the operator's.
void GiveImportedCamerasFreeIds(const std::vector<CameraRecord>& present, std::vector<uint8_t>& added) {
    const size_t count = added.size() / kStoreSlotSize;
    auto idAt = [&added](size_t i) {
        CameraRecord r;
        std::memcpy(&r, added.data() + i * kStoreSlotSize, sizeof r);
        return r.cameraId;
    };
    std::vector<int32_t> used;
    used.reserve(present.size() + count);
    int64_t next = 0;
    for (const CameraRecord& r : present) used.push_back(r.cameraId);
    for (size_t i = 0; i < count; ++i) used.push_back(idAt(i));
    for (int32_t id : used)
        if (id >= next) next = int64_t{id} + 1;
    std::unordered_map<int32_t, bool> taken;
    for (const CameraRecord& r : present) taken[r.cameraId] = true;
    for (size_t i = 0; i < count; ++i) {
        const int32_t id = idAt(i);
        if (!taken[id]) {
            taken[id] = true;
            continue;
        }
        const int32_t fresh = next <= kMaxCameraId ? static_cast<int32_t>(next++) : LowestFreeCameraId(used);
        used.push_back(fresh);
        taken[fresh] = true;
        std::memcpy(added.data() + i * kStoreSlotSize + offsetof(CameraRecord, cameraId), &fresh, sizeof fresh);
    }
}

}  // namespace

StoreShape ShapeOfStore(size_t size) {
    if (size > kMaxStoreBytes) return StoreShape::TooLarge;
    return StoreIsWhole(static_cast<long long>(size)) ? StoreShape::Whole : StoreShape::Damaged;
}

size_t StrayStoreBytes(size_t size) {
    const size_t slots = static_cast<size_t>(StoreSlotCount(static_cast<long long>(size))) * kStoreSlotSize;
    return size > slots ? size - slots : 0;
}

int HighestCameraId(const std::vector<uint8_t>& bytes) {
    int highest = 0;
    const int n = SlotCount(bytes);
    CameraRecord r;
    for (int i = 0; i < n; ++i)
        if (ReadSlotRecord(bytes, i, &r) && r.cameraId > highest) highest = r.cameraId;
    return highest;
}

int32_t LowestFreeCameraId(const std::vector<int32_t>& used) {
    // Among n ids one of 0..n is free.
    std::vector<bool> taken(used.size() + 1, false);
    for (int32_t id : used)
        if (id >= 0 && static_cast<size_t>(id) < taken.size()) taken[static_cast<size_t>(id)] = true;
    size_t id = 0;
    while (taken[id]) ++id;
    return static_cast<int32_t>(id);
}

NormalizeOutcome NormalizeStoreBytes(std::vector<uint8_t>& bytes) {
    if (bytes.size() <= sizeof(CameraRecord)) return NormalizeOutcome::Unchanged;
    if (ShapeOfStore(bytes.size()) != StoreShape::Whole) return NormalizeOutcome::Unreadable;
    const int n = SlotCount(bytes);
    std::vector<CameraRecord> records = ReadRecords(bytes);
    const std::vector<CameraRecord> before = records;

    IdSource ids(records);
    for (int k = 1; k < n; ++k)
        for (int j = 0; j < k; ++j)
            if (records[j].cameraId == records[k].cameraId) records[j].cameraId = ids.Next();

    // Later comparisons see the names already changed.
    int s = 0;
    NameIndex names(records);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < k; ++j)
            if (SameNameIgnoringCase(records[k].location, records[j].location)) AddNameSuffix(records, j, s, names);

    if (std::memcmp(before.data(), records.data(), records.size() * sizeof(CameraRecord)) == 0)
        return NormalizeOutcome::Unchanged;
    bytes.resize(std::max(bytes.size(), static_cast<size_t>(n) * kStoreSlotSize), 0);
    for (int i = 0; i < n; ++i)
        std::memcpy(bytes.data() + static_cast<size_t>(i) * kStoreSlotSize, &records[i], sizeof(CameraRecord));
    return NormalizeOutcome::Changed;
}

bool SameCameraWithoutAddress(const CameraRecord& present, const CameraRecord& source) {
    if (FieldTextLength(present.macText) > 0 || FieldTextLength(source.macText) > 0) return false;
    const bool sameName = SameNameIgnoringCase(present.location, source.location) ||
                          IsSuffixedForm(present.location, source.location) ||
                          IsSuffixedForm(source.location, present.location);
    return sameName && SameText(present.host, source.host) && present.httpPort == source.httpPort &&
           present.videoPort == source.videoPort && present.cameraType == source.cameraType &&
           present.lensType == source.lensType && SameText(present.user, source.user) &&
           SameText(present.password, source.password);
}

void AppendSlot(std::vector<uint8_t>& bytes, const void* slot) {
    const auto* p = static_cast<const uint8_t*>(slot);
    bytes.insert(bytes.end(), p, p + kStoreSlotSize);
}

ImportOutcome MergeStoreBytes(const std::vector<uint8_t>& source, std::vector<uint8_t>& target, int* appended) {
    if (appended) *appended = 0;
    if (ShapeOfStore(source.size()) != StoreShape::Whole || ShapeOfStore(target.size()) != StoreShape::Whole)
        return ImportOutcome::Unreadable;
    const int a = SlotCount(source);
    if (a == 0) return ImportOutcome::EmptySource;
    const int b = SlotCount(target);
    const std::vector<CameraRecord> present = ReadRecords(target);

    std::vector<uint8_t> added;
    StoreSlot slot;
    for (int i = 0; i < a; ++i) {
        std::memset(&slot, 0, sizeof slot);
        if (!ReadSlotRecord(source, i, &slot.record)) return ImportOutcome::Unreadable;
        const bool hasAddress = FieldTextLength(slot.record.macText) > 0;
        bool known = false;
        for (const CameraRecord& r : present) {
            known = hasAddress ? SameText(r.macText, slot.record.macText) : SameCameraWithoutAddress(r, slot.record);
            if (known) break;
        }
        if (known) continue;
        // The file came from elsewhere: its cameras come in, code it names
        // does not.
        DisarmEventLibrary(slot.record);
        AppendSlot(added, &slot);
    }
    if (added.empty()) return ImportOutcome::NothingNew;
    const size_t count = added.size() / kStoreSlotSize;
    GiveImportedCamerasFreeIds(present, added);
    if (static_cast<size_t>(b) + count > static_cast<size_t>(kMaxStoreSlots)) return ImportOutcome::Unreadable;
    // New slots start after the target's: a short last slot is filled out.
    target.resize(static_cast<size_t>(b) * kStoreSlotSize, 0);
    target.insert(target.end(), added.begin(), added.end());
    if (appended) *appended = static_cast<int>(count);
    return ImportOutcome::Appended;
}
