#include "core/storage/packs.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dvr/dvr_file_dialog.h"
#include "core/dvr/dvr_list.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/storage/pack_names.h"
#include "core/storage/pack_seams.h"
#include "core/view/protected_actions.h"
#include "core/view/view_context.h"
#include "resources/text_format.h"
#include "resources/zentri360/zentri360_ids.h"

#ifndef ZENTRI_MAKER_WEB
#define ZENTRI_MAKER_WEB "http://www.zentri360.example"
#endif
#ifndef ZENTRI_MAKER_MAIL
#define ZENTRI_MAKER_MAIL "mailto:support@zentri360.example"
#endif

PackingListEntry g_packEntries[kMaxPackEntries];
int g_packEntryCount = 0;
char g_packSourcePath[MAX_PATH] = "";

namespace {

constexpr char kProductWord[] = "Zentri";
constexpr size_t kCopyChunk = 1 << 20;

std::string g_workFolder;
PackNames g_names;
bool g_lastCancelled = false;
PackFileChooser g_chooser = nullptr;
PackProcessRunner* g_runner = nullptr;

class WinProcessRunner : public PackProcessRunner {
public:
    int Run(const char* program, const char* commandLine, const char* folder, int showState, DWORD* exitCode) override {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(showState);
        PROCESS_INFORMATION pi{};
        std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
        if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, HIGH_PRIORITY_CLASS, nullptr, folder, &si,
                            &pi))
            return 0;
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 1;
        if (!GetExitCodeProcess(pi.hProcess, &code)) code = 1;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (exitCode) *exitCode = code;
        return 1;
    }
};

PackProcessRunner* Runner() { return g_runner ? g_runner : DefaultPackProcessRunner(); }

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ModuleFile(const char* name) {
    char path[MAX_PATH * 2];
    return ModuleFilePath(name, path, sizeof path) ? std::string(path) : std::string();
}

