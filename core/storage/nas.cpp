// Network storage: its four [DVR] keys, the "Advance" dialog, the folder
// browser and the connect command that LogIntoNAS runs at start.
#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_player.h"
#include "core/dvr/dvr_player_link.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/storage/storage.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/password_dialogs.h"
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
constexpr char kCommandNotKeptText[] =
    "The network storage connection command could not be stored protected.\n"
    "It is used until the program ends and is not kept in the settings file.";

bool g_connectRan = false;
NASCommandRunner g_runner = nullptr;
// Set while a dialog opened after the root password leads to "Advance".
bool g_commandUnlocked = false;

// "NASConfig" may hold the password of the network storage: it is kept
// protected for the Windows user (the system's data protection), as this
// tag followed by the protected bytes in Base64. A value without the tag is
// a command stored in the clear before: it is read as it stands and stored
// protected at the next save.
constexpr char kProtectedTag[] = "{DPAPI}";
constexpr size_t kProtectedTagLength = sizeof kProtectedTag - 1;
// Room for the protected form of the longest command.
constexpr size_t kStoredCommandSize = 8192;
// Ties the protected bytes to this key: no other protected value of the
// user reads as a command here.
constexpr char kCommandEntropy[] = "Zentri360 NASConfig";

DATA_BLOB EntropyBlob() {
    return DATA_BLOB{static_cast<DWORD>(sizeof kCommandEntropy - 1),
                     reinterpret_cast<BYTE*>(const_cast<char*>(kCommandEntropy))};
}

// The stored form of a command; false when it cannot be protected.
bool ProtectCommand(const char* command, std::string* stored) {
    DATA_BLOB in{static_cast<DWORD>(std::strlen(command)), reinterpret_cast<BYTE*>(const_cast<char*>(command))};
    DATA_BLOB entropy = EntropyBlob();
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"NASConfig", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    bool ok = CryptBinaryToStringA(out.pbData, out.cbData, flags, nullptr, &length) && length > 0;
    std::string text(ok ? length : 0, '\0');
    ok = ok && CryptBinaryToStringA(out.pbData, out.cbData, flags, text.data(), &length);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    if (!ok) return false;
    text.resize(length);
    *stored = kProtectedTag + text;
    return stored->size() < kStoredCommandSize;
}

// The command of a stored value into out (outSize bytes, terminated);
// false, out empty, when a protected value cannot be read back (another
// user's or machine's, or damaged).
bool ReadStoredCommand(const char* stored, char* out, size_t outSize) {
    out[0] = '\0';
    if (std::strncmp(stored, kProtectedTag, kProtectedTagLength) != 0) {
        std::snprintf(out, outSize, "%s", stored);
        return true;
    }
    const char* text = stored + kProtectedTagLength;
    DWORD size = 0;
    if (!CryptStringToBinaryA(text, 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr) || size == 0)
        return false;
    std::vector<BYTE> bytes(size);
    if (!CryptStringToBinaryA(text, 0, CRYPT_STRING_BASE64, bytes.data(), &size, nullptr, nullptr)) return false;
    DATA_BLOB in{size, bytes.data()};
    DATA_BLOB entropy = EntropyBlob();
    DATA_BLOB plain{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain)) return false;
    // A command that does not fit, or holds a terminator, is none of ours.
    const bool fits = plain.cbData < outSize && !std::memchr(plain.pbData, 0, plain.cbData);
    if (fits) {
        std::memcpy(out, plain.pbData, plain.cbData);
        out[plain.cbData] = '\0';
    }
    SecureZeroMemory(plain.pbData, plain.cbData);
    LocalFree(plain.pbData);
    return fits;
}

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
    {
        std::string stored(kStoredCommandSize, '\0');
        ReadSetting(kSectionDVR, kKeyNASConfig, "", stored.data(), stored.size());
        // Unreadable: no command, as if none were set.
        ReadStoredCommand(stored.c_str(), g_nas.command, sizeof g_nas.command);
        SecureZeroMemory(stored.data(), stored.size());
    }
    g_nas.launch = ReadIntOr(kKeyNASLaunch, 1);
    PublishToDrives();
}

bool WriteNASSettings() {
    WriteSettingSwitch(kSectionDVR, kKeyNAS, g_nas.on);
    WriteSettingSwitch(kSectionDVR, kKeyNASLaunch, g_nas.launch);
    WriteSetting(kSectionDVR, kKeyNASDir, g_nas.folder);
    std::string stored;
    // Never in the clear: a command that cannot be protected is not kept.
    const bool kept = !g_nas.command[0] || ProtectCommand(g_nas.command, &stored);
    WriteSetting(kSectionDVR, kKeyNASConfig, stored.c_str());
    PublishToDrives();
    return kept;
}

NASCommandUnlock::NASCommandUnlock(bool given) : previous_(g_commandUnlocked) {
    g_commandUnlocked = g_commandUnlocked || given;
}
NASCommandUnlock::~NASCommandUnlock() { g_commandUnlocked = previous_; }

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
            if (!WriteNASSettings()) MessageBoxA(dialog, kCommandNotKeptText, "", MB_OK | MB_ICONEXCLAMATION);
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
    // The command may hold the storage's password: shown after the root
    // password only (no prompt when none is set).
    if (!g_commandUnlocked && CheckPassword(owner) != 1) return;
    FittedDialogBox(g_languageLibrary, Z360_DLG_ADVANCE, owner, AdvanceDlgProc, 0);
}
