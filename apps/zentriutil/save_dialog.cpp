/*
 * Runs the modal Save dialog and writes the active picture to a file in the chosen format and
 * colour depth. The dialog procedure stores the typed name, the checked depth and the browse
 * format in the one file-scope SaveState. The tab control's current index picks the format, and
 * that format decides which depth buttons are enabled. On OK the name is cut to its file part and
 * given the format's extension. SaveActivePicture then settles the folder with KeepFolder and
 * builds the path with SavePath. It asks before replacing an existing file, converts a 24-bit
 * duplicate of the image with ConvertDIBEx and reports the result in a message box.
 */
#include "apps/zentriutil/save_dialog.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "apps/zentriutil/tab_control.h"
#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_texts.h"
#include "apps/zentriutil/util_resource_ids.h"
#include "resources/zentriutil/zentriutil_ids.h"
#include "core/storage/file_errors.h"
#include "imagelib/qvdib7.h"
#include "platform/qvload5/qvload5.h"

namespace {

constexpr char kDefaultName[] = "Captured";
// In the order of kSaveDepthBits, so index i ties a radio button to a bit count:
// ZUTIL_IDC_SAVE_256 is index 2, which is 8 bits.
constexpr int kDepthButtons[kSaveDepthCount] = {ZUTIL_IDC_SAVE_2, ZUTIL_IDC_SAVE_16, ZUTIL_IDC_SAVE_256,
                                                ZUTIL_IDC_SAVE_TRUE};

// Starts with an empty name and folder, depth -1 (no depth checked yet) and browse format 0.
SaveState g_save = {"", "", -1, 0};

int CurrentFormat(HWND dialog) {
    const LRESULT current = SendDlgItemMessageA(dialog, ZUTIL_IDC_SAVE_TABS, WM_TAB_GETCURRENT, 0, 0);
    // No current tab (-1) or an index outside the table falls back to format 0, so callers can
    // always index kSaveFormats with the result.
    return current >= 0 && current < kSaveFormatCount ? static_cast<int>(current) : 0;
}

// The folder a file without one goes into: the one last chosen in the
// file dialog, else the current directory (taken once, so the overwrite
// check and the write cannot name two different files).
void KeepFolder() {
    if (g_save.folder[0]) return;
    // The return is 0 on failure, or the size needed when the buffer is too small. In both cases
    // the folder stays empty and SavePath later refuses the path.
    const DWORD n = GetCurrentDirectoryA(sizeof g_save.folder, g_save.folder);
    if (n == 0 || n >= sizeof g_save.folder) g_save.folder[0] = '\0';
}

void ShowSaveMessage(HWND owner, const char* text, const char* caption, UINT icon) {
    MessageBoxA(owner, text, caption, MB_OK | MB_SYSTEMMODAL | icon);
}

// The failure, then which file and what the system said of it.
void ShowSaveFailure(HWND owner, DWORD error, const char* path) {
    const std::wstring text = L"Save Image Failed\n\n" + DescribeFileError(error, path);
    MessageBoxW(owner, text.c_str(), nullptr, MB_OK | MB_SYSTEMMODAL | MB_ICONINFORMATION);
}

}  // namespace

const SaveState& CurrentSaveState() { return g_save; }

// Needs both a name and a folder. Example: folder "C:\pics" and name "a.bmp" give "C:\pics\a.bmp".
// Folder "C:\" and the same name give "C:\a.bmp", with no second backslash.
bool SavePath(char* out, size_t size) {
    if (!out || size == 0 || !g_save.name[0] || !g_save.folder[0]) return false;
    const size_t folderLength = std::strlen(g_save.folder);
    // The folder is known to be non-empty here, so folderLength - 1 is a valid index.
    const char* separator = g_save.folder[folderLength - 1] == '\\' ? "" : "\\";
    const int n = std::snprintf(out, size, "%s%s%s", g_save.folder, separator, g_save.name);
    // The path is rejected when snprintf truncated it (n not below size) or when it reaches
    // MAX_PATH characters.
    return n > 0 && static_cast<size_t>(n) < size && n < MAX_PATH;
}

void SetDefaultSaveName(HWND nameControl) { SetWindowTextA(nameControl, kDefaultName); }

