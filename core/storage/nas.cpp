// Network storage: its four [DVR] keys, the "Advance" dialog, the folder
// browser and the connect command that LogIntoNAS runs at start.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_player.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/storage/storage.h"
#include "resources/zentri360/zentri360_ids.h"

NASSettings g_nas = {0, "", "", 1};

namespace {

constexpr char kKeyNAS[] = "NAS";
constexpr char kKeyNASDir[] = "NASDir";
constexpr char kKeyNASConfig[] = "NASConfig";
constexpr char kKeyNASLaunch[] = "NASLaunch";
// "Connect Now" waits longer: the operator watches it.
constexpr DWORD kConnectNowWaitMs = 120000;
constexpr int kMinCommandChars = 5;

bool g_connectRan = false;
NASCommandRunner g_runner = nullptr;

int Run(const char* commandLine, bool visible, bool highPriority, DWORD waitMs) {
    return (g_runner ? g_runner : RunCommandLine)(commandLine, visible, highPriority, waitMs);
}

int ReadIntOr(const char* key, int fallback) {
    if (!SettingPresent(kSectionDVR, key)) return fallback;
    return ReadSettingInt(kSectionDVR, key, "");
}

void PublishToDrives() { SetDVRNetworkStorage(g_nas.on, g_nas.folder); }

int CALLBACK BrowseFolderCallback(HWND window, UINT message, LPARAM lParam, LPARAM) {
    if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH];
        if (SHGetPathFromIDListA(reinterpret_cast<LPITEMIDLIST>(lParam), path))
            SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

void UpdateAdvanceDialog(HWND dialog) {
    const bool remote = IsDlgButtonChecked(dialog, Z360_IDC_NAS_REMOTE) == BST_CHECKED;
    for (int id = Z360_IDC_NAS_BROWSE; id <= Z360_IDC_NAS_AUTO; ++id)
        if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, remote);
    const int length = GetWindowTextLengthA(GetDlgItem(dialog, Z360_IDC_NAS_COMMAND));
    EnableWindow(GetDlgItem(dialog, Z360_IDC_NAS_CONNECT), remote && length >= kMinCommandChars);
}

}  // namespace

void SetNASCommandRunner(NASCommandRunner runner) { g_runner = runner; }
void ResetNASLogin() { g_connectRan = false; }

void ReadNASSettings() {
    g_nas.on = ReadIntOr(kKeyNAS, 0);
    ReadSetting(kSectionDVR, kKeyNASDir, "", g_nas.folder, sizeof g_nas.folder);
    ReadSetting(kSectionDVR, kKeyNASConfig, "", g_nas.command, sizeof g_nas.command);
    g_nas.launch = ReadIntOr(kKeyNASLaunch, 1);
    PublishToDrives();
}

void WriteNASSettings() {
    WriteSettingSwitch(kSectionDVR, kKeyNAS, g_nas.on);
    WriteSettingSwitch(kSectionDVR, kKeyNASLaunch, g_nas.launch);
    WriteSetting(kSectionDVR, kKeyNASDir, g_nas.folder);
    WriteSetting(kSectionDVR, kKeyNASConfig, g_nas.command);
    PublishToDrives();
}

int RunCommandLine(const char* commandLine, bool visible, bool highPriority, DWORD waitMs) {
    if (!commandLine || !*commandLine) return 0;
    char line[sizeof g_nas.command];
    std::snprintf(line, sizeof line, "%s", commandLine);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = visible ? SW_SHOWNORMAL : SW_HIDE;
    PROCESS_INFORMATION process = {};
    const DWORD flags = highPriority ? HIGH_PRIORITY_CLASS : 0;
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &process)) return 0;
    CloseHandle(process.hThread);
    // Messages sent to this thread are handled while waiting, so no window
    // of another thread waits on it meanwhile.
    const DWORD start = GetTickCount();
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        if (waited >= waitMs) break;
        result = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, waitMs - waited, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(process.hProcess);
    return result == WAIT_OBJECT_0 ? 1 : 2;
}

NASLogin DecideNASLogin(bool alreadyRan, const NASSettings& s, bool folderExists) {
    if (alreadyRan) return NASLogin::kAlreadyRan;
    if (!s.on || !s.launch || !s.command[0] || folderExists) return NASLogin::kNotNeeded;
    return NASLogin::kRun;
}

