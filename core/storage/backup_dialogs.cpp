// The "Backup" dialog with its "Stop" dialog, and the "Playback" dialog of
// backup copies beside the DVR player.
#include <windows.h>
#include "core/startup/startup.h"
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_player.h"
#include "core/dvr/dvr_player_link.h"
#include "core/dvr/dvr_settings.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/startup/window_placement.h"
#include "core/storage/backup_copy.h"
#include "core/storage/file_errors.h"
#include "core/storage/part_files.h"
#include "core/storage/storage.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/long_work.h"
#include "core/view/password_dialogs.h"
#include "core/view/protected_actions.h"
#include "resources/zentri360/zentri360_ids.h"

// BackupDlgProc sets this around a run, and the Stop dialog sets it to kCopyStopRequested, which
// the progress poll turns into a stop after the current file.
int g_copyState = kCopyIdle;
// Follows the "delete after" checkbox and is reset to 0 each time the Backup dialog opens.
int g_deleteAfterBackup = 0;
// The backup folder with a trailing backslash, or empty while none is set. Both dialogs and the
// path helpers share it.
char g_backupFolder[MAX_PATH] = "";
// The modeless Stop dialog while a run lasts, cleared when that dialog is destroyed.
HWND g_backupStopDialog = nullptr;
// The one Playback dialog, which OpenBackupPlayDialog returns again while it exists.
HWND g_backupPlayDialog = nullptr;

namespace {

constexpr char kSectionBackup[] = "Backup";
constexpr char kKeyDir[] = "Dir";
// Sent to the progress control with the percent as wParam.
constexpr UINT kProgressSetPercent = 1025;
constexpr COLORREF kStaticColour = RGB(192, 192, 192);
// The controls shown only while copies run.
const int kProgressControls[] = {Z360_IDC_BACKUP_BYTES_LABEL, Z360_IDC_BACKUP_PROGRESS, Z360_IDC_BACKUP_FILE,
                                 Z360_IDC_BACKUP_BYTES};

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// Lists the backup folder's recordings into the hidden list.
void ListBackupFolder(HWND dialog) {
    // This hidden list holds the raw file names. The visible list shows formatted texts whose item
    // data are indexes into it.
    HWND names = Item(dialog, Z360_IDC_BACKUP_FILE_NAMES);
    if (!names) return;
    SendMessageA(names, LB_RESETCONTENT, 0, 0);
    if (g_backupFolder[0]) {
        char pattern[MAX_PATH + 8];
        // Matches only .z360 names directly in the folder, and the pattern relies on the folder's
        // trailing backslash.
        std::snprintf(pattern, sizeof pattern, "%s*.z360", g_backupFolder);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern, &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // Folders, hidden files and system files are left out.
                if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
                    continue;
                SendMessageA(names, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
    }
    // Rebuilt even when no folder is set, so the visible list is cleared too.
    FillBackupTexts(Item(dialog, Z360_IDC_BACKUP_COPIES), names);
}

// The backup folder from "Dir", with a final backslash.
void ReadBackupFolder() {
    char folder[MAX_PATH] = "";
    ReadSetting(kSectionBackup, kKeyDir, "", folder, sizeof folder);
    const size_t n = std::strlen(folder);
    // Adds the separator only when there is room for it and the terminating NUL.
    if (n > 0 && n + 1 < sizeof folder && folder[n - 1] != '\\') std::strcat(folder, "\\");
    std::snprintf(g_backupFolder, sizeof g_backupFolder, "%s", folder);
}

void ShowFolder(HWND dialog) {
    ReadBackupFolder();
    // An empty setting leaves the folder text unchanged.
    if (g_backupFolder[0]) SetDlgItemTextA(dialog, Z360_IDC_BACKUP_FOLDER, g_backupFolder);
    ListBackupFolder(dialog);
}

INT_PTR Colour(UINT message, WPARAM wParam) {
    // Static controls get the grey background for their text. Every coloured message returns the
    // light-grey stock brush, which needs no freeing.
    if (message == WM_CTLCOLORSTATIC) SetBkColor(reinterpret_cast<HDC>(wParam), kStaticColour);
    return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
}

bool IsColourMessage(UINT message) {
    return message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG;
}

// The player's commands that the "Playback" dialog passes to the DVR frame.
bool PassedToPlayer(int id) {
    switch (id) {
    case 907: case 1601: case 1602: case 1604: case 1605: case 1606: case 1701:
    case 2020: case 2021: case 2022: case 2023: case 2024: case 2025: case 2026: case 2057:
        return true;
    default:
        return false;
    }
}

void OpenSelectedCopy(HWND dialog) {
    HWND shown = Item(dialog, Z360_IDC_BACKUP_COPIES);
    HWND names = Item(dialog, Z360_IDC_BACKUP_FILE_NAMES);
    // Prefers the item at the caret when it is selected, and otherwise the first selected item.
    // Nothing selected opens nothing.
    int index = static_cast<int>(SendMessageA(shown, LB_GETCARETINDEX, 0, 0));
    if (index < 0 || SendMessageA(shown, LB_GETSEL, index, 0) <= 0) {
        int selected = 0;
        if (SendMessageA(shown, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&selected)) != 1) return;
        index = selected;
    }
    // The item data is the row in the hidden name list, which maps the shown text back to the real
    // file name.
    const LRESULT data = SendMessageA(shown, LB_GETITEMDATA, index, 0);
    if (data == LB_ERR) return;
    char name[MAX_PATH] = "";
    const LRESULT length = SendMessageA(names, LB_GETTEXTLEN, data, 0);
    if (length <= 0 || length >= MAX_PATH) return;
    SendMessageA(names, LB_GETTEXT, data, reinterpret_cast<LPARAM>(name));
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s%s", g_backupFolder, name);
    // Paths that do not fit MAX_PATH are not opened. The buffer is twice that size so that
    // snprintf does not silently cut them.
    if (std::strlen(path) >= MAX_PATH) return;
    OpenRecordingInPlayer(path, 0);
}

}  // namespace