// A new, empty folder of this pack's own under the temporary folder.
bool MakeWorkFolder() {
    char base[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n >= sizeof base) return false;
    DWORD serial = GetTickCount() ^ (GetCurrentProcessId() << 12);
    for (int attempt = 0; attempt < 1000; ++attempt, ++serial) {
        char folder[MAX_PATH + 32];
        std::snprintf(folder, sizeof folder, "%sZentriPack%08lx", base, static_cast<unsigned long>(serial));
        // Creating the folder is what reserves its name; one that exists
        // already belongs to someone else and is never used.
        if (CreateDirectoryA(folder, nullptr)) {
            g_workFolder = folder;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

bool EnterWorkFile(const char* name) {
    if (g_packEntryCount >= kMaxPackEntries) return false;
    PackingListEntry& e = g_packEntries[g_packEntryCount];
    std::memset(&e, 0, sizeof e);
    lstrcpynA(e.path, name, sizeof e.path);
    e.deleteAfterPacking = 1;
    ++g_packEntryCount;
    return true;
}

// Writes the list file: the packed file's name, no line end.
bool WriteListFile(const char* listName, const std::string& packedName) {
    const std::string path = g_workFolder + "\\" + listName;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(f, packedName.data(), static_cast<DWORD>(packedName.size()), &written, nullptr) &&
                    written == packedName.size();
    CloseHandle(f);
    if (!ok) DeleteFileA(path.c_str());
    return ok && EnterWorkFile(listName);
}

// A file name that the pack can carry and its player find: no folder, no
// characters Windows refuses, no quote for the command line.
bool IsPackableName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() >= MAX_PATH - 20) return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
    return name.back() != '.' && name.back() != ' ';
}

// Holds the mouse and shows the wait cursor while a pack runs.
class BusyPointer {
public:
    BusyPointer() {
        if (g_frameWindow && IsWindow(g_frameWindow)) SetCapture(g_frameWindow);
        previous_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    }
    ~BusyPointer() {
        ReleaseCapture();
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        (void)previous_;
    }

private:
    HCURSOR previous_;
};

enum class PackOutcome { kDone, kFailed, kCancelled };

PackOutcome BuildPack(HWND owner, const std::string& source, bool snapshot, bool pictureLoader) {
    g_packEntryCount = 0;
    g_workFolder.clear();
    g_lastCancelled = false;
    const char* chosen = ChoosePackFileName(owner);
    if (!chosen || !chosen[0]) {
        g_lastCancelled = true;
        return PackOutcome::kCancelled;
    }
    const std::string chosenPath = chosen;  // the chooser's buffer may be reused
    const std::string packedName = PackFileName(source);
    // A recording or picture that is not there (or not a plain file) makes
    // no pack: a pack without it would carry nothing to play.
    if (!IsFile(source) || !IsPackableName(packedName)) return PackOutcome::kFailed;

    BusyPointer busy;
    if (!MakeWorkFolder()) return PackOutcome::kFailed;
    SetPackNames(chosenPath.c_str());
    bool ok = true;
    for (const PackFileRow& row : PackFileTable(snapshot, pictureLoader)) {
        switch (row.item) {
        case PackItem::kModuleFile: {
            const std::string from = ModuleFile(row.name);
            if (!from.empty() && IsFile(from)) AddPackFile(from.c_str(), row.name);
            break;
        }
        case PackItem::kPlayer: {
            const std::string from = ModuleFile(row.name);
            ok = ok && !from.empty() && AddPackFile(from.c_str(), row.name);
            break;
        }
        case PackItem::kPackedFile: ok = ok && AddPackFile(source.c_str(), packedName.c_str()); break;
        case PackItem::kListFile: ok = ok && WriteListFile(row.name, packedName); break;
        }
        if (!ok) break;
    }
    // makesfx takes the icon from the work folder; a snapshot pack does not
    // carry it.
    if (ok && snapshot) {
        const std::string icon = ModuleFile(kPackIcon);
        if (!icon.empty() && IsFile(icon)) CopyFileA(icon.c_str(), (g_workFolder + "\\" + kPackIcon).c_str(), TRUE);
    }
    ok = ok && RunPackTools(snapshot ? 1 : 0);
    // The finished program replaces the chosen file only now.
    ok = ok && MoveFileExA(g_names.buildPath.c_str(), g_names.programPath.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
    DeletePackTempFiles();
    return ok ? PackOutcome::kDone : PackOutcome::kFailed;
}

void ReportPack(HWND owner, PackOutcome outcome) {
    if (outcome == PackOutcome::kCancelled) return;
    if (outcome == PackOutcome::kDone) {
        MessageBoxW(owner, LoadResString(Z360_IDS_EXPORT_OK), L"OK", MB_OK | MB_ICONINFORMATION);
    } else {
        MessageBoxW(owner, LoadResString(Z360_IDS_EXPORT_FAILED), nullptr, MB_OK | MB_ICONERROR);
    }
}

std::string FormatTitle() {
    const char* format = zentri::FormatOrBuiltIn(LoadResStringA(Z360_IDS_PLAYER_TITLE), "s", "%sDVR Player");
    char title[500];
    const std::string word = std::string(kProductWord) + " ";
    std::snprintf(title, sizeof title, format, word.c_str());
    return title;
}

std::string FormatIntro() {
    const char* format = zentri::FormatOrBuiltIn(LoadResStringA(Z360_IDS_ABOUT), "s s s s",
                                                 "%s360 Surveillance\n\nPanoramic video surveillance by %s.\nWeb: %s\nMail: %s");
    char intro[500];
    std::snprintf(intro, sizeof intro, format, kProductWord, kProductWord, ZENTRI_MAKER_WEB, ZENTRI_MAKER_MAIL);
    return intro;
}

}  // namespace

PackProcessRunner* DefaultPackProcessRunner() {
    static WinProcessRunner runner;
    return &runner;
}

void SetPackProcessRunner(PackProcessRunner* runner) { g_runner = runner; }
void SetPackFileChooser(PackFileChooser chooser) { g_chooser = chooser; }
bool LastPackCancelled() { return g_lastCancelled; }
const std::string& PackWorkFolder() { return g_workFolder; }
const std::string& PackZipPath() { return g_names.zipPath; }
const std::string& PackProgramPath() { return g_names.programPath; }
const std::string& PackBuildPath() { return g_names.buildPath; }

const char* ChoosePackFileName(HWND owner) {
    if (g_chooser) return g_chooser(owner);
    static char path[200];
    path[0] = '\0';
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "Windows Exe File *.exe\0*.exe\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrDefExt = "exe";
    ofn.lpstrTitle = LoadResStringA(Z360_IDS_PACK_DVR);
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    return GetSaveFileNameA(&ofn) ? path : nullptr;
}

int AddPackFile(const char* source, const char* name) { return CopyPackFile(source, name); }

int CopyPackFile(const char* source, const char* name) {
    if (g_workFolder.empty() || !source || !name || !IsPackableName(name)) return 0;
    const std::string target = g_workFolder + "\\" + name;
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return 0;
    // A name taken already in the fresh folder means two entries of one
    // name: the second is refused, never packed from the first's bytes.
    HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return 0;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyChunk]);
    LARGE_INTEGER size{};
    bool ok = buffer && GetFileSizeEx(in, &size);
    uint64_t copied = 0;
    while (ok) {
        DWORD got = 0, written = 0;
        if (!ReadFile(in, buffer.get(), static_cast<DWORD>(kCopyChunk), &got, nullptr)) ok = false;
        if (!ok || got == 0) break;
        ok = WriteFile(out, buffer.get(), got, &written, nullptr) && written == got;
        copied += got;
    }
    // A recording may grow while it is copied, never shrink.
    ok = ok && copied >= static_cast<uint64_t>(size.QuadPart);
    CloseHandle(in);
    CloseHandle(out);
    if (!ok) {
        DeleteFileA(target.c_str());
        return 0;
    }
    return EnterWorkFile(name) ? 1 : 0;
}

