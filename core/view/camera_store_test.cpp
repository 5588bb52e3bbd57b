// The camera store "Config.ure": slot selection, reads, writes and packs;
// saves onto the tests' small drive, filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/storage/whole_file.h"
#include "core/view/camera_store.h"
#include "core/view/view_context.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/full_drive.h"
#include "tests/support/settings_file.h"
#include "tests/support/system_text.h"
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
    FileFailure failure;
    ASSERT_EQ(PackCameraSlots(store.c_str(), picked, 3, target.c_str(), WholeFilePlace::kNewName, &failure), PackResult::Ok);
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
    ASSERT_EQ(PackCameraSlots(store.c_str(), last, 1, target.c_str(), WholeFilePlace::kReplace, &failure), PackResult::Ok);
    const auto shortPacked = ReadWholeFile(target);
    ASSERT_EQ(shortPacked.size(), 3000u);
    EXPECT_TRUE(std::equal(shortPacked.begin(), shortPacked.begin() + 2940, bytes.begin() + 9000));
    EXPECT_TRUE(std::all_of(shortPacked.begin() + 2940, shortPacked.end(), [](unsigned char b) { return b == 0; }));
}

// A pack that fails leaves no partial file and a file at the target as it
// was, and says which file failed and why.
TEST(CameraStore, FailedPackLeavesNoPartialFile) {
    TempFolder folder;
    // The second slot is cut too short to be one.
    const std::string store = WriteStore(folder, {1, 2}, 101);
    const std::string target = folder.File("export.ure");
    WriteWholeFile(target, "previous", 8);
    const int withCutSlot[2] = {0, 1}, beyond[1] = {5}, one[1] = {0};
    const struct {
        const char* what;
        std::string store;
        const int* indexes;
        int count;
        std::string target;
        WholeFilePlace atTheName;
        PackResult result;
        std::string failedFile;
        DWORD error;
    } cases[] = {
        {"a slot cut short", store, withCutSlot, 2, target, WholeFilePlace::kReplace, PackResult::Failed, store,
         ERROR_HANDLE_EOF},
        {"a slot beyond the store", store, beyond, 1, target, WholeFilePlace::kReplace, PackResult::Failed, store,
         ERROR_HANDLE_EOF},
        {"a file no one was asked about", store, one, 1, target, WholeFilePlace::kNewName, PackResult::Failed, target,
         ERROR_ALREADY_EXISTS},
        {"no store", folder.File("missing.ure"), one, 1, folder.File("new.ure"), WholeFilePlace::kNewName,
         PackResult::StoreMissing, "", 0},
        {"no such folder", store, one, 1, folder.File("no such folder\\new.ure"), WholeFilePlace::kNewName, PackResult::Failed,
         folder.File("no such folder\\new.ure"), ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileFailure failure;
        EXPECT_EQ(PackCameraSlots(c.store.c_str(), c.indexes, c.count, c.target.c_str(), c.atTheName, &failure),
                  c.result);
        EXPECT_EQ(failure.file, c.failedFile);
        EXPECT_EQ(failure.error == ERROR_FILE_EXISTS ? DWORD(ERROR_ALREADY_EXISTS) : failure.error, c.error);
        const auto kept = ReadWholeFile(target);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");
        // Nothing else was left behind.
        EXPECT_EQ(folder.FileCount(), 2);
    }
}

// The configuration library may rewrite the store while records are
// written into it: they go into the store as it is when it is replaced,
// chosen again on the rewritten one; a store that keeps changing is left
// to its other writer, and the failure says so.
TEST(CameraStore, RecordsGoIntoTheStoreAsItIsWhenReplaced) {
    TempFolder folder;
    const std::string path = WriteStore(folder, {40, 41});
    CameraRecord mine = MakeSlot(8, 41).record;
    const std::vector<int> rewritten[2] = {{41, 40, 12}, {12, 41}};
    int choices = 0;
    bool keepRewriting = false;
    const auto intoCamera41 = [&](const std::vector<uint8_t>& store) {
        // The library's save, while the records are written.
        if (choices == 0 || keepRewriting) WriteStore(folder, rewritten[choices % 2]);
        ++choices;
        CameraRecord r;
        for (int i = 0; ReadSlotRecord(store, i, &r); ++i)
            if (r.cameraId == 41) return std::vector<SlotRecord>{{i, mine}};
        return std::vector<SlotRecord>{};
    };
    FileFailure failure;
    EXPECT_EQ(WriteStoreSlots(path.c_str(), intoCamera41, &failure), 1);
    EXPECT_FALSE(failure.failed());
    EXPECT_EQ(choices, 2) << "chosen again on the rewritten store";
    std::vector<unsigned char> want = StoreBytes(rewritten[0]);
    std::memcpy(want.data(), &mine, sizeof mine);
    EXPECT_TRUE(ReadWholeFile(path) == want);

    choices = 0;
    keepRewriting = true;
    mine = MakeSlot(9, 41).record;
    EXPECT_EQ(WriteStoreSlots(path.c_str(), intoCamera41, &failure), -1);
    EXPECT_EQ(failure.error, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(failure.file, path);
    EXPECT_TRUE(ReadWholeFile(path) == StoreBytes(rewritten[(choices - 1) % 2])) << "the other writer's store";
    EXPECT_EQ(folder.FileCount(), 1) << "a part stays";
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
        for (size_t i = 0; i < windows_.size(); ++i) {
            g_viewWindows[i] = nullptr;
            DestroyWindow(windows_[i]);
        }
        g_layoutCount = savedLayout_;
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", savedFolder_);
        SetCallerIdValue(savedCaller_);
        // Loading and saving make the store's folder current; it goes with
        // the test.
        SetCurrentDirectoryA(savedDirectory_);
    }

    // Puts the view into the next place of the frame's table (a grid of
    // four), in a window of its own that goes with the test.
    void ShowView(ViewContext* view) {
        WNDCLASSEXA wc = {sizeof wc};
        wc.lpfnWndProc = DefWindowProcA;
        wc.cbWndExtra = 12;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZentriStoreTestView";
        RegisterClassExA(&wc);
        HWND window =
            CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(window);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(view));
        g_viewWindows[windows_.size()] = window;
        windows_.push_back(window);
        g_layoutCount = 4;
    }

    TempFolder folder_;
    std::unique_ptr<zentri_test::FullDrive> drive_;
    std::vector<HWND> windows_;
    const int savedLayout_ = g_layoutCount;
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
    auto started = std::make_unique<ViewContext>();
    started->record = MakeSlot(8, 41).record;
    started->captureStarted = 1;
    auto idle = std::make_unique<ViewContext>();
    idle->record = MakeSlot(9, 40).record;
    auto unknown = std::make_unique<ViewContext>();
    unknown->record = MakeSlot(9, 77).record;
    unknown->captureStarted = 1;
    for (ViewContext* v : {started.get(), idle.get(), unknown.get()}) ShowView(v);
    g_showLocation = 0;
    g_showTime = 1;
    SaveViewSettings();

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
    std::vector<std::unique_ptr<ViewContext>> views;
    for (int i = 0; i < 4; ++i) {
        views.push_back(std::make_unique<ViewContext>());
        ViewContext* v = views.back().get();
        v->viewId = i;
        ASSERT_EQ(LoadViewCamera(v), 1);
        EXPECT_EQ(v->storeSlot, i);
        std::snprintf(v->record.location, sizeof v->record.location, "Saved %d", i);
        v->captureStarted = 1;
        ShowView(v);
    }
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
}

