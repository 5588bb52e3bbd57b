// Store-wide rules on bytes: unique ids and names, merging camera files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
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
    // A short last slot is a slot, as for every reader: its record (the
    // bytes it lacks as zeros) is normalised, and the slot filled out.
    for (size_t cut : {10u, 70u, 100u}) {
        std::vector<uint8_t> bytes = Store({{5, "A"}, {5, "A"}});
        bytes.resize(bytes.size() - cut);
        const std::vector<uint8_t> before = bytes;
        EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Changed) << cut;
        ASSERT_EQ(bytes.size(), 2u * kStoreSlotSize) << cut;
        EXPECT_EQ(At(bytes, 0).cameraId, 6);
        EXPECT_STREQ(At(bytes, 0).location, "A0");
        EXPECT_TRUE(std::equal(before.begin() + kStoreSlotSize, before.end(), bytes.begin() + kStoreSlotSize));
        for (size_t k = before.size(); k < bytes.size(); ++k) ASSERT_EQ(bytes[k], 0) << cut;
    }
    // Bytes too few to be a slot (damage), or a store beyond the size that
    // the library takes on: nothing is changed.
    for (size_t stray : {1u, 3u, 2899u}) {
        std::vector<uint8_t> bytes = Store({{5, "A"}, {5, "A"}});
        bytes.insert(bytes.end(), stray, 7);
        const std::vector<uint8_t> same = bytes;
        EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Unreadable) << stray;
        EXPECT_EQ(bytes, same);
    }
    std::vector<uint8_t> bytes(kMaxStoreBytes + kStoreSlotSize, 0);
    EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Unreadable);
}

TEST(NormalizeTest, NewIdsStayInRange) {
    constexpr int32_t top = INT32_MAX;
    const struct {
        std::vector<Camera> in;
        std::vector<int> ids;
    } cases[] = {
        // The highest id taken, and a duplicate: no id above it is left, so
        // the earlier record gets the lowest id no record has.
        {{{top, "A"}, {top, "B"}}, {0, top}},
        {{{5, "A"}, {top, "B"}, {5, "C"}, {0, "D"}}, {1, top, 5, 0}},
        {{{top - 1, "A"}, {top - 1, "B"}, {top - 1, "C"}}, {top, 0, top - 1}},
        // Negative ids: the new ones start at 0.
        {{{-5, "A"}, {-5, "B"}}, {0, -5}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = Store(c.in);
        EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Changed);
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(At(bytes, static_cast<int>(i)).cameraId, c.ids[i]) << c.in[i].name << " of " << c.in.size();
    }
}

TEST(NormalizeTest, LowestFreeId) {
    EXPECT_EQ(LowestFreeCameraId({}), 0);
    EXPECT_EQ(LowestFreeCameraId({0, 1, 3}), 2);
    EXPECT_EQ(LowestFreeCameraId({-1, 5, INT32_MAX}), 0);
    EXPECT_EQ(LowestFreeCameraId({2, 1, 0}), 3);
}

TEST(NormalizeTest, NamesWithoutTerminatorStayInTheirField) {
    std::vector<uint8_t> bytes = Store({{1, ""}, {2, ""}});
    for (int slot = 0; slot < 2; ++slot)
        std::memset(bytes.data() + slot * kStoreSlotSize + offsetof(CameraRecord, location), 'N', 80);
    EXPECT_EQ(NormalizeStoreBytes(bytes), NormalizeOutcome::Changed);
    EXPECT_EQ(std::string(At(bytes, 0).location), std::string(18, 'N') + "0");
}

TEST(HighestIdTest, EverySlot) {
    std::vector<uint8_t> bytes = Store({{3, "A"}, {12, "B"}, {-4, "C"}});
    EXPECT_EQ(HighestCameraId(bytes), 12);
    bytes.resize(2 * kStoreSlotSize - 100);  // the slot of 12 is short: still a slot
    EXPECT_EQ(HighestCameraId(bytes), 12);
    bytes.resize(2 * kStoreSlotSize - 101);  // too short to be one
    EXPECT_EQ(HighestCameraId(bytes), 3);
    EXPECT_EQ(HighestCameraId(Store({{-4, "C"}})), 0);
}

