// Import, normalisation and the id scan on files of a folder of the test's
// own, as the library leaves them: byte for byte; what the import says when
// it cannot write, on a drive that fills for real; what it leaves of a
// writer of the store that was killed.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "config/config_exports.h"
#include "config/config_state.h"
#include "config/config_test_support.h"
#include "core/startup/text_loaders.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/full_drive.h"
#include "tests/support/killed_writer.h"
#include "tests/support/system_text.h"

namespace {

using config_test::Camera;
using config_test::LibraryFolder;
using config_test::Slice;
using config_test::StoreBytes;

std::vector<uint8_t> Read(const std::string& path) { return LibraryFolder::ToBytes(zentri_test::ReadWholeFile(path)); }
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    return zentri_test::WriteWholeFile(path, bytes.data(), bytes.size());
}

// The slot of record i of a file with its 16 further bytes zeroed and its
// event library switched off and unnamed: what an import appends (a camera
// file from elsewhere arms no code).
std::vector<uint8_t> Appended(const std::vector<uint8_t>& file, int i) {
    std::vector<uint8_t> slot = Slice(file, static_cast<size_t>(i) * kStoreSlotSize, kStoreSlotSize);
    std::fill(slot.begin() + sizeof(CameraRecord), slot.end(), 0);
    CameraRecord r;
    std::memcpy(&r, slot.data(), sizeof r);
    r.eventOn = 0;
    std::memset(r.eventLibrary, 0, sizeof r.eventLibrary);
    std::memset(r.eventFunction, 0, sizeof r.eventFunction);
    std::memcpy(slot.data(), &r, sizeof r);
    return slot;
}

// What the import says when it cannot write a file: the library's text, the
// file and the system's reason.
std::wstring ImportFailedText(const std::string& file, DWORD error) {
    wchar_t text[200] = L"";
    LoadStringW(g_languageLibrary, ZCFG_IDS_IMPORT_FAILED, text, 200);
    return std::wstring(text) + L"\n\n" + std::wstring(file.begin(), file.end()) + L"\n" +
           zentri_test::SystemText(error);
}

// Imports source into target; the text of the message box the import
// shows (answered with OK), or "" when it shows none.
std::wstring ImportAnswered(const std::string& source, const std::string& target, int* result = nullptr) {
    std::wstring shown;
    int imported = -1;
    {
        zentri_test::DialogDriver driver([&](zentri_test::DialogDriver& d) {
            HWND box = d.WaitForWindow(2000);
            if (!box) return;
            shown = zentri_test::DialogDriver::MessageText(box);
            EXPECT_EQ(zentri_test::DialogDriver::Caption(box), L"");
            zentri_test::DialogDriver::Press(box, IDOK);
            EXPECT_TRUE(zentri_test::DialogDriver::WaitClosed(box));
        });
        imported = MyImport(source.c_str(), target.c_str());
    }
    EXPECT_EQ(imported, 0) << "a failed import returns 0";
    if (result) *result = imported;
    return shown;
}

// The library's language library, for the texts of its messages.
class LanguageLibrary : public ::testing::Environment {
public:
    void SetUp() override {
        GetModuleFolder();
        ASSERT_TRUE(LoadLanguageLibrary("ZentriConfigure_003906.r"));
    }
    void TearDown() override { FreeLanguageLibrary(); }
};
const auto* const kLanguage = ::testing::AddGlobalTestEnvironment(new LanguageLibrary);

TEST(ConfigFilesTest, ImportAppendsNewCamerasByteForByte) {
    LibraryFolder folder;
    const std::vector<uint8_t> store = StoreBytes({{1, "Gate", "AAAA"}, {2, "Yard", "BBBB"}});
    const std::vector<uint8_t> source =
        StoreBytes({{5, "Gate again", "AAAA"}, {6, "Lobby", "CCCC"}, {7, "Roof", ""}}, 0x60);
    ASSERT_TRUE(folder.WriteStore(store));
    ASSERT_TRUE(Write(folder.File("more.ure"), source));

    EXPECT_EQ(MyImport(folder.File("more.ure").c_str(), folder.Store().c_str()), 1);
    std::vector<uint8_t> want = store;
    for (int i : {1, 2}) {
        const std::vector<uint8_t> slot = Appended(source, i);
        want.insert(want.end(), slot.begin(), slot.end());
    }
    EXPECT_EQ(folder.ReadStore(), want);
    EXPECT_EQ(Read(folder.File("more.ure")), source);
    EXPECT_EQ(folder.FileCount(), 2);  // no temporary file left behind

    // Importing the same file again adds nothing: the cameras with an
    // address are known by it, the one without by the rest of its record.
    EXPECT_EQ(MyImport(folder.File("more.ure").c_str(), folder.Store().c_str()), 1);
    EXPECT_EQ(folder.ReadStore(), want);
}

