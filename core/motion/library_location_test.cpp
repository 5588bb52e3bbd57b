// Where an event library may come from: a local fixed drive or the
// program's folder, never a share, a device path or a mapped network drive;
// by the rule on text, by the files the system finds, by the capture
// thread's load and in the "Event" dialog in real windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/motion/event_dialog.h"
#include "core/motion/event_library.h"
#include "core/motion/library_location.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/event_library_fixture.h"

namespace {

using zentri_test::DialogDriver;

// C fixed, D optical, N a mapped network drive, R removable, M a RAM disk.
unsigned FakeDriveType(const char* root) {
    switch (root[0]) {
        case 'C': case 'c': return DRIVE_FIXED;
        case 'D': case 'd': return DRIVE_CDROM;
        case 'N': case 'n': return DRIVE_REMOTE;
        case 'R': case 'r': return DRIVE_REMOVABLE;
        case 'M': case 'm': return DRIVE_RAMDISK;
        default: return DRIVE_NO_ROOT_DIR;
    }
}

TEST(EventLibraryLocation, LocalFixedDrivesAndTheProgramFolderOnly) {
    const struct {
        const char* path;
        const char* programFolder;
        bool local;
    } cases[] = {
        {"C:\\Tools\\Events.dll", nullptr, true},
        {"c:/Tools/Events.dll", nullptr, true},
        {"N:\\Events.dll", nullptr, false},            // a mapped network drive
        {"D:\\Events.dll", nullptr, false},            // optical
        {"R:\\Events.dll", nullptr, false},            // removable
        {"M:\\Events.dll", nullptr, false},            // RAM disk
        {"Q:\\Events.dll", nullptr, false},            // no such drive
        {"\\\\server\\share\\Events.dll", nullptr, false},
        {"//server/share/Events.dll", nullptr, false},
        {"\\/server\\share\\Events.dll", nullptr, false},
        {"\\\\?\\UNC\\server\\share\\Events.dll", nullptr, false},
        {"\\\\?\\C:\\Tools\\Events.dll", nullptr, false},
        {"\\\\.\\C:\\Tools\\Events.dll", nullptr, false},
        {"\\\\localhost\\C$\\Events.dll", nullptr, false},
        {"C:\\Tools\\..\\Events.dll", nullptr, false},
        {"C:\\Tools\\.\\Events.dll", nullptr, false},
        {"C:\\Tools\\Events.dll:stream", nullptr, false},
        {"C:Events.dll", nullptr, false},
        {"Events.dll", nullptr, false},
        {"", nullptr, false},
        // The program's folder, wherever the operator installed it.
        {"N:\\Zentri\\Events.dll", "N:\\Zentri", true},
        {"n:\\ZENTRI\\Events.dll", "N:\\Zentri\\", true},
        {"\\\\srv\\apps\\Zentri\\Events.dll", "\\\\srv\\apps\\Zentri", true},
        {"\\\\srv\\apps\\ZentriX\\Events.dll", "\\\\srv\\apps\\Zentri", false},
        {"\\\\srv\\apps\\Zentri\\..\\x\\Events.dll", "\\\\srv\\apps\\Zentri", false},
        {"\\\\srv\\apps\\Zentri\\", "\\\\srv\\apps\\Zentri", false},
        {"N:\\Zentri\\Events.dll:x", "N:\\Zentri", false},
        {"N:\\Other\\Events.dll", "N:\\Zentri", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLocalLibraryPath(c.path, c.programFolder, FakeDriveType), c.local)
            << c.path << " in " << (c.programFolder ? c.programFolder : "-");
    EXPECT_FALSE(IsLocalLibraryPath(nullptr, nullptr, FakeDriveType));
    EXPECT_FALSE(IsLocalLibraryPath("C:\\Events.dll", nullptr, nullptr));
}

// A folder at the root of drive C (short enough for the record's field),
// holding a copy of the event library double.
class LocalLibraryFolder : public zentri_test::EventLibraryFolder {
protected:
    void SetUp() override {
        EventLibraryFolder::SetUp();
        std::snprintf(rootFolder_, sizeof rootFolder_, "C:\\zl%04lx", GetCurrentProcessId() & 0xFFFF);
        CreateDirectoryA(rootFolder_, nullptr);
        fullPath_ = std::string(rootFolder_) + "\\Events.dll";
        ASSERT_TRUE(CopyFileA((binFolder_ + "\\" + zentri_test::kEventDoubleLibrary).c_str(), fullPath_.c_str(), FALSE));
    }
    void TearDown() override {
        if (view_) UnloadViewEventLibrary(*view_);
        DeleteFileA(fullPath_.c_str());
        RemoveDirectoryA(rootFolder_);
        EventLibraryFolder::TearDown();
    }

    // The view's record and the store name this library.
    void NameInRecordAndStore(const std::string& library) {
        std::memset(view_->record.eventLibrary, 0, sizeof view_->record.eventLibrary);
        SetFieldText(view_->record.eventLibrary, library.c_str());
        StoreTheViewsRecord();
    }

    char rootFolder_[32] = "";
    std::string fullPath_;
};

// The files as the system finds them: the same library by a local path
// loads, by a device or share path never.
TEST_F(LocalLibraryFolder, TheCaptureThreadLoadsOnlyLocalFiles) {
    EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_TRUE(IsLocalLibraryFile(fullPath_.c_str()));
    EXPECT_TRUE(IsLocalLibraryFile(folder_.File(zentri_test::kEventDoubleLibrary).c_str())) << "the program's folder";
    EXPECT_FALSE(IsLocalLibraryFile((std::string(rootFolder_) + "\\Missing.dll").c_str()));
    const std::string devicePath = "\\\\?\\" + fullPath_;
    // Without the rule the system loads it by that path.
    HMODULE direct = LoadLibraryExA(devicePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_TRUE(direct) << "the device path names a loadable library";
    if (direct) FreeLibrary(direct);
    EXPECT_FALSE(IsLocalLibraryFile(devicePath.c_str()));

    const struct {
        std::string library;
        int loaded;
    } cases[] = {
        {fullPath_, 1},
        {zentri_test::kEventDoubleLibrary, 1},
        {devicePath, 0},
        {"\\\\?\\UNC\\server\\share\\Events.dll", 0},
        {"\\\\server\\share\\Events.dll", 0},
    };
    for (const auto& c : cases) {
        ASSERT_LT(c.library.size(), sizeof view_->record.eventLibrary) << c.library;
        UnloadViewEventLibrary(*view_);
        NameInRecordAndStore(c.library);
        EXPECT_EQ(LoadViewEventLibrary(*view_), c.loaded) << c.library;
        EXPECT_EQ(view_->eventModule != nullptr, c.loaded == 1) << c.library;
    }
}

class EventDialogLocation : public LocalLibraryFolder {
protected:
    void SetUp() override {
        GetModuleFolder();
        ASSERT_TRUE(LoadLanguageLibrary("Zentri360_003906.r"));
        LocalLibraryFolder::SetUp();
    }
    void TearDown() override {
        LocalLibraryFolder::TearDown();
        FreeLanguageLibrary();
    }
};

// A share or device path typed into the dialog is refused with the "not
// found" text and loads nothing; the operator's own library by a local
// full path loads and is called.
TEST_F(EventDialogLocation, SharePathsAreRefusedLocalOnesLoad) {
    const std::string devicePath = "\\\\?\\" + fullPath_;
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_EVENT_ON), BM_SETCHECK, BST_CHECKED, 0);
            DialogDriver::SetText(dialog, Z360_IDC_EVENT_FUNCTION, zentri_test::kEventDoubleFunction);
            for (const std::string& refused :
                 {std::string("\\\\server\\share\\x.dll"), std::string("\\\\?\\UNC\\server\\share\\x.dll"), devicePath}) {
                DialogDriver::SetText(dialog, Z360_IDC_EVENT_LIBRARY, refused.c_str());
                DialogDriver::Press(dialog, IDOK);
                HWND box = d.WaitForWindow();
                ASSERT_TRUE(box) << refused;
                EXPECT_EQ(DialogDriver::MessageText(box), std::wstring(LoadResString(Z360_IDS_PLUGIN_NOT_FOUND)))
                    << refused;
                DialogDriver::Press(box, IDOK);
                ASSERT_TRUE(DialogDriver::WaitClosed(box));
                EXPECT_TRUE(IsWindow(dialog)) << refused;
                EXPECT_EQ(view_->eventModule, nullptr) << refused;
            }
            DialogDriver::SetText(dialog, Z360_IDC_EVENT_LIBRARY, fullPath_.c_str());
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = EditEventAction(nullptr, view_.get());
    }
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(view_->record.eventLibrary, fullPath_.c_str());
    ASSERT_TRUE(view_->eventProc);
    const uint8_t bytes[2] = {9, 8};
    EXPECT_EQ(view_->eventProc(&view_->record, 1, bytes, 2), 7);
    EXPECT_EQ(Calls().size(), 1u) << "the operator's library was called";
}

}  // namespace
