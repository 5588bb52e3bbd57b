// The drive slot table from injected drives, the choice of a slot, network
// storage as slot 0, and the Win32 pieces on the real prefix.
#include "core/dvr/dvr_drives.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/view/view_context.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/temp_folder.h"

namespace {

using dvrtest::FakeDrives;

// Fixture for the cases below. The slot table and its settings are global, so each case starts
// with the fixture's FakeDrives as the drive system, network storage off and the system disk not
// skipped.
class DvrDrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDvrDriveSystem(&drives_);
        SetDVRNetworkStorage(0, "");
        SetDVRSkipSystemDisk(0);
    }
    void TearDown() override {
        // Cases may have pointed the table at drives of their own, gone now.
        SetDvrDriveSystem(&drives_);
        SetDVRNetworkStorage(0, "");
        SetDVRSkipSystemDisk(0);
        // Rescanning with the settings reset rebuilds the table from drives_ alone, so no slot
        // taken from a case's own FakeDrives outlives that case.
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
    }
    // Renders each slot as "folder|root" in slot order, so one vector comparison checks the slot
    // count and every slot's contents; GetDVRDriveSlot must succeed for every index below the
    // count.
    std::vector<std::string> Folders() {
        std::vector<std::string> out;
        for (int i = 0; i < GetDVRDriveSlotCount(); ++i) {
            DVRDriveSlot s;
            EXPECT_TRUE(GetDVRDriveSlot(i, &s));
            out.push_back(std::string(s.folder) + "|" + s.root);
        }
        return out;
    }
    FakeDrives drives_;
};

TEST_F(DvrDrivesTest, ScanKeepsWritableLargeDrives) {
    // Kept: removable, fixed and remote drives that take a write and whose total size is above 6e9
    // bytes. A (8e9) and F (7e9) pass, E at exactly 6e9 does not, and the CD, RAM disk and
    // unwritable G are dropped.
    drives_.Add("[-a-]", DRIVE_REMOVABLE, 5e9, 8e9);
    drives_.Add("[-c-]", DRIVE_FIXED, 50e9, 100e9);
    drives_.Add("[-d-]", DRIVE_CDROM, 1e9, 9e9);
    drives_.Add("[-e-]", DRIVE_FIXED, 1e9, 6000000000.0);   // exactly the limit: too small
    drives_.Add("[-f-]", DRIVE_REMOTE, 2e9, 7e9);
    drives_.Add("[-g-]", DRIVE_FIXED, 9e9, 9e9, false);     // cannot be written
    drives_.Add("[-h-]", DRIVE_RAMDISK, 9e9, 9e9);
    ScanDVRDrives();
    EXPECT_EQ(Folders(), (std::vector<std::string>{"A:\\ZENTRIDVR\\|A:\\", "C:\\ZENTRIDVR\\|C:\\",
                                                   "F:\\ZENTRIDVR\\|F:\\"}));
    // The folder is hidden on every writable drive of a kept type, E included; E's folder is then
    // removed because the drive is too small, which leaves three slots.
    EXPECT_EQ(drives_.hidden, (std::vector<std::string>{"A:\\ZENTRIDVR", "C:\\ZENTRIDVR", "E:\\ZENTRIDVR",
                                                        "F:\\ZENTRIDVR"}));
    EXPECT_EQ(drives_.removed, (std::vector<std::string>{"E:\\ZENTRIDVR\\"}));
    EXPECT_FALSE(drives_.FolderExists("E:\\ZENTRIDVR\\"));
    EXPECT_TRUE(drives_.FolderExists("C:\\ZENTRIDVR\\"));
    // Slot 3 is one past the last kept slot, and negative indexes are rejected as well.
    DVRDriveSlot none;
    EXPECT_FALSE(GetDVRDriveSlot(3, &none));
    EXPECT_FALSE(GetDVRDriveSlot(-1, &none));
}

// The system disk is matched by letter against the Windows folder, whatever the letter's case and
// whether the drive is listed in bracket form or as a root. Skipping it leaves only D; turning
// skipping off brings the count back to 2.
TEST_F(DvrDrivesTest, SkipSystemDiskWhateverTheCase) {
    struct Case {
        const char* listed;
        const char* windowsFolder;
    } const cases[] = {
        {"[-c-]", "C:\\WINDOWS"},
        {"C:\\", "c:\\windows"},
        {"[-C-]", "c:\\Win\\System"},
    };
    for (const Case& c : cases) {
        FakeDrives drives;
        drives.Add(c.listed, DRIVE_FIXED, 50e9, 100e9);
        drives.Add("[-d-]", DRIVE_FIXED, 10e9, 100e9);
        drives.windowsFolder = c.windowsFolder;
        SetDvrDriveSystem(&drives);
        SetDVRSkipSystemDisk(1);
        ScanDVRDrives();
        EXPECT_EQ(Folders(), (std::vector<std::string>{"D:\\ZENTRIDVR\\|D:\\"})) << c.listed << " " << c.windowsFolder;
        SetDVRSkipSystemDisk(0);
        ScanDVRDrives();
        EXPECT_EQ(GetDVRDriveSlotCount(), 2) << c.listed;
    }
}

