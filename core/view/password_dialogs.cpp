/*
 * Runs the dialog that changes the root password and exports the two entry points other modules
 * call. RootPasswordDlgProc checks the old password and matches the new one with its confirmation.
 * It writes the new password with ChangeRootPassword and only then stores the Protected switch; a
 * failed step shows a message and leaves the dialog open. SetRootPassword and CheckPassword run
 * the start-up call before they read g_languageLibrary.
 */
#include "core/view/fitted_dialogs.h"
#include "core/view/password_dialogs.h"

#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/storage/whole_file.h"
#include "core/view/dialog_colors.h"
#include "core/view/password_check.h"
#include "core/view/user_data.h"
#include "resources/zentri360/zentri360_ids.h"

// The prompt is the shared one (password_check.h), from this library.
static_assert(Z360_IDC_PASSWORD_OLD == kPasswordPromptEntry);
// These ids must equal the shared prompt's, because CheckPassword shows the Check dialog from this
// same language library.
static_assert(Z360_IDS_WRONG_PASSWORD == kWrongPasswordText);

namespace {

// Room for the edits' 10 characters; a longer text pasted around the limit
// is cut, never overrun.
struct PasswordText {
    char text[32] = {};
    ~PasswordText() { SecureZeroMemory(text, sizeof text); }
};

// GetDlgItemTextA terminates within the given size, so a pasted text longer than 31 characters is
// cut.
void ReadEdit(HWND dialog, int id, PasswordText& out) { GetDlgItemTextA(dialog, id, out.text, sizeof out.text); }

void LimitEdit(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kRootPasswordMaxLength, 0); }

void ShowPasswordError(HWND dialog, int textId) {
    MessageBoxW(dialog, LoadResString(textId), L"", MB_OK | MB_ICONERROR);
}

// "User.dat" could not be written: the password was not changed.
constexpr wchar_t kUserDataNotWrittenText[] =
    L"The root password could not be saved in \"User.dat\".\nThe password in force is unchanged.";

}  // namespace

INT_PTR CALLBACK RootPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            LimitEdit(dialog, Z360_IDC_PASSWORD_OLD);
            LimitEdit(dialog, Z360_IDC_PASSWORD_NEW);
            LimitEdit(dialog, Z360_IDC_PASSWORD_CONFIRM);
            // The box starts from the current switch, so pressing OK without touching it keeps the
            // switch as it was.
            CheckDlgButton(dialog, Z360_IDC_PROTECTED, g_protected ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                PasswordText old, fresh, confirm;
                ReadEdit(dialog, Z360_IDC_PASSWORD_OLD, old);
                ReadEdit(dialog, Z360_IDC_PASSWORD_NEW, fresh);
                ReadEdit(dialog, Z360_IDC_PASSWORD_CONFIRM, confirm);
                if (!RootPasswordEquals(old.text, PasswordCase::IgnoreCase)) {
                    ShowPasswordError(dialog, Z360_IDS_WRONG_PASSWORD);
                    return TRUE;
                }
                // The new entry and its confirmation must agree, ignoring case, before anything is
                // written.
                if (!SameTextIgnoringCase(fresh.text, confirm.text)) {
                    ShowPasswordError(dialog, Z360_IDS_CONFIRM_FAILED);
                    return TRUE;
                }
                FileFailure failure;
                // The password file is written before the switch is touched, so a failed write
                // leaves both unchanged and the dialog open for another try.
                if (!ChangeRootPassword(fresh.text, &failure)) {
                    MessageBoxW(dialog, DescribeFailure(kUserDataNotWrittenText, failure).c_str(), L"",
                                MB_OK | MB_ICONERROR);
                    return TRUE;
                }
                // The switch changes in memory even when saving it to the settings fails; that
                // error is only reported, and the dialog still closes.
                g_protected = IsDlgButtonChecked(dialog, Z360_IDC_PROTECTED) == BST_CHECKED ? 1 : 0;
                if (const DWORD error = WriteSettingSwitch(kSectionDVR, kKeyProtected, g_protected)) ShowSettingsNotWritten(dialog, error);
                EndDialog(dialog, 0);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return LightGreyDialogColor(message, wParam);
    }
}

extern "C" INT_PTR __stdcall SetRootPassword(HWND owner) {
    EnsureHalvornikStarted();
    // -1 tells the caller that no dialog could be shown because there is no language library.
    if (!g_languageLibrary) return -1;
    if (UserDataDamaged()) {
        ShowUserDataDamaged(owner);
        return 0;
    }
    return FittedDialogBox(g_languageLibrary, Z360_DLG_ROOT, owner, RootPasswordDlgProc, 0);
}

extern "C" INT_PTR __stdcall CheckPassword(HWND owner) {
    EnsureHalvornikStarted();
    return AskRootPassword(owner, g_languageLibrary);
}
