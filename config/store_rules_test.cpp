// Store-wide rules on bytes: unique ids and names, merging camera files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/store_rules.h"

namespace {

struct Camera {
    int id;
    const char* name;
    const char* mac = "";
};

// One slot per camera; every unnamed byte and the 16 bytes behind each
// record carry a pattern, so that a rule that touches more than it should
// shows.
std::vector<uint8_t> Store(const std::vector<Camera>& cameras) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < cameras.size(); ++i) {
        StoreSlot s;
        std::memset(&s, static_cast<int>(0x40 + i), sizeof s);
        s.record.cameraId = cameras[i].id;
        std::snprintf(s.record.location, sizeof s.record.location, "%s", cameras[i].name);
        std::snprintf(s.record.macText, sizeof s.record.macText, "%s", cameras[i].mac);
        AppendSlot(bytes, &s);
    }
    return bytes;
}

CameraRecord At(const std::vector<uint8_t>& bytes, int slot) {
    CameraRecord r{};
    EXPECT_TRUE(ReadSlotRecord(bytes, slot, &r));
    return r;
}

TEST(NormalizeTest, DuplicateIdsAndNames) {
    const struct {
        std::vector<Camera> in;
        std::vector<int> ids;
        std::vector<std::string> names;
    } cases[] = {
        // Two slots with id 5 and a highest id of 9: the earlier gets 10.
        {{{5, "A"}, {9, "B"}, {5, "C"}}, {10, 9, 5}, {"A", "B", "C"}},
        // Three of one name: the name with 0, with 1, and unchanged.
        {{{1, "Gate"}, {2, "Gate"}, {3, "Gate"}}, {1, 2, 3}, {"Gate0", "Gate1", "Gate"}},
        // Letter case does not count; three of one id give two new ids.
        {{{7, "gate"}, {7, "GATE"}, {7, "Yard"}}, {8, 9, 7}, {"gate0", "GATE", "Yard"}},
        // Long names: cut to 18 and the suffix as the 19th character;
        // up to 20 characters the suffix is appended.
        {{{1, "12345678901234567890"}, {2, "12345678901234567890"}}, {1, 2}, {"123456789012345678900", "12345678901234567890"}},
        {{{1, "123456789012345678901"}, {2, "123456789012345678901"}}, {1, 2}, {"1234567890123456780", "123456789012345678901"}},
        // "A0" is taken by a later record: the first free suffix.
        {{{1, "A"}, {2, "A"}, {3, "A0"}}, {1, 2, 3}, {"A1", "A", "A0"}},
        {{{1, "A"}, {2, "B"}}, {1, 2}, {"A", "B"}},
        // A suffix that would give a name already there is passed over.
        {{{1, "A0"}, {2, "A"}, {3, "A"}}, {1, 2, 3}, {"A0", "A1", "A"}},
        {{{1, "B"}, {2, "b"}, {3, "B0"}, {4, "B1"}}, {1, 2, 3, 4}, {"B2", "b", "B0", "B1"}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = Store(c.in);
        const std::vector<uint8_t> before = bytes;
        const NormalizeOutcome outcome = NormalizeStoreBytes(bytes);
        ASSERT_EQ(bytes.size(), before.size());
        bool anyChange = false;
        for (size_t i = 0; i < c.in.size(); ++i) {
            const CameraRecord r = At(bytes, static_cast<int>(i));
            EXPECT_EQ(r.cameraId, c.ids[i]) << c.in[i].name;
            EXPECT_EQ(std::string(r.location), c.names[i]) << c.in[i].name;
            anyChange |= r.cameraId != c.in[i].id || c.names[i] != c.in[i].name;
            // Only id and name changed: the rest of the record, the bytes
            // behind the name's new terminator aside, and the slot's tail
            // are as they were.
            const size_t slot = i * kStoreSlotSize;
            for (size_t k = sizeof(CameraRecord); k < kStoreSlotSize; ++k)
                ASSERT_EQ(bytes[slot + k], before[slot + k]);
            for (size_t k = offsetof(CameraRecord, macText); k < offsetof(CameraRecord, cameraId); ++k)
                ASSERT_EQ(bytes[slot + k], before[slot + k]);
        }
        EXPECT_EQ(outcome, anyChange ? NormalizeOutcome::Changed : NormalizeOutcome::Unchanged);
    }
}

TEST(NormalizeTest, SuffixesRunThroughDigitsAndLetters) {
    std::vector<Camera> cameras;
    for (int i = 0; i < 38; ++i) cameras.push_back({i, "Cam"});
    std::vector<uint8_t> bytes = Store(cameras);
    EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Changed);
    // Each earlier record meets the next one of the same name once.
    EXPECT_STREQ(At(bytes, 0).location, "Cam0");
    EXPECT_STREQ(At(bytes, 9).location, "Cam9");
    EXPECT_STREQ(At(bytes, 10).location, "Cama");
    EXPECT_STREQ(At(bytes, 35).location, "Camz");
    // All 36 single characters are taken: two characters.
    EXPECT_STREQ(At(bytes, 36).location, "Cam00");
    EXPECT_STREQ(At(bytes, 37).location, "Cam");
}