TEST_F(DvrDrivesTest, PickTheDriveWithMostFreeSpace) {
    struct Case {
        std::vector<double> freeBytes;
        int want;
    } const cases[] = {
        {{10e9, 30e9, 20e9}, 1},
        {{30e9, 30e9, 20e9}, 0},   // a later slot wins only with strictly more
        {{10e9, 20e9, 20e9}, 1},
        {{7e9}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        FakeDrives drives;
        for (size_t i = 0; i < c.freeBytes.size(); ++i) {
            const std::string entry = std::string("[-") + char('d' + i) + "-]";
            drives.Add(entry.c_str(), DRIVE_FIXED, c.freeBytes[i], 100e9);
        }
        SetDvrDriveSystem(&drives);
        ScanDVRDrives();
        EXPECT_EQ(PickDVRDrive(), c.want);
        int slot = -1;
        char folder[260];
        const bool usable = PickDVRDriveFolder(&slot, folder, sizeof folder);
        EXPECT_EQ(usable, !c.freeBytes.empty());
        EXPECT_EQ(slot, c.want);
        if (usable) EXPECT_EQ(std::string(folder), std::string(1, char('D' + c.want)) + ":\\ZENTRIDVR\\");
        else EXPECT_STREQ(folder, "");
    }
    // Free space moves between file openings; the choice follows it.
    FakeDrives drives;
    drives.Add("[-d-]", DRIVE_FIXED, 10e9, 100e9);
    drives.Add("[-e-]", DRIVE_FIXED, 20e9, 100e9);
    SetDvrDriveSystem(&drives);
    ScanDVRDrives();
    EXPECT_EQ(PickDVRDrive(), 1);
    // The scan does not fix the pick: free space is read again at each pick, so raising D to 50e9
    // moves the choice to slot 0 without a rescan.
    drives.drives['D'].freeBytes = 50e9;
    EXPECT_EQ(PickDVRDrive(), 0);
}

TEST_F(DvrDrivesTest, NetworkFolderIsSlotZero) {
    struct Case {
        const char* stored;
        const char* folder;
        const char* root;
    } const cases[] = {
        {"\\\\nas\\share\\dvr\\", "\\\\nas\\share\\dvr\\", "\\\\nas\\share\\dvr\\"},   // as the browser gives it
        {"\\\\nas\\share\\recordings", "\\\\nas\\share\\", "\\\\nas\\share\\"},       // long last part: its parent
        {"Z:\\ab", "Z:\\ab\\", "Z:\\"},                                               // short last part kept
        {"Z:\\", "Z:\\", "Z:\\"},
    };
    for (const Case& c : cases) {
        FakeDrives drives;
        drives.Add("[-d-]", DRIVE_FIXED, 50e9, 100e9);
        // Free space is keyed by the expected root, so GetDriveSpace(0) returning 1e12 shows that
        // slot 0 is queried at its root. 1e12 also beats D's 50e9 in the pick.
        drives.networkFree[c.root] = 1e12;
        SetDvrDriveSystem(&drives);
        SetDVRNetworkStorage(1, c.stored);
        ScanDVRDrives();
        EXPECT_EQ(Folders(), (std::vector<std::string>{std::string(c.folder) + "|" + c.root, "D:\\ZENTRIDVR\\|D:\\"}))
            << c.stored;
        EXPECT_EQ(PickDVRDrive(), 0) << c.stored;
        EXPECT_EQ(GetDriveSpace(0, nullptr), 1e12) << c.stored;
    }
}

TEST_F(DvrDrivesTest, UnreachableNetworkFolderStaysTheTarget) {
    drives_.Add("[-d-]", DRIVE_FIXED, 50e9, 100e9);
    SetDVRNetworkStorage(1, "\\\\nas\\share\\dvr\\");  // no free space: not reachable
    ScanDVRDrives();
    // The fake reports no free space for this root, so the network slot has 0 free bytes. It keeps
    // slot 0 all the same.
    EXPECT_EQ(GetDriveSpace(0, nullptr), 0);
    // Recordings still go to the network folder, where the list looks for
    // them; the drives follow it, so no drive takes its slot.
    EXPECT_EQ(Folders(), (std::vector<std::string>{"\\\\nas\\share\\dvr\\|\\\\nas\\share\\dvr\\",
                                                   "D:\\ZENTRIDVR\\|D:\\"}));
    int slot = -1;
    char folder[260];
    ASSERT_TRUE(PickDVRDriveFolder(&slot, folder, sizeof folder));
    EXPECT_EQ(slot, 0);
    EXPECT_STREQ(folder, "\\\\nas\\share\\dvr\\");
    // Switched off: the drives alone.
    SetDVRNetworkStorage(0, "\\\\nas\\share\\dvr\\");
    ScanDVRDrives();
    EXPECT_EQ(Folders(), (std::vector<std::string>{"D:\\ZENTRIDVR\\|D:\\"}));
    // On without a folder is off.
    SetDVRNetworkStorage(1, "");
    EXPECT_FALSE(DVRNetworkStorageOn());
}

TEST_F(DvrDrivesTest, SpaceAndFolderTestsOfASlot) {
    drives_.Add("[-d-]", DRIVE_FIXED, 3.5e9, 100e9);
    drives_.Add("[-e-]", DRIVE_FIXED, 4.5e9, 100e9);
    ScanDVRDrives();
    double total = 0;
    // GetDriveSpace returns the slot's free bytes and fills *total. A slot past the table gives 0
    // for both.
    EXPECT_EQ(GetDriveSpace(1, &total), 4.5e9);
    EXPECT_EQ(total, 100e9);
    EXPECT_EQ(GetDriveSpace(7, &total), 0);
    EXPECT_EQ(total, 0);
    // TestDVRFolder gives 1 when the slot's drive takes a write. It gives 0 for a missing slot or
    // for a drive made unwritable after the scan.
    EXPECT_EQ(TestDVRFolder(0), 1);
    EXPECT_EQ(TestDVRFolder(5), 0);
    drives_.drives['D'].writable = false;
    EXPECT_EQ(TestDVRFolder(0), 0);

    // A zero-filled ViewContext with only dvrSlot set is all this case supplies. Slot 0 at 3.5e9
    // free counts as low and slot 1 at 4.5e9 does not; a null view gives 0.
    ViewContext* view = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
    view->dvrSlot = 0;
    EXPECT_EQ(IsDVRDriveLow(view), 1);
    view->dvrSlot = 1;
    EXPECT_EQ(IsDVRDriveLow(view), 0);
    std::free(view);
    EXPECT_EQ(IsDVRDriveLow(nullptr), 0);
}

// The real drive system on the prefix's drives, without scanning them.
TEST(DvrWin32Drives, QueriesAndHiding) {
    DvrDriveSystem* real = DefaultDvrDriveSystem();
    const std::vector<std::string> drives = real->ListDrives();
    bool hasC = false;
    // The drive list may name C in either letter case.
    for (const std::string& d : drives) hasC |= d == "C:\\" || d == "c:\\";
    EXPECT_TRUE(hasC);
    EXPECT_EQ(real->DriveType("C:\\"), static_cast<unsigned>(DRIVE_FIXED));
    double freeBytes = 0, totalBytes = 0;
    ASSERT_TRUE(real->DiskSpace("C:\\", &freeBytes, &totalBytes));
    EXPECT_GT(totalBytes, 0);
    EXPECT_LE(freeBytes, totalBytes);
    EXPECT_FALSE(real->WindowsFolder().empty());

    zentri_test::TempFolder temp;
    const std::string folder = temp.File("ZENTRIDVR");
    // The folder is made inside a fresh temporary folder, so it must not exist before MakeFolder.
    // FolderExists accepts the form with a trailing backslash.
    EXPECT_FALSE(real->FolderExists(folder.c_str()));
    ASSERT_TRUE(real->MakeFolder(folder.c_str()));
    EXPECT_TRUE(real->FolderExists((folder + "\\").c_str()));
    // A file the probe's name might have met stays as it was, and the probe
    // leaves nothing behind.
    const std::string test = folder + "\\Test";
    ASSERT_TRUE(zentri_test::WriteWholeFile(test, "kept", 4));
    EXPECT_TRUE(real->ProbeFolder((folder + "\\").c_str()));
    EXPECT_EQ(zentri_test::ReadWholeFile(test), std::vector<unsigned char>({'k', 'e', 'p', 't'}));
    EXPECT_EQ(temp.FileCount(), 0);
    WIN32_FIND_DATAA found;
    // Counting every name that starts with "Test" catches any file the probe made or left beside
    // the kept one; exactly the kept file may remain.
    HANDLE h = FindFirstFileA((folder + "\\Test*").c_str(), &found);
    int left = 0;
    if (h != INVALID_HANDLE_VALUE) {
        do ++left; while (FindNextFileA(h, &found));
        FindClose(h);
    }
    EXPECT_EQ(left, 1) << "the probe left a file";
    // ProbeFolder fails for a folder that does not exist.
    EXPECT_FALSE(real->ProbeFolder((folder + "\\missing\\").c_str()));
    // The kept file is deleted so the folder is empty when RemoveFolder is checked.
    DeleteFileA(test.c_str());
    real->HideFolder(folder.c_str());
    // HideFolder must set both the hidden and the system attribute and leave the entry a
    // directory.
    const DWORD a = GetFileAttributesA(folder.c_str());
    EXPECT_TRUE(a & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(a & FILE_ATTRIBUTE_SYSTEM);
    EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(real->RemoveFolder(folder.c_str()));
}

}  // namespace
