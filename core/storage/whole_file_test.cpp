// Files written whole: what reaches the disk when the write goes through,
// when it may not replace the file there, when the drive is full (the
// tests' small drive fills for real) and when its writer is killed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/storage/whole_file.h"
#include "tests/support/full_drive.h"
#include "tests/support/killed_writer.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::TempFolder;

std::vector<uint8_t> Bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

std::vector<uint8_t> Read(const std::string& path) {
    const auto bytes = zentri_test::ReadWholeFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The names of the folder's files, hidden ones (a part's lock) too, sorted.
std::vector<std::string> Names(const TempFolder& folder) {
    std::vector<std::string> names = folder.FileNames();
    std::sort(names.begin(), names.end());
    return names;
}

// The system says either for a name that is taken.
DWORD SameMeaning(DWORD error) { return error == ERROR_FILE_EXISTS ? DWORD(ERROR_ALREADY_EXISTS) : error; }

TEST(WholeFile, ReachesItsNameWholeOrNotAtAll) {
    TempFolder folder;
    const std::string target = folder.File("Config.ure");
    const std::vector<uint8_t> earlier = Bytes("earlier"), fresh = Bytes("the new content");
    struct Case {
        const char* what;
        bool earlierThere;
        DWORD attributes;  // of the earlier file
        WholeFilePlace atTheName;
        std::function<DWORD()> beforeMove;
        DWORD error;  // 0: written
    } cases[] = {
        {"a new file", false, 0, WholeFilePlace::kNewName, nullptr, 0},
        {"a file replaced as the caller says", true, 0, WholeFilePlace::kReplace, nullptr, 0},
        {"a file no one was asked about", true, 0, WholeFilePlace::kNewName, nullptr, ERROR_ALREADY_EXISTS},
        {"a read-only file", true, FILE_ATTRIBUTE_READONLY, WholeFilePlace::kReplace, nullptr, ERROR_ACCESS_DENIED},
        {"a write its caller ends before the move", true, 0, WholeFilePlace::kReplace, [] { return DWORD(ERROR_RETRY); },
         ERROR_RETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.earlierThere) {
            ASSERT_TRUE(zentri_test::WriteWholeFile(target, earlier.data(), earlier.size()));
            SetFileAttributesA(target.c_str(), c.attributes ? c.attributes : FILE_ATTRIBUTE_NORMAL);
        }
        const FileFailure failure = WriteFileWhole(target.c_str(), fresh, c.atTheName, c.beforeMove);
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(SameMeaning(failure.error), c.error);
        EXPECT_EQ(failure.file, c.error ? target : "");
        EXPECT_EQ(Read(target), c.error ? earlier : fresh);
        EXPECT_EQ(Names(folder), std::vector<std::string>{"Config.ure"}) << "a part or its lock stays";
        DeleteFileA(target.c_str());
    }

    // Into a folder that is not there: nothing is made, the failure names
    // the file.
    const std::string nowhere = folder.File("no\\such\\x.ure");
    const FileFailure failure = WriteFileWhole(nowhere.c_str(), fresh, WholeFilePlace::kReplace);
    EXPECT_EQ(failure.error, DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(failure.file, nowhere);
    EXPECT_EQ(folder.FileCount(), 0);

    // A bare name is one in the current directory, named in full.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
    EXPECT_FALSE(WriteFileWhole("bare.ure", earlier, WholeFilePlace::kNewName).failed());
    const FileFailure taken = WriteFileWhole("bare.ure", fresh, WholeFilePlace::kNewName);
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(taken.failed());
    EXPECT_EQ(taken.file, folder.File("bare.ure"));
    EXPECT_EQ(Read(folder.File("bare.ure")), earlier);
}

// A drive without room: the earlier file stays byte for byte, no part is
// left, and the failure says which file and that the disk is full.
TEST(WholeFile, AFullDriveKeepsTheEarlierFile) {
    ASSERT_EQ(zentri_test::FullDrive::Problem(), "");
    zentri_test::FullDrive drive;
    const std::string target = drive.File("Config.ure");
    const std::vector<uint8_t> earlier(6000, 0x41), fresh(9000, 0x42);
    ASSERT_FALSE(WriteFileWhole(target.c_str(), earlier, WholeFilePlace::kReplace).failed());
    ASSERT_TRUE(drive.Fill());
    const FileFailure failure = WriteFileWhole(target.c_str(), fresh, WholeFilePlace::kReplace);
    drive.Empty();
    EXPECT_EQ(failure.error, DWORD(ERROR_DISK_FULL)) << zentri_test::SystemText(failure.error).c_str();
    EXPECT_EQ(failure.file, target);
    EXPECT_TRUE(Read(target) == earlier) << "the earlier file changed";
    EXPECT_EQ(Names(drive.folder()), std::vector<std::string>{"Config.ure"}) << "a part or its lock stays";
    const std::wstring said = DescribeFailure(L"Not saved.", failure);
    EXPECT_EQ(said, L"Not saved.\n\n" + std::wstring(target.begin(), target.end()) + L"\n" +
                        zentri_test::SystemText(ERROR_DISK_FULL));
}

// A writer killed with its part whole, right before the part would take
// the name: the file is as it was, the part stays only until the next
// writer into the folder, which removes it.
TEST(WholeFile, AKilledWritersPartIsRemovedByTheNextWriter) {
    TempFolder folder;
    const std::string target = folder.File("Config.ure");
    const std::vector<uint8_t> earlier = Bytes("earlier");
    ASSERT_TRUE(zentri_test::WriteWholeFile(target, earlier.data(), earlier.size()));
    const std::string part = zentri_test::KillWriterWithItsPartWhole(target, 30000);
    ASSERT_FALSE(part.empty()) << "the writer was not seen with its part whole";
    EXPECT_TRUE(zentri_test::FileExists(part)) << "the killed writer's part";
    EXPECT_EQ(Read(target), earlier);

    // A writer of another kind of file leaves it; the next writer of the
    // file removes it.
    const std::vector<uint8_t> fresh = Bytes("fresh");
    EXPECT_FALSE(WriteFileWhole(folder.File("User.dat").c_str(), fresh, WholeFilePlace::kReplace).failed());
    EXPECT_TRUE(zentri_test::FileExists(part));
    EXPECT_FALSE(WriteFileWhole(target.c_str(), fresh, WholeFilePlace::kReplace).failed());
    EXPECT_EQ(Read(target), fresh);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"Config.ure", "User.dat"}))
        << "the killed writer's part (or its lock) stays";
}

}  // namespace
