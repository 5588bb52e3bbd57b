/*
 * Shows the recordings in a list box and connects it to the DVR player. Each item's data is read
 * back as its DvrFileNode pointer, which yields the file path and slot. On WM_INITDIALOG the list
 * is filled and the dialog posts itself kDVRFileOpenSelected with the name it was opened with, so
 * that recording opens once creation has returned. Selection changes open the caret item, either
 * in place while the playback loop runs or by starting that loop. Delete asks for the password
 * once, per g_deleteConfirmed, and player commands go on to g_dvrFrameWindow.
 */
#include "core/dvr/dvr_file_dialog.h"

#include <cstring>
#include <vector>

#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_player_link.h"
#include "core/dvr/dvr_settings.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/password_dialogs.h"
#include "resources/zentri360/zentri360_ids.h"

// Set at WM_INITDIALOG and cleared at WM_DESTROY, but only while it still names the dialog being
// destroyed.
HWND g_dvrFileDialog = nullptr;

namespace {

// The name the dialog was opened with, kept for the command it posts to
// itself: the creator's text may be gone by then.
char g_openName[sizeof(DvrFileNode::name)];

// LB_ERR, for an index outside the list such as a caret of -1, gives null, and every caller passes
// that on harmlessly.
DvrFileNode* ItemNode(HWND list, int index) {
    const LRESULT data = SendMessageA(list, LB_GETITEMDATA, index, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<DvrFileNode*>(data);
}

// As the player's callers do: inside its playback loop a recording is
// opened in place, else the loop is started with it.
void OpenInPlayer(const DvrFileNode* node) {
    // A null node or a path that cannot be built opens nothing.
    char path[MAX_PATH];
    if (!node || !GetDVRFilePath(node, path, sizeof path)) return;
    if (g_playLoopRunning) {
        OpenDVRFile(g_dvrFrameWindow, path, node->slot);
    } else {
        g_playLoopRunning = 1;
        PlayDVRFile(g_dvrFrameWindow, path, node->slot);
        g_playLoopRunning = 0;
    }
}

// On a multi-select list, wParam FALSE with index -1 clears every selection. Moving the caret as
// well makes a later OpenCurrent with no name open this item.
void SelectOnly(HWND list, int index) {
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, index);
    SendMessageA(list, LB_SETCARETINDEX, index, FALSE);
}

// Opens the caret item unless a name is given. The name is matched case-insensitively, so
// "202403011500GATE.z360" finds "202403011500Gate.Z360"; that item becomes the only selection and
// is opened. If no item matches, the caret item is still opened, and a caret of -1 opens nothing.
void OpenCurrent(HWND list, const char* name) {
    int index = static_cast<int>(SendMessageA(list, LB_GETCARETINDEX, 0, 0));
    if (name && name[0]) {
        const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const DvrFileNode* node = ItemNode(list, i);
            if (node && lstrcmpiA(node->name, name) == 0) {
                SelectOnly(list, i);
                index = i;
                break;
            }
        }
    }
    if (index >= 0) OpenInPlayer(ItemNode(list, index));
}

// The player's commands, which the list passes to the DVR frame: snapshot,
// next 1601, previous 1602, forward 1604, backward 1605, stop, play, zoom
// and move 2020 to 2025, export.
bool ForwardedToFrame(int id) {
    switch (id) {
    case Z360_ID_SNAPSHOT:
    case 1601: case 1602: case 1604: case 1605: case Z360_ID_STOP: case Z360_ID_PLAY:
    case 2020: case 2021: case 2022: case 2023: case 2024: case 2025: case Z360_ID_EXPORT_DVR:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Redraw is off while items go, and it is turned back on even when nothing is selected.
void DeleteSelectedDVRFiles(HWND dialog, HWND list) {
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    const int selected = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
    if (selected <= 0) {
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        return;
    }
    std::vector<int> items(selected);
    const int got = static_cast<int>(SendMessageA(list, LB_GETSELITEMS, selected, reinterpret_cast<LPARAM>(items.data())));
    // LB_GETSELITEMS can return LB_ERR, which leaves the vector empty.
    items.resize(got > 0 ? got : 0);
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // The neighbour that the player shows afterwards, so that none of the
    // files to delete stays open in it.
    int show = -1;
    // With the indices taken as ascending, the item just before the selection is shown and
    // selected afterwards. Failing that, the item after it is shown and 0 is selected. Example:
    // with three items and 0 and 1 selected, item 2 is shown and item 0 is then selected. When
    // every item is selected, nothing is shown.
    int selectAfter = 0;
    if (!items.empty() && items.front() > 0) {
        show = selectAfter = items.front() - 1;
    } else if (!items.empty() && items.back() < count - 1) {
        show = items.back() + 1;
    }
    // This runs before any deletion, so the index still names the neighbour.
    if (show >= 0) {
        char path[MAX_PATH];
        const DvrFileNode* node = ItemNode(list, show);
        if (node && GetDVRFilePath(node, path, sizeof path)) OpenDVRFile(g_dvrFrameWindow, path, node->slot);
    }
    // Going from the highest index down keeps the indices still to be deleted valid as items
    // before them disappear.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        DvrFileNode* node = ItemNode(list, *it);
        if (!node) break;
        char path[MAX_PATH];
        if (!GetDVRFilePath(node, path, sizeof path)) continue;
        // A file still being recorded or played cannot be deleted; it keeps
        // its item.
        if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES || !DeleteFileA(path)) continue;
        // The node is removed last because the two calls before it still read it.
        SendMessageA(list, LB_DELETESTRING, *it, 0);
        RemoveComboFile(node);
        RemoveDVRFileNode(node);
    }
    SelectOnly(list, selectAfter);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Repaints what changed while redraw was off.
    InvalidateRect(list, nullptr, TRUE);
    (void)dialog;
}

