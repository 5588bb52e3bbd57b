#include "core/dvr/dvr_settings.h"

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_player_link.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/protected_actions.h"
#include "resources/zentri360/zentri360_ids.h"

int g_deleteConfirmed = 0;

void ReadDVRSettings() {
    const char* section = CallerSection();
    const int recording = ReadSettingInt(section, kKeyDVR, "1");
    g_dvrRecording = recording <= 1 ? recording : 1;
    gfMotionBlock = ReadSettingInt(section, kKeyMotionBlock, "1");
    SetDVRSkipSystemDisk(ReadSettingInt(kSectionSCCTV, kKeySkipSystemDisk, "0"));
}

int __stdcall IsMotionBlockEnabled() { return gfMotionBlock; }

namespace {

// The advanced button and the motion-block box are for recording on.
void UpdateDVRDialog(HWND dialog) {
    const BOOL on = IsDlgButtonChecked(dialog, Z360_IDC_DVR_OFF) != BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, Z360_IDC_DVR_ADVANCED), on);
    EnableWindow(GetDlgItem(dialog, Z360_IDC_DVR_MOTION_BLOCK), on);
}

void SetCheck(HWND dialog, int id, int on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
int Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

}  // namespace

INT_PTR CALLBACK DVRConfigureDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        CheckRadioButton(dialog, Z360_IDC_DVR_OFF, Z360_IDC_DVR_ON, g_dvrRecording ? Z360_IDC_DVR_ON : Z360_IDC_DVR_OFF);
        SetCheck(dialog, Z360_IDC_DVR_MOTION_BLOCK, gfMotionBlock);
        SetCheck(dialog, Z360_IDC_DVR_SKIP_SYSTEM, GetDVRSkipSystemDisk());
        SetCheck(dialog, Z360_IDC_PROTECTED, g_protected);
        UpdateDVRDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case Z360_IDC_DVR_OFF:
        case Z360_IDC_DVR_ON:
            UpdateDVRDialog(dialog);
            return TRUE;
        case Z360_IDC_DVR_ADVANCED:
            OpenAdvanceDialog(dialog);
            return TRUE;
        case IDOK: {
            g_dvrRecording = Checked(dialog, Z360_IDC_DVR_OFF) ? 0 : 1;
            gfMotionBlock = Checked(dialog, Z360_IDC_DVR_MOTION_BLOCK);
            const int skip = Checked(dialog, Z360_IDC_DVR_SKIP_SYSTEM);
            SetDVRSkipSystemDisk(skip);  // takes effect at the next drive scan
            WriteSettingInt(CallerSection(), kKeyDVR, g_dvrRecording);
            WriteSettingInt(CallerSection(), kKeyMotionBlock, gfMotionBlock);
            WriteSettingInt(kSectionSCCTV, kKeySkipSystemDisk, skip);
            g_protected = Checked(dialog, Z360_IDC_PROTECTED);
            if (const DWORD error = WriteSettingSwitch(kSectionDVR, kKeyProtected, g_protected)) ShowSettingsNotWritten(dialog, error);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int __stdcall DVRConfigure(HWND owner) {
    // As a process's first call the start-up reads "Protected" and loads
    // the language library the dialog comes from.
    if (!EnsureHalvornikStarted()) return 0;
    // The dialog switches recording and "Protected" itself off and leads to
    // the network-storage command that every start runs.
    if (!ProtectedActionAllowed(owner)) return 0;
    // Asked for under "Protected": the network-storage command is shown
    // without asking again.
    const NASCommandUnlock unlocked(g_protected != 0);
    FittedDialogBox(g_languageLibrary, Z360_DLG_DVR, owner, DVRConfigureDlgProc, 0);
    return 0;
}
