// The camera list "Configure" over "Config.ure": new cameras from the
// catalogue, deletion, properties and saving; the store-wide rules that run
// after every save and import; the import export.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/camera_catalogue.h"
#include "config/config_dialogs.h"
#include "config/config_exports.h"
#include "config/config_messages.h"
#include "config/config_protected.h"
#include "config/config_state.h"
#include "config/store_file.h"
#include "config/store_rules.h"
#include "core/startup/text_loaders.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/record_defaults.h"
#include "core/view/record_text.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"

namespace {

// The list shows a store that it must not replace (too large, unreadable or
// damaged when the dialog opened): nothing in it can be changed or saved.
bool g_listReadOnly = false;

HWND CameraList(HWND dialog) { return GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST); }

uint8_t* EntryBuffer(HWND list, LRESULT at) {
    const LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<uint8_t*>(data);
}

// Appends an entry named by the record's location and owning buffer.
LRESULT AddEntry(HWND list, const CameraRecord& record, uint8_t* buffer) {
    char name[sizeof record.location + 1];
    CopyFieldText(name, sizeof name, record.location, sizeof record.location);
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(buffer));
    return at;
}

void ShowEntry(HWND list, LRESULT at) {
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
}

// Reads the library's store whole and says whether it may be shown and
// replaced. Missing is only a file that is not there.
StoreVerdict ReadConfigStore(std::vector<uint8_t>* bytes) {
    char path[MAX_PATH];
    ConfigStorePath(path, sizeof path);
    StoreVerdict verdict;
    switch (ReadFileWhole(path, bytes, kMaxStoreBytes, &verdict.systemError)) {
        case WholeRead::Ok:
            break;
        case WholeRead::Missing:
            verdict.missing = true;
            return verdict;
        case WholeRead::TooLarge:
            verdict.problem = StoreProblem::TooLarge;
            return verdict;
        case WholeRead::Failed:
            verdict.problem = StoreProblem::Unreadable;
            return verdict;
    }
    if (ShapeOfStore(bytes->size()) != StoreShape::Whole) {
        verdict.problem = StoreProblem::Damaged;
        verdict.strayBytes = StrayStoreBytes(bytes->size());
    }
    return verdict;
}

// The list's slots in list order, made unique, in place of "Config.ure".
// Entries without a buffer are skipped. Nothing replaces a store that is
// now too large, unreadable or damaged (it may have changed since the list
// was read), and no list of more cameras than a store holds is written. A
// store that cannot be replaced stays as it was, and the message says which
// file and why.
bool SaveCameraList(HWND dialog) {
    HWND list = CameraList(dialog);
    std::vector<uint8_t> bytes;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (const uint8_t* buffer = EntryBuffer(list, i)) AppendSlot(bytes, buffer);
    if (bytes.size() > kMaxStoreBytes) {
        MessageBoxW(dialog, LoadResString(ZCFG_IDS_STORE_FULL), L"", MB_ICONINFORMATION);
        return false;
    }
    StoreVerdict verdict;
    {
        std::vector<uint8_t> stored;
        verdict = ReadConfigStore(&stored);
    }
    if (verdict.problem != StoreProblem::None) {
        ShowStoreProblem(dialog, verdict);
        return false;
    }
    NormalizeStoreBytes(bytes);
    char path[MAX_PATH];
    ConfigStorePath(path, sizeof path);
    const FileFailure failure = WriteFileWhole(path, bytes, WholeFilePlace::kReplace);
    if (!failure.failed()) return true;
    MessageBoxW(dialog, DescribeFailure(LoadResString(ZCFG_IDS_NO_CONFIG_FOUND), failure).c_str(), L"",
                MB_ICONINFORMATION);
    return false;
}

// The ids of the list's cameras: what a save writes.
std::vector<int32_t> ListCameraIds(HWND list) {
    std::vector<int32_t> ids;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (const uint8_t* buffer = EntryBuffer(list, i)) {
            CameraRecord r;
            std::memcpy(&r, buffer, sizeof r);
            ids.push_back(r.cameraId);
        }
    return ids;
}

