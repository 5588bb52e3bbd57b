// The camera store "Config.ure": slot selection, reads, writes and packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/view/camera_store.h"
#include "core/view/view_context.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::FileExists;
using zentri_test::ReadWholeFile;
using zentri_test::TempFolder;
using zentri_test::WriteWholeFile;

// A slot whose every byte says which slot it is, so a record read from the
// wrong slot or with a shifted offset cannot pass.
StoreSlot MakeSlot(int index, int cameraId) {
    StoreSlot s;
    std::memset(&s, 0x30 + index, sizeof s);
    s.record.cameraId = cameraId;
    std::snprintf(s.record.location, sizeof s.record.location, "Camera %d", index);
    s.record.ownerView = 0;
    return s;
}

std::vector<unsigned char> StoreBytes(const std::vector<int>& cameraIds, size_t cutLastBy = 0) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < cameraIds.size(); ++i) {
        const StoreSlot s = MakeSlot(static_cast<int>(i), cameraIds[i]);
        const auto* p = reinterpret_cast<const unsigned char*>(&s);
        bytes.insert(bytes.end(), p, p + sizeof s);
    }
    bytes.resize(bytes.size() - cutLastBy);
    return bytes;
}

std::string WriteStore(const TempFolder& folder, const std::vector<int>& cameraIds, size_t cutLastBy = 0) {
    const std::string path = folder.File(kCameraStoreFile);
    const auto bytes = StoreBytes(cameraIds, cutLastBy);
    EXPECT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
    return path;
}

TEST(CameraStore, OneRuleForWhatASlotIs) {
    // Every reader counts alike: a last slot lacking up to 100 bytes is a
    // slot; fewer bytes past the slots are damage, no camera.
    const struct {
        long long length;
        int slots;
        bool whole;
    } cases[] = {{0, 0, true},     {100, 0, false},  {2899, 0, false}, {2900, 1, true},
                 {3000, 1, true},  {3001, 1, false}, {5899, 1, false}, {5900, 2, true},
                 {5984, 2, true},  {6000, 2, true},  {8899, 2, false}, {9000, 3, true},
                 {-1, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(StoreSlotCount(c.length), c.slots) << c.length;
        EXPECT_EQ(StoreIsWhole(c.length), c.whole) << c.length;
    }
}

TEST(CameraStore, FindCameraSlot) {
    TempFolder folder;
    const std::string path = WriteStore(folder, {7, 3, 9, 3});
    const struct {
        int id;
        int slot;
    } cases[] = {{7, 0}, {3, 1} /* the first of two */, {9, 2}, {8, -1}, {-1, -1}, {-7, -1}};
    for (const auto& c : cases) EXPECT_EQ(FindCameraSlotIn(path.c_str(), c.id), c.slot) << c.id;
    EXPECT_EQ(FindCameraSlotIn(folder.File("missing.ure").c_str(), 7), -1);

    // A short last slot is found, as every reader lists it; bytes too few to
    // make a slot are not.
    const std::string cut = WriteStore(folder, {1, 2}, 16);
    EXPECT_EQ(FindCameraSlotIn(cut.c_str(), 2), 1);
    WriteStore(folder, {1, 2}, 100);
    EXPECT_EQ(FindCameraSlotIn(cut.c_str(), 2), 1);
    WriteStore(folder, {1, 2}, 101);
    EXPECT_EQ(FindCameraSlotIn(cut.c_str(), 2), -1);
    EXPECT_EQ(FindCameraSlotIn(cut.c_str(), 1), 0);
}

TEST(CameraStore, ReadSlotByIndexModuloCount) {
    TempFolder folder;
    const std::string path = WriteStore(folder, {10, 11});
    const struct {
        int index;
        int slot;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {5, 1}, {31, 1}};
    for (const auto& c : cases) {
        CameraRecord r{};
        ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), c.index, &r)) << c.index;
        const StoreSlot expected = MakeSlot(c.slot, 10 + c.slot);
        EXPECT_EQ(std::memcmp(&r, &expected.record, sizeof r), 0) << "index " << c.index;
    }

    // A short last slot reads with the bytes it lacks as zeros.
    WriteStore(folder, {10, 11}, 60);
    CameraRecord r;
    std::memset(&r, 0xA5, sizeof r);
    ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), 3, &r));
    StoreSlot expected = MakeSlot(1, 11);
    std::memset(reinterpret_cast<unsigned char*>(&expected) + 2940, 0, sizeof expected - 2940);
    EXPECT_EQ(std::memcmp(&r, &expected.record, sizeof r), 0);
}

