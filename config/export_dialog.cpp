// The export dialog "Export": chosen cameras of "Config.ure", whole slots in
// list order, into a new file of the same format.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/config_dialogs.h"
#include "config/config_exports.h"
#include "config/config_messages.h"
#include "config/config_protected.h"
#include "config/store_file.h"
#include "config/store_rules.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"

// The system's file dialog preset to "Config.ure" in "c:\"; the chosen
// path in a static buffer, or null when cancelled. The file need not exist;
// whether an existing one may be replaced is asked when the export runs.
const char* ChooseExportFile(HWND owner) {
    static char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", kCameraStoreFile);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrInitialDir = "c:\\";
    dialog.lpstrTitle = LoadResStringA(ZCFG_IDS_EXPORT_TITLE);
    dialog.Flags = OFN_HIDEREADONLY;
    return GetOpenFileNameA(&dialog) ? path : nullptr;
}

// The chosen entries' slots, in that order, as the whole new content of
// the file at path. 0 when an entry has no buffer, the path names the
// program's own camera list, or the file cannot be written (an existing
// file then stays as it was, and *failure says which file and why). A file
// at the path is replaced only with WholeFilePlace::kReplace.
int WriteExportFile(HWND dialog, int count, const int* entries, const char* path, WholeFilePlace atTheName,
                    FileFailure* failure) {
    *failure = {};
    char live[MAX_PATH];
    ConfigStorePath(live, sizeof live);
    if (SameStoreFile(path, live)) return 0;
    HWND list = GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        const LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(entries[i]), 0);
        if (data == LB_ERR || data == 0) return 0;
        AppendSlot(bytes, reinterpret_cast<const void*>(data));
    }
    *failure = WriteFileWhole(path, bytes, atTheName);
    return failure->failed() ? 0 : 1;
}

namespace {

// The program's own camera list is never an export's target, and an
// existing file is replaced only when the operator says so: *atTheName
// says whether he did. A file that appears at the target after the
// question (or where there was none to ask about) is never replaced.
bool TargetAccepted(HWND dialog, const char* path, WholeFilePlace* atTheName) {
    *atTheName = WholeFilePlace::kNewName;
    char live[MAX_PATH];
    ConfigStorePath(live, sizeof live);
    if (SameStoreFile(path, live)) {
        const std::wstring text =
            FillText(ZCFG_IDS_EXPORT_LIVE_LIST, "s", L"The cameras cannot be exported into \"%s\".", WideFromAnsi(path));
        MessageBoxW(dialog, text.c_str(), L"", MB_OK | MB_ICONERROR);
        return false;
    }
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return true;
    const std::wstring text = FillText(ZCFG_IDS_EXPORT_REPLACE, "s", L"Replace \"%s\"?", WideFromAnsi(path));
    if (MessageBoxW(dialog, text.c_str(), LoadResString(ZCFG_IDS_EXPORT_TITLE), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    *atTheName = WholeFilePlace::kReplace;
    return true;
}

void ExportChosen(HWND dialog) {
    char path[MAX_PATH] = "";
    GetDlgItemTextA(dialog, ZCFG_IDC_EXPORT_TARGET, path, sizeof path);
    HWND list = GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST);
    const LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) {
        MessageBoxW(dialog, LoadResString(ZCFG_IDS_NONE_SELECTED), L"", MB_OK);
        return;
    }
    WholeFilePlace atTheName;
    if (!TargetAccepted(dialog, path, &atTheName)) return;
    std::vector<int> entries(static_cast<size_t>(count));
    const LRESULT got = SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                     reinterpret_cast<LPARAM>(entries.data()));
    FileFailure failure;
    const bool ok =
        got == count && WriteExportFile(dialog, static_cast<int>(count), entries.data(), path, atTheName, &failure);
    if (ok) MessageBoxW(dialog, LoadResString(ZCFG_IDS_EXPORT_OK), L"OK", MB_ICONINFORMATION);
    else
        MessageBoxW(dialog, DescribeFailure(LoadResString(ZCFG_IDS_EXPORT_FAILED), failure).c_str(), L"",
                    MB_ICONINFORMATION);
}

}  // namespace

INT_PTR CALLBACK ExportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ChangeToModuleSubdir(".");
            if (LoadCameraList(dialog) <= 0) {
                MessageBoxW(dialog, LoadResString(ZCFG_IDS_NO_CONFIG_FOUND), L"", MB_OK);
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case ZCFG_IDC_SELECT_ALL:
                case ZCFG_IDC_UNSELECT_ALL:
                    SendDlgItemMessageA(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETSEL,
                                        LOWORD(wParam) == ZCFG_IDC_SELECT_ALL, -1);
                    return TRUE;
                case ZCFG_IDC_BROWSE:
                    if (const char* path = ChooseExportFile(dialog))
                        SetDlgItemTextA(dialog, ZCFG_IDC_EXPORT_TARGET, path);
                    return TRUE;
                case IDOK:
                    ExportChosen(dialog);
                    return TRUE;
                case IDCANCEL:
                    FreeExportList(dialog);
                    EndDialog(dialog, 0);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            FreeExportList(dialog);  // already empty after Cancel
            return FALSE;
        default:
            return LightGreyDialogColor(message, wParam);
    }
}

extern "C" int __stdcall MyExport(HWND owner) {
    if (!g_languageLibrary) return -1;
    // The cameras, their accounts among them, leave the store.
    if (!ConfigActionAllowed(owner)) return 0;
    return static_cast<int>(FittedDialogBox(g_languageLibrary, ZCFG_DLG_EXPORT, owner, ExportDlgProc, 0));
}
