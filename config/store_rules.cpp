#include "config/store_rules.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "core/view/record_text.h"
#include "imagelib/byte_reader.h"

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

bool SameText(const char (&a)[40], const char (&b)[40]) {
    const size_t n = FieldTextLength(a);
    return n == FieldTextLength(b) && std::memcmp(a, b, n) == 0;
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

bool ReadRecords(const std::vector<uint8_t>& bytes, int count, std::vector<CameraRecord>& out) {
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!ReadSlotRecord(bytes, i, &out[static_cast<size_t>(i)])) return false;
    return true;
}

}  // namespace

bool ReadSlotRecord(const std::vector<uint8_t>& bytes, int slot, CameraRecord* out) {
    if (slot < 0) return false;
    const ByteReader reader(bytes.data(), bytes.size());
    const uint8_t* at = reader.Span(static_cast<size_t>(slot) * kStoreSlotSize, sizeof(CameraRecord));
    if (!at) return false;
    std::memcpy(out, at, sizeof(CameraRecord));
    return true;
}

int HighestCameraId(const std::vector<uint8_t>& bytes) {
    int highest = 0;
    const int n = WholeSlotCount(bytes.size());
    CameraRecord r;
    for (int i = 0; i < n; ++i)
        if (ReadSlotRecord(bytes, i, &r) && r.cameraId > highest) highest = r.cameraId;
    return highest;
}

NormalizeOutcome NormalizeStoreBytes(std::vector<uint8_t>& bytes) {
    if (bytes.size() <= sizeof(CameraRecord)) return NormalizeOutcome::Unchanged;
    if (bytes.size() > kMaxStoreFileBytes) return NormalizeOutcome::Unreadable;
    const int n = CountedSlotCount(bytes.size());
    std::vector<CameraRecord> records;
    if (!ReadRecords(bytes, n, records)) return NormalizeOutcome::Unreadable;

    // One above the highest id (kept wide: an id of INT32_MAX has no
    // successor in 32 bits, and the stored value then wraps as it always did).
    int64_t nextId = -1;
    for (const CameraRecord& r : records)
        if (r.cameraId >= nextId) nextId = int64_t{r.cameraId} + 1;
    for (int k = 1; k < n; ++k)
        for (int j = 0; j < k; ++j)
            if (records[j].cameraId == records[k].cameraId) records[j].cameraId = static_cast<int32_t>(nextId++);

    // Later comparisons see the names already changed.
    int s = 0;
    NameIndex names(records);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < k; ++j)
            if (SameNameIgnoringCase(records[k].location, records[j].location)) AddNameSuffix(records, j, s, names);

    bool changed = false;
    for (int i = 0; i < n; ++i) {
        uint8_t* at = bytes.data() + static_cast<size_t>(i) * kStoreSlotSize;
        if (std::memcmp(at, &records[i], sizeof(CameraRecord)) != 0) {
            std::memcpy(at, &records[i], sizeof(CameraRecord));
            changed = true;
        }
    }
    return changed ? NormalizeOutcome::Changed : NormalizeOutcome::Unchanged;
}

void AppendSlot(std::vector<uint8_t>& bytes, const void* slot) {
    const auto* p = static_cast<const uint8_t*>(slot);
    bytes.insert(bytes.end(), p, p + kStoreSlotSize);
}

ImportOutcome MergeStoreBytes(const std::vector<uint8_t>& source, std::vector<uint8_t>& target, int* appended) {
    if (appended) *appended = 0;
    const int a = CountedSlotCount(source.size());
    if (a == 0) return ImportOutcome::EmptySource;
    if (source.size() > kMaxStoreFileBytes || target.size() > kMaxStoreFileBytes)
        return ImportOutcome::Unreadable;
    const int b = CountedSlotCount(target.size());
    std::vector<CameraRecord> present;
    if (!ReadRecords(target, b, present)) return ImportOutcome::Unreadable;

    std::vector<uint8_t> added;
    StoreSlot slot;
    for (int i = 0; i < a; ++i) {
        std::memset(&slot, 0, sizeof slot);
        if (!ReadSlotRecord(source, i, &slot.record)) return ImportOutcome::Unreadable;
        bool known = false;
        if (FieldTextLength(slot.record.macText) > 0)
            for (const CameraRecord& r : present)
                if (SameText(r.macText, slot.record.macText)) {
                    known = true;
                    break;
                }
        if (!known) AppendSlot(added, &slot);
    }
    if (added.empty()) return ImportOutcome::NothingNew;
    if (target.size() + added.size() > kMaxStoreFileBytes) return ImportOutcome::Unreadable;
    // New slots start after the counted ones: a short last slot is filled
    // with zeros, bytes past it give way.
    target.resize(static_cast<size_t>(b) * kStoreSlotSize, 0);
    target.insert(target.end(), added.begin(), added.end());
    if (appended) *appended = static_cast<int>(added.size() / kStoreSlotSize);
    return ImportOutcome::Appended;
}