void ShowBackupProgress(HWND dialog, int showCommand) {
    for (int id : kProgressControls)
        if (HWND w = Item(dialog, id)) ShowWindow(w, showCommand);
    UpdateWindow(dialog);
}

// Rows are formatted from the hidden list, and each shown row stores its source index. Empty or
// too-long names are skipped, so the two lists can differ in length.
void FillBackupTexts(HWND shown, HWND names) {
    if (!shown || !names) return;
    SendMessageA(shown, LB_RESETCONTENT, 0, 0);
    const int count = static_cast<int>(SendMessageA(names, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char name[MAX_PATH] = "";
        const LRESULT length = SendMessageA(names, LB_GETTEXTLEN, i, 0);
        if (length <= 0 || length >= MAX_PATH) continue;
        SendMessageA(names, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
        char text[MAX_PATH + 32];
        FormatBackupText(name, text, sizeof text);
        const LRESULT index = SendMessageA(shown, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (index >= 0) SendMessageA(shown, LB_SETITEMDATA, index, i);
    }
}

// Returns 1 and saves the folder, with a trailing backslash, under the setting "Dir" only when a
// file-system folder was chosen. Cancelling, or a folder without a path, returns 0 and changes
// nothing.
int ChooseBackupFolder(HWND dialog) {
    char chosen[MAX_PATH] = "";
    BROWSEINFOA info = {};
    info.hwndOwner = dialog;
    info.pszDisplayName = chosen;
    char title[kResTextMax];
    std::snprintf(title, sizeof title, "%s", LoadResStringA(Z360_IDS_CHOOSE_REMOTE_BACKUP));
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    if (!list) return 0;
    const bool ok = SHGetPathFromIDListA(list, chosen) != 0;
    // The shell allocates the item list, which is freed with CoTaskMemFree once the path is read.
    CoTaskMemFree(list);
    if (!ok || !chosen[0]) return 0;
    const size_t n = std::strlen(chosen);
    if (chosen[n - 1] != '\\' && n + 1 < sizeof chosen) std::strcat(chosen, "\\");
    std::snprintf(g_backupFolder, sizeof g_backupFolder, "%s", chosen);
    SetDlgItemTextA(dialog, Z360_IDC_BACKUP_FOLDER, g_backupFolder);
    ListBackupFolder(dialog);
    WriteSetting(kSectionBackup, kKeyDir, g_backupFolder);
    return 1;
}

// Returns 1 only for kCopied. The progress callback runs on the calling thread and writes the byte
// count into the dialog's bytes text.
int CopyLargeFile(HWND dialog, const char* source, const char* destination) {
    HWND bytes = dialog ? Item(dialog, Z360_IDC_BACKUP_BYTES) : nullptr;
    // A backup copy never replaces a file: its name was chosen free.
    const BackupCopyResult result = CopyRecordingFile(
        source, destination,
        [bytes](int64_t copied) {
            if (!bytes) return;
            char text[32];
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(copied));
            SetWindowTextA(bytes, text);
            UpdateWindow(bytes);
        },
        nullptr, false);
    return result == BackupCopyResult::kCopied ? 1 : 0;
}

namespace {

// What the window thread and the thread that copies share while a backup
// runs.
struct BackupRun {
    std::atomic<int> index{0};          // the file being copied
    std::atomic<int64_t> copied{0};     // bytes of it copied so far
    std::atomic<int64_t> before{0};     // bytes of the files before it
    std::atomic<int64_t> total{0};      // bytes of all of them (0 until known)
    std::atomic<bool> stop{false};      // end after the file being copied
    std::atomic<bool> failed{false};
    // Why, when the system said: written by the copying thread before it
    // ends, read after.
    uint32_t error = 0;
    std::string failedFile;
};

// The progress group as the copies stand: the file, the bytes of it
// copied, and the whole run's share.
void ShowCopyProgress(HWND dialog, const BackupRun& run, const std::vector<std::string>& names, int* shownIndex,
                      int64_t* shownBytes) {
    // Measures the percent by bytes once the total is known, and by finished files before that.
    // Example: with a total of 4000000, 1000000 bytes before and 500000 copied, the percent is 37.
    const int n = static_cast<int>(names.size());
    const int i = run.index.load();
    const int64_t copied = run.copied.load();
    const int64_t total = run.total.load();
    int percent = n > 0 ? i * 100 / n : 0;
    if (total > 0) percent = static_cast<int>((run.before.load() + copied) * 100 / total);
    // Capped because copied bytes can exceed the total measured beforehand.
    if (percent > 100) percent = 100;
    SendDlgItemMessageA(dialog, Z360_IDC_BACKUP_PROGRESS, kProgressSetPercent, percent, 0);
    // i reaches n when the run ends, and since there is no such name the file text stays as it
    // was.
    if (i != *shownIndex && i < n) {
        *shownIndex = i;
        SetDlgItemTextA(dialog, Z360_IDC_BACKUP_FILE, names[i].c_str());
    }
    // Texts are set only when they change, so each poll does not redraw them.
    if (copied != *shownBytes) {
        *shownBytes = copied;
        char text[32];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(copied));
        SetDlgItemTextA(dialog, Z360_IDC_BACKUP_BYTES, text);
    }
}

// Disabling the dialog for the copies took the keyboard focus from it: it
// goes back to the control that had it, or, when that one is disabled now
// (Start, once the copies have run), to the list of recordings, so that
// the dialog's keys (Esc, Tab, Enter) reach the dialog again.
void GiveFocusBack(HWND dialog, HWND before) {
    HWND to = before && IsChild(dialog, before) && IsWindowEnabled(before) && IsWindowVisible(before)
                  ? before
                  : Item(dialog, Z360_IDC_BACKUP_SOURCES);
    if (to) SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(to), TRUE);
}

}  // namespace

