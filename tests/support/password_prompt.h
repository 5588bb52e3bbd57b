// The root password prompt ("Check" dialog) as a DialogDriver script meets
// it before a command that "Protected" guards.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/dialog_driver.h"

namespace zentri_test {

// The prompt has the password entry and no field for a new password (the
// "Root" dialog has one).
inline bool IsPasswordPrompt(HWND w) {
    return w && GetDlgItem(w, Z360_IDC_PASSWORD_OLD) && !GetDlgItem(w, Z360_IDC_PASSWORD_NEW);
}

// The prompt must be the next window the command shows. With entry null it
// is cancelled and no other window may follow; else entry is typed and OK
// pressed, and the prompt closes. False (a failure recorded) when the next
// window is no prompt: the script has nothing more to drive.
inline bool AnswerPasswordPrompt(DialogDriver& d, const char* entry) {
    HWND prompt = d.WaitForWindow();
    EXPECT_TRUE(prompt) << "no password prompt";
    EXPECT_TRUE(!prompt || IsPasswordPrompt(prompt)) << "the first window is not the password prompt";
    if (!IsPasswordPrompt(prompt)) return false;
    if (!entry) {
        DialogDriver::Press(prompt, IDCANCEL);
        EXPECT_TRUE(DialogDriver::WaitClosed(prompt));
        EXPECT_TRUE(d.NoWindowFor(800)) << "a window opened after the cancelled prompt";
        return true;
    }
    DialogDriver::SetText(prompt, Z360_IDC_PASSWORD_OLD, entry);
    DialogDriver::Press(prompt, IDOK);
    EXPECT_TRUE(DialogDriver::WaitClosed(prompt));
    return true;
}

}  // namespace zentri_test