TEST(StoreShapeTest, OneRuleForSlots) {
    const struct {
        size_t size;
        StoreShape shape;
        size_t stray;
    } cases[] = {{0, StoreShape::Whole, 0},         {2899, StoreShape::Damaged, 2899},
                 {2900, StoreShape::Whole, 0},      {3000, StoreShape::Whole, 0},
                 {3001, StoreShape::Damaged, 1},    {5899, StoreShape::Damaged, 2899},
                 {kMaxStoreBytes, StoreShape::Whole, 0},
                 {kMaxStoreBytes - 100, StoreShape::Whole, 0},
                 {kMaxStoreBytes + 1, StoreShape::TooLarge, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ShapeOfStore(c.size), c.shape) << c.size;
        if (c.shape != StoreShape::TooLarge) {
            EXPECT_EQ(StrayStoreBytes(c.size), c.stray) << c.size;
        }
    }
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
    // zero bytes behind it, whole but for its event library: the switch
    // off, no library, no function.
    ASSERT_EQ(merged.size(), 6u * kStoreSlotSize);
    EXPECT_TRUE(std::equal(target.begin(), target.end(), merged.begin()));
    const int wantFrom[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        const size_t at = (2 + i) * kStoreSlotSize;
        CameraRecord want = At(source, wantFrom[i]);
        ASSERT_NE(want.eventOn, 0);
        want.eventOn = 0;
        std::memset(want.eventLibrary, 0, sizeof want.eventLibrary);
        std::memset(want.eventFunction, 0, sizeof want.eventFunction);
        EXPECT_EQ(std::memcmp(merged.data() + at, &want, sizeof want), 0) << i;
        for (size_t k = sizeof(CameraRecord); k < kStoreSlotSize; ++k) ASSERT_EQ(merged[at + k], 0);
    }
}

// A camera file from elsewhere never arms code: whatever event library its
// records name (a file of the program's folder, a full path, a share), the
// cameras come in with the switch off and no names. A camera already
// present keeps its own.
TEST(MergeTest, ImportedCamerasArmNoEventLibrary) {
    std::vector<uint8_t> target = Store({{1, "Gate", "AAAA"}});
    {
        StoreSlot own;
        ASSERT_TRUE(ReadStoreSlotBytes(target, 0, &own));
        own.record.eventOn = 1;
        std::snprintf(own.record.eventLibrary, sizeof own.record.eventLibrary, "%s", "Own.dll");
        std::memcpy(target.data(), &own, sizeof own);
    }
    const char* libraries[] = {"Events.dll", "C:\\Tools\\Events.dll", "\\\\server\\share\\x.dll"};
    std::vector<uint8_t> source;
    for (int i = 0; i < 3; ++i) {
        StoreSlot s{};
        s.record.cameraId = 20 + i;
        s.record.eventOn = 1;
        std::snprintf(s.record.macText, sizeof s.record.macText, "M%d", i);
        std::snprintf(s.record.eventLibrary, sizeof s.record.eventLibrary, "%s", libraries[i]);
        std::snprintf(s.record.eventFunction, sizeof s.record.eventFunction, "%s", "OnMotion");
        AppendSlot(source, &s);
    }
    StoreSlot again;
    ASSERT_TRUE(ReadStoreSlotBytes(target, 0, &again));
    again.record.eventOn = 1;
    std::snprintf(again.record.eventLibrary, sizeof again.record.eventLibrary, "%s", "Other.dll");
    AppendSlot(source, &again);

    int appended = -1;
    ASSERT_EQ(MergeStoreBytes(source, target, &appended), ImportOutcome::Appended);
    ASSERT_EQ(appended, 3);
    const char empty[32] = {};
    for (int slot = 1; slot <= 3; ++slot) {
        const CameraRecord r = At(target, slot);
        EXPECT_EQ(r.cameraId, 19 + slot);
        EXPECT_EQ(r.eventOn, 0) << slot;
        EXPECT_EQ(std::memcmp(r.eventLibrary, empty, sizeof empty), 0) << slot;
        EXPECT_EQ(std::memcmp(r.eventFunction, empty, sizeof empty), 0) << slot;
    }
    const CameraRecord own = At(target, 0);
    EXPECT_EQ(own.eventOn, 1);
    EXPECT_STREQ(own.eventLibrary, "Own.dll");
}

TEST(MergeTest, IntoItselfAppendsNothing) {
    std::vector<uint8_t> store = Store({{1, "Gate", "AAAA"}, {2, "Yard", "BBBB"}, {3, "Roof", ""}, {4, "Shed", ""}});
    const std::vector<uint8_t> copy = store;
    int appended = -1;
    EXPECT_EQ(MergeStoreBytes(copy, store, &appended), ImportOutcome::NothingNew);
    EXPECT_EQ(appended, 0);
    EXPECT_EQ(store, copy);
}

