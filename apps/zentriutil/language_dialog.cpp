/*
 * Runs the language dialog and the language switch it leads to. FillLanguageList reads the list
 * file, checks each folder's picture and keeps it in a fixed table of 60 entries whose addresses
 * become the list items. DrawLanguageItem paints those items, and ChooseLanguage stores the chosen
 * folder name and the restart flag in g_util. The switch later runs in this order: KeepSwitchTexts
 * before the language libraries are unloaded, then SwitchLanguageFiles (which refuses when a
 * program-folder file is held and otherwise copies with xcopy), then StartProgramAgain. Every
 * failure of the switch is shown in a topmost message box built from the kept texts.
 */
#include "apps/zentriutil/language_dialog.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "apps/zentriutil/center_window.h"
#include "apps/zentriutil/process_runner.h"
#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_texts.h"
#include "resources/zentriutil/zentriutil_ids.h"

namespace {

constexpr char kLanguageListFile[] = "Language.lst";
constexpr char kLanguagePictureFile[] = "Language.di";
// Two minutes (120000 ms) for xcopy; after that RunAndWait does not report an ended run, and the
// copy is reported as unfinished.
constexpr DWORD kCopyTimeoutMs = 2 * 60 * 1000;
constexpr char kLanguageFilePattern[] = "*.r";

// The texts of the switch's messages, kept while the language library is
// unloaded for the copy.
struct KeptText {
    int id;
    std::wstring text;
    bool kept;
};
// One slot per message the switch may show; kept stays false until KeepSwitchTexts fills text, and
// ForgetSwitchTexts sets it false again.
KeptText g_kept[] = {
    {ZUTIL_IDS_LANGUAGE_IN_USE, L"", false}, {ZUTIL_IDS_LANGUAGE_NAME, L"", false},
    {ZUTIL_IDS_LANGUAGE_MISSING, L"", false}, {ZUTIL_IDS_COPY_UNFINISHED, L"", false},
    {ZUTIL_IDS_COPY_ERROR, L"", false},       {ZUTIL_IDS_RESTART_FAILED, L"", false},
};

// Returns the kept copy when there is one, so messages can still be read while the libraries are
// unloaded; otherwise it loads the text as usual.
const wchar_t* SwitchText(int id) {
    for (const KeptText& k : g_kept)
        if (k.id == id && k.kept) return k.text.c_str();
    return LoadResText(id);
}

// Backing store for the list items: each added item carries the address of one of these, so they
// stay in place and hold their pictures while the list can draw.
LanguageEntry g_languages[kLanguageEntryCount];

// Reads at most `limit` bytes of a file; empty when it cannot be opened.
std::vector<uint8_t> ReadFileHead(const char* path, size_t limit) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    bytes.resize(limit);
    const size_t got = std::fread(bytes.data(), 1, limit, f);
    std::fclose(f);
    // fread may return fewer bytes than asked; the vector shrinks to what was read, so a short
    // file gives a short result rather than trailing zeros.
    bytes.resize(got);
    return bytes;
}

void FreeEntry(LanguageEntry* entry) {
    // delete[] of null does nothing, so an entry that was never filled can be freed too; pixels
    // points into picture and is cleared with it.
    delete[] entry->picture;
    entry->picture = nullptr;
    entry->pixels = nullptr;
}