// Saving the views onto a drive without room (the tests' small drive fills
// for real): the store stays byte for byte, no part is left beside it, and
// a message says which file and that the disk is full.
TEST_F(ViewCameraTest, ASaveOntoAFullDriveKeepsTheStoreAndSaysWhy) {
    ASSERT_EQ(zentri_test::FullDrive::Problem(), "");
    // Goes after TearDown, which leaves the store's folder as the current
    // directory.
    drive_ = std::make_unique<zentri_test::FullDrive>();
    zentri_test::FullDrive& drive = *drive_;
    std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", drive.folder().path().c_str());
    const std::string path = drive.File(kCameraStoreFile);
    const auto store = StoreBytes({40, 41});
    ASSERT_TRUE(WriteWholeFile(path, store.data(), store.size()));
    auto view = std::make_unique<ViewContext>();
    view->record = MakeSlot(8, 41).record;  // the operator's changes to camera 41
    view->captureStarted = 1;
    ShowView(view.get());
    ASSERT_TRUE(drive.Fill());
    std::wstring shown;
    {
        zentri_test::DialogDriver driver([&](zentri_test::DialogDriver& d) {
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box) << "no message";
            shown = zentri_test::DialogDriver::MessageText(box);
            zentri_test::DialogDriver::Press(box, IDOK);
            EXPECT_TRUE(zentri_test::DialogDriver::WaitClosed(box));
        });
        SaveViewSettings();
    }
    drive.Empty();
    const std::wstring why = std::wstring(path.begin(), path.end()) + L"\n" + zentri_test::SystemText(ERROR_DISK_FULL);
    EXPECT_GT(shown.size(), why.size());
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), why.size())), why) << "which file and why";
    EXPECT_TRUE(ReadWholeFile(path) == store) << "the store changed";
    EXPECT_EQ(drive.folder().FileCount(), 1) << "a part stays beside the store";
}

}  // namespace