TEST(ConfigFilesTest, ReimportAfterNamesWereMadeUniqueAddsNothing) {
    LibraryFolder folder;
    // Two cameras without an address that share a name: normalising gives
    // the first a suffix. A second import knows both.
    // (The slots' byte patterns make them two cameras of other addresses.)
    const std::vector<uint8_t> source = StoreBytes({{5, "Roof"}, {6, "Roof"}}, 0x60);
    ASSERT_TRUE(Write(folder.File("roofs.ure"), source));
    ASSERT_TRUE(folder.WriteStore({}));

    EXPECT_EQ(MyImport(folder.File("roofs.ure").c_str(), folder.Store().c_str()), 1);
    const std::vector<uint8_t> first = folder.ReadStore();
    ASSERT_EQ(first.size(), 2u * kStoreSlotSize);
    CameraRecord renamed{};
    ASSERT_TRUE(ReadSlotRecord(first, 0, &renamed));
    EXPECT_STREQ(renamed.location, "Roof0");
    EXPECT_EQ(MyImport(folder.File("roofs.ure").c_str(), folder.Store().c_str()), 1);
    EXPECT_EQ(folder.ReadStore(), first);
}

// An imported camera with the id of one of the operator's cameras (another
// camera: another hardware address) leaves the operator's camera its id,
// and so its place in the views; the newcomer gets an id nobody has.
TEST(ConfigFilesTest, ImportedCameraWithATakenIdGetsAFreeOne) {
    LibraryFolder folder;
    const std::vector<uint8_t> store = StoreBytes({{7, "Gate", "AAAA"}, {9, "Yard", "BBBB"}});
    ASSERT_TRUE(folder.WriteStore(store));
    const std::vector<uint8_t> source = StoreBytes({{7, "Intruder", "XXXX"}, {9, "Lobby", "CCCC"}}, 0x60);
    ASSERT_TRUE(Write(folder.File("cameras.ure"), source));

    EXPECT_EQ(MyImport(folder.File("cameras.ure").c_str(), folder.Store().c_str()), 1);
    const std::vector<uint8_t> now = folder.ReadStore();
    ASSERT_EQ(now.size(), 4u * kStoreSlotSize);
    EXPECT_EQ(Slice(now, 0, store.size()), store) << "the operator's cameras are as they were";
    CameraRecord intruder{}, lobby{};
    ASSERT_TRUE(ReadSlotRecord(now, 2, &intruder));
    ASSERT_TRUE(ReadSlotRecord(now, 3, &lobby));
    EXPECT_STREQ(intruder.location, "Intruder");
    EXPECT_EQ(intruder.cameraId, 10);
    EXPECT_STREQ(lobby.location, "Lobby");
    EXPECT_EQ(lobby.cameraId, 11);
}

TEST(ConfigFilesTest, ImportIntoAnotherFileNormalisesTheLibraryStore) {
    LibraryFolder folder;
    ASSERT_TRUE(folder.WriteStore(StoreBytes({{3, "Gate"}, {3, "Gate"}})));
    const std::vector<uint8_t> source = StoreBytes({{8, "Lobby", "CCCC"}});
    ASSERT_TRUE(Write(folder.File("one.ure"), source));

    // A new target is created.
    EXPECT_EQ(MyImport(folder.File("one.ure").c_str(), folder.File("new.ure").c_str()), 1);
    EXPECT_EQ(Read(folder.File("new.ure")), Appended(source, 0));
    std::vector<uint8_t> store = folder.ReadStore();
    CameraRecord first{};
    ASSERT_TRUE(ReadSlotRecord(store, 0, &first));
    EXPECT_EQ(first.cameraId, 4);
    EXPECT_STREQ(first.location, "Gate0");

    // A camera file of one bare record (a ".cctv" file) imports too.
    std::vector<uint8_t> bare = StoreBytes({{9, "Bare", "DDDD"}});
    bare.resize(sizeof(CameraRecord));
    ASSERT_TRUE(Write(folder.File("bare.cctv"), bare));
    EXPECT_EQ(MyImport(folder.File("bare.cctv").c_str(), folder.File("new.ure").c_str()), 1);
    EXPECT_EQ(Read(folder.File("new.ure")).size(), 2u * kStoreSlotSize);
}