void NewCamera(HWND dialog) {
    HWND list = CameraList(dialog);
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) >= kMaxStoreSlots) {
        MessageBoxW(dialog, LoadResString(ZCFG_IDS_STORE_FULL), L"", MB_ICONINFORMATION);
        return;
    }
    std::memset(&g_currentRecord, 0, sizeof g_currentRecord);
    const int row = RunModelPicker(dialog);
    if (row < 0 || row >= kCameraModelCount) return;
    g_listModified = true;
    g_currentRecord = *DefaultCameraRecord();
    ScanHighestCameraId();
    // Above the highest id there may be no room left: the lowest id that
    // no camera of the list has.
    if (!NextCameraId(&g_currentRecord)) g_currentRecord.cameraId = LowestFreeCameraId(ListCameraIds(list));
    const CameraModel& model = g_cameraModels[row];
    g_chosenTypeCode = model.typeCode;
    ApplyCatalogueRow(&g_currentRecord, model, true);
    DefaultPTZPresentation1(&g_currentRecord);
    DefaultPTZPresentation2(&g_currentRecord);
    DefaultPTZPresentation3(&g_currentRecord);
    g_newRecordMode = true;
    if (RunCameraProperties(dialog) < 1) return;
    // The buffer comes first: an entry never points at nothing.
    auto* buffer = static_cast<uint8_t*>(std::calloc(1, kStoreSlotSize));
    if (!buffer) return;
    std::memcpy(buffer, &g_currentRecord, sizeof g_currentRecord);
    const LRESULT at = AddEntry(list, g_currentRecord, buffer);
    if (at < 0) {
        std::free(buffer);
        return;
    }
    ShowEntry(list, at);
}

void DeleteCamera(HWND dialog) {
    g_listModified = true;
    HWND list = CameraList(dialog);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR) return;
    std::free(EntryBuffer(list, at));
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
}

// An edited camera moves to the end of the list, and so to the last slot
// when the list is saved.
void EditCamera(HWND dialog) {
    HWND list = CameraList(dialog);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR) return;
    g_listModified = true;
    g_newRecordMode = false;
    uint8_t* buffer = EntryBuffer(list, at);
    if (!buffer) {
        MessageBoxW(dialog, LoadResString(ZCFG_IDS_NO_ENTRY_DATA), nullptr, MB_ICONERROR);
        return;
    }
    std::memcpy(&g_currentRecord, buffer, sizeof g_currentRecord);
    g_chosenTypeCode = g_currentRecord.cameraType;
    if (RunCameraProperties(dialog) <= 0) return;
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    std::memcpy(buffer, &g_currentRecord, sizeof g_currentRecord);
    const LRESULT moved = AddEntry(list, g_currentRecord, buffer);
    if (moved < 0) {
        std::free(buffer);
        return;
    }
    ShowEntry(list, moved);
}

// Exit, and OK or Cancel from the keyboard or the close box. A save that
// fails keeps the dialog open: the changes are still in the list. A list
// that must not replace its store has nothing to save.
void CloseCameraList(HWND dialog) {
    if (g_listModified && !g_listReadOnly &&
        MessageBoxW(dialog, LoadResString(ZCFG_IDS_SAVE_CHANGES), L"Query", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (!SaveCameraList(dialog)) return;
        g_listModified = false;
    }
    FreeCameraList(dialog);
    EndDialog(dialog, 1);
}

}  // namespace

int LoadCameraList(HWND dialog, bool* mayReplace) {
    if (mayReplace) *mayReplace = false;
    std::vector<uint8_t> bytes;
    const StoreVerdict verdict = ReadConfigStore(&bytes);
    if (verdict.missing) {
        if (mayReplace) *mayReplace = true;
        MessageBoxW(dialog, LoadResString(ZCFG_IDS_NO_CONFIG), L"???", MB_ICONINFORMATION);
        return 0;
    }
    ShowStoreProblem(dialog, verdict);
    if (verdict.problem == StoreProblem::TooLarge || verdict.problem == StoreProblem::Unreadable) return 0;
    g_cameraIdCounter = 0;
    HWND list = CameraList(dialog);
    const int n = StoreSlotCount(static_cast<long long>(bytes.size()));
    for (int i = 0; i < n; ++i) {
        auto* buffer = static_cast<StoreSlot*>(std::calloc(1, sizeof(StoreSlot)));
        if (!buffer) return 0;
        ReadStoreSlotBytes(bytes, i, buffer);
        if (buffer->record.cameraId > g_cameraIdCounter) g_cameraIdCounter = buffer->record.cameraId;
        const LRESULT at = AddEntry(list, buffer->record, reinterpret_cast<uint8_t*>(buffer));
        if (at < 0) {
            std::free(buffer);
            return 0;
        }
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    // A damaged store is shown, never replaced.
    if (mayReplace) *mayReplace = verdict.problem == StoreProblem::None;
    return n;
}

void FreeExportList(HWND dialog) {
    HWND list = CameraList(dialog);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::free(EntryBuffer(list, i));
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    }
}

void FreeCameraList(HWND dialog) {
    FreeExportList(dialog);
    SendMessageA(CameraList(dialog), LB_RESETCONTENT, 0, 0);
}