INT_PTR CALLBACK DVRFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND list = GetDlgItem(dialog, Z360_IDC_DVRFILE_LIST);
    switch (message) {
    case WM_INITDIALOG: {
        g_dvrFileDialog = dialog;
        const char* name = reinterpret_cast<const char*>(lParam);
        // The name is truncated to the node name's size.
        lstrcpynA(g_openName, name ? name : "", sizeof g_openName);
        GetDVRInfo();
        const int caller = GetCallerId();
        // For caller IDs 1 and 2 the delete command is greyed.
        if (caller == 1 || caller == 2) EnableMenuItem(GetMenu(dialog), Z360_ID_DELETE_SELECTED, MF_BYCOMMAND | MF_GRAYED);
        FillDVRFileList(list, name);
        // When no recording is listed, a task-modal error is shown, the frame is asked to close
        // and the dialog destroys itself. CreateDVRFileDlg then returns null.
        if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0) {
            MessageBoxA(nullptr, LoadResStringA(Z360_IDS_NO_RECORDING), "", MB_OK | MB_ICONERROR | MB_TASKMODAL);
            if (g_dvrFrameWindow) PostMessageA(g_dvrFrameWindow, WM_CLOSE, 0, 0);
            DestroyWindow(dialog);
            return FALSE;
        }
        // The message is posted, not sent, so the opening happens after creation returns. lParam
        // points at the static copy of the name.
        PostMessageA(dialog, WM_COMMAND, kDVRFileOpenSelected, reinterpret_cast<LPARAM>(g_openName));
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // A null lParam, as sent after a delete, opens the caret item.
        if (id == kDVRFileOpenSelected) {
            OpenCurrent(list, reinterpret_cast<const char*>(lParam));
            return TRUE;
        }
        // Other list notifications are consumed without action.
        if (id == Z360_IDC_DVRFILE_LIST) {
            if (HIWORD(wParam) == LBN_SELCHANGE) OpenCurrent(list, nullptr);
            return TRUE;
        }
        if (id == IDCANCEL || id == Z360_ID_EXIT) {
            DestroyWindow(dialog);
            return TRUE;
        }
        if (id == Z360_ID_SELECT_ALL) {
            SendMessageA(list, LB_SETSEL, TRUE, -1);
            return TRUE;
        }
        if (id == Z360_ID_DELETE_SELECTED) {
            // Once the password is accepted, later deletes skip it while g_deleteConfirmed stays
            // set. A refused password deletes nothing.
            if (!g_deleteConfirmed) {
                g_deleteConfirmed = CheckPassword(dialog) != 0;
                if (!g_deleteConfirmed) return TRUE;
            }
            DeleteSelectedDVRFiles(dialog, list);
            // Sent synchronously with no name, so the item selected after the delete is opened
            // straight away.
            SendMessageA(dialog, WM_COMMAND, kDVRFileOpenSelected, 0);
            return TRUE;
        }
        if (ForwardedToFrame(id)) {
            // With no frame window, the command is swallowed.
            if (g_dvrFrameWindow) SendMessageA(g_dvrFrameWindow, WM_COMMAND, id, 0);
            return TRUE;
        }
        // Returning FALSE leaves every other command to the default dialog handling.
        break;
    }
    case WM_DESTROY:
        // The list module forgets this list box before the box is destroyed.
        ForgetDVRFileList(list);
        if (g_dvrFileDialog == dialog) g_dvrFileDialog = nullptr;
        break;
    }
    return FALSE;
}

HWND CreateDVRFileDlg(HWND owner, const char* name) {
    HWND dialog = FittedCreateDialog(g_languageLibrary, Z360_DLG_DVRFILE, owner, DVRFileDlgProc,
                                     reinterpret_cast<LPARAM>(name));
    // A dialog that ended itself at its start (no recordings) is gone, even
    // where the system still hands out its handle.
    return dialog && IsWindow(dialog) ? dialog : nullptr;
}