TEST(CameraStore, FailedReadLeavesRecordUntouched) {
    TempFolder folder;
    CameraRecord r;
    std::memset(&r, 0xA5, sizeof r);
    const CameraRecord before = r;

    EXPECT_FALSE(ReadCameraSlotFrom(folder.File("missing.ure").c_str(), 0, &r));
    const std::string path = WriteStore(folder, {1, 2});
    EXPECT_FALSE(ReadCameraSlotFrom(path.c_str(), -1, &r));

    // A store shorter than one slot holds none.
    const auto oneShort = StoreBytes({1}, 1000);
    WriteWholeFile(path, oneShort.data(), oneShort.size());
    EXPECT_FALSE(ReadCameraSlotFrom(path.c_str(), 3, &r));
    WriteWholeFile(path, "", 0);
    EXPECT_FALSE(ReadCameraSlotFrom(path.c_str(), 0, &r));
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(CameraStore, WriteInPlaceKeepsUnnamedAndTrailingBytes) {
    TempFolder folder;
    const std::string path = WriteStore(folder, {1, 2, 3});
    const auto original = ReadWholeFile(path);

    CameraRecord r = MakeSlot(7, 2).record;  // unnamed bytes all 0x37
    std::memcpy(r.user, "YWRtaW4=", 9);
    r.ownerView = 0x12345678;
    ASSERT_TRUE(WriteCameraSlotTo(path.c_str(), 1, r));

    const auto after = ReadWholeFile(path);
    ASSERT_EQ(after.size(), original.size());
    // Slots 0 and 2 and the trailing bytes of slot 1 are as they were.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 3000, original.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 3000 + 2984, after.end(), original.begin() + 3000 + 2984));

    CameraRecord back{};
    ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), 1, &back));
    EXPECT_EQ(back.ownerView, 0u) << "a live handle is never stored";
    r.ownerView = 0;
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0) << "every unnamed byte survives the round trip";
}

TEST(CameraStore, EmptyCredentialsAreStoredAsZeros) {
    TempFolder folder;
    const std::string path = WriteStore(folder, {1});
    CameraRecord r = MakeSlot(0, 1).record;
    r.user[0] = '\0';      // empty account, old bytes behind the terminator
    r.password[0] = '\0';
    ASSERT_TRUE(WriteCameraSlotTo(path.c_str(), 0, r));
    const auto bytes = ReadWholeFile(path);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(bytes[offsetof(CameraRecord, user) + i], 0) << i;
        EXPECT_EQ(bytes[offsetof(CameraRecord, password) + i], 0) << i;
    }
}

TEST(CameraStore, WriteNeverCreatesOrGrowsTheStore) {
    TempFolder folder;
    const CameraRecord r = MakeSlot(0, 1).record;
    const std::string path = folder.File(kCameraStoreFile);
    EXPECT_FALSE(WriteCameraSlotTo(path.c_str(), 0, r));
    EXPECT_FALSE(FileExists(path));

    WriteStore(folder, {1, 2});
    EXPECT_FALSE(WriteCameraSlotTo(path.c_str(), -1, r));
    EXPECT_FALSE(WriteCameraSlotTo(path.c_str(), 2, r));
    EXPECT_EQ(ReadWholeFile(path).size(), 6000u);

    // Bytes too few to be a slot are not written into.
    WriteStore(folder, {1, 2}, 200);
    EXPECT_FALSE(WriteCameraSlotTo(path.c_str(), 1, r));
    EXPECT_EQ(ReadWholeFile(path).size(), 5800u);
    // A short last slot that lacks record bytes gets its whole record back.
    WriteStore(folder, {1, 2}, 80);
    ASSERT_TRUE(WriteCameraSlotTo(path.c_str(), 1, r));
    EXPECT_EQ(ReadWholeFile(path).size(), 3000u + sizeof r);
    CameraRecord back{};
    ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), 1, &back));
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(CameraStore, PackCopiesSelectedSlotsWhole) {
    TempFolder folder;
    const std::string store = WriteStore(folder, {1, 2, 3, 4});
    auto bytes = ReadWholeFile(store);
    // A handle that a writer once left in a slot is not carried on.
    const size_t owner = 3000 * 2 + offsetof(CameraRecord, ownerView);
    bytes[owner] = 0x77;
    ASSERT_TRUE(WriteWholeFile(store, bytes.data(), bytes.size()));
    bytes[owner] = 0;
    const std::string target = folder.File("export.ure");
    const int picked[3] = {3, 0, 2};
    ASSERT_EQ(PackCameraSlots(store.c_str(), picked, 3, target.c_str()), PackResult::Ok);
    const auto packed = ReadWholeFile(target);
    ASSERT_EQ(packed.size(), 9000u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::equal(packed.begin() + 3000 * i, packed.begin() + 3000 * (i + 1),
                               bytes.begin() + 3000 * picked[i]))
            << i;
    // The export has the store's format.
    EXPECT_EQ(FindCameraSlotIn(target.c_str(), 1), 1);

    // A short last slot is packed whole, the bytes it lacks as zeros.
    bytes.resize(bytes.size() - 60);
    ASSERT_TRUE(WriteWholeFile(store, bytes.data(), bytes.size()));
    const int last[1] = {3};
    ASSERT_EQ(PackCameraSlots(store.c_str(), last, 1, target.c_str()), PackResult::Ok);
    const auto shortPacked = ReadWholeFile(target);
    ASSERT_EQ(shortPacked.size(), 3000u);
    EXPECT_TRUE(std::equal(shortPacked.begin(), shortPacked.begin() + 2940, bytes.begin() + 9000));
    EXPECT_TRUE(std::all_of(shortPacked.begin() + 2940, shortPacked.end(), [](unsigned char b) { return b == 0; }));
}

