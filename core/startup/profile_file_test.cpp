// The writer of profile files (WriteProfileKey): what it leaves of a file,
// judged byte for byte and through the profile functions that read it, in
// this process and in another; and a drive that is full.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/startup/profile_file.h"
#include "tests/support/bin_file.h"
#include "tests/support/fill_drive.h"
#include "tests/support/start_process.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::TempFolder;

std::string Bytes(const std::string& path) {
    const std::vector<unsigned char> bytes = zentri_test::ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

bool Put(const std::string& path, const std::string& text) {
    return zentri_test::WriteWholeFile(path, text.data(), text.size());
}

// As the suite's readers read it.
std::string ReadKey(const std::string& path, const char* section, const char* key) {
    char text[256];
    const DWORD n = GetPrivateProfileStringA(section, key, "<absent>", text, sizeof text, path.c_str());
    return std::string(text, n);
}

// One key changed in a file (null: none there before; a null value removes
// the key): the file afterwards, and what the profile functions then read.
struct Change {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
    const char* read;
};

const Change kChanges[] = {
    {"a value changes in place; comments, blank lines, other sections and their spacing stay",
     "; written by hand\r\n[Other]\r\nx = 1 ; not a comment\r\n\r\n[DVR]\r\nSpeed=2\r\nProtected=0\r\n\r\n[Tail]\r\ny=2\r\n",
     "DVR", "Protected", "1",
     "; written by hand\r\n[Other]\r\nx = 1 ; not a comment\r\n\r\n[DVR]\r\nSpeed=2\r\nProtected=1\r\n\r\n[Tail]\r\ny=2\r\n",
     "1"},
    {"sections and keys are found whatever their letter case, the blanks around the value stay",
     "[dvr]\r\n  PROTECTED =  0  \r\n", "DVR", "Protected", "1", "[dvr]\r\n  PROTECTED =  1  \r\n", "1"},
    {"a header may carry text after its ']'", "[DVR] ; main\r\nSpeed=1\r\n", "DVR", "Speed", "4",
     "[DVR] ; main\r\nSpeed=4\r\n", "4"},
    {"of two keys of one name the first changes", "[DVR]\r\nSpeed=1\r\nSpeed=2\r\n", "DVR", "Speed", "3",
     "[DVR]\r\nSpeed=3\r\nSpeed=2\r\n", "3"},
    {"a new key goes at the end of the first section of that name",
     "[DVR]\r\nA=1\r\n\r\n[CCTV]\r\nDVR=1\r\n[DVR]\r\nProtected=0\r\n", "DVR", "Protected", "1",
     "[DVR]\r\nA=1\r\nProtected=1\r\n\r\n[CCTV]\r\nDVR=1\r\n[DVR]\r\nProtected=0\r\n", "1"},
    {"a commented-out key is not the key", "[DVR]\r\n;Protected=0\r\n", "DVR", "Protected", "1",
     "[DVR]\r\n;Protected=0\r\nProtected=1\r\n", "1"},
    {"keys before the first section belong to none", "Protected=1\r\n[DVR]\r\n", "DVR", "Protected", "0",
     "Protected=1\r\n[DVR]\r\nProtected=0\r\n", "0"},
    {"a new section goes at the end, after a last line without its end", "[CCTV]\r\nDVR=1", "DVR", "Protected",
     "1", "[CCTV]\r\nDVR=1\r\n\r\n[DVR]\r\nProtected=1\r\n", "1"},
    {"a missing file is made with the key", nullptr, "DVR", "Protected", "1", "[DVR]\r\nProtected=1\r\n", "1"},
    {"a key without '=' gets its value", "[DVR]\r\nProtected\r\n", "DVR", "Protected", "1",
     "[DVR]\r\nProtected=1\r\n", "1"},
    {"line ends of a single character stay", "[DVR]\n Speed=1\n", "DVR", "Speed", "2", "[DVR]\n Speed=2\n", "2"},
    {"leading blanks of a value are dropped", "[DVR]\r\n", "DVR", "Speed", "  5", "[DVR]\r\nSpeed=5\r\n", "5"},
    {"a file that begins with a UTF-8 mark keeps it", "\xEF\xBB\xBF[DVR]\r\nSpeed=1\r\n", "DVR", "Speed", "2",
     "\xEF\xBB\xBF[DVR]\r\nSpeed=2\r\n", "2"},
    {"a null value removes the key's line alone", "[DVR]\r\nSpeed=1\r\nProtected=1\r\n; end\r\n", "DVR", "Speed",
     nullptr, "[DVR]\r\nProtected=1\r\n; end\r\n", "<absent>"},
    {"removing a key that is not there changes nothing", "[DVR] \r\nSpeed=1", "CCTV", "Speed", nullptr,
     "[DVR] \r\nSpeed=1", "<absent>"},
};

TEST(ProfileFile, ChangesOnlyTheKeyAsTheProfileFunctionsReadIt) {
    for (const Change& c : kChanges) {
        TempFolder folder;
        const std::string ini = folder.File("test.ini");
        if (c.before) {
            ASSERT_TRUE(Put(ini, c.before)) << c.what;
        }
        EXPECT_EQ(WriteProfileKey(ini, c.section, c.key, c.value), 0u) << c.what;
        EXPECT_EQ(Bytes(ini), c.after) << c.what;
        EXPECT_EQ(ReadKey(ini, c.section, c.key), c.read) << c.what;
        EXPECT_EQ(folder.FileCount(), 1) << c.what << ": something was left beside the file";
    }
}

TEST(ProfileFile, RefusesKeysItCouldNotWriteAsOneLine) {
    TempFolder folder;
    const std::string ini = folder.File("test.ini");
    ASSERT_TRUE(Put(ini, "[DVR]\r\nSpeed=1\r\n"));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {{"DVR", "Speed", "1\r\n[Other]"}, {"DVR", "Sp=eed", "1"}, {"D\nVR", "Speed", "1"},
                 {"DVR", "", "1"},                  {" ", "Speed", "1"},  {nullptr, "Speed", "1"},
                 {"DVR", nullptr, "1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(WriteProfileKey(ini, c.section, c.key, c.value), static_cast<DWORD>(ERROR_INVALID_PARAMETER))
            << (c.section ? c.section : "(null)") << " " << (c.key ? c.key : "(null)");
    }
    EXPECT_EQ(Bytes(ini), "[DVR]\r\nSpeed=1\r\n");
}

// The profile functions keep what they read of a file and read it again
// only when its write time changed (Wine's: also within about two seconds
// of that time). Every key written is read back at once, and still when
// the file has not been touched for longer.
TEST(ProfileFile, ThisProcessReadsEveryWriteAtOnceAndLater) {
    TempFolder folder;
    const std::string ini = folder.File("test.ini");
    for (int i = 0; i < 20; ++i) {
        const std::string value = std::to_string(i);
        ASSERT_EQ(WriteProfileKey(ini, "DVR", "Speed", value.c_str()), 0u);
        EXPECT_EQ(ReadKey(ini, "DVR", "Speed"), value) << "write " << i;
    }
    // Read between two writes, then again once the file is older than the
    // two seconds within which Wine's read it again whatever its time.
    ASSERT_EQ(WriteProfileKey(ini, "DVR", "Speed", "100"), 0u);
    EXPECT_EQ(ReadKey(ini, "DVR", "Speed"), "100");
    ASSERT_EQ(WriteProfileKey(ini, "DVR", "Speed", "200"), 0u);
    Sleep(3000);
    EXPECT_EQ(ReadKey(ini, "DVR", "Speed"), "200");
}

TEST(ProfileFile, AnotherProcessHoldingTheFileReadsTheNewKey) {
    TempFolder folder;
    const std::string ini = folder.File("test.ini");
    ASSERT_TRUE(Put(ini, "; kept\r\n[DVR]\r\nProtected=0\r\n"));
    // Written long ago: the other process's profile functions keep what
    // they read of it.
    SYSTEMTIME longAgo{2020, 1, 0, 1, 12, 0, 0, 0};
    FILETIME then{};
    SystemTimeToFileTime(&longAgo, &then);
    HANDLE f = CreateFileA(ini.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &then));
    CloseHandle(f);

    const std::string stem = "ZentriProfileReader" + std::to_string(GetCurrentProcessId());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (stem + "Ready").c_str());
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (stem + "Go").c_str());
    ASSERT_TRUE(ready && go);
    const std::string reader = zentri_test::BinFile("profile_reader.exe"), out = folder.File("read.txt");
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(zentri_test::StartProcess(reader.c_str(),
                                          "\"" + reader + "\" \"" + ini + "\" DVR Protected " + stem + "Ready " + stem +
                                              "Go \"" + out + "\"",
                                          0, nullptr, &process));
    const HANDLE waits[] = {ready, process.hProcess};
    EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0) << "the reader did not read";
    EXPECT_EQ(WriteProfileKey(ini, "DVR", "Protected", "1"), 0u);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(ready);
    CloseHandle(go);
    EXPECT_EQ(Bytes(out), "0\n1\n");
    EXPECT_EQ(Bytes(ini), "; kept\r\n[DVR]\r\nProtected=1\r\n");
}

