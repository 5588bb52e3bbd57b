#include "core/publish/web_publish.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/publish/web_page.h"
#include "core/startup/module_folder.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/storage/backup_copy.h"
#include "core/storage/file_errors.h"
#include "core/storage/part_files.h"
#include "core/view/camera_lists.h"
#include "core/view/camera_store.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/protected_actions.h"
#include "core/view/replace_question.h"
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
// The files at the names a publish of the chosen page writes that the
// operator let it replace: the page and its ".cctv" file that were there
// when asked (by the save dialog or after it), a cabinet copy of other
// bytes when asked. A file that comes to one of those names later stays.
struct Replacing {
    bool page = false;
    bool cctv = false;
    bool cabinet = false;
};
Replacing g_replacing;

// Why the last publish failed: the file and what the system said.
struct PublishFailure {
    DWORD error = 0;
    std::string file;
};
PublishFailure g_failure;

void SetDefaultPageSize() {
    if (g_webPageWidth == 0 || g_webPageHeight == 0) {
        g_webPageWidth = kWebPageDefaultWidth;
        g_webPageHeight = kWebPageDefaultHeight;
    }
}

// The control's cabinet beside the core library, when there is one.
bool CabinetSource(char (&path)[MAX_PATH]) {
    return ModuleFilePath(kControlCabinet, path, sizeof path) && IsFile(path);
}

// True when the file at copy is another file than the cabinet and holds
// other bytes: replacing it would change it.
bool OtherThanCabinet(const char* cabinet, const std::string& copy) {
    return IsFile(copy) && !SameFile(cabinet, copy.c_str()) && !FilesEqual(cabinet, copy.c_str());
}