// The copying runs in RunLongWork's first lambda, while the second lambda polls on this thread
// between messages. Everything after RunLongWork reads the run's results.
void CopyBackupFiles(HWND dialog) {
    HWND sources = Item(dialog, Z360_IDC_BACKUP_SOURCES);
    if (!sources) return;
    // Asks for the password only when delete-after is on and no confirmation is held yet. A
    // refused password still lets the copy run, but without deleting any source.
    if (g_deleteAfterBackup && !g_deleteConfirmed) g_deleteConfirmed = CheckPassword(dialog) != 0 ? 1 : 0;
    const int selected = static_cast<int>(SendMessageA(sources, LB_GETSELCOUNT, 0, 0));
    if (selected <= 0) return;
    // Without a chosen folder the copies would land in the program's folder.
    if (!g_backupFolder[0]) {
        MessageBoxA(dialog, LoadResStringA(Z360_IDS_CHOOSE_BACKUP), "", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::vector<int> items(selected);
    const int got = static_cast<int>(SendMessageA(sources, LB_GETSELITEMS, selected, reinterpret_cast<LPARAM>(items.data())));
    // A negative (LB_ERR) result gives an empty list.
    items.resize(got > 0 ? got : 0);
    // The recordings chosen now, by path: messages run while the copies
    // are made, and a list rebuilt meanwhile must not make a later row name
    // another recording.
    std::vector<std::string> paths, names;
    for (int item : items) {
        const LRESULT data = SendMessageA(sources, LB_GETITEMDATA, item, 0);
        const auto* node = data == LB_ERR ? nullptr : reinterpret_cast<const DvrFileNode*>(data);
        char path[MAX_PATH];
        // Rows whose node or path cannot be had are dropped, so paths and names stay aligned index
        // by index.
        if (node && GetDVRFilePath(node, path, sizeof path)) {
            paths.push_back(path);
            names.push_back(node->name);
        }
    }
    // The folder and the delete decision are fixed here, before messages run during the copies.
    const std::string folder = g_backupFolder;
    const bool deleteSources = g_deleteAfterBackup && g_deleteConfirmed;

    // Remembered before the dialog is disabled, for GiveFocusBack.
    HWND focus = GetFocus();
    ShowBackupProgress(dialog, SW_SHOW);
    g_backupStopDialog = FittedCreateDialog(g_languageLibrary, Z360_DLG_STOP, dialog, BackupStopDlgProc, 0);
    EnableWindow(dialog, FALSE);
    // The copies run on a thread of their own; this thread runs the
    // messages meanwhile (the "Stop" dialog, every other window) and shows
    // the progress within each file.
    BackupRun run;
    const int n = static_cast<int>(paths.size());
    // Starts at -1 so that the first poll always sets the file and byte texts.
    int shownIndex = -1;
    int64_t shownBytes = -1;
    RunLongWork(
        [&] {
            int64_t total = 0;
            for (const std::string& path : paths) {
                WIN32_FILE_ATTRIBUTE_DATA data;
                // The total comes from the sizes on disk now, and a missing file adds nothing.
                if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
                    total += (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            }
            run.total.store(total);
            // What a backup killed in this folder left: its part goes.
            ClearLeftParts(folder, ".z360", true);
            // The copies of this run: none is written or counted twice, so a
            // source is deleted only while its own copy stays as it was
            // compared.
            std::vector<std::string> copies;
            // Bytes of the finished files, used for the percent.
            int64_t before = 0;
            for (int i = 0; i < n; ++i) {
                run.index.store(i);
                run.copied.store(0);
                run.before.store(before);
                BackupTarget target;
                // copies keeps planning away from names already used this run, and run.error
                // receives the reason when no name fits.
                if (!PlanBackupTarget(folder, names[i], paths[i], copies, &target, nullptr, &run.error)) {
                    run.failedFile = target.path;
                    run.failed.store(true);
                    break;
                }
                // A new name is never taken from a file that came meanwhile;
                // an earlier copy of this recording is replaced only by a
                // whole one.
                if (!target.alreadyCopied &&
                    CopyRecordingFile(paths[i].c_str(), target.path.c_str(),
                                      [&run](int64_t copied) { run.copied.store(copied); }, nullptr, target.replaces,
                                      &run.error, &run.failedFile) != BackupCopyResult::kCopied) {
                    run.failed.store(true);
                    break;
                }
                copies.push_back(target.path);
                // run.copied holds the last progress value, which is the copied file's full size.
                // A file that was already copied adds 0.
                before += run.copied.load();
                // The source goes only once its own copy holds the same bytes.
                if (deleteSources && FilesEqual(paths[i].c_str(), target.path.c_str()))
                    DeleteFileA(paths[i].c_str());
                // Stop is checked only after a file completes, so the file in progress always
                // finishes.
                if (run.stop.load()) break;
            }
            // Setting the index to n tells ShowCopyProgress that the run is over.
            run.index.store(n);
        },
        [&](bool quitAsked) {
            // A quit request and the Stop dialog both end the run after the current file.
            if (quitAsked || g_copyState == kCopyStopRequested) run.stop.store(true);
            ShowCopyProgress(dialog, run, names, &shownIndex, &shownBytes);
        });
    // Resets only a stop request, and BackupDlgProc resets the state after this returns.
    if (g_copyState == kCopyStopRequested) g_copyState = kCopyIdle;
    const bool failed = run.failed.load();
    EnableWindow(dialog, TRUE);
    ShowBackupProgress(dialog, SW_HIDE);
    ListBackupFolder(dialog);
    if (g_backupStopDialog) DestroyWindow(g_backupStopDialog);
    g_backupStopDialog = nullptr;
    // Start stays disabled until sources are selected again in the refilled list.
    if (HWND start = Item(dialog, IDOK)) EnableWindow(start, FALSE);
    // The source list is refilled because deleted sources change it.
    GetDVRInfo();
    FillDVRFileList(sources, nullptr);
    GiveFocusBack(dialog, focus);
    if (failed) {
        // Which file, and what the system said of it (a full disk).
        std::wstring text = LoadResString(Z360_IDS_BACKUP_FAILED);
        // The system's reason is added only when there is one.
        if (run.error != 0) text += L"\n\n" + DescribeFileError(run.error, run.failedFile.c_str());
        MessageBoxW(dialog, text.c_str(), L"", MB_OK | MB_ICONEXCLAMATION);
    }
    // The dialog the operator works in is in front again.
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(dialog);
}

void DeleteBackupFiles(HWND dialog) {
    // Without confirmation nothing is deleted.
    if (!g_deleteConfirmed) g_deleteConfirmed = CheckPassword(dialog) != 0 ? 1 : 0;
    if (!g_deleteConfirmed) return;
    HWND shown = Item(dialog, Z360_IDC_BACKUP_COPIES);
    HWND names = Item(dialog, Z360_IDC_BACKUP_FILE_NAMES);
    const int selected = static_cast<int>(SendMessageA(shown, LB_GETSELCOUNT, 0, 0));
    if (selected > 0) {
        std::vector<int> items(selected);
        const int got = static_cast<int>(SendMessageA(shown, LB_GETSELITEMS, selected, reinterpret_cast<LPARAM>(items.data())));
        for (int k = got - 1; k >= 0; --k) {
            // Each selected row maps through its item data to the file name in the hidden list.
            const LRESULT data = SendMessageA(shown, LB_GETITEMDATA, items[k], 0);
            const LRESULT length = data == LB_ERR ? -1 : SendMessageA(names, LB_GETTEXTLEN, data, 0);
            if (length <= 0 || length >= MAX_PATH) continue;
            char name[MAX_PATH];
            SendMessageA(names, LB_GETTEXT, data, reinterpret_cast<LPARAM>(name));
            char path[MAX_PATH * 2];
            std::snprintf(path, sizeof path, "%s%s", g_backupFolder, name);
            // Nothing is deleted while no folder is set or when the path is too long.
            if (g_backupFolder[0] && std::strlen(path) < MAX_PATH) DeleteFileA(path);
        }
    }
    ListBackupFolder(dialog);
}

INT_PTR CALLBACK BackupStopDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: CenterWindow(dialog); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // Only sets the flag, which the copy run sees at its next poll.
            g_copyState = kCopyStopRequested;
            DestroyWindow(dialog);
        }
        return TRUE;
    case WM_DESTROY:
        // Clears the global only when it still points at this window.
        if (g_backupStopDialog == dialog) g_backupStopDialog = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK BackupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(message)) return Colour(message, wParam);
    switch (message) {
    case WM_INITDIALOG:
        GetDVRInfo();
        FillDVRFileList(Item(dialog, Z360_IDC_BACKUP_SOURCES), nullptr);
        EnableWindow(Item(dialog, IDOK), FALSE);
        EnableWindow(Item(dialog, Z360_IDC_BACKUP_DELETE), FALSE);
        ShowBackupProgress(dialog, SW_HIDE);
        g_deleteAfterBackup = 0;
        ShowFolder(dialog);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            // The state is Running only while CopyBackupFiles runs.
            g_copyState = kCopyRunning;
            CopyBackupFiles(dialog);
            g_copyState = kCopyIdle;
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case Z360_ID_SELECT_ALL: {
            HWND sources = Item(dialog, Z360_IDC_BACKUP_SOURCES);
            // TRUE with -1 selects every item, and Start is then enabled only when the list is not
            // empty.
            SendMessageA(sources, LB_SETSEL, TRUE, -1);
            EnableWindow(Item(dialog, IDOK), SendMessageA(sources, LB_GETSELCOUNT, 0, 0) > 0);
            return TRUE;
        }
        case Z360_IDC_BACKUP_DELETE: DeleteBackupFiles(dialog); return TRUE;
        case Z360_IDC_BACKUP_BROWSE: ChooseBackupFolder(dialog); return TRUE;
        case Z360_IDC_BACKUP_DELETE_AFTER:
            g_deleteAfterBackup = IsDlgButtonChecked(dialog, Z360_IDC_BACKUP_DELETE_AFTER) == BST_CHECKED ? 1 : 0;
            return TRUE;
        case Z360_IDC_BACKUP_COPIES:
            if (code == LBN_SELCHANGE)
                EnableWindow(Item(dialog, Z360_IDC_BACKUP_DELETE),
                             SendMessageA(reinterpret_cast<HWND>(lParam), LB_GETSELCOUNT, 0, 0) > 0);
            return TRUE;
        case Z360_IDC_BACKUP_SOURCES:
            if (code == LBN_SELCHANGE)
                EnableWindow(Item(dialog, IDOK), SendMessageA(reinterpret_cast<HWND>(lParam), LB_GETSELCOUNT, 0, 0) > 0);
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

// Returns 0 when the core cannot start or the protected action is refused, and 1 once the modal
// Backup dialog has closed.
extern "C" int __stdcall Backup(HWND owner) {
    // As every export: the first call of a process starts the core.
    if (!EnsureHalvornikStarted()) return 0;
    if (!ProtectedActionAllowed(owner)) return 0;
    EnsureRecordingDrives();
    FittedDialogBox(g_languageLibrary, Z360_DLG_BACKUP, owner, BackupDlgProc, 0);
    return 1;
}

INT_PTR CALLBACK BackupPlayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (IsColourMessage(message)) return Colour(message, wParam);
    switch (message) {
    case WM_INITDIALOG:
        // Set first so that SelectedBackupCopyPath and OpenBackupPlayDialog find this dialog.
        g_backupPlayDialog = dialog;
        ShowFolder(dialog);
        EnableMenuItem(GetMenu(dialog), Z360_ID_SELECT_ALL, MF_BYCOMMAND | MF_GRAYED);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == Z360_IDC_BACKUP_COPIES) {
            // Selecting a copy opens it in the player at once.
            if (HIWORD(wParam) == LBN_SELCHANGE) OpenSelectedCopy(dialog);
            return TRUE;
        }
        if (PassedToPlayer(id)) {
            // Forwarded only while the player's frame window exists.
            if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) SendMessageA(g_dvrFrameWindow, WM_COMMAND, id, 0);
            return TRUE;
        }
        switch (id) {
        case Z360_IDC_BACKUP_DELETE:
        case Z360_ID_DELETE_SELECTED: DeleteBackupFiles(dialog); return TRUE;
        case Z360_IDC_BACKUP_BROWSE: ChooseBackupFolder(dialog); return TRUE;
        // This dialog is modeless, so it is destroyed rather than ended with EndDialog.
        case IDCANCEL: DestroyWindow(dialog); return TRUE;
        case IDOK: CopyBackupFiles(dialog); return TRUE;
        default: return FALSE;
        }
    }
    case WM_DESTROY:
        if (g_backupPlayDialog == dialog) g_backupPlayDialog = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

