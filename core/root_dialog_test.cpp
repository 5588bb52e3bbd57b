// The Root dialog that sets the root password, driven in real windows
// through the core library's export; it writes [DVR] "Protected".
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/view/root_password.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/core_copy.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::CoreCopyTest;
using zentri_test::DialogDriver;
using zentri_test::ReadWholeFile;
using zentri_test::WriteWholeFile;

using SetRootPasswordFn = INT_PTR(__stdcall*)(HWND);

class PasswordDialogTest : public CoreCopyTest {
protected:
    zentri_test::SettingsKeys keys_{{"DVR", "Protected"}};
};

TEST_F(PasswordDialogTest, RootSetsTheFirstPassword) {
    Load();
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_PASSWORD_NEW), EM_GETLIMITTEXT, 0, 0), 10);
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_PROTECTED), BM_GETCHECK, 0, 0), BST_UNCHECKED);
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_NEW, "Abc123");
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_CONFIRM, "aBC123");  // confirmation ignores case
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_PROTECTED), BM_SETCHECK, BST_CHECKED, 0);
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = Get<SetRootPasswordFn>("SetRootPassword")(nullptr);
    }
    EXPECT_EQ(result, 0);
    const UserDataFile stored = StoredUserData();
    EXPECT_TRUE(IsProtectedForm(stored));
    EXPECT_TRUE(RootPasswordMatches(stored, "Abc123", PasswordCase::Exact));
    EXPECT_FALSE(RootPasswordMatches(stored, "aBC123", PasswordCase::Exact));
    EXPECT_EQ(zentri_test::GetKey("DVR", "Protected"), "1");
}

TEST_F(PasswordDialogTest, RootRejectsWrongOldPasswordAndFailedConfirmation) {
    WriteLegacyPassword("Admin");
    Load();
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "Wrong");
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_NEW, "n1");
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_CONFIRM, "n1");
            DialogDriver::Press(dialog, IDOK);
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            EXPECT_EQ(DialogDriver::MessageText(box), Text(Z360_IDS_WRONG_PASSWORD));
            EXPECT_EQ(DialogDriver::Caption(box), L"");
            DialogDriver::Press(box, IDOK);
            ASSERT_TRUE(DialogDriver::WaitClosed(box));
            EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";

            // The old password is compared ignoring case; the confirmation
            // must match the new one.
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "aDMIN");
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_CONFIRM, "n2");
            DialogDriver::Press(dialog, IDOK);
            box = d.WaitForWindow();
            ASSERT_TRUE(box);
            EXPECT_EQ(DialogDriver::MessageText(box), Text(Z360_IDS_CONFIRM_FAILED));
            DialogDriver::Press(box, IDOK);
            ASSERT_TRUE(DialogDriver::WaitClosed(box));
            EXPECT_TRUE(IsWindow(dialog));

            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_CONFIRM, "N1");
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = Get<SetRootPasswordFn>("SetRootPassword")(nullptr);
    }
    EXPECT_EQ(result, 0);
    const UserDataFile stored = StoredUserData();
    EXPECT_TRUE(IsProtectedForm(stored)) << "a legacy file is upgraded at the first change";
    EXPECT_TRUE(RootPasswordMatches(stored, "n1", PasswordCase::Exact));
    EXPECT_EQ(std::memcmp(stored.unnamed0, std::string(68, '\x5A').data(), 68), 0);
    EXPECT_EQ(zentri_test::GetKey("DVR", "Protected"), "0");
}

TEST_F(PasswordDialogTest, RootCancelChangesNothing) {
    WriteLegacyPassword("Admin");
    const auto before = ReadWholeFile(folder_.File("User.dat"));
    Load();
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "Admin");
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_NEW, "x");
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_CONFIRM, "x");
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        EXPECT_EQ(Get<SetRootPasswordFn>("SetRootPassword")(nullptr), 0);
    }
    EXPECT_EQ(ReadWholeFile(folder_.File("User.dat")), before);
    EXPECT_EQ(zentri_test::GetKey("DVR", "Protected"), "<absent>");
}

}  // namespace
