// The camera properties dialog "Video2100", the new-configuration dialog
// "NewConfigure" and the three exports that lead to them. Both dialogs edit
// g_currentRecord only; the exports decide what reaches the caller.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/camera_catalogue.h"
#include "config/config_dialogs.h"
#include "config/config_exports.h"
#include "config/config_messages.h"
#include "config/config_protected.h"
#include "config/config_state.h"
#include "config/record_rules.h"
#include "core/startup/text_loaders.h"
#include "core/view/base64.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/record_defaults.h"
#include "core/view/record_text.h"
#include "imagelib/controls.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"

namespace {

constexpr int kDelaySpinMax = 100;  // steps of 10 ms: 0..1000 ms
constexpr int kDefaultHttpPort = 80;
constexpr int kPictureSideDigits = 5;  // 16000 at most
constexpr char kBadPictureSize[] = "Bad Image Width or Image Height!!";
constexpr char kCredentialTooLong[] = "The camera login account and password hold at most 12 characters.";

// The decimal value of a text as the C library reads it (leading blanks, a
// sign, digits up to the first other character); 0 for none, clamped to int.
int TextToInt(const char* text) {
    errno = 0;
    const long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Reads at most 31 characters of the edit. "12abc" reads as 12, and an empty edit reads as 0.
// AcceptCameraProps relies on that 0: an empty HTTP port becomes kDefaultHttpPort.
int ItemInt(HWND dialog, int id) {
    char text[32] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return TextToInt(text);
}

template <size_t N>
void ShowField(HWND dialog, int id, const char (&field)[N]) {
    char text[N + 1];
    SetDlgItemTextA(dialog, id, CopyFieldText(text, sizeof text, field, N));
}

template <size_t N>
void ShowDecoded(HWND dialog, int id, const char (&field)[N]) {
    char text[kBase64DecodedSize];
    DecodeBase64Field(field, text, sizeof text);
    SetDlgItemTextA(dialog, id, text);
}

// A fixed field takes the edit's text cut to the field; never more.
template <size_t N>
void TakeField(HWND dialog, int id, char (&field)[N], size_t maxChars = N - 1) {
    char text[N];
    // GetDlgItemTextA's count includes the terminator, so min(maxChars + 1, N) keeps at most
    // maxChars characters and never more than N - 1. For example, N = 20 with the default maxChars
    // gives a count of 20, which keeps 19 characters.
    GetDlgItemTextA(dialog, id, text, static_cast<int>(std::min(maxChars + 1, N)));
    SetFieldText(field, text);
}

// Returns the item data (a lens type) of the selected item, or none when nothing is selected. Both
// callers pass 2 as none.
int ChosenLensEntry(HWND dialog, int comboId, int none) {
    const LRESULT at = SendDlgItemMessageA(dialog, comboId, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return none;
    const LRESULT data = SendDlgItemMessageA(dialog, comboId, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return data == CB_ERR ? none : static_cast<int>(data);
}

void ShowDelay(HWND dialog, LPARAM notification) {
    // The spin value counts 10 ms steps and is shown in seconds: v = 25 gives 250 ms and the text
    // "0.25", and v = kDelaySpinMax gives "1.00".
    const int v = static_cast<int>(SendDlgItemMessageA(dialog, ZCFG_IDC_DELAY_SPIN, WM_SPIN_GETVALUE, 0, 0));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v * 10 * 0.001);
    SetDlgItemTextA(dialog, ZCFG_IDC_DELAY_TEXT, text);
    // The spin sends 0 when its button is released: the value is settled.
    if (notification == 0) g_currentRecord.frameDelay = v * 10;
}

// The one name rule of every dialog that stores a camera name: a name
// that cannot be part of a file name is refused with text 2315, titled
// with the name, and the dialog stays open.
bool NameAccepted(HWND dialog, const char* name) {
    if (CheckCameraName(name)) return true;
    MessageBoxW(dialog, LoadResString(ZCFG_IDS_BAD_NAME), WideFromAnsi(name).c_str(), MB_ICONERROR);
    return false;
}

void InitCameraProps(HWND dialog) {
    CameraRecord& r = g_currentRecord;
    // Host text is limited to 38 characters.
    SendDlgItemMessageA(dialog, ZCFG_IDC_HOST, EM_LIMITTEXT, 38, 0);
    // The Base64 of 12 characters is all that a 20-byte field holds.
    SendDlgItemMessageA(dialog, ZCFG_IDC_ACCOUNT, EM_LIMITTEXT, kCredentialTextMax, 0);
    SendDlgItemMessageA(dialog, ZCFG_IDC_PASSWORD, EM_LIMITTEXT, kCredentialTextMax, 0);
    // Only a new record takes the model's default names. g_chosenTypeCode must already be set by
    // the caller (NewCamera or ConfigureCCTV), and this happens before the fields are shown so the
    // defaults appear in the edits.
    if (g_newRecordMode) SetDefaultModelNames(&r, g_chosenTypeCode);

    ShowField(dialog, ZCFG_IDC_ALIAS, r.alias);
    ShowField(dialog, ZCFG_IDC_HOST, r.host);
    SetDlgItemInt(dialog, ZCFG_IDC_HTTP_PORT, static_cast<UINT>(r.httpPort), TRUE);

    // Whether the type has a video port is decided before PrepareVideoPort runs. Without one, the
    // edit is disabled and blank, so AcceptCameraProps later reads 0 into videoPort.
    const bool videoPort = VideoPortKindOf(r.cameraType) != VideoPortKind::None;
    PrepareVideoPort(&r, g_newRecordMode);
    EnableWindow(GetDlgItem(dialog, ZCFG_IDC_VIDEO_PORT_LABEL), videoPort);
    EnableWindow(GetDlgItem(dialog, ZCFG_IDC_VIDEO_PORT), videoPort);
    if (videoPort) SetDlgItemInt(dialog, ZCFG_IDC_VIDEO_PORT, static_cast<UINT>(r.videoPort), TRUE);
    else SetDlgItemTextA(dialog, ZCFG_IDC_VIDEO_PORT, "");
    // This must come before FillLensTypeCombo below: a PTZ lens type makes the combo hold only the
    // PTZ entry.
    if (IsPtzCameraType(r.cameraType)) r.lensType = kPtzLensType;

    ShowField(dialog, ZCFG_IDC_CAMERA_NAME, r.location);
    ShowDecoded(dialog, ZCFG_IDC_ACCOUNT, r.user);
    ShowDecoded(dialog, ZCFG_IDC_PASSWORD, r.password);

    SendDlgItemMessageA(dialog, ZCFG_IDC_DELAY_SPIN, WM_SPIN_SETRANGE, 0, MAKELPARAM(0, kDelaySpinMax));
    // Acting even on an unchanged value makes the spin notify, which shows
    // the delay.
    SendDlgItemMessageA(dialog, ZCFG_IDC_DELAY_SPIN, WM_SPIN_SETVALUE,
                        static_cast<WPARAM>(static_cast<uint16_t>(r.frameDelay / 10)), 1);

    FillLensTypeCombo(dialog, ZCFG_IDC_LENS_TYPE, r);
    // The size the camera's pictures have; a new camera's starts as its
    // model's.
    for (int id : {ZCFG_IDC_PICTURE_WIDTH, ZCFG_IDC_PICTURE_HEIGHT})
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kPictureSideDigits, 0);
    // A zero size leaves the edit empty. On OK that reads back as 0 and matches the record's 0, so
    // the size counts as kept and is not checked.
    if (r.sourceWidth != 0) SetDlgItemInt(dialog, ZCFG_IDC_PICTURE_WIDTH, static_cast<UINT>(r.sourceWidth), TRUE);
    if (r.sourceHeight != 0) SetDlgItemInt(dialog, ZCFG_IDC_PICTURE_HEIGHT, static_cast<UINT>(r.sourceHeight), TRUE);
    if (FieldTextLength(r.macText) > 0) ShowDecoded(dialog, ZCFG_IDC_MAC, r.macText);
}

void OpenCameraPage(HWND dialog) {
    TakeField(dialog, ZCFG_IDC_HOST, g_currentRecord.host);
    char host[sizeof g_currentRecord.host];
    CopyFieldText(host, g_currentRecord.host);
    char port[16] = "";
    GetDlgItemTextA(dialog, ZCFG_IDC_HTTP_PORT, port, sizeof port);
    char url[sizeof host + sizeof port + 16];
    std::snprintf(url, sizeof url, "http://%s:%s", host, port);
    ShellExecuteA(nullptr, nullptr, url, nullptr, nullptr, SW_SHOWNORMAL);
}

// The credential edits' texts into the record; false (nothing stored) when
// one holds more than its field can (possible only with double-byte
// characters, the edits take 12 characters).
bool TakeCredentials(HWND dialog) {
    char user[64] = "";
    char password[64] = "";
    GetDlgItemTextA(dialog, ZCFG_IDC_ACCOUNT, user, sizeof user);
    GetDlgItemTextA(dialog, ZCFG_IDC_PASSWORD, password, sizeof password);
    // The edits limit characters, not bytes: twelve double-byte characters can be 24 bytes here.
    // The password buffer is zeroed on both paths.
    if (std::strlen(user) > kCredentialTextMax || std::strlen(password) > kCredentialTextMax) {
        SecureZeroMemory(password, sizeof password);
        return false;
    }
    SetCredentialField(g_currentRecord.user, user);
    SetCredentialField(g_currentRecord.password, password);
    SecureZeroMemory(password, sizeof password);
    return true;
}

void AcceptCameraProps(HWND dialog) {
    CameraRecord& r = g_currentRecord;
    // A size no picture has is refused before anything is taken; a record
    // that names none (a picture's, a host's) keeps it while the operator
    // leaves the size alone.
    const int width = ItemInt(dialog, ZCFG_IDC_PICTURE_WIDTH);
    const int height = ItemInt(dialog, ZCFG_IDC_PICTURE_HEIGHT);
    const bool sizeKept = width == r.sourceWidth && height == r.sourceHeight;
    // The size check runs before any field is written. The checks after it (credentials, name)
    // return with earlier fields already in g_currentRecord, but the dialog stays open, and
    // callers copy the record out only after EndDialog(…, 1).
    if (!sizeKept && !PictureSizeAccepted(width, height)) {
        MessageBoxA(dialog, kBadPictureSize, "", MB_OK);
        SetFocus(GetDlgItem(dialog, ZCFG_IDC_PICTURE_WIDTH));
        return;
    }
    r.videoPort = ItemInt(dialog, ZCFG_IDC_VIDEO_PORT);
    TakeField(dialog, ZCFG_IDC_ALIAS, r.alias);
    TakeField(dialog, ZCFG_IDC_HOST, r.host);
    if (!TakeCredentials(dialog)) {
        MessageBoxA(dialog, kCredentialTooLong, nullptr, MB_ICONERROR);
        SetFocus(GetDlgItem(dialog, ZCFG_IDC_ACCOUNT));
        return;
    }
    r.httpPort = ItemInt(dialog, ZCFG_IDC_HTTP_PORT);
    if (r.httpPort <= 0) r.httpPort = kDefaultHttpPort;
    // 2 is the lens type used when the combo has no selection.
    r.lensType = ChosenLensEntry(dialog, ZCFG_IDC_LENS_TYPE, 2);
    TakeField(dialog, ZCFG_IDC_CAMERA_NAME, r.location);

    char mac[20] = "";
    GetDlgItemTextA(dialog, ZCFG_IDC_MAC, mac, sizeof mac);
    const size_t macLength = std::strlen(mac);
    // Only texts of 12 or 17 characters are normalised. The result is written back so the edit
    // shows what is stored. The 20-byte buffer keeps at most 19 characters.
    if (macLength == 12 || macLength == 17) NormalizeMacText(mac);
    SetDlgItemTextA(dialog, ZCFG_IDC_MAC, mac);
    // Clearing the field first means no bytes of a longer earlier encoding remain after the new
    // one.
    std::memset(r.macText, 0, sizeof r.macText);
    EncodeBase64Text(mac, std::strlen(mac), r.macText, sizeof r.macText);

    char name[sizeof r.location];
    CopyFieldText(name, r.location);
    if (!NameAccepted(dialog, name)) return;
    // Picture size and lens defaults are applied only after every check has passed, just before
    // the dialog ends with 1.
    ApplyPictureSize(&r, width, height);
    ApplyLensDefaults(&r);
    EndDialog(dialog, 1);
}

}  // namespace

void FillLensTypeCombo(HWND dialog, int comboId, const CameraRecord& record) {
    HWND combo = GetDlgItem(dialog, comboId);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // A PTZ record gets a single, selected entry and none of the other lens choices.
    if (record.lensType == kPtzLensType) {
        const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPtzLensText));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), kPtzLensType);
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        return;
    }
    // If no entry matches, selected stays CB_ERR and CB_SETCURSEL clears the selection, so
    // ChosenLensEntry later returns its fallback.
    const int want = LensEntryOf(record);
    LRESULT selected = CB_ERR;
    for (const LensTypeEntry& e : kLensTypeEntries) {
        // Wide: the lens names hold degree signs in every language.
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(e.textId)));
        // An entry the combo refused is skipped; the others keep their own item data.
        if (at < 0) continue;
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), e.lensType);
        if (e.lensType == want) selected = at;
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SendMessageW(combo, CB_SETTOPINDEX, 0, 0);
}