// Asks about the files a publish of the chosen page writes at names the
// save dialog did not name, and notes what the operator lets it replace.
// IDYES, or the answer that ends the choice (IDNO, IDCANCEL).
int AskAboutFilesBeside(HWND owner, const char* title) {
    WebPageNames names;
    // A path that names no page is refused when the page is written.
    if (!MakeWebPageNames(g_webPagePath, &names)) return IDYES;
    const std::string chosen = g_webPagePath;
    const std::wstring caption = WidenAnsi(title);
    const bool pageThere = IsFile(names.pagePath);
    const bool cctvThere = IsFile(names.cctvPath);
    char cabinet[MAX_PATH];
    const std::string cabinetCopy = names.folder + "\\" + kControlCabinet;
    const bool otherCabinet = CabinetSource(cabinet) && OtherThanCabinet(cabinet, cabinetCopy);
    // The page is the dialog's (asked there) or one ".html" was appended
    // to; the ".cctv" file of a page being replaced is that page's own.
    const std::string* asked[] = {&names.pagePath, pageThere ? nullptr : &names.cctvPath,
                                  otherCabinet ? &cabinetCopy : nullptr};
    for (const std::string* written : asked) {
        if (!written) continue;
        const int answer = AskAboutUnnamedFile(owner, chosen, *written, caption.c_str());
        if (answer != IDYES) return answer;
    }
    g_replacing = Replacing{pageThere, cctvThere, otherCabinet};
    return IDYES;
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
    options.replacePage = g_replacing.page;
    options.replaceCctv = g_replacing.cctv;
    options.replaceCabinet = g_replacing.cabinet;
    WebPageNames names;
    MakeWebPageNames(g_webPagePath, &names);
    if (!WriteWebPage(dialog, slot->record, options)) {
        const std::wstring text = std::wstring(LoadResString(Z360_IDS_PUBLISH_FAILED)) + LastWebPageFailure();
        MessageBoxW(dialog, text.c_str(), LoadResString2(Z360_IDS_TITLE), MB_OK | MB_ICONERROR);
        return;
    }
    // The page and its ".cctv" file are this dialog's own now: written
    // again, they are replaced.
    g_replacing.page = g_replacing.cctv = true;
    if (MessageBoxW(dialog, LoadResString(Z360_IDS_PAGE_CREATED), L"OK", MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    if (!names.pagePath.empty())
        ShellExecuteA(dialog, nullptr, names.pagePath.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// A file of a publish: written whole under a part name beside its name,
// and put in place once every file of the publish is whole.
struct PublishedFile {
    std::string path;
    bool mayReplace = false;
    PartBeside part;
};

// What failed: the file, what the system said, and whether the file could
// not be made at all (its part, or at its name).
struct FileFault {
    DWORD error = 0;
    std::string file;
    bool creating = false;
};

// Writes the bytes into a part beside the file's name.
FileFault WritePart(PublishedFile* file, const void* data, size_t size) {
    if (const DWORD error = file->part.Reserve(file->path)) return FileFault{error, file->path, true};
    HANDLE out = CreatePart(file->part);
    if (out == INVALID_HANDLE_VALUE) return FileFault{GetLastError(), file->path, true};
    return FileFault{FinishWriting(out, WriteBytes(out, data, size)), file->path, false};
}

// Copies source into a part beside destination in 30,000-byte blocks.
FileFault CopyIntoPart(const char* source, const std::string& destination, PartBeside* part) {
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr);
    if (in == INVALID_HANDLE_VALUE) return FileFault{GetLastError(), source, false};
    FileFault fault{part->Reserve(destination), destination, true};
    HANDLE out = fault.error ? INVALID_HANDLE_VALUE : CreatePart(*part);
    if (!fault.error && out == INVALID_HANDLE_VALUE) fault.error = GetLastError();
    if (!fault.error) {
        CopyFailure failure;
        CopyOpenFile(in, out, kCopyBlock, [](DWORD) { return true; }, &failure);
        const std::string failed = failure.reading ? std::string(source) : destination;
        fault = FileFault{FinishWriting(out, failure.error), failed, false};
    }
    CloseHandle(in);
    return fault;
}

// A file at the name that the publish may not replace: it stays, and the
// publish ends saying so.
FileFault Unreplaceable(const PublishedFile& file) {
    const bool there = GetFileAttributesA(file.path.c_str()) != INVALID_FILE_ATTRIBUTES;
    return FileFault{there && !file.mayReplace ? DWORD(ERROR_ALREADY_EXISTS) : 0, file.path, true};
}

// The part takes the file's name.
FileFault PutInPlace(const PublishedFile& file) {
    return FileFault{PutPartInPlace(file.part, file.path, file.mayReplace), file.path, true};
}

// Notes the failure and, for the page or its ".cctv" file that cannot be
// made, says so at once as their own message boxes do, with the file and
// the system's words. 0.
int Fail(HWND owner, const FileFault& fault, const WebPageNames& names) {
    g_failure = PublishFailure{fault.error, fault.file};
    if (!fault.creating) return 0;
    const std::wstring why = DescribeFileError(fault.error, fault.file.c_str());
    if (fault.file == names.pagePath) {
        MessageBoxW(owner, why.c_str(), L"File Create Fail !!", MB_OK | MB_ICONERROR);
    } else if (fault.file == names.cctvPath) {
        const std::wstring text = L"File Create Fail !!!\n\n" + why;
        MessageBoxW(owner, text.c_str(), WidenAnsi(fault.file.c_str()).c_str(), MB_OK | MB_ICONERROR);
    }
    return 0;
}

}  // namespace

std::wstring LastWebPageFailure() {
    if (!g_failure.error) return {};
    return L"\n\n" + DescribeFileError(g_failure.error, g_failure.file.c_str());
}

int CopyFileChunked(const char* source, const char* destination) {
    // A file is its own copy.
    if (SameFile(source, destination)) return 1;
    PartBeside part;
    return CopyIntoPart(source, destination, &part).error == 0 && PutPartInPlace(part, destination, true) == 0 ? 1 : 0;
}

int WriteWebPage(HWND owner, const CameraRecord& record, const WebPageOptions& options) {
    g_failure = PublishFailure{};
    WebPageNames names;
    if (!options.pagePath || !MakeWebPageNames(options.pagePath, &names)) return 0;
    // Made before any message box: the caller's record may go meanwhile.
    const std::string text = BuildWebPageText(options.width, options.height, names.baseName);
    CameraRecord published = StoredForm(record);
    if (!options.keepPassword) std::memset(published.password, 0, sizeof published.password);
    // Whoever imports the file gets the camera, not this machine's event library.
    DisarmEventLibrary(published);

    char cabinet[MAX_PATH];
    const bool haveCabinet = CabinetSource(cabinet);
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

    PublishedFile pageFile{names.pagePath, options.replacePage}, cctvFile{names.cctvPath, options.replaceCctv},
        cabinetFile{cabinetCopy, options.replaceCabinet};
    // Not when the folder holds the cabinet's bytes already (or is the
    // core's own).
    const bool copyCabinet = haveCabinet && !SameFile(cabinet, cabinetCopy.c_str()) &&
                             (!IsFile(cabinetCopy) || OtherThanCabinet(cabinet, cabinetCopy));
    std::vector<PublishedFile*> files = {&pageFile, &cctvFile};
    if (copyCabinet) files.push_back(&cabinetFile);
    for (const PublishedFile* file : files)
        if (const FileFault refused = Unreplaceable(*file); refused.error) return Fail(owner, refused, names);

    // Parts of publishes into this folder that ended on the way (their
    // process killed).
    ClearLeftParts(names.folder, names.pagePath.substr(names.pagePath.rfind('.')).c_str());
    ClearLeftParts(names.folder, ".cctv");
    if (copyCabinet) ClearLeftParts(names.folder, ".cab");

    // All whole beside their names first...
    FileFault fault = WritePart(&pageFile, text.data(), text.size());
    if (!fault.error) fault = WritePart(&cctvFile, &published, sizeof published);
    if (!fault.error && copyCabinet) fault = CopyIntoPart(cabinet, cabinetCopy, &cabinetFile.part);
    if (fault.error) return Fail(owner, fault, names);
    // ...then in place, the page last: no page is there without what it
    // shows. A file that came to a name meanwhile stays.
    for (const PublishedFile* file : files)
        if (const FileFault late = Unreplaceable(*file); late.error) return Fail(owner, late, names);
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (const FileFault moved = PutInPlace(**it); moved.error) return Fail(owner, moved, names);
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
    g_replacing = Replacing{};
    for (;;) {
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
        int answer = IDCANCEL;
        if (GetSaveFileNameA(&ofn) && g_webPagePath[0]) answer = AskAboutFilesBeside(owner, title);
        // No opens the dialog again with the name, as the dialog's own
        // question does.
        if (answer == IDNO) continue;
        if (answer == IDYES) return g_webPagePath;
        g_webPagePath[0] = '\0';
        return nullptr;
    }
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
