// The "Source" dialog: the camera list of the store and the chosen camera.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_lists.h"
#include "core/view/camera_store.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::DialogDriver;

// Each test runs the Source dialog modally through Run, while the callback given to DialogDriver
// finds the window, works its controls and closes it; the test then checks the return value and
// g_scratchRecord.
class SourceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language library from the program's folder; the store from a
        // folder of the test's own.
        GetModuleFolder();
        // The directory is saved first, because the lists change the current directory and
        // TearDown must restore it.
        GetCurrentDirectoryA(sizeof savedDirectory_, savedDirectory_);
        ASSERT_TRUE(LoadLanguageLibrary("Zentri360_003906.r"));
        // g_moduleFolder is redirected only after the library has loaded, so the library comes
        // from the program's folder and the store from the test's folder.
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder_.path().c_str());
    }
    void TearDown() override {
        FreeLanguageLibrary();
        // The lists make the store's folder current; it goes with the test.
        SetCurrentDirectoryA(savedDirectory_);
    }
    char savedDirectory_[MAX_PATH] = {};

    // Writes one StoreSlot per name, with cameraId 200+i and the name as location. Every other
    // byte is filled with 0x20+i, for example 0x21 in the second slot. cutLastBy removes that many
    // bytes from the file's end and must not exceed the file's size, or the size_t subtraction
    // wraps.
    void WriteStore(const std::vector<const char*>& names, size_t cutLastBy = 0) {
        std::vector<unsigned char> bytes;
        for (size_t i = 0; i < names.size(); ++i) {
            StoreSlot s;
            std::memset(&s, 0x20 + static_cast<int>(i), sizeof s);
            s.record.cameraId = 200 + static_cast<int>(i);
            std::snprintf(s.record.location, sizeof s.record.location, "%s", names[i]);
            const auto* p = reinterpret_cast<const unsigned char*>(&s);
            bytes.insert(bytes.end(), p, p + sizeof s);
        }
        bytes.resize(bytes.size() - cutLastBy);
        ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File(kCameraStoreFile), bytes.data(), bytes.size()));
    }

    // Blocks until the dialog ends; the return value is the one the dialog ends with.
    INT_PTR Run() { return DialogBoxParamA(g_languageLibrary, Z360_DLG_SOURCE, nullptr, SourceDlgProc, 0); }

    // A start index of -1 searches the whole list; the result is the item's index, or LB_ERR if no
    // item matches.
    static LRESULT Find(HWND list, const char* text) {
        return DialogDriver::Send(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    }

    zentri_test::TempFolder folder_;
};

TEST_F(SourceDialogTest, OkTakesTheSelectedCamera) {
    // The last slot lacks 60 bytes of its record and is still listed.
    WriteStore({"Lobby", "Gate", "Yard"}, 76);
    // Zeroed so that the id and location checked afterwards can only have come from the dialog.
    std::memset(&g_scratchRecord, 0, sizeof g_scratchRecord);
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
            // A count of 3 shows that the slot shortened by 76 bytes is still listed.
            EXPECT_EQ(DialogDriver::Send(list, LB_GETCOUNT, 0, 0), 3);
            // Sorted: the items no longer stand in slot order.
            EXPECT_EQ(Find(list, "Gate"), 0);
            EXPECT_EQ(Find(list, "Lobby"), 1);
            EXPECT_EQ(Find(list, "Yard"), 2);
            // Lobby is at list index 1 but in slot 0, so an id of 200 shows the choice maps back
            // to the slot rather than to the list position.
            DialogDriver::Send(list, LB_SETCURSEL, static_cast<WPARAM>(Find(list, "Lobby")), 0);
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = Run();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_scratchRecord.cameraId, 200);
    EXPECT_STREQ(g_scratchRecord.location, "Lobby");
}

TEST_F(SourceDialogTest, DoubleClickChoosesAndCancelDoesNot) {
    WriteStore({"Lobby", "Gate"});
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
            DialogDriver::Send(list, LB_SETCURSEL, static_cast<WPARAM>(Find(list, "Gate")), 0);
            // This posts the notification a double-click on the list would send; Gate is slot 1,
            // so the expected id is 201.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(Z360_IDC_CAMERA_LIST, LBN_DBLCLK),
                         reinterpret_cast<LPARAM>(list));
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = Run();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_scratchRecord.cameraId, 201);

    const struct {
        int command;
        bool select;
    } endings[] = {{IDCANCEL, true}, {Z360_IDC_EXIT, true}, {IDOK, false}};
    for (const auto& ending : endings) {
        // No slot id (200 and up) can be -5, so any write to the record would show.
        g_scratchRecord.cameraId = -5;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND dialog = d.WaitForWindow();
                ASSERT_TRUE(dialog);
                if (ending.select) DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_SETCURSEL, 0, 0);
                DialogDriver::Press(dialog, ending.command);
                EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
            });
            result = Run();
        }
        EXPECT_EQ(result, 0) << ending.command;
        EXPECT_EQ(g_scratchRecord.cameraId, -5) << ending.command;
    }
}

TEST_F(SourceDialogTest, MissingStoreIsReported) {
    // The expected text is loaded from the same library, so the comparison holds whatever language
    // that library carries.
    wchar_t expected[301] = L"";
    LoadStringW(g_languageLibrary, Z360_IDS_NO_CONFIG, expected, 301);
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            // No store was written, so a message box appears before the dialog itself.
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            EXPECT_EQ(DialogDriver::MessageText(box), expected);
            EXPECT_EQ(DialogDriver::Caption(box), L"???");
            DialogDriver::Press(box, IDOK);
            ASSERT_TRUE(DialogDriver::WaitClosed(box));
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            // After the box is closed, the dialog still opens with an empty list, and pressing OK
            // there returns 0.
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_GETCOUNT, 0, 0), 0);
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = Run();
    }
    EXPECT_EQ(result, 0);
}

}  // namespace