INT_PTR CALLBACK CameraPropsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitCameraProps(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case ZCFG_IDC_DELAY_SPIN:
                    // The spin reports through WM_COMMAND with its control id; lParam is passed on
                    // as the notification that decides whether frameDelay is stored.
                    ShowDelay(dialog, lParam);
                    return TRUE;
                case ZCFG_IDC_WEB_PAGE:
                    OpenCameraPage(dialog);
                    return TRUE;
                case IDOK:
                    AcceptCameraProps(dialog);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

int RunCameraProperties(HWND owner) {
    // Returns -1 without a language library, otherwise the dialog's result: 1 after an accepted
    // OK, 0 after Cancel. NewCamera treats anything below 1 as no change.
    if (!g_languageLibrary) return -1;
    return static_cast<int>(FittedDialogBox(g_languageLibrary, ZCFG_DLG_VIDEO2100, owner, CameraPropsDlgProc, 0));
}

INT_PTR CALLBACK NewConfigureDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // New configurations start at 1280×1024 named "New Camera". The 40-character limit
            // matches the 41-byte buffer read on OK.
            SetDlgItemTextA(dialog, ZCFG_IDC_IMAGE_WIDTH, "1280");
            SetDlgItemTextA(dialog, ZCFG_IDC_IMAGE_HEIGHT, "1024");
            SetDlgItemTextA(dialog, ZCFG_IDC_NEW_NAME, "New Camera");
            SendDlgItemMessageA(dialog, ZCFG_IDC_NEW_NAME, EM_LIMITTEXT, 40, 0);
            // The PTZ presentations are defaulted before the lens combo is filled from the same
            // record.
            DefaultPTZPresentation1(&g_currentRecord);
            DefaultPTZPresentation2(&g_currentRecord);
            DefaultPTZPresentation3(&g_currentRecord);
            FillLensTypeCombo(dialog, ZCFG_IDC_NEW_LENS_TYPE, g_currentRecord);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    // The reversed fisheye is stored as what it is: a
                    // fisheye with both flips.
                    const int entry = ChosenLensEntry(dialog, ZCFG_IDC_NEW_LENS_TYPE, 2);
                    g_currentRecord.lensType = entry == kReversedFisheyeEntry ? 2 : entry;
                    if (entry == kReversedFisheyeEntry) g_currentRecord.flipH = g_currentRecord.flipV = 1;
                    const int width = ItemInt(dialog, ZCFG_IDC_IMAGE_WIDTH);
                    const int height = ItemInt(dialog, ZCFG_IDC_IMAGE_HEIGHT);
                    if (!PictureSizeAccepted(width, height)) {
                        MessageBoxA(dialog, kBadPictureSize, "", MB_OK);
                        return TRUE;
                    }
                    char name[41] = "";
                    GetDlgItemTextA(dialog, ZCFG_IDC_NEW_NAME, name, sizeof name);
                    if (!NameAccepted(dialog, name)) return TRUE;
                    // Reached only after both the size and the name have been accepted.
                    ApplyNewConfiguration(&g_currentRecord, width, height, name);
                    EndDialog(dialog, 1);
                    return TRUE;
                }
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return TRUE;
            }
            return FALSE;
        default:
            return LightGreyDialogColor(message, wParam);
    }
}

