/*
 * Fills dialog list boxes with the camera store's records by location. Each item holds a heap
 * StoreSlot in its item data, which FreeCameraListItems deletes and zeroes. SourceDlgProc copies
 * the chosen record into g_scratchRecord. The modeless export dialog made by CreatePackDlg
 * publishes its list in g_exportList. BuildPackInfo reads that list's selection, asks permission
 * and whether to replace, then packs the chosen slots into the given file.
 */
#include "core/view/camera_lists.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/startup/module_folder.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/startup/window_placement.h"
#include "core/storage/whole_file.h"
#include "core/view/camera_store.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/protected_actions.h"
#include "core/view/record_text.h"
#include "core/view/replace_question.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// The list of the open "ExportCamera" dialog.
HWND g_exportList = nullptr;

void ShowStoreMissing(HWND owner) {
    MessageBoxW(owner, LoadResString(Z360_IDS_NO_CONFIG), L"???", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int FillCameraList(HWND dialog, HWND list) {
    // kCameraStoreFile is opened by a relative name, so ChangeToModuleSubdir sets the current
    // directory first.
    ChangeToModuleSubdir(".");
    std::FILE* store = std::fopen(kCameraStoreFile, "rb");
    if (!store) {
        ShowStoreMissing(dialog);
        return 0;
    }
    // length stays -1 when seeking fails, and that value is what StoreSlotCount and ReadStoreSlot
    // receive.
    long length = -1;
    if (std::fseek(store, 0, SEEK_END) == 0) length = std::ftell(store);
    const int count = StoreSlotCount(length);
    int added = 0;
    for (int i = 0; i < count; ++i) {
        auto* slot = new StoreSlot{};
        if (!ReadStoreSlot(store, length, i, slot)) {
            delete slot;
            // The first slot that cannot be read ends the list. The slots before it stay listed.
            break;
        }
        // The extra byte lets CopyFieldText terminate a location field that fills its whole width.
        char text[sizeof slot->record.location + 1];
        CopyFieldText(text, sizeof text, slot->record.location, sizeof slot->record.location);
        const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (index == LB_ERR || index == LB_ERRSPACE) {
            // A slot the list refuses is deleted here, since no item would own it.
            delete slot;
            continue;
        }
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(slot));
        ++added;
    }
    std::fclose(store);
    return added;
}

void FreeCameraListItems(HWND list) {
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != LB_ERR && data != 0) delete reinterpret_cast<StoreSlot*>(data);
        // Zeroing the item data makes a second call harmless: it skips items already freed instead
        // of deleting them again.
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    }
}

INT_PTR CALLBACK SourceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
    switch (message) {
        case WM_INITDIALOG:
            CenterWindow(dialog);
            FillCameraList(dialog, list);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    INT_PTR result = 0;
                    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
                    if (selected != LB_ERR) {
                        const LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
                        if (data != LB_ERR && data != 0) {
                            // The record is copied out before FreeCameraListItems deletes the slot
                            // it lives in. The dialog returns 1 only when a record was copied.
                            g_scratchRecord = reinterpret_cast<const StoreSlot*>(data)->record;
                            result = 1;
                        }
                    }
                    FreeCameraListItems(list);
                    EndDialog(dialog, result);
                    return TRUE;
                }
                case IDCANCEL:
                case Z360_IDC_EXIT:
                    FreeCameraListItems(list);
                    EndDialog(dialog, 0);
                    return TRUE;
                case Z360_IDC_CAMERA_LIST:
                    // A double-click is posted as IDOK, so it takes the same path of copying the
                    // record, freeing the items and ending the dialog.
                    if (HIWORD(wParam) == LBN_DBLCLK) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                    return TRUE;
            }
            return FALSE;
        default:
            return LightGreyDialogColor(message, wParam);
    }
}

INT_PTR CALLBACK ExportCameraDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            CenterWindow(dialog);
            g_exportList = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
            FillCameraList(dialog, g_exportList);
            return TRUE;
        case WM_DESTROY: {
            HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
            FreeCameraListItems(list);
            // g_exportList is cleared only when it still names this dialog's list.
            if (g_exportList == list) g_exportList = nullptr;
            return FALSE;
        }
    }
    return FALSE;
}

extern "C" HWND __stdcall CreatePackDlg(HWND owner) {
    EnsureHalvornikStarted();
    // Without the language library, no dialog is made and the caller gets nullptr.
    if (!g_languageLibrary) return nullptr;
    return FittedCreateDialog(g_languageLibrary, Z360_DLG_EXPORTCAMERA, owner, ExportCameraDlgProc, 0);
}

extern "C" int __stdcall BuildPackInfo(HWND owner, const char* path) {
    EnsureHalvornikStarted();
    // Without an open export dialog, or when nothing is selected, this counts as 0 and the
    // function returns 0 after the prompt to choose a camera.
    const LRESULT selected = g_exportList ? SendMessageA(g_exportList, LB_GETSELCOUNT, 0, 0) : 0;
    if (selected <= 0) {
        MessageBoxW(owner, LoadResString(Z360_IDS_CHOOSE_CAMERA), L"???", MB_OK);
        return 0;
    }
    std::vector<int> indexes(static_cast<size_t>(selected));
    const LRESULT got = SendMessageA(g_exportList, LB_GETSELITEMS, static_cast<WPARAM>(selected),
                                     reinterpret_cast<LPARAM>(indexes.data()));
    // The vector is trimmed to the count LB_GETSELITEMS actually wrote, and set empty when that
    // call fails.
    indexes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    // The list is read before the prompt, whose message loop may close it.
    if (!ProtectedActionAllowed(owner)) return -1;

    ChangeToModuleSubdir(".");
    // A file at the target is replaced only when the operator says so; one
    // that is not there now is never replaced, whatever comes there meanwhile.
    WholeFilePlace atTheName = WholeFilePlace::kNewName;
    // The existence check runs after the directory change, so a relative path is tested in the
    // module's folder.
    if (path && *path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        // A declined question returns 0, as for no selection. Refusals and failures return -1, and
        // success returns 1.
        if (AskToReplaceFile(owner, path, L"???") != IDYES) return 0;
        atTheName = WholeFilePlace::kReplace;
        // What ran during the question may have changed the current directory.
        ChangeToModuleSubdir(".");
    }
    FileFailure failure;
    switch (PackCameraSlots(kCameraStoreFile, indexes.data(), static_cast<int>(indexes.size()), path, atTheName,
                            &failure)) {
        case PackResult::Ok:
            return 1;
        case PackResult::StoreMissing:
            ShowStoreMissing(owner);
            return -1;
        case PackResult::Failed:
            MessageBoxW(owner, DescribeFailure(L"File Create fail ", failure).c_str(), L"???", MB_OK);
            return -1;
    }
    return -1;
}