// Only enabled states change. A button may stay checked while it is disabled, and ChosenDepth then
// ignores it.
void EnableColorDepths(HWND dialog, int format) {
    for (int i = 0; i < kSaveDepthCount; ++i)
        EnableWindow(GetDlgItem(dialog, kDepthButtons[i]), FormatAllowsDepth(format, kSaveDepthBits[i]) ? TRUE : FALSE);
}

// Example: on the GIF tab with "True Color" checked, ChosenDepth gives 24, which GIF does not
// allow. The depth becomes -1, a message is shown and 0 keeps the dialog open. On JPEG with a
// disabled "256 Colors" still checked, the result is 24, which JPEG allows.
int CheckColorDepth(HWND dialog) {
    bool enabled[kSaveDepthCount];
    bool checked[kSaveDepthCount];
    for (int i = 0; i < kSaveDepthCount; ++i) {
        HWND button = GetDlgItem(dialog, kDepthButtons[i]);
        enabled[i] = IsWindowEnabled(button) != 0;
        checked[i] = SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    const int depth = ChosenDepth(enabled, checked);
    if (FormatAllowsDepth(CurrentFormat(dialog), depth)) {
        g_save.depth = depth;
        return 1;
    }
    g_save.depth = -1;
    ShowSaveMessage(dialog, "Specified Color Not Support!!!", nullptr, MB_ICONINFORMATION);
    return 0;
}

BOOL BrowseSaveFileName(HWND dialog) {
    // Fills in the current directory first when no folder has been chosen yet, so the file dialog
    // opens there.
    KeepFolder();
    char file[kSaveNameChars];
    lstrcpynA(file, FileNamePart(g_save.name), sizeof file);
    // browseFormat is set by the dialog procedure just before this call, so the filter matches the
    // current tab.
    const int format = g_save.browseFormat >= 0 && g_save.browseFormat < kSaveFormatCount ? g_save.browseFormat : 0;
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.hInstance = g_util.instance;
    // Only the current format's filter is offered. The string ends in two zero bytes, as the file
    // dialog needs.
    ofn.lpstrFilter = kSaveFormats[format].filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file - 1;
    ofn.lpstrInitialDir = g_save.folder[0] ? g_save.folder : nullptr;
    ofn.Flags = OFN_HIDEREADONLY;
    // On cancel the dialog returns FALSE and g_save is left untouched.
    const BOOL chosen = GetSaveFileNameA(&ofn);
    if (chosen) {
        // The chosen folder is kept with the name, so the file goes where
        // the user pointed, whatever the current directory is later.
        const char* name = FileNamePart(file);
        if (name != file) {
            // The offset minus one leaves out the backslash. Example: "C:\pics\a.bmp" has its name
            // at offset 8, so folderLength is 7 and the folder is "C:\pics". For "C:\a.bmp" the
            // length is 2, giving "C:", and the root's backslash is added back.
            const size_t folderLength = static_cast<size_t>(name - file - 1);
            // A folder too long for the buffer keeps the previous folder.
            if (folderLength > 0 && folderLength < sizeof g_save.folder) {
                std::memcpy(g_save.folder, file, folderLength);
                g_save.folder[folderLength] = '\0';
                // A drive's root keeps its backslash.
                if (folderLength == 2 && g_save.folder[1] == ':') lstrcatA(g_save.folder, "\\");
            }
        }
        lstrcpynA(g_save.name, name, sizeof g_save.name);
    }
    return chosen;
}

INT_PTR CALLBACK SaveImageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // "True Color" starts checked. It is the only depth that JPEG, tab 0, allows.
        CheckRadioButton(dialog, ZUTIL_IDC_SAVE_2, ZUTIL_IDC_SAVE_TRUE, ZUTIL_IDC_SAVE_TRUE);
        SetDefaultSaveName(GetDlgItem(dialog, ZUTIL_IDC_SAVE_NAME));
        EnableColorDepths(dialog, 0);
        // FALSE tells the system not to set the default focus.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ZUTIL_IDC_SAVE_TABS:
            if (HIWORD(wParam) == TABN_SELCHANGED) EnableColorDepths(dialog, CurrentFormat(dialog));
            return TRUE;
        case ZUTIL_IDC_SAVE_BROWSE:
            // Recorded before the file dialog opens so its filter follows the tab that is current
            // now.
            g_save.browseFormat = CurrentFormat(dialog);
            // Reads the typed name first so the file dialog starts from it.
            GetDlgItemTextA(dialog, ZUTIL_IDC_SAVE_NAME, g_save.name, sizeof g_save.name);
            if (BrowseSaveFileName(dialog)) {
                // Example: "shot.png" chosen while the BMP tab is current becomes "shot.bmp". If
                // the result would not fit, the name stays as it is.
                FixFileExtension(g_save.name, sizeof g_save.name, CurrentFormat(dialog));
                SetDlgItemTextA(dialog, ZUTIL_IDC_SAVE_NAME, g_save.name);
            }
            return TRUE;
        case IDOK:
            // The depth is checked before the name. A refused depth keeps the dialog open and
            // leaves the name as it was.
            if (!CheckColorDepth(dialog)) return TRUE;
            GetDlgItemTextA(dialog, ZUTIL_IDC_SAVE_NAME, g_save.name, sizeof g_save.name);
            // Only a name: the folder is kept apart.
            std::memmove(g_save.name, FileNamePart(g_save.name), std::strlen(FileNamePart(g_save.name)) + 1);
            // An empty name, or an extension that would not fit, shows the message and leaves the
            // dialog open.
            if (!g_save.name[0] || !FixFileExtension(g_save.name, sizeof g_save.name, CurrentFormat(dialog))) {
                MessageBoxW(dialog, LoadResText(ZUTIL_IDS_NAME_TOO_LONG), nullptr,
                            MB_OK | MB_SYSTEMMODAL | MB_ICONINFORMATION);
                return TRUE;
            }
            // 1 is the only result SaveActivePicture goes on with.
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    case WM_CTLCOLORSTATIC:
        // Grey behind static text, matching the brush returned. The tab control also asks for this
        // brush to fill its strip of tabs.
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(192, 192, 192));
        return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    default: break;
    }
    return FALSE;
}

