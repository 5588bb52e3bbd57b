/*
 * Shows the root password prompt from a language library and reports whether the typed text
 * matched. AskRootPassword first decides whether a prompt is needed at all. It then runs
 * CheckPasswordDlgProc as a modal dialog, passing the library handle as the WM_INITDIALOG
 * parameter. The dialog keeps that handle in DWLP_USER so that a wrong entry loads its message
 * from the same library the template came from.
 */
#include "core/view/password_check.h"

#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/user_data.h"

namespace {

// Room for the edit's 10 characters; a longer text pasted around the limit
// is cut, never overrun.
struct PasswordText {
    char text[32] = {};
    // Wipes the typed password when the buffer leaves scope, on both the matching and the wrong
    // path of IDOK.
    ~PasswordText() { SecureZeroMemory(text, sizeof text); }
};

constexpr char kUserDataDamagedText[] =
    "The root password file \"User.dat\" is damaged.\n"
    "Protected operations stay locked until the file is restored.";

void ShowWrongPassword(HWND dialog) {
    // The library stored at WM_INITDIALOG; when it is null the message box shows an empty text.
    const auto texts = reinterpret_cast<HMODULE>(GetWindowLongPtrA(dialog, DWLP_USER));
    wchar_t text[301] = L"";
    if (texts) LoadStringW(texts, kWrongPasswordText, text, 301);
    MessageBoxW(dialog, text, L"", MB_OK | MB_ICONERROR);
}

}  // namespace

INT_PTR CALLBACK CheckPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            SendDlgItemMessageA(dialog, kPasswordPromptEntry, EM_LIMITTEXT, kRootPasswordMaxLength, 0);
            SetFocus(GetDlgItem(dialog, kPasswordPromptEntry));
            return FALSE;  // the focus is set
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                PasswordText entry;
                GetDlgItemTextA(dialog, kPasswordPromptEntry, entry.text, sizeof entry.text);
                // Case matters here, and after a wrong entry the dialog stays open so the user can
                // try again.
                if (RootPasswordEquals(entry.text, PasswordCase::Exact)) {
                    EndDialog(dialog, 1);
                } else {
                    ShowWrongPassword(dialog);
                }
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

int AskRootPassword(HWND owner, HMODULE texts) {
    if (!RootPasswordSet()) return 1;
    if (UserDataDamaged()) {
        ShowUserDataDamaged(owner);
        return 0;
    }
    // A prompt that cannot be shown must not read as a correct password.
    if (!texts) return 0;
    const INT_PTR result = FittedDialogBox(texts, kPasswordPromptDialog, owner, CheckPasswordDlgProc,
                                           reinterpret_cast<LPARAM>(texts));
    // Any value other than 1 counts as refused, so only an OK with the matching password grants
    // the action.
    return result == 1 ? 1 : 0;
}

void ShowUserDataDamaged(HWND owner) { MessageBoxA(owner, kUserDataDamagedText, "", MB_OK | MB_ICONERROR); }