TEST(CameraStore, FailedPackLeavesNoPartialFile) {
    TempFolder folder;
    // The second slot is cut too short to be one.
    const std::string store = WriteStore(folder, {1, 2}, 101);
    const std::string target = folder.File("export.ure");
    WriteWholeFile(target, "previous", 8);

    const int withCutSlot[2] = {0, 1};
    EXPECT_EQ(PackCameraSlots(store.c_str(), withCutSlot, 2, target.c_str()), PackResult::IoFailed);
    const int beyond[1] = {5};
    EXPECT_EQ(PackCameraSlots(store.c_str(), beyond, 1, target.c_str()), PackResult::IoFailed);
    const auto kept = ReadWholeFile(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");

    const int one[1] = {0};
    EXPECT_EQ(PackCameraSlots(folder.File("missing.ure").c_str(), one, 1, folder.File("new.ure").c_str()),
              PackResult::StoreMissing);
    EXPECT_FALSE(FileExists(folder.File("new.ure")));
    EXPECT_EQ(PackCameraSlots(store.c_str(), one, 1, folder.File("no such folder\\new.ure").c_str()),
              PackResult::TargetFailed);

    // Nothing else was left behind.
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(folder.File("*").c_str(), &found);
    int files = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    EXPECT_EQ(files, 2);
}

// Views find their camera by the "CCTV<view id>" key of the caller's
// section in "zentrirc.ini", in the store of the module folder.
class ViewCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::snprintf(savedFolder_, sizeof savedFolder_, "%s", g_moduleFolder);
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder_.path().c_str());
        GetCurrentDirectoryA(sizeof savedDirectory_, savedDirectory_);
        savedCaller_ = GetCallerId();
        SetCallerIdValue(0);
    }
    void TearDown() override {
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", savedFolder_);
        SetCallerIdValue(savedCaller_);
        // Loading and saving make the store's folder current; it goes with
        // the test.
        SetCurrentDirectoryA(savedDirectory_);
    }

    TempFolder folder_;
    zentri_test::SettingsKeys keys_{{"CCTV", "CCTV0"}, {"CCTV", "CCTV1"}, {"CCTV", "CCTV2"},
                                    {"CCTV", "CCTV3"}, {"CCTV", "CCTV4"}, {"CCTV", "CCTV5"},
                                    {"CCTV", "ShowLocation"}, {"CCTV", "ShowTime"}};
    char savedFolder_[sizeof g_moduleFolder];
    char savedDirectory_[MAX_PATH] = {};
    int savedCaller_ = 0;
};

TEST_F(ViewCameraTest, LoadViewCameraChoosesSlot) {
    WriteStore(folder_, {40, 41});
    zentri_test::SetKey("CCTV", "CCTV3", "41");   // an id the store has
    zentri_test::SetKey("CCTV", "CCTV4", "99");   // an id it lacks
    const struct {
        int viewId;
        int cameraId;
    } cases[] = {{3, 41}, {4, 40} /* view id 4 modulo 2 */, {5, 41} /* no key: slot 1 */};
    for (const auto& c : cases) {
        auto view = std::make_unique<ViewContext>();
        view->viewId = c.viewId;
        ASSERT_EQ(LoadViewCamera(view.get()), 1) << c.viewId;
        EXPECT_EQ(view->record.cameraId, c.cameraId) << "view " << c.viewId;
    }
    // No store: nothing is read.
    DeleteFileA(folder_.File(kCameraStoreFile).c_str());
    auto view = std::make_unique<ViewContext>();
    view->viewId = 3;
    EXPECT_EQ(LoadViewCamera(view.get()), 0);
}