void ScanHighestCameraId() {
    char path[MAX_PATH];
    ConfigStorePath(path, sizeof path);
    std::vector<uint8_t> bytes;
    if (ReadFileWhole(path, &bytes, kMaxStoreBytes) != WholeRead::Ok) return;
    g_cameraIdCounter = HighestCameraId(bytes);
}

int NormalizeConfigFile(FileFailure* failure) {
    FileFailure ignored;
    FileFailure& said = failure ? *failure : ignored;
    said = {};
    char path[MAX_PATH];
    ConfigStorePath(path, sizeof path);
    if (const DWORD error = StoreWriteError(path)) {
        // Without a store there is nothing to normalise, and nothing failed.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) said = {error, path};
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (ReadFileWhole(path, &bytes, kMaxStoreBytes) != WholeRead::Ok) return 0;
    switch (NormalizeStoreBytes(bytes)) {
        case NormalizeOutcome::Unchanged: return 1;
        case NormalizeOutcome::Unreadable: return 0;
        case NormalizeOutcome::Changed: break;
    }
    said = WriteFileWhole(path, bytes, WholeFilePlace::kReplace);
    return said.failed() ? 0 : 1;
}

INT_PTR CALLBACK CameraListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            bool mayReplace = false;
            LoadCameraList(dialog, &mayReplace);
            g_listReadOnly = !mayReplace;
            for (int id : {ZCFG_IDC_NEW, ZCFG_IDC_DELETE, ZCFG_IDC_PROPERTIES, ZCFG_IDC_SAVE})
                EnableWindow(GetDlgItem(dialog, id), mayReplace);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case ZCFG_IDC_EXIT:
                case IDOK:
                case IDCANCEL:
                    CloseCameraList(dialog);
                    return TRUE;
            }
            if (g_listReadOnly) return FALSE;
            switch (LOWORD(wParam)) {
                case ZCFG_IDC_NEW:
                    NewCamera(dialog);
                    return TRUE;
                case ZCFG_IDC_DELETE:
                    DeleteCamera(dialog);
                    return TRUE;
                case ZCFG_IDC_PROPERTIES:
                    EditCamera(dialog);
                    return TRUE;
                case ZCFG_IDC_SAVE:
                    // A failed save keeps the mark of unsaved changes.
                    if (SaveCameraList(dialog)) g_listModified = false;
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // Ended without Exit (its owner went away): the buffers still go.
            FreeExportList(dialog);
            return FALSE;
        default:
            return LightGreyDialogColor(message, wParam);
    }
}

extern "C" int __stdcall Configure(HWND owner) {
    g_listModified = false;
    if (!g_languageLibrary) return -1;
    // New, delete, properties and save are all reached through the list.
    if (!ConfigActionAllowed(owner)) return 0;
    return static_cast<int>(FittedDialogBox(g_languageLibrary, ZCFG_DLG_CONFIGURE, owner, CameraListDlgProc, 0));
}

namespace {

// A file the import could not write: which and why, over the window the
// caller works in.
int ImportWriteFailed(const FileFailure& failure) {
    MessageBoxW(GetActiveWindow(), DescribeFailure(LoadResString(ZCFG_IDS_IMPORT_FAILED), failure).c_str(), L"",
                MB_OK | MB_ICONERROR);
    return 0;
}

}  // namespace

extern "C" int __stdcall MyImport(const char* source, const char* target) {
    if (!ConfigActionAllowed(nullptr)) return 0;
    std::vector<uint8_t> from;
    if (ReadFileWhole(source, &from, kMaxStoreBytes) != WholeRead::Ok) return 0;
    std::vector<uint8_t> into;
    const WholeRead targetRead = ReadFileWhole(target, &into, kMaxStoreBytes);
    if (targetRead == WholeRead::Ok) {
        if (const DWORD error = StoreWriteError(target)) return ImportWriteFailed({error, target});
    } else if (targetRead != WholeRead::Missing) {
        return 0;
    }
    int appended = 0;
    switch (MergeStoreBytes(from, into, &appended)) {
        case ImportOutcome::EmptySource:
        case ImportOutcome::Unreadable:
            return 0;
        case ImportOutcome::NothingNew:
            break;
        case ImportOutcome::Appended: {
            const FileFailure failure = WriteFileWhole(target, into, WholeFilePlace::kReplace);
            if (failure.failed()) return ImportWriteFailed(failure);
            break;
        }
    }
    // The library's own store, whatever the target was.
    FileFailure failure;
    const int normalised = NormalizeConfigFile(&failure);
    return failure.failed() ? ImportWriteFailed(failure) : normalised;
}