// A camera without a hardware address is known by the rest of its record.
TEST(MergeTest, CamerasWithoutAddress) {
    CameraRecord present{};
    std::snprintf(present.host, sizeof present.host, "10.0.0.7");
    present.httpPort = 80;
    present.videoPort = 554;
    present.cameraType = 55;
    present.lensType = 2;
    std::snprintf(present.user, sizeof present.user, "YWRtaW4=");
    std::snprintf(present.password, sizeof present.password, "c2VjcmV0");
    std::snprintf(present.location, sizeof present.location, "Roof");
    present.cameraId = 4;
    const struct {
        const char* what;
        void (*change)(CameraRecord&);
        bool same;
    } cases[] = {
        {"the same record", [](CameraRecord&) {}, true},
        {"another id", [](CameraRecord& r) { r.cameraId = 9; }, true},
        {"another letter case", [](CameraRecord& r) { std::snprintf(r.location, sizeof r.location, "ROOF"); }, true},
        {"a suffix that normalising gave",
         [](CameraRecord& r) { std::snprintf(r.location, sizeof r.location, "Roof0"); }, true},
        {"two suffix characters", [](CameraRecord& r) { std::snprintf(r.location, sizeof r.location, "Roofz3"); },
         true},
        {"another name", [](CameraRecord& r) { std::snprintf(r.location, sizeof r.location, "Roof East"); }, false},
        {"a longer suffix", [](CameraRecord& r) { std::snprintf(r.location, sizeof r.location, "Roof123"); }, false},
        {"another address", [](CameraRecord& r) { std::snprintf(r.host, sizeof r.host, "10.0.0.8"); }, false},
        {"another HTTP port", [](CameraRecord& r) { r.httpPort = 8080; }, false},
        {"another video port", [](CameraRecord& r) { r.videoPort = 8554; }, false},
        {"another type", [](CameraRecord& r) { r.cameraType = 35; }, false},
        {"another lens", [](CameraRecord& r) { r.lensType = 8; }, false},
        {"another account", [](CameraRecord& r) { r.user[0] = 'X'; }, false},
        {"another password", [](CameraRecord& r) { r.password[0] = 'X'; }, false},
        {"a hardware address", [](CameraRecord& r) { std::snprintf(r.macText, sizeof r.macText, "QUE="); }, false},
    };
    for (const auto& c : cases) {
        CameraRecord source = present;
        c.change(source);
        EXPECT_EQ(SameCameraWithoutAddress(present, source), c.same) << c.what;
        EXPECT_EQ(SameCameraWithoutAddress(source, present), c.same) << c.what << ", the other way round";
    }
    // Long names: the suffix took the place of what followed the 18th
    // (or 17th) character.
    CameraRecord longName = present;
    std::snprintf(longName.location, sizeof longName.location, "North Gate Entrance Camera");
    CameraRecord cut = longName;
    std::snprintf(cut.location, sizeof cut.location, "North Gate Entranc4");
    EXPECT_TRUE(SameCameraWithoutAddress(cut, longName));
    std::snprintf(cut.location, sizeof cut.location, "North Gate Entran4b");
    EXPECT_TRUE(SameCameraWithoutAddress(cut, longName));
    std::snprintf(cut.location, sizeof cut.location, "North Gate Entrance4");
    EXPECT_FALSE(SameCameraWithoutAddress(cut, longName));

    // Merging: the known camera is skipped, a distinct one without an
    // address is appended.
    std::vector<uint8_t> target;
    StoreSlot slot{};
    slot.record = present;
    AppendSlot(target, &slot);
    std::vector<uint8_t> source;
    slot.record.cameraId = 12;
    AppendSlot(source, &slot);
    std::snprintf(slot.record.host, sizeof slot.record.host, "10.0.0.9");
    AppendSlot(source, &slot);
    int appended = -1;
    EXPECT_EQ(MergeStoreBytes(source, target, &appended), ImportOutcome::Appended);
    EXPECT_EQ(appended, 1);
    ASSERT_EQ(target.size(), 2u * kStoreSlotSize);
    EXPECT_STREQ(At(target, 1).host, "10.0.0.9");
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
    EXPECT_EQ(MergeStoreBytes({}, target, &appended), ImportOutcome::EmptySource);
    EXPECT_EQ(target, before);
    // A source or a target with bytes too few to be a slot: nothing appended.
    EXPECT_EQ(MergeStoreBytes(std::vector<uint8_t>(2899, 0), target, &appended), ImportOutcome::Unreadable);
    EXPECT_EQ(target, before);
    std::vector<uint8_t> broken = Store({{4, "A", "DDDD"}, {5, "B", "EEEE"}});
    broken.resize(kStoreSlotSize + 2000);
    EXPECT_EQ(MergeStoreBytes(broken, target, &appended), ImportOutcome::Unreadable);
    EXPECT_EQ(target, before);
    std::vector<uint8_t> damagedTarget = before;
    damagedTarget.insert(damagedTarget.end(), 10, 1);
    const std::vector<uint8_t> damagedBefore = damagedTarget;
    EXPECT_EQ(MergeStoreBytes(Store({{6, "C", "FFFF"}}), damagedTarget, &appended), ImportOutcome::Unreadable);
    EXPECT_EQ(damagedTarget, damagedBefore);
    // A short last source slot is a camera; the bytes it lacks read as zeros.
    broken.resize(kStoreSlotSize + 2930);
    EXPECT_EQ(MergeStoreBytes(broken, target, &appended), ImportOutcome::Appended);
    EXPECT_EQ(appended, 2);
    ASSERT_EQ(target.size(), 3u * kStoreSlotSize);
    EXPECT_STREQ(At(target, 2).location, "B");
    for (size_t k = 2 * kStoreSlotSize + 2930; k < target.size(); ++k) ASSERT_EQ(target[k], 0);
    // A target whose last slot is short gets its new slots after it, the
    // short slot filled with zeros to its full size.
    target = Store({{1, "Gate", "AAAA"}});
    target.resize(2990);
    EXPECT_EQ(MergeStoreBytes(Store({{2, "Yard", "BBBB"}}), target, &appended), ImportOutcome::Appended);
    ASSERT_EQ(target.size(), 2u * kStoreSlotSize);
    for (size_t k = 2990; k < kStoreSlotSize; ++k) EXPECT_EQ(target[k], 0);
    EXPECT_STREQ(At(target, 1).location, "Yard");
}