extern "C" int __stdcall LogIntoNAS() {
    const bool exists = g_nas.folder[0] && GetFileAttributesA(g_nas.folder) != INVALID_FILE_ATTRIBUTES;
    switch (DecideNASLogin(g_connectRan, g_nas, exists)) {
    case NASLogin::kAlreadyRan: return 1;
    case NASLogin::kNotNeeded: return 0;
    case NASLogin::kRun: break;
    }
    // A command that does not end within the wait is left running: start-up
    // goes on without it.
    if (!Run(g_nas.command, false, true, kNASConnectWaitMs)) return 0;
    g_connectRan = true;
    return 1;
}

const char* BrowseNASFolder(HWND owner, const char* title) {
    static char chosen[MAX_PATH];
    chosen[0] = '\0';
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = chosen;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_STATUSTEXT;
    info.lpfn = BrowseFolderCallback;
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    if (!list) return nullptr;
    const bool ok = SHGetPathFromIDListA(list, chosen) != 0;
    CoTaskMemFree(list);
    if (!ok) return nullptr;
    const size_t n = std::strlen(chosen);
    if (n > 0 && chosen[n - 1] != '\\' && n + 1 < sizeof chosen) std::strcat(chosen, "\\");
    return chosen;
}

INT_PTR CALLBACK AdvanceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(dialog, Z360_IDC_NAS_COMMAND, EM_LIMITTEXT, sizeof g_nas.command - 1, 0);
        SetDlgItemTextA(dialog, Z360_IDC_NAS_COMMAND, g_nas.command);
        SetDlgItemTextA(dialog, Z360_IDC_NAS_FOLDER, g_nas.folder);
        CheckDlgButton(dialog, g_nas.on == 1 ? Z360_IDC_NAS_REMOTE : Z360_IDC_NAS_LOCAL, BST_CHECKED);
        CheckDlgButton(dialog, Z360_IDC_NAS_AUTO, g_nas.launch == 1 ? BST_CHECKED : BST_UNCHECKED);
        UpdateAdvanceDialog(dialog);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case Z360_IDC_NAS_LOCAL:
        case Z360_IDC_NAS_REMOTE: UpdateAdvanceDialog(dialog); return TRUE;
        case Z360_IDC_NAS_COMMAND:
            if (HIWORD(wParam) == EN_CHANGE) UpdateAdvanceDialog(dialog);
            return TRUE;
        case Z360_IDC_NAS_BROWSE: {
            char title[kResTextMax];
            std::snprintf(title, sizeof title, "%s", LoadResStringA(Z360_IDS_BROWSE_NAS));
            if (const char* folder = BrowseNASFolder(dialog, title)) SetDlgItemTextA(dialog, Z360_IDC_NAS_FOLDER, folder);
            return TRUE;
        }
        case Z360_IDC_NAS_CONNECT: {
            char command[sizeof g_nas.command] = "";
            GetDlgItemTextA(dialog, Z360_IDC_NAS_COMMAND, command, sizeof command);
            Run(command, true, false, kConnectNowWaitMs);
            return TRUE;
        }
        case IDOK: {
            GetDlgItemTextA(dialog, Z360_IDC_NAS_COMMAND, g_nas.command, sizeof g_nas.command);
            GetDlgItemTextA(dialog, Z360_IDC_NAS_FOLDER, g_nas.folder, sizeof g_nas.folder);
            g_nas.on = IsDlgButtonChecked(dialog, Z360_IDC_NAS_REMOTE) == BST_CHECKED ? 1 : 0;
            g_nas.launch = IsDlgButtonChecked(dialog, Z360_IDC_NAS_AUTO) == BST_CHECKED ? 1 : 0;
            WriteNASSettings();
            ScanDVRDrives();
            if (GetDVRDriveSlotCount() > 0) {
                // Every list of recordings shows the new list.
                GetDVRInfo();
            } else {
                MessageBoxW(dialog, LoadResString(Z360_IDS_DISK_LOW), L"", MB_OK);
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

void OpenAdvanceDialog(HWND owner) {
    DialogBoxParamA(g_languageLibrary, Z360_DLG_ADVANCE, owner, AdvanceDlgProc, 0);
}