void ChooseLanguage(HWND dialog) {
    HWND list = GetDlgItem(dialog, ZUTIL_IDC_LANGUAGE_LIST);
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // LB_ERR when nothing is selected, for example with an empty list; the dialog then ends
    // without a choice.
    if (selected == LB_ERR) return;
    const auto* entry = reinterpret_cast<const LanguageEntry*>(
        SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    // An item data of LB_ERR means the index was not valid; the name is checked again because it
    // ends up in a path.
    if (!entry || reinterpret_cast<LRESULT>(entry) == LB_ERR || !LanguageFolderNameAccepted(entry->name)) return;
    MessageBoxW(dialog, LoadResText(ZUTIL_IDS_LANGUAGE_HINT), L"!!!", MB_OK);
    // The %s copy truncates to the buffer; restart set to 1 tells the code after the message loop
    // to switch to restartFolder.
    std::snprintf(g_util.restartFolder, sizeof g_util.restartFolder, "%s", entry->name);
    g_util.restart = 1;
}

void ReportSwitchFailure(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), L"!!!", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

// Whether a program holds a file so that it cannot be replaced: opening it
// for writing without sharing is refused as a sharing or lock violation,
// or because the file is mapped (a loaded library).
bool HeldByAProgram(const char* path) {
    // Share mode 0 asks for exclusive access, so any other open handle makes the call fail; a
    // successful open is closed at once without writing.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE)
        return true;
    // A library in use may also refuse writing as access denied; a file
    // that is only read-only is left to the copy, which reports it.
    const DWORD attributes = GetFileAttributesA(path);
    // Example: access denied on a read-only file gives false, because being read-only alone is not
    // holding.
    return error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

void ShowLanguageDialog(HWND owner) {
    // The template comes from the language library g_util.language, so its texts are in the
    // current language; the outcome is read from g_util, not from the return value.
    DialogBoxParamW(g_util.language, L"" ZUTIL_DLG_LANG, owner, LanguageDlgProc, 0);
}

int FillLanguageList(HWND list) {
    char path[MAX_PATH];
    if (!ProgramFilePath(kLanguageListFile, path, sizeof path)) return 0;
    // At most 64 KiB of the list is read; ParseLanguageList would cut longer data there anyway.
    const std::vector<uint8_t> listed = ReadFileHead(path, kLanguageListMaxBytes);
    int used = 0;
    for (const std::string& name : ParseLanguageList(listed.data(), listed.size())) {
        if (used >= kLanguageEntryCount) break;
        char file[MAX_PATH];
        // Example: a folder of "C:\Prog\" and a name "Deutsch" give "C:\Prog\Deutsch\Language.di";
        // a path that would be cut is skipped instead of opened.
        const int n = std::snprintf(file, sizeof file, "%s%s\\%s", g_util.programFolderSlash, name.c_str(),
                                    kLanguagePictureFile);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof file) continue;
        // Reads at most 11144 bytes, the full picture size; LanguagePictureValid needs at least
        // the 1064 bytes of header and colours.
        const std::vector<uint8_t> bytes = ReadFileHead(file, kLanguagePictureBytes);
        if (!LanguagePictureValid(bytes.data(), bytes.size())) continue;
        // used advances only on success, so a rejected name leaves the same slot for the next one;
        // FreeEntry drops a picture left from an earlier fill.
        LanguageEntry& entry = g_languages[used];
        FreeEntry(&entry);
        // Shorter pixel data is padded with zero bytes.
        entry.picture = new (std::nothrow) uint8_t[kLanguagePictureBytes]();
        if (!entry.picture) continue;
        std::memcpy(entry.picture, bytes.data(), bytes.size());
        entry.pixels = entry.picture + kLanguagePixelOffset;
        std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
        // A negative result (LB_ERR or LB_ERRSPACE) means nothing was added, so the picture is
        // freed and the slot is reused.
        const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&entry));
        if (index < 0) {
            FreeEntry(&entry);
            continue;
        }
        ++used;
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    return used;
}

void FreeLanguageList(HWND list) {
    // Every entry the list may point to: an item is never drawn with a
    // freed picture (drawing skips an entry without one).
    for (LanguageEntry& entry : g_languages) FreeEntry(&entry);
    // Repaints the list so that its items are drawn without pictures; WM_DESTROY passes null
    // because the list is going away.
    if (list) InvalidateRect(list, nullptr, TRUE);
}