void SaveActivePicture(HWND owner, HGLOBAL image) {
    if (!image) return;
    HWND frame = g_util.frame ? g_util.frame : owner;
    // Cancel (0) and a failed dialog (-1) both end the save here.
    if (DialogBoxParamA(g_util.instance, ZUTIL_DLG_SAVE, frame, SaveImageDlgProc, 0) != 1) return;
    // Repaints the area under the closed dialog before the write, which may take a while.
    if (frame) UpdateWindow(frame);
    // Still needed here, because the folder is empty when the file dialog was never used.
    KeepFolder();
    char path[MAX_PATH];
    if (!SavePath(path, sizeof path)) {
        ShowSaveFailure(owner, ERROR_FILENAME_EXCED_RANGE, g_save.name);
        return;
    }
    // Only the file the operator was asked about may be replaced: one that
    // takes the name after this question stays, and the save fails.
    const bool asked = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    if (asked &&
        MessageBoxA(owner, "Exist File, Overwrite ?", "???", MB_YESNO | MB_SYSTEMMODAL | MB_ICONQUESTION) != IDYES)
        return;

    // The mouse is captured and the wait cursor shown during the conversion, then both are
    // restored.
    if (frame) SetCapture(frame);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    DIBOpaque(image);
    DibHandle copy = Duplicate24BitsDIB(image);
    // Without a duplicate nothing is written and written stays 0.
    const int written = copy ? ConvertDIBEx(copy, g_save.depth, asked ? kConvertReplaceFile : 0, path) : 0;
    // Read straight after the conversion, before ReleaseCapture and SetCursor run. No duplicate is
    // reported as out of memory.
    const DWORD error = copy ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    ReleaseCapture();
    // If there was no previous cursor, the arrow is shown instead.
    SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
    if (copy) DestroyDIB(copy);

    if (written >= 1) {
        ShowSaveMessage(owner, "Sae Image Succesful !!!", "OK !!!", MB_ICONINFORMATION);
    } else {
        ShowSaveFailure(owner, error, path);
    }
}
