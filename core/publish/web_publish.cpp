#include "core/publish/web_publish.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/publish/web_page.h"
#include "core/startup/module_folder.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_lists.h"
#include "core/view/camera_store.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/protected_actions.h"
#include "core/view/record_text.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

constexpr size_t kCopyBlock = 30000;
constexpr int kSpinMinimum = kWebPageMinSide / 4;
constexpr int kSpinMaximum = kWebPageMaxSide / 4;

// The page size, kept between openings of the dialog (not saved).
int g_webPageWidth = 0;
int g_webPageHeight = 0;
// The chosen page path.
char g_webPagePath[MAX_PATH] = "";

void SetDefaultPageSize() {
    if (g_webPageWidth == 0 || g_webPageHeight == 0) {
        g_webPageWidth = kWebPageDefaultWidth;
        g_webPageHeight = kWebPageDefaultHeight;
    }
}

bool WriteAll(std::FILE* file, const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// Two names of one existing file (case, "..", short names all resolved by
// the system's own comparison of the opened files).
bool SameFile(const char* a, const char* b) {
    HANDLE fa = CreateFileA(a, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
    if (fa == INVALID_HANDLE_VALUE) return false;
    HANDLE fb = CreateFileA(b, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
    bool same = false;
    if (fb != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION ia, ib;
        same = GetFileInformationByHandle(fa, &ia) && GetFileInformationByHandle(fb, &ib) &&
               ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
        CloseHandle(fb);
    }
    CloseHandle(fa);
    if (same) return true;
    // Wine gives no file index on some file systems: compare full names too.
    char fullA[MAX_PATH], fullB[MAX_PATH];
    return GetFullPathNameA(a, MAX_PATH, fullA, nullptr) && GetFullPathNameA(b, MAX_PATH, fullB, nullptr) &&
           lstrcmpiA(fullA, fullB) == 0;
}

void ShowPageSize(HWND dialog) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", g_webPageWidth);
    SetDlgItemTextA(dialog, Z360_IDC_SPIN_A_TEXT, text);
    std::snprintf(text, sizeof text, "%d", g_webPageHeight);
    SetDlgItemTextA(dialog, Z360_IDC_SPIN_B_TEXT, text);
}

void InitWebDialog(HWND dialog) {
    SetDefaultPageSize();
    FillWebCameraList(dialog);
    SendDlgItemMessageA(dialog, Z360_IDC_CAMERA_LIST, LB_SETCURSEL, 0, 0);
    SetDlgItemTextA(dialog, Z360_IDC_SPIN_OVAL_TEXT, "HTML File");
    for (const auto& [spin, value] : {std::pair{Z360_IDC_SPIN_A, g_webPageWidth / 4},
                                      std::pair{Z360_IDC_SPIN_B, g_webPageHeight / 4}}) {
        SendDlgItemMessageA(dialog, spin, WM_SPIN_SETRANGE, 0, MAKELPARAM(kSpinMinimum, kSpinMaximum));
        SendDlgItemMessageA(dialog, spin, WM_SPIN_SETVALUE, static_cast<WPARAM>(value), 1);
    }
    ShowPageSize(dialog);
    CheckDlgButton(dialog, Z360_IDC_WEB_KEEP_PASSWORD, BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, Z360_IDC_WEB_GENERATE), FALSE);
}

void OnSpin(HWND dialog, int spin) {
    const int value = static_cast<int>(SendDlgItemMessageA(dialog, spin, WM_SPIN_GETVALUE, 0, 0));
    (spin == Z360_IDC_SPIN_A ? g_webPageWidth : g_webPageHeight) = value * 4;
    ShowPageSize(dialog);
}

void OnChooseFile(HWND dialog) {
    static const char kFilter[] = "HTML Files(*.html)\0*.html;\0";
    if (const char* path = ChooseWebPageName(dialog, "Create HTML Web Page", "html", kFilter)) {
        SetDlgItemTextA(dialog, Z360_IDC_SPIN_OVAL_TEXT, path);
        EnableWindow(GetDlgItem(dialog, Z360_IDC_WEB_GENERATE), TRUE);
    }
}

// Keeping the password is the operator's explicit choice, after a warning.
void OnKeepPassword(HWND dialog) {
    if (IsDlgButtonChecked(dialog, Z360_IDC_WEB_KEEP_PASSWORD) != BST_CHECKED) return;
    if (MessageBoxW(dialog, LoadResString(Z360_IDS_WEB_PASSWORD_WARNING), LoadResString2(Z360_IDS_TITLE),
                    MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        CheckDlgButton(dialog, Z360_IDC_WEB_KEEP_PASSWORD, BST_UNCHECKED);
}

void OnGenerate(HWND dialog) {
    HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR || !g_webPagePath[0]) return;
    const LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
    if (data == LB_ERR || data == 0) return;
    const auto* slot = reinterpret_cast<const StoreSlot*>(data);

    WebPageOptions options;
    options.pagePath = g_webPagePath;
    options.width = g_webPageWidth;
    options.height = g_webPageHeight;
    options.keepPassword = IsDlgButtonChecked(dialog, Z360_IDC_WEB_KEEP_PASSWORD) == BST_CHECKED;
    if (!WriteWebPage(dialog, slot->record, options)) {
        MessageBoxW(dialog, LoadResString(Z360_IDS_PUBLISH_FAILED), LoadResString2(Z360_IDS_TITLE),
                    MB_OK | MB_ICONERROR);
        return;
    }
    if (MessageBoxW(dialog, LoadResString(Z360_IDS_PAGE_CREATED), L"OK", MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    WebPageNames names;
    if (MakeWebPageNames(g_webPagePath, &names))
        ShellExecuteA(dialog, nullptr, names.pagePath.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

int CopyFileChunked(const char* source, const char* destination) {
    // Creating the destination first would empty a source of the same name.
    if (SameFile(source, destination)) return 1;
    // Without a source nothing is created: no empty cabinet beside a page.
    std::FILE* in = std::fopen(source, "rb");
    if (!in) return 0;
    std::FILE* out = std::fopen(destination, "wb");
    char* block = out ? new (std::nothrow) char[kCopyBlock] : nullptr;
    bool ok = block != nullptr;
    while (ok) {
        const size_t got = std::fread(block, 1, kCopyBlock, in);
        if (got == 0) {
            ok = !std::ferror(in);
            break;
        }
        ok = WriteAll(out, block, got);
    }
    delete[] block;
    std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    // A copy that failed half way is no copy.
    if (!ok && out) std::remove(destination);
    return ok ? 1 : 0;
}

int WriteWebPage(HWND owner, const CameraRecord& record, const WebPageOptions& options) {
    WebPageNames names;
    if (!options.pagePath || !MakeWebPageNames(options.pagePath, &names)) return 0;
    char cabinet[MAX_PATH];
    const bool haveCabinet = ModuleFilePath(kControlCabinet, cabinet, sizeof cabinet);
    const std::string cabinetCopy = names.folder + "\\" + kControlCabinet;
    // Two of the files written under one name would leave the first one
    // overwritten by the second: refused before anything is written, by
    // name and, for files already there, by what the file system says (a
    // short name is another name of the same file).
    const char* page = names.pagePath.c_str();
    if (!WebPageNamesDistinct(names) || SameFile(page, names.cctvPath.c_str()) || SameFile(page, cabinetCopy.c_str()) ||
        (haveCabinet && SameFile(page, cabinet))) {
        MessageBoxW(owner, LoadResString(Z360_IDS_WEB_NAME_TAKEN), LoadResString2(Z360_IDS_TITLE),
                    MB_OK | MB_ICONERROR);
        return 0;
    }

    std::FILE* pageFile = std::fopen(page, "wb+");
    if (!pageFile) {
        MessageBoxA(owner, page, "File Create Fail !!", MB_OK | MB_ICONERROR);
        return 0;
    }
    const std::string text = BuildWebPageText(options.width, options.height, names.baseName);
    const bool pageWritten = WriteAll(pageFile, text.data(), text.size());
    if (std::fclose(pageFile) != 0 || !pageWritten) return 0;

    std::FILE* cctv = std::fopen(names.cctvPath.c_str(), "wb+");
    if (!cctv) {
        MessageBoxA(owner, "File Create Fail !!!", names.cctvPath.c_str(), MB_OK | MB_ICONERROR);
        return 0;
    }
    CameraRecord published = StoredForm(record);
    if (!options.keepPassword) std::memset(published.password, 0, sizeof published.password);
    // Whoever imports the file gets the camera, not this machine's event library.
    DisarmEventLibrary(published);
    const bool cctvWritten = WriteAll(cctv, &published, sizeof published);
    if (std::fclose(cctv) != 0 || !cctvWritten) return 0;

    if (haveCabinet) CopyFileChunked(cabinet, cabinetCopy.c_str());
    return 1;
}

int FillWebCameraList(HWND dialog) {
    HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
    ChangeToModuleSubdir(".");
    std::FILE* store = std::fopen(kCameraStoreFile, "rb");
    if (!store) {
        MessageBoxW(dialog, LoadResString(Z360_IDS_NO_CONFIG), L"???", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    long length = 0;
    if (std::fseek(store, 0, SEEK_END) == 0) length = std::ftell(store);
    const int count = StoreSlotCount(length);
    int added = 0;
    for (int i = 0; i < count; ++i) {
        auto* slot = new (std::nothrow) StoreSlot{};
        if (!slot) break;
        if (!ReadStoreSlot(store, length, i, slot)) {
            delete slot;
            break;
        }
        char text[sizeof slot->record.location + 1];
        CopyFieldText(text, slot->record.location);
        const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (index == LB_ERR || index == LB_ERRSPACE) {
            delete slot;
            continue;
        }
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(slot));
        ++added;
    }
    std::fclose(store);
    return added;
}

const char* ChooseWebPageName(HWND owner, const char* title, const char* defaultExtension, const char* filter) {
    g_webPagePath[0] = '\0';
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = g_webPagePath;
    ofn.nMaxFile = sizeof g_webPagePath;
    ofn.lpstrInitialDir = "\\";
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = defaultExtension;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn) || !g_webPagePath[0]) {
        g_webPagePath[0] = '\0';
        return nullptr;
    }
    return g_webPagePath;
}

INT_PTR CALLBACK WebPageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (const INT_PTR brush = LightGreyDialogColor(message, wParam)) return brush;
    switch (message) {
        case WM_INITDIALOG: InitWebDialog(dialog); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case Z360_IDC_SPIN_A:
                case Z360_IDC_SPIN_B: OnSpin(dialog, LOWORD(wParam)); return TRUE;
                case Z360_IDC_WEB_CHOOSE_FILE: OnChooseFile(dialog); return TRUE;
                case Z360_IDC_WEB_KEEP_PASSWORD:
                    if (HIWORD(wParam) == BN_CLICKED) OnKeepPassword(dialog);
                    return TRUE;
                case Z360_IDC_WEB_GENERATE: OnGenerate(dialog); return TRUE;
                case IDCANCEL:
                case Z360_IDC_EXIT: EndDialog(dialog, -1); return TRUE;
                default: break;
            }
            break;
        case WM_DESTROY: FreeCameraListItems(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST)); break;
        default: break;
    }
    return FALSE;
}

extern "C" INT_PTR __stdcall GenerateWebPage(HWND owner) {
    EnsureHalvornikStarted();
    if (!g_languageLibrary) return -1;
    // A published page shows a camera to whoever opens it.
    if (!ProtectedActionAllowed(owner)) return -1;
    return FittedDialogBox(g_languageLibrary, Z360_DLG_WEB, owner, WebPageDlgProc, 0);
}