void DrawLanguageItem(const DRAWITEMSTRUCT* item) {
    // itemID -1 comes with an empty list; a change of focus only is skipped, so no focus rectangle
    // is drawn and the picture is not repainted.
    if (item->itemID == static_cast<UINT>(-1) || item->itemAction == ODA_FOCUS) return;
    FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const auto* entry = reinterpret_cast<const LanguageEntry*>(item->itemData);
    if (!entry || !entry->picture) return;
    // The 40-byte header at the start of the picture and its 256 colours form the BITMAPINFO; the
    // positive height makes the rows bottom-up, so scan 0 is the bottom row and all 40 rows are
    // drawn from pixels.
    SetDIBitsToDevice(item->hDC, item->rcItem.left, item->rcItem.top, kLanguagePictureWidth, kLanguagePictureHeight,
                      0, 0, 0, kLanguagePictureHeight, entry->pixels,
                      reinterpret_cast<const BITMAPINFO*>(entry->picture), DIB_RGB_COLORS);
}

INT_PTR CALLBACK LanguageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowByClientRect(dialog);
        // Filled before the dialog shows; the item size comes from WM_MEASUREITEM.
        FillLanguageList(GetDlgItem(dialog, ZUTIL_IDC_LANGUAGE_LIST));
        return TRUE;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        item->itemWidth = kLanguagePictureWidth;
        item->itemHeight = kLanguagePictureHeight;
        return TRUE;
    }
    case WM_DRAWITEM: DrawLanguageItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            ChooseLanguage(dialog);
            // The dialog ends with 1 even when no valid language was chosen; only g_util.restart
            // tells whether one was.
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    // Frees every picture whichever button closed the dialog; returning FALSE lets the default
    // handling continue.
    case WM_DESTROY: FreeLanguageList(nullptr); return FALSE;
    default: break;
    }
    return FALSE;
}

bool RunAndWait(const char* application, const char* commandLine, DWORD timeoutMs, DWORD* exitCode) {
    // The program folder is the working folder of the started process.
    return Processes().RunHiddenAndWait(application, commandLine, g_util.programFolder, timeoutMs, exitCode);
}

bool CopyLanguageFiles(const char* name) {
    char source[MAX_PATH];
    char target[MAX_PATH];
    char xcopy[MAX_PATH];
    // Length of the system folder without its terminator; it is 0 on failure or when the folder
    // does not fit, and both cases are rejected below.
    const UINT system = GetSystemDirectoryA(xcopy, sizeof xcopy);
    const bool named = LanguageFolderNameAccepted(name ? name : "");
    // s stays -1 for a rejected name, so the single check below covers both cases.
    const int s = named ? std::snprintf(source, sizeof source, "%s%s", g_util.programFolderSlash, name) : -1;
    // "<folder>\." names the program folder also when it is a drive's root.
    const int t = std::snprintf(target, sizeof target, "%s.", g_util.programFolderSlash);
    // The +5 leaves room for the 4 characters of "\*.r" and the terminator appended later, and the
    // +11 for the 10 characters of "\xcopy.exe". Example: a system folder of 19 characters needs
    // 30 characters plus 1 byte.
    if (!named || s <= 0 || static_cast<size_t>(s) + 5 >= sizeof source || t <= 0 ||
        static_cast<size_t>(t) >= sizeof target || system == 0 || system + 11 >= sizeof xcopy) {
        ReportSwitchFailure(SwitchText(ZUTIL_IDS_LANGUAGE_NAME));
        return false;
    }
    // Tested before the pattern is appended, so this looks at the folder itself.
    const DWORD attributes = GetFileAttributesA(source);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ReportSwitchFailure(FormatWithString(SwitchText(ZUTIL_IDS_LANGUAGE_MISSING),
                                             L"The language folder \"%s\" was not found.", WideText(source).c_str()));
        return false;
    }
    std::strcat(xcopy, "\\xcopy.exe");
    char quotedProgram[MAX_PATH + 2];
    char quotedSource[MAX_PATH + 8];
    char quotedTarget[MAX_PATH + 2];
    std::strcat(source, "\\*.r");
    char line[3 * MAX_PATH + 16];
    const bool quoted = QuotePath(xcopy, quotedProgram, sizeof quotedProgram) &&
                        QuotePath(source, quotedSource, sizeof quotedSource) &&
                        QuotePath(target, quotedTarget, sizeof quotedTarget);
    // /Y overwrites existing files without asking; the quotes keep paths that contain blanks as
    // single arguments.
    const int n = quoted ? std::snprintf(line, sizeof line, "%s /Y %s %s", quotedProgram, quotedSource, quotedTarget) : -1;
    DWORD exitCode = 0;
    // xcopy is given by its full path as the application, so no search path can pick another
    // program.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof line || !RunAndWait(xcopy, line, kCopyTimeoutMs, &exitCode)) {
        ReportSwitchFailure(SwitchText(ZUTIL_IDS_COPY_UNFINISHED));
        return false;
    }
    // A nonzero exit code is xcopy's own failure, shown as a number.
    if (exitCode != 0) {
        ReportSwitchFailure(FormatWithNumber(SwitchText(ZUTIL_IDS_COPY_ERROR),
                                             L"The language files could not be copied (error %u).",
                                             static_cast<unsigned>(exitCode)));
        return false;
    }
    return true;
}