TEST(ConfigFilesTest, FailedImportsChangeNothing) {
    LibraryFolder folder;
    const std::vector<uint8_t> store = StoreBytes({{1, "Gate", "AAAA"}});
    ASSERT_TRUE(folder.WriteStore(store));
    std::vector<uint8_t> broken = StoreBytes({{5, "A", "EEEE"}, {6, "B", "FFFF"}});
    broken.resize(kStoreSlotSize + 2000);  // the second record is cut too short to be one
    ASSERT_TRUE(Write(folder.File("broken.ure"), broken));
    ASSERT_TRUE(Write(folder.File("empty.ure"), {}));

    EXPECT_EQ(MyImport(folder.File("broken.ure").c_str(), folder.Store().c_str()), 0);
    EXPECT_EQ(MyImport(folder.File("empty.ure").c_str(), folder.Store().c_str()), 0);
    EXPECT_EQ(MyImport(folder.File("missing.ure").c_str(), folder.Store().c_str()), 0);
    EXPECT_EQ(folder.ReadStore(), store);

    // A read-only target stays as it is, and the message says so.
    ASSERT_TRUE(Write(folder.File("ok.ure"), StoreBytes({{7, "New", "GGGG"}})));
    SetFileAttributesA(folder.Store().c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ImportAnswered(folder.File("ok.ure"), folder.Store()),
              ImportFailedText(folder.Store(), ERROR_ACCESS_DENIED));
    SetFileAttributesA(folder.Store().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(folder.ReadStore(), store);
    EXPECT_EQ(folder.FileCount(), 4);

    // A damaged target, one locked by another program and one larger than
    // a store may be stay as they are.
    std::vector<uint8_t> damaged = store;
    damaged.insert(damaged.end(), 1500, 0x11);
    ASSERT_TRUE(folder.WriteStore(damaged));
    EXPECT_EQ(MyImport(folder.File("ok.ure").c_str(), folder.Store().c_str()), 0);
    EXPECT_EQ(folder.ReadStore(), damaged);
    ASSERT_TRUE(folder.WriteStore(store));
    {
        HANDLE lock = CreateFileA(folder.Store().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        EXPECT_EQ(MyImport(folder.File("ok.ure").c_str(), folder.Store().c_str()), 0);
        CloseHandle(lock);
    }
    EXPECT_EQ(folder.ReadStore(), store);
    const std::string large = folder.File("large.ure");
    {
        HANDLE f = CreateFileA(large.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        size.QuadPart = static_cast<LONGLONG>(kMaxStoreBytes) + kStoreSlotSize;
        EXPECT_TRUE(SetFilePointerEx(f, size, nullptr, FILE_BEGIN) && SetEndOfFile(f));
        CloseHandle(f);
    }
    EXPECT_EQ(MyImport(folder.File("ok.ure").c_str(), large.c_str()), 0);
    EXPECT_EQ(MyImport(large.c_str(), folder.Store().c_str()), 0);
    EXPECT_EQ(folder.ReadStore(), store);
}

// An import onto a drive without room (the tests' small drive fills for
// real): the target stays byte for byte, no part is left beside it, and
// the message says which file and that the disk is full.
TEST(ConfigFilesTest, AnImportOntoAFullDriveKeepsTheTargetAndSaysWhy) {
    ASSERT_EQ(zentri_test::FullDrive::Problem(), "");
    LibraryFolder folder;
    zentri_test::FullDrive drive;
    const std::string target = drive.File("cameras.ure");
    const std::vector<uint8_t> earlier = StoreBytes({{1, "Gate", "AAAA"}});
    ASSERT_TRUE(Write(target, earlier));
    ASSERT_TRUE(Write(folder.File("more.ure"), StoreBytes({{5, "Lobby", "CCCC"}, {6, "Roof", "DDDD"}})));
    ASSERT_TRUE(drive.Fill());
    const std::wstring shown = ImportAnswered(folder.File("more.ure"), target);
    drive.Empty();
    EXPECT_EQ(shown, ImportFailedText(target, ERROR_DISK_FULL));
    EXPECT_TRUE(Read(target) == earlier) << "the target changed";
    EXPECT_EQ(drive.folder().FileCount(), 1) << "a part stays beside the target";
}

// A writer of the store killed with its part whole (the next writer cannot
// know whether it is still at work but for its lock): the part stays only
// until the library writes the store next.
TEST(ConfigFilesTest, TheNextImportRemovesTheStorePartOfAKilledWriter) {
    LibraryFolder folder;
    const std::vector<uint8_t> store = StoreBytes({{1, "Gate", "AAAA"}});
    ASSERT_TRUE(folder.WriteStore(store));
    ASSERT_NE(zentri_test::KillWriterWithItsPartWhole(folder.Store(), 9000), "")
        << "the writer was not seen with its part whole";
    EXPECT_EQ(folder.ReadStore(), store);
    EXPECT_EQ(folder.FileCount(), 2) << "the store and the killed writer's part";

    ASSERT_TRUE(Write(folder.File("more.ure"), StoreBytes({{5, "Lobby", "CCCC"}})));
    EXPECT_EQ(MyImport(folder.File("more.ure").c_str(), folder.Store().c_str()), 1);
    EXPECT_EQ(folder.ReadStore().size(), 2u * kStoreSlotSize);
    EXPECT_EQ(folder.FileCount(), 2) << "the store and the source alone: the part (or its lock) stays";
}

TEST(ConfigFilesTest, NormalisingTheStore) {
    LibraryFolder folder;
    // No store: failure.
    EXPECT_EQ(NormalizeConfigFile(), 0);

    // A short store is left alone, byte for byte.
    std::vector<uint8_t> bare = StoreBytes({{1, "A"}});
    bare.resize(sizeof(CameraRecord));
    ASSERT_TRUE(folder.WriteStore(bare));
    EXPECT_EQ(NormalizeConfigFile(), 1);
    EXPECT_EQ(folder.ReadStore(), bare);

    // Duplicates are mended; every slot keeps its 16 further bytes.
    const std::vector<uint8_t> store = StoreBytes({{5, "Gate"}, {9, "gate"}, {5, "Yard"}});
    ASSERT_TRUE(folder.WriteStore(store));
    EXPECT_EQ(NormalizeConfigFile(), 1);
    std::vector<uint8_t> got = folder.ReadStore();
    ASSERT_EQ(got.size(), store.size());
    std::vector<uint8_t> want = store;
    ASSERT_EQ(NormalizeStoreBytes(want), NormalizeOutcome::Changed);
    EXPECT_EQ(got, want);
    CameraRecord r{};
    ASSERT_TRUE(ReadSlotRecord(got, 0, &r));
    EXPECT_EQ(r.cameraId, 10);
    EXPECT_STREQ(r.location, "Gate0");

    // A read-only store: failure, the file as it was.
    ASSERT_TRUE(folder.WriteStore(store));
    SetFileAttributesA(folder.Store().c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(NormalizeConfigFile(), 0);
    SetFileAttributesA(folder.Store().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(folder.ReadStore(), store);
}

TEST(ConfigFilesTest, NormalisingKeepsDamagedAndShortStores) {
    LibraryFolder folder;
    // Bytes too few to be a slot: refused, the file as it was.
    std::vector<uint8_t> damaged = StoreBytes({{5, "Gate"}, {5, "Gate"}});
    damaged.insert(damaged.end(), 40, 0x22);
    ASSERT_TRUE(folder.WriteStore(damaged));
    EXPECT_EQ(NormalizeConfigFile(), 0);
    EXPECT_EQ(folder.ReadStore(), damaged);
    // A short last slot is normalised with the rest and filled out.
    std::vector<uint8_t> store = StoreBytes({{5, "Gate"}, {5, "Gate"}});
    store.resize(store.size() - 30);
    ASSERT_TRUE(folder.WriteStore(store));
    EXPECT_EQ(NormalizeConfigFile(), 1);
    const std::vector<uint8_t> got = folder.ReadStore();
    ASSERT_EQ(got.size(), 2u * kStoreSlotSize);
    CameraRecord r{};
    ASSERT_TRUE(ReadSlotRecord(got, 1, &r));
    EXPECT_EQ(r.cameraId, 5);
    EXPECT_EQ(Slice(got, kStoreSlotSize, store.size() - kStoreSlotSize), Slice(store, kStoreSlotSize, store.size() - kStoreSlotSize));
}

TEST(ConfigFilesTest, IdScanAndNewIds) {
    LibraryFolder folder;
    g_cameraIdCounter = 40;
    ScanHighestCameraId();  // no store: the counter stays
    EXPECT_EQ(g_cameraIdCounter, 40);
    ASSERT_TRUE(folder.WriteStore(StoreBytes({{3, "A"}, {17, "B"}, {8, "C"}})));
    ScanHighestCameraId();
    EXPECT_EQ(g_cameraIdCounter, 17);
    CameraRecord r{};
    EXPECT_TRUE(NextCameraId(&r));
    EXPECT_EQ(r.cameraId, 19);
    EXPECT_TRUE(NextCameraId(&r));
    EXPECT_EQ(r.cameraId, 20);

    // The highest id of a store may leave no room above it.
    ASSERT_TRUE(folder.WriteStore(StoreBytes({{INT32_MAX - 1, "Top"}})));
    ScanHighestCameraId();
    EXPECT_EQ(g_cameraIdCounter, INT32_MAX - 1);
    r.cameraId = 7;
    EXPECT_FALSE(NextCameraId(&r));
    EXPECT_EQ(r.cameraId, 7);
    EXPECT_EQ(g_cameraIdCounter, INT32_MAX - 1);
    g_cameraIdCounter = 0;
}

}  // namespace