TEST_F(ViewCameraTest, SaveViewSettingsWritesStartedViews) {
    const std::string path = WriteStore(folder_, {40, 41, 41});
    WNDCLASSEXA wc = {sizeof wc};
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbWndExtra = 12;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZentriStoreTestView";
    RegisterClassExA(&wc);

    auto started = std::make_unique<ViewContext>();
    started->record = MakeSlot(8, 41).record;
    started->captureStarted = 1;
    auto idle = std::make_unique<ViewContext>();
    idle->record = MakeSlot(9, 40).record;
    auto unknown = std::make_unique<ViewContext>();
    unknown->record = MakeSlot(9, 77).record;
    unknown->captureStarted = 1;
    ViewContext* views[3] = {started.get(), idle.get(), unknown.get()};
    HWND windows[3];
    for (int i = 0; i < 3; ++i) {
        windows[i] = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(windows[i]);
        SetWindowLongPtrA(windows[i], 0, reinterpret_cast<LONG_PTR>(views[i]));
        g_viewWindows[i] = windows[i];
    }
    const int savedLayout = g_layoutCount;
    g_layoutCount = 4;
    g_showLocation = 0;
    g_showTime = 1;
    SaveViewSettings();
    g_layoutCount = savedLayout;
    for (int i = 0; i < 3; ++i) {
        g_viewWindows[i] = nullptr;
        DestroyWindow(windows[i]);
    }

    EXPECT_EQ(zentri_test::GetKey("CCTV", "ShowLocation"), "0");
    EXPECT_EQ(zentri_test::GetKey("CCTV", "ShowTime"), "1");
    CameraRecord r{};
    ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), 1, &r));
    EXPECT_STREQ(r.location, "Camera 8") << "the first slot of camera 41 holds the started view";
    ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), 2, &r));
    EXPECT_STREQ(r.location, "Camera 2");
    ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), 0, &r));
    EXPECT_STREQ(r.location, "Camera 0") << "a view whose capture never started is not saved";
    EXPECT_EQ(ReadWholeFile(path).size(), 9000u);
}


// A grid whose slots share one camera id: every view is saved back into the
// slot it was read from, so no view's record overwrites another's. A store
// rewritten since (the slot holds another camera now) gets the record in
// the first slot of its camera id.
TEST_F(ViewCameraTest, ViewsAreSavedIntoTheSlotTheyWereReadFrom) {
    const std::string path = WriteStore(folder_, {40, 40, 40, 40, 12});
    WNDCLASSEXA wc = {sizeof wc};
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbWndExtra = 12;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZentriStoreTestView";
    RegisterClassExA(&wc);
    std::vector<std::unique_ptr<ViewContext>> views;
    HWND windows[4];
    for (int i = 0; i < 4; ++i) {
        views.push_back(std::make_unique<ViewContext>());
        ViewContext* v = views.back().get();
        v->viewId = i;
        ASSERT_EQ(LoadViewCamera(v), 1);
        EXPECT_EQ(v->storeSlot, i);
        std::snprintf(v->record.location, sizeof v->record.location, "Saved %d", i);
        v->captureStarted = 1;
        windows[i] = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(windows[i]);
        SetWindowLongPtrA(windows[i], 0, reinterpret_cast<LONG_PTR>(v));
        g_viewWindows[i] = windows[i];
    }
    const int savedLayout = g_layoutCount;
    g_layoutCount = 4;
    SaveViewSettings();
    for (int i = 0; i < 4; ++i) {
        CameraRecord r{};
        ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), i, &r));
        EXPECT_EQ(r.location, "Saved " + std::to_string(i)) << "slot " << i;
    }

    // The store is rewritten: slot 3 holds another camera now.
    WriteStore(folder_, {40, 40, 40, 12, 12});
    std::snprintf(views[3]->record.location, sizeof views[3]->record.location, "Moved");
    EXPECT_EQ(ViewStoreSlot(views[3].get()), 0);
    for (int i = 0; i < 3; ++i) views[i]->captureStarted = 0;
    SaveViewSettings();
    CameraRecord r{};
    ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), 3, &r));
    EXPECT_STREQ(r.location, "Camera 3") << "the other camera keeps its slot";
    ASSERT_TRUE(ReadCameraSlotFrom(path.c_str(), 0, &r));
    EXPECT_STREQ(r.location, "Moved");

    g_layoutCount = savedLayout;
    for (int i = 0; i < 4; ++i) {
        g_viewWindows[i] = nullptr;
        DestroyWindow(windows[i]);
    }
}

}  // namespace