TEST(NormalizeTest, ShortAndBrokenStoresAreLeftAlone) {
    // One bare record or less: nothing to compare.
    for (size_t size : {0u, 100u, 2984u}) {
        std::vector<uint8_t> bytes(size, 0);
        EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Unchanged);
        EXPECT_EQ(bytes, std::vector<uint8_t>(size, 0));
    }
    // A last slot that lacks part of its record (counted, since it lacks
    // less than 100 bytes of the slot): nothing is changed.
    std::vector<uint8_t> bytes = Store({{5, "A"}, {5, "A"}});
    bytes.resize(bytes.size() - 10);
    EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Changed);  // 2990 bytes still hold the record
    EXPECT_EQ(bytes.size(), 2u * kStoreSlotSize - 10);
    bytes = Store({{5, "A"}, {5, "A"}});
    bytes.resize(kStoreSlotSize + 2930);  // counted, but the record lacks bytes
    std::vector<uint8_t> same = bytes;
    EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Unreadable);
    EXPECT_EQ(bytes, same);
    // A store beyond the size that the library takes on.
    bytes.assign(kMaxStoreFileBytes + 1, 0);
    EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Unreadable);
    // Bytes past the last counted slot stay.
    bytes = Store({{5, "A"}, {5, "A"}});
    bytes.insert(bytes.end(), {1, 2, 3});
    EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Changed);
    ASSERT_EQ(bytes.size(), 2u * kStoreSlotSize + 3);
    EXPECT_EQ(bytes.back(), 3);
}

TEST(NormalizeTest, NamesWithoutTerminatorStayInTheirField) {
    std::vector<uint8_t> bytes = Store({{1, ""}, {2, ""}});
    for (int slot = 0; slot < 2; ++slot)
        std::memset(bytes.data() + slot * kStoreSlotSize + offsetof(CameraRecord, location), 'N', 80);
    EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Changed);
    EXPECT_EQ(std::string(At(bytes, 0).location), std::string(18, 'N') + "0");
}

TEST(HighestIdTest, WholeSlotsOnly) {
    std::vector<uint8_t> bytes = Store({{3, "A"}, {12, "B"}, {-4, "C"}});
    EXPECT_EQ(HighestCameraId(bytes), 12);
    bytes.resize(bytes.size() - kStoreSlotSize - 1);  // the slot of 12 is cut short
    EXPECT_EQ(HighestCameraId(bytes), 3);
    EXPECT_EQ(HighestCameraId(Store({{-4, "C"}})), 0);
}

