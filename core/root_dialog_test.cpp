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
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::CoreCopyTest;
using zentri_test::DialogDriver;
using zentri_test::ReadWholeFile;
using zentri_test::WriteWholeFile;

using SetRootPasswordFn = INT_PTR(__stdcall*)(HWND);

// The fixture adds one helper for refused attempts and the settings key these tests read back.
class PasswordDialogTest : public CoreCopyTest {
protected:
    // Types the old, the new and the repeated password and presses OK, which
    // is refused: the text of the message that answers (its caption empty;
    // closed with OK), the dialog still open behind it.
    static std::wstring Refused(DialogDriver& d, HWND dialog, const char* old, const char* fresh, const char* confirm) {
        DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, old);
        DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_NEW, fresh);
        DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_CONFIRM, confirm);
        DialogDriver::Press(dialog, IDOK);
        // The refusal message is the next window the driver sees. Without one, a failure is
        // recorded and the empty text makes the caller's comparison fail too.
        HWND box = d.WaitForWindow();
        if (!box) {
            ADD_FAILURE() << "no message";
            return L"";
        }
        const std::wstring text = DialogDriver::MessageText(box);
        EXPECT_EQ(DialogDriver::Caption(box), L"");
        // Closing the message with OK gives control back to the dialog, which must still be open.
        DialogDriver::Press(box, IDOK);
        EXPECT_TRUE(DialogDriver::WaitClosed(box));
        EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
        return text;
    }

    // The key reads "<absent>" when the dialog is cancelled, "1" or "0" after a save, following
    // the Protected box.
    zentri_test::SettingsKeys keys_{{"DVR", "Protected"}};
};

// No legacy password is written, so the old-password field is not needed.
TEST_F(PasswordDialogTest, RootSetsTheFirstPassword) {
    Load();
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            // The new-password field takes at most 10 characters, and protection starts unchecked.
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_PASSWORD_NEW), EM_GETLIMITTEXT, 0, 0), 10);
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_PROTECTED), BM_GETCHECK, 0, 0), BST_UNCHECKED);
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_NEW, "Abc123");
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_CONFIRM, "aBC123");  // confirmation ignores case
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_PROTECTED), BM_SETCHECK, BST_CHECKED, 0);
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        // Runs the modal dialog on the test thread with no owner while the driver's callback works
        // it. The value -2 makes an uncalled function fail the check for 0.
        result = Get<SetRootPasswordFn>("SetRootPassword")(nullptr);
    }
    EXPECT_EQ(result, 0);
    const UserDataFile stored = StoredUserData();
    EXPECT_TRUE(IsProtectedForm(stored));
    // The password is stored with the case of the new field, not the confirmation: "Abc123"
    // matches exactly, "aBC123" does not.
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
            // The old password is wrong, so the new ones are not looked at.
            EXPECT_EQ(Refused(d, dialog, "Wrong", "n1", "n1"), Text(Z360_IDS_WRONG_PASSWORD));
            // The old password is compared ignoring case; the confirmation
            // must match the new one.
            EXPECT_EQ(Refused(d, dialog, "aDMIN", "n1", "n2"), Text(Z360_IDS_CONFIRM_FAILED));
            // The fields keep "aDMIN" and "n1". "N1" passes because the confirmation ignores case.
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
    // The Protected box was left unchecked.
    EXPECT_EQ(zentri_test::GetKey("DVR", "Protected"), "0");
}

// A password that cannot be saved ("User.dat" is held open by another
// program that lets no one replace it: access is denied): the message says
// which file and why, the dialog stays open, and the file and the password
// in force are as they were.
TEST_F(PasswordDialogTest, RootSaysWhichFileAndWhyWhenThePasswordCannotBeSaved) {
    WriteLegacyPassword("Admin");
    const std::string path = folder_.File("User.dat");
    const auto before = ReadWholeFile(path);
    Load();
    // Sharing only reads means any write or replacement of the file is denied while this handle is
    // open.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::wstring shown;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            // The old password is right, so the refusal can only come from saving.
            shown = Refused(d, dialog, "Admin", "n1", "n1");
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        // The call still returns 0 after a failed save that was then cancelled.
        EXPECT_EQ(Get<SetRootPasswordFn>("SetRootPassword")(nullptr), 0);
    }
    // Closed before the file is read back and compared.
    CloseHandle(held);
    // The path is widened byte by byte, which holds for the ASCII temporary path.
    EXPECT_EQ(shown, L"The root password could not be saved in \"User.dat\".\nThe password in force is unchanged.\n\n" +
                         std::wstring(path.begin(), path.end()) + L"\n" +
                         zentri_test::SystemText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadWholeFile(path), before);
    // Three files means no temporary or backup copy was left beside "User.dat".
    EXPECT_EQ(folder_.FileCount(), 3) << "the core, its language library and \"User.dat\" alone";
}

// Cancelling after a valid change must leave both the file and the settings key untouched.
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