void KeepSwitchTexts() {
    for (KeptText& k : g_kept) {
        // Must run while the language library is still loaded; each text is copied into the
        // string, so it outlives the library.
        k.text = LoadResText(k.id);
        k.kept = true;
    }
}

void ForgetSwitchTexts() {
    for (KeptText& k : g_kept) {
        k.text.clear();
        k.kept = false;
    }
}

bool LanguageFilesHeld(const char* name, std::string* held) {
    if (held) held->clear();
    // With no name or no program folder there is nothing to check, so the answer is false.
    if (!name || !LanguageFolderNameAccepted(name) || !g_util.programFolderSlash[0]) return false;
    char pattern[MAX_PATH];
    const int n = std::snprintf(pattern, sizeof pattern, "%s%s\\%s", g_util.programFolderSlash, name,
                                kLanguageFilePattern);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof pattern) return false;
    WIN32_FIND_DATAA found;
    // Lists the language folder's .r files; each is looked up under the same name in the program
    // folder, where the copy would overwrite it.
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char target[MAX_PATH];
        if (!ProgramFilePath(found.cFileName, target, sizeof target)) continue;
        // A file not yet in the program folder cannot be held; the copy creates it.
        if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) continue;
        if (HeldByAProgram(target)) {
            if (held) *held = found.cFileName;
            any = true;
        }
    } while (!any && FindNextFileA(search, &found));
    FindClose(search);
    return any;
}

bool SwitchLanguageFiles(const char* name) {
    std::string held;
    // Checked first, so that a held file stops the switch before any file is replaced.
    if (LanguageFilesHeld(name, &held)) {
        ReportSwitchFailure(FormatWithString(SwitchText(ZUTIL_IDS_LANGUAGE_IN_USE),
                                             L"Another program is using the language file \"%s\".",
                                             WideText(held.c_str()).c_str()));
        return false;
    }
    return CopyLanguageFiles(name);
}

bool StartProgramAgain() {
    char path[MAX_PATH];
    char line[MAX_PATH + 2];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // n equal to the buffer size means the path was cut, so it is refused as well; the quoted path
    // alone is the command line, so the new instance gets no arguments.
    if (n == 0 || n >= sizeof path || !QuotePath(path, line, sizeof line) ||
        !Processes().Start(path, line, g_util.programFolder)) {
        ReportSwitchFailure(FormatWithString(SwitchText(ZUTIL_IDS_RESTART_FAILED),
                                             L"The program \"%s\" could not be started again.",
                                             WideText(n > 0 && n < sizeof path ? path : "ZentriUtil.exe").c_str()));
        return false;
    }
    return true;
}