TEST(MergeTest, CamerasAreAppendedByHardwareAddress) {
    const std::vector<uint8_t> target = Store({{1, "Gate", "AAAA"}, {2, "Yard", ""}});
    const std::vector<uint8_t> source = Store({{7, "Gate copy", "AAAA"}, {8, "No address", ""}, {9, "New", "BBBB"},
                                               {10, "New twin", "BBBB"}, {11, "Case", "aaaa"}});
    std::vector<uint8_t> merged = target;
    int appended = -1;
    EXPECT_EQ(MergeStoreBytes(source, merged, &appended), ImportOutcome::Appended);
    EXPECT_EQ(appended, 4);
    // The target's bytes first, unchanged; then each new record with 16
    // zero bytes behind it.
    ASSERT_EQ(merged.size(), 6u * kStoreSlotSize);
    EXPECT_TRUE(std::equal(target.begin(), target.end(), merged.begin()));
    const int wantFrom[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        const size_t at = (2 + i) * kStoreSlotSize;
        const size_t from = static_cast<size_t>(wantFrom[i]) * kStoreSlotSize;
        EXPECT_EQ(std::memcmp(merged.data() + at, source.data() + from, sizeof(CameraRecord)), 0) << i;
        for (size_t k = sizeof(CameraRecord); k < kStoreSlotSize; ++k) ASSERT_EQ(merged[at + k], 0);
    }
}

TEST(MergeTest, IntoItselfAppendsOnlyCamerasWithoutAddress) {
    std::vector<uint8_t> store = Store({{1, "Gate", "AAAA"}, {2, "Yard", "BBBB"}});
    const std::vector<uint8_t> copy = store;
    int appended = -1;
    EXPECT_EQ(MergeStoreBytes(copy, store, &appended), ImportOutcome::NothingNew);
    EXPECT_EQ(appended, 0);
    EXPECT_EQ(store, copy);

    // An empty address matches nothing, not even another empty one.
    store = Store({{1, "Gate", ""}});
    EXPECT_EQ(MergeStoreBytes(Store({{1, "Gate", ""}}), store, &appended), ImportOutcome::Appended);
    EXPECT_EQ(appended, 1);
}

TEST(MergeTest, ShortFilesAndFailures) {
    int appended = -1;
    std::vector<uint8_t> target;
    // A bare record (a ".cctv" file) counts as one slot.
    std::vector<uint8_t> bare = Store({{3, "Bare", "CCCC"}});
    bare.resize(sizeof(CameraRecord));
    EXPECT_EQ(MergeStoreBytes(bare, target, &appended), ImportOutcome::Appended);
    EXPECT_EQ(target.size(), static_cast<size_t>(kStoreSlotSize));

    // Nothing in the source.
    std::vector<uint8_t> before = target;
    EXPECT_EQ(MergeStoreBytes(std::vector<uint8_t>(2899, 0), target, &appended), ImportOutcome::EmptySource);
    EXPECT_EQ(target, before);
    // A counted source slot that lacks part of its record: nothing appended.
    std::vector<uint8_t> broken = Store({{4, "A", "DDDD"}, {5, "B", "EEEE"}});
    broken.resize(kStoreSlotSize + 2950);
    broken.resize(kStoreSlotSize + 2930);
    EXPECT_EQ(MergeStoreBytes(broken, target, &appended), ImportOutcome::Unreadable);
    EXPECT_EQ(target, before);
    // A target whose last slot is short gets its new slots after it, the
    // short slot filled with zeros to its full size.
    target = Store({{1, "Gate", "AAAA"}});
    target.resize(2990);
    EXPECT_EQ(MergeStoreBytes(Store({{2, "Yard", "BBBB"}}), target, &appended), ImportOutcome::Appended);
    ASSERT_EQ(target.size(), 2u * kStoreSlotSize);
    for (size_t k = 2990; k < kStoreSlotSize; ++k) EXPECT_EQ(target[k], 0);
    EXPECT_STREQ(At(target, 1).location, "Yard");
}

}  // namespace