HWND OpenBackupPlayDialog(HWND owner) {
    // Keeps at most one Playback dialog by returning an existing one as it is.
    if (g_backupPlayDialog && IsWindow(g_backupPlayDialog)) return g_backupPlayDialog;
    HWND dialog = FittedCreateDialog(g_languageLibrary, Z360_DLG_PLAYBACK, owner, BackupPlayDlgProc, 0);
    if (dialog) ShowWindow(dialog, SW_SHOW);
    return dialog && IsWindow(dialog) ? dialog : nullptr;
}

// The selected backup copy's path, for the pack of the player's export.
const char* SelectedBackupCopyPath() {
    // A static buffer, so the returned pointer stays valid until the next call overwrites it.
    static char path[MAX_PATH];
    path[0] = '\0';
    if (!g_backupPlayDialog) return nullptr;
    HWND shown = GetDlgItem(g_backupPlayDialog, Z360_IDC_BACKUP_COPIES);
    HWND names = GetDlgItem(g_backupPlayDialog, Z360_IDC_BACKUP_FILE_NAMES);
    int selected = 0;
    // Only the first selected copy is used.
    if (SendMessageA(shown, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&selected)) != 1) return nullptr;
    const LRESULT data = SendMessageA(shown, LB_GETITEMDATA, selected, 0);
    const LRESULT length = data == LB_ERR ? -1 : SendMessageA(names, LB_GETTEXTLEN, data, 0);
    if (length <= 0 || length >= MAX_PATH) return nullptr;
    char name[MAX_PATH];
    SendMessageA(names, LB_GETTEXT, data, reinterpret_cast<LPARAM>(name));
    const int n = std::snprintf(path, sizeof path, "%s%s", g_backupFolder, name);
    // nullptr when the folder and the name together would not fit in MAX_PATH.
    return n > 0 && n < MAX_PATH ? path : nullptr;
}