// Views are assigned cameras by id: the store's cameras keep theirs, and an
// imported camera whose id is taken (by the store, or by a camera imported
// before it) gets one that no camera has. Normalising then finds no
// duplicate to renumber.
TEST(MergeTest, ImportedCamerasNeverTakeAnIdOfTheStore) {
    const struct {
        const char* what;
        std::vector<Camera> target, source;
        std::vector<int> wantIds;  // of the appended cameras, in order
    } cases[] = {
        {"the id of the operator's camera", {{7, "Gate", "AAAA"}, {9, "Yard", "BBBB"}}, {{7, "Intruder", "XXXX"}}, {10}},
        {"ids the source uses elsewhere are not handed out",
         {{7, "Gate", "AAAA"}},
         {{7, "Intruder", "XXXX"}, {8, "Lobby", "CCCC"}, {20, "Roof", "DDDD"}},
         {21, 8, 20}},
        {"two imported cameras with one id", {{1, "Gate", "AAAA"}}, {{5, "A", "CCCC"}, {5, "B", "DDDD"}}, {5, 6}},
        {"a free id stays", {{1, "Gate", "AAAA"}}, {{2, "Lobby", "CCCC"}}, {2}},
        {"an empty store", {}, {{7, "A", "CCCC"}, {7, "B", "DDDD"}}, {7, 8}},
        {"no room above the highest id",
         {{0, "Gate", "AAAA"}, {INT_MAX, "Top", "BBBB"}},
         {{INT_MAX, "Intruder", "XXXX"}, {0, "Other", "YYYY"}},
         {1, 2}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> before = Store(c.target);
        std::vector<uint8_t> target = before;
        int appended = -1;
        ASSERT_EQ(MergeStoreBytes(Store(c.source), target, &appended), ImportOutcome::Appended) << c.what;
        ASSERT_EQ(appended, static_cast<int>(c.wantIds.size())) << c.what;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), target.begin())) << c.what << ": the store's cameras changed";
        for (size_t i = 0; i < c.wantIds.size(); ++i)
            EXPECT_EQ(At(target, static_cast<int>(c.target.size() + i)).cameraId, c.wantIds[i]) << c.what << ", " << i;
        // Only the id differs from the camera file's record.
        const CameraRecord first = At(target, static_cast<int>(c.target.size()));
        CameraRecord want = At(Store(c.source), 0);
        want.cameraId = first.cameraId;
        DisarmEventLibrary(want);
        EXPECT_EQ(std::memcmp(&first, &want, sizeof want), 0) << c.what;
        // Normalising finds no id to change.
        std::vector<uint8_t> normalised = target;
        NormalizeStoreBytes(normalised);
        for (size_t i = 0; i < c.target.size() + c.wantIds.size(); ++i)
            EXPECT_EQ(At(normalised, static_cast<int>(i)).cameraId, At(target, static_cast<int>(i)).cameraId)
                << c.what << ", slot " << i;
    }
}

TEST(MergeTest, NeverMoreCamerasThanAStoreHolds) {
    std::vector<uint8_t> target(kMaxStoreBytes - kStoreSlotSize, 0);  // one short of full
    const std::vector<uint8_t> held = target;
    int appended = -1;
    EXPECT_EQ(MergeStoreBytes(Store({{1, "A", "AAAA"}, {2, "B", "BBBB"}}), target, &appended),
              ImportOutcome::Unreadable);
    EXPECT_EQ(target, held);
    EXPECT_EQ(MergeStoreBytes(Store({{1, "A", "AAAA"}}), target, &appended), ImportOutcome::Appended);
    EXPECT_EQ(target.size(), kMaxStoreBytes);
}

}  // namespace
