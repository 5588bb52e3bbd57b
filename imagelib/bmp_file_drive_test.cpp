// BMP files written onto the tests' small drive that fills for real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/dib_test_support.h"
#include "tests/support/full_drive.h"

using dibtest::Dib;
using dibtest::PatternImage;
using zentri_test::FullDriveFolder;
using zentri_test::ReadWholeFile;
using zentri_test::WriteWholeFile;

namespace {

// On a drive that fills for real a write fails with the disk full: the
// older file of the name stays byte for byte and no part is left beside
// it; with room again the write succeeds.
TEST(WriteDIB, AFileThatDoesNotFitLeavesTheOlderOneAndNoPart) {
    FullDriveFolder drive;
    ASSERT_TRUE(drive.ready()) << drive.NotReady();
    const std::string path = drive.File("old.bmp");
    const std::vector<uint8_t> older(4000, 0x4F);
    ASSERT_TRUE(WriteWholeFile(path, older.data(), older.size()));
    Dib d = PatternImage(200, 150, 24);
    struct Case {
        const char* what;
        int (*write)(const char*, DibHandle);
    };
    const Case cases[] = {
        {"WriteDIB", [](const char* p, DibHandle dib) { return WriteDIB(p, dib); }},
        {"WriteDIBEx to 32 bits", [](const char* p, DibHandle dib) { return WriteDIBEx(p, dib, 32, BI_RGB); }},
    };
    ASSERT_TRUE(drive.Fill());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(c.write(path.c_str(), d.get()), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        EXPECT_EQ(ReadWholeFile(path), older);
        EXPECT_EQ(drive.Names(), std::vector<std::string>{"old.bmp"});
    }
    drive.Unfill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.write(path.c_str(), d.get()), 1);
        DibHandle back = OpenDIB(path.c_str());
        EXPECT_NE(back, nullptr);
        if (back) GlobalFree(back);
    }
    EXPECT_EQ(drive.Names(), std::vector<std::string>{"old.bmp"});
}

}  // namespace