void SetPackNames(const char* chosenPath) { g_names = MakePackNames(chosenPath ? chosenPath : "", g_workFolder); }

int RunPackTools(int snapshot) {
    std::vector<std::string> entries;
    for (int i = 0; i < g_packEntryCount; ++i) entries.push_back(g_packEntries[i].path);
    const std::string zipCommand = BuildZipCommand(g_names.zipPath, entries);
    DWORD exitCode = 1;
    const std::string zipTool = ModuleFile(kZipTool) + ".exe";
    if (!Runner()->Run(zipTool.c_str(), zipCommand.c_str(), g_workFolder.c_str(), SW_HIDE, &exitCode)) return 0;
    Sleep(100);
    if (exitCode != 0 || !IsFile(g_names.zipPath)) return 0;
    EnterWorkFile(PackFileName(g_names.zipPath).c_str());

    const std::string sfxCommand =
        BuildSfxCommand(g_names.zipPath, g_names.buildPath, snapshot != 0, FormatTitle(), FormatIntro(), ZENTRI_MAKER_WEB);
    const std::string sfxTool = ModuleFile(kSfxTool) + ".exe";
    exitCode = 1;
    if (!Runner()->Run(sfxTool.c_str(), sfxCommand.c_str(), g_workFolder.c_str(), SW_HIDE, &exitCode)) return 0;
    return exitCode == 0 && IsFile(g_names.buildPath) ? 1 : 0;
}

void DeletePackTempFiles() {
    if (g_workFolder.empty()) return;
    for (int i = 0; i < g_packEntryCount; ++i)
        if (g_packEntries[i].deleteAfterPacking) DeleteFileA((g_workFolder + "\\" + g_packEntries[i].path).c_str());
    // Whatever else the tools left there (the unmoved program, the icon).
    RemoveTree(g_workFolder);
}

int RunAndWait(const char* program, const char* commandLine, const char* folder, int showState, DWORD* exitCode) {
    return Runner()->Run(program, commandLine, folder, showState, exitCode);
}

int PackDVRFile(HWND owner) {
    return BuildPack(owner, g_packSourcePath, false, false) == PackOutcome::kDone ? 1 : 0;
}

int PackSnapshots(ViewContext* view, HWND owner) {
    if (!view) return 0;
    // Taken before the prompt, whose message loop may close the window.
    const std::string picture(view->picturePath, strnlen(view->picturePath, sizeof view->picturePath));
    const bool pictureLoader = view->pictureMode == 1;
    // A pack is shown to others: asked for first while "Protected" is on.
    if (!ProtectedActionAllowed(owner)) return 0;
    const PackOutcome outcome = BuildPack(owner, picture, true, pictureLoader);
    ReportPack(owner, outcome);
    return outcome == PackOutcome::kDone ? 1 : 0;
}

void PackSelectedDVRFile(HWND owner) {
    if (!g_dvrFileDialog) return;
    HWND list = GetDlgItem(g_dvrFileDialog, Z360_IDC_DVRFILE_LIST);
    const LRESULT index = list ? SendMessageA(list, LB_GETCARETINDEX, 0, 0) : LB_ERR;
    if (index == LB_ERR || index < 0 || index >= SendMessageA(list, LB_GETCOUNT, 0, 0)) return;
    const LRESULT data = SendMessageA(list, LB_GETITEMDATA, index, 0);
    const DvrFileNode* node = data == LB_ERR ? nullptr : reinterpret_cast<const DvrFileNode*>(data);
    if (!node || !GetDVRFilePath(node, g_packSourcePath, sizeof g_packSourcePath)) return;
    const int result = PackDVRFile(owner);
    ReportPack(owner, result ? PackOutcome::kDone : g_lastCancelled ? PackOutcome::kCancelled : PackOutcome::kFailed);
}

void PackSelectedBackupFile(HWND owner) {
    const char* path = SelectedBackupCopyPath();
    if (!path || !path[0]) return;
    lstrcpynA(g_packSourcePath, path, sizeof g_packSourcePath);
    const int result = PackDVRFile(owner);
    ReportPack(owner, result ? PackOutcome::kDone : g_lastCancelled ? PackOutcome::kCancelled : PackOutcome::kFailed);
}