extern "C" CameraRecord* __stdcall ConfigureCCTV(HWND owner) {
    g_listModified = false;
    if (!ConfigActionAllowed(owner)) return nullptr;
    const int row = RunModelPicker(owner);
    // A row outside the catalogue, including the picker's cancel, returns null before
    // g_currentRecord is touched.
    if (row < 0 || row >= kCameraModelCount) return nullptr;
    g_currentRecord = *DefaultCameraRecord();
    // Unlike NewCamera, there is no fallback to a free id: without a next id, nothing is created.
    if (!NextCameraId(&g_currentRecord)) {
        MessageBoxW(owner, LoadResString(ZCFG_IDS_NO_CAMERA_ID), nullptr, MB_ICONERROR);
        return nullptr;
    }
    g_listModified = true;
    const CameraModel& model = g_cameraModels[row];
    g_chosenTypeCode = model.typeCode;
    // takePort is false, so the HTTP port stays the default record's rather than the model's.
    ApplyCatalogueRow(&g_currentRecord, model, false);
    DefaultPTZPresentation1(&g_currentRecord);
    DefaultPTZPresentation2(&g_currentRecord);
    DefaultPTZPresentation3(&g_currentRecord);
    g_newRecordMode = true;
    if (RunCameraProperties(owner) <= 0) return nullptr;
    // The result is copied into static storage, so the returned pointer outlives the call; the
    // next successful call overwrites it.
    g_cctvResult = g_currentRecord;
    return &g_cctvResult;
}

extern "C" int __stdcall ModifyConfig(HWND owner, CameraRecord* record) {
    // A null record returns 0 without opening anything. The dialog edits a copy in
    // g_currentRecord.
    if (!record || !ConfigActionAllowed(owner)) return 0;
    g_newRecordMode = false;
    g_currentRecord = *record;
    g_chosenTypeCode = g_currentRecord.cameraType;
    const int result = RunCameraProperties(owner);
    // Cancel (and a dialog that could not be shown) leaves the caller's
    // record as it was.
    if (result > 0) *record = g_currentRecord;
    return result;
}

extern "C" CameraRecord* __cdecl DialogConfigure(HWND owner) {
    // g_currentRecord is reset even when the language library is missing and null is returned.
    g_currentRecord = *DefaultCameraRecord();
    if (!g_languageLibrary) return nullptr;
    const INT_PTR result =
        FittedDialogBox(g_languageLibrary, ZCFG_DLG_NEWCONFIGURE, owner, NewConfigureDlgProc, 0);
    if (result <= 0) return nullptr;
    // As with ConfigureCCTV, the pointer refers to static storage that the next accepted call
    // overwrites.
    g_newConfigResult = g_currentRecord;
    return &g_newConfigResult;
}