// A folder of the test's own on the tests' small drive R:
// (core/storage/test_drives.py), filled up.
class FullDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ULARGE_INTEGER free{}, total{};
        ASSERT_TRUE(GetDiskFreeSpaceExA("R:\\", &free, &total, nullptr))
            << "the tests' small drive R: (test_drives.py) is not mapped";
        if (total.QuadPart > (64u << 20)) GTEST_SKIP() << "R: is not small: test_drives.py mounts it when run as root";
        folder_ = "R:\\profile_file_test." + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    }
    void TearDown() override {
        if (folder_.empty()) return;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((folder_ + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((folder_ + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(folder_.c_str());
    }

    void Fill() { ASSERT_TRUE(zentri_test::FillDrive(folder_ + "\\filler", "R:\\")) << "R: is not full"; }

    std::vector<std::string> Names() const { return zentri_test::FileNamesIn(folder_); }

    std::string folder_;
};

// A file near the end of a page of the drive, with "Protected" on after
// other sections: whatever the key, the full drive leaves it byte for byte,
// says why, and leaves nothing beside it.
TEST_F(FullDriveTest, AWriteThatDoesNotFitLeavesTheFileByteForByte) {
    const std::string ini = folder_ + "\\zentrirc.ini";
    std::string earlier = "; settings of this site\r\n[Panorama]\r\nWinPos=10 10 800 600 0\r\n\r\n[Notes]\r\n";
    const std::string tail = "\r\n[DVR]\r\nProtected=1\r\nSpeed=2\r\n";
    earlier += "pad=" + std::string(4096 - 2 - earlier.size() - tail.size() - 6, 'x') + "\r\n" + tail;
    ASSERT_EQ(earlier.size(), 4094u);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } writes[] = {{"Panorama", "UtilPos", "20 20 640 480 0"},
                  {"Panorama", "WinPos", "11 11 800 600 0"},
                  {"DVR", "Protected", "0"},
                  {"DVR", "Speed", nullptr},
                  {"Halvornik", "MouseInvert", "1"}};
    ASSERT_TRUE(Put(ini, earlier));
    Fill();
    for (const auto& w : writes) {
        EXPECT_EQ(WriteProfileKey(ini, w.section, w.key, w.value), static_cast<DWORD>(ERROR_DISK_FULL)) << w.key;
        EXPECT_TRUE(Bytes(ini) == earlier) << w.key << ": the file was changed";
        EXPECT_EQ(ReadKey(ini, "DVR", "Protected"), "1") << w.key;
        EXPECT_EQ(Names(), (std::vector<std::string>{"filler", "zentrirc.ini"})) << w.key << ": a part was left";
    }
}

}  // namespace
