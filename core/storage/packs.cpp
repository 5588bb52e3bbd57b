#include "core/storage/packs.h"

#include <cderr.h>
#include <commdlg.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/dvr/dvr_file_dialog.h"
#include "core/dvr/dvr_list.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/startup/window_placement.h"
#include "core/storage/file_errors.h"
#include "core/storage/pack_names.h"
#include "core/storage/pack_seams.h"
#include "core/storage/part_files.h"
#include "core/view/dialog_keys.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/long_work.h"
#include "core/view/protected_actions.h"
#include "core/view/replace_question.h"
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
// The save dialog's name buffer: room for every path the system takes.
constexpr size_t kChosenNameBuffer = 1024;
constexpr size_t kCopyChunk = 1 << 20;

std::string g_workFolder;
PackNames g_names;
bool g_lastCancelled = false;
// The operator said yes to replacing a file at the program's name (or a
// chooser of the caller's own stands for that answer). Without it the
// finished pack never takes the place of a file that has come there since.
bool g_replaceConfirmed = false;
PackFileChooser g_chooser = nullptr;
PackProcessRunner* g_runner = nullptr;
// Held open, shared with no one, while this process packs in the work
// folder: the lock beside the folder ("<folder>.lock", gone with its
// handle) and the one inside it. The next pack tells a folder in use from
// one whose pack has gone by whether it can take the lock beside it.
constexpr char kWorkLockEnd[] = ".lock";
constexpr char kWorkLockName[] = "in-use.lock";
HANDLE g_workLock = INVALID_HANDLE_VALUE;
HANDLE g_workFolderNameLock = INVALID_HANDLE_VALUE;

// Why the last pack failed: the file it concerned and what the system said
// of it (its error), or the tool that failed writing it.
struct PackFailure {
    DWORD error = 0;
    std::string file;
    std::string tool;   // with error 0: the tool that was to write file
    DWORD exitCode = 0; // its exit code; 0 when it ended without writing
    bool known() const { return error != 0 || !tool.empty(); }
};
PackFailure g_failure;

// The first failure of a pack is the one said.
void NoteFailure(DWORD error, const std::string& file) {
    if (!g_failure.known() && error != 0) g_failure = PackFailure{error, file, {}, 0};
}
void NoteToolFailure(const char* tool, DWORD exitCode, const std::string& file) {
    if (!g_failure.known()) g_failure = PackFailure{0, file, tool, exitCode};
}

// What the window thread and the thread that makes a pack share while it
// runs: the bytes done of the whole (copies, then the archive, then the
// program), the stage, the file being copied, and the operator's cancel.
enum class PackStage { kCopying, kZipping, kBuilding };
struct PackRun {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{1};
    std::atomic<int> stage{static_cast<int>(PackStage::kCopying)};
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::string copying;  // guarded by lock
    // The making thread's own: the file the running tool writes and the
    // bytes done before that tool started.
    std::string watched;
    int64_t watchedBase = 0;
};
PackRun* g_run = nullptr;

std::string FormatTitle();
std::string FormatIntro();
// Host's thread: one pack at a time.
bool g_packRunning = false;
// The pack texts, formatted on the window thread before the tools run.
std::string g_title, g_intro;

constexpr DWORD kToolPollMs = 100;
// How long a pack runs before its progress is shown.
constexpr DWORD kProgressDelayMs = 400;
// The progress bar's message: the percent shown.
constexpr UINT kProgressSetPercent = 1025;
constexpr DWORD kToolEndAfterCancelMs = 5000;

int64_t SizeOfFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Between the polls of a running tool: the bytes its output holds so far
// count as done. True when the pack is to end.
bool PackToolPoll() {
    PackRun* run = g_run;
    if (!run) return false;
    if (!run->watched.empty()) {
        const int64_t size = SizeOfFile(run->watched);
        if (size > 0) run->done.store(run->watchedBase + size);
    }
    return run->cancel.load();
}

bool PackCancelled() { return g_run && g_run->cancel.load(); }

// The job every pack tool runs in. Its only handle is this process's and is
// never closed: when the process ends, however it ends, the system closes
// it and ends every tool still running, so no tool outlives its pack.
HANDLE ToolJob() {
    static HANDLE job = [] {
        HANDLE h = CreateJobObjectA(nullptr, nullptr);
        if (!h) return h;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(h);
            h = nullptr;
        }
        return h;
    }();
    return job;
}

class WinProcessRunner : public PackProcessRunner {
public:
    int Run(const char* program, const char* commandLine, const char* folder, int showState, DWORD* exitCode) override {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(showState);
        PROCESS_INFORMATION pi{};
        std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
        if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, HIGH_PRIORITY_CLASS | CREATE_SUSPENDED,
                            nullptr, folder, &si, &pi))
            return 0;
        // The tool runs only inside the job that ends it with this process.
        if (!AssignProcessToJobObject(ToolJob(), pi.hProcess)) {
            const DWORD error = GetLastError();
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, kToolEndAfterCancelMs);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            SetLastError(error);
            return 0;
        }
        ResumeThread(pi.hThread);
        // Waited for in slices: the pack's progress follows the tool's
        // output, and a cancelled pack ends the tool it started.
        bool ended = false;
        while (!ended) {
            ended = WaitForSingleObject(pi.hProcess, kToolPollMs) == WAIT_OBJECT_0;
            if (!ended && PackToolPoll()) {
                TerminateProcess(pi.hProcess, 1);
                WaitForSingleObject(pi.hProcess, kToolEndAfterCancelMs);
                break;
            }
        }
        DWORD code = 1;
        if (!ended || !GetExitCodeProcess(pi.hProcess, &code)) code = 1;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (exitCode) *exitCode = code;
        return 1;
    }
};

PackProcessRunner* Runner() { return g_runner ? g_runner : DefaultPackProcessRunner(); }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ModuleFile(const char* name) {
    char path[MAX_PATH * 2];
    return ModuleFilePath(name, path, sizeof path) ? std::string(path) : std::string();
}

// The temporary folder, with its final backslash; "" (and the failure
// noted) when the system gives none that a pack's names fit in.
std::string TempFolderPath() {
    char base[MAX_PATH * 2];
    const DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0) {
        NoteFailure(GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND, "%TEMP%");
        return {};
    }
    if (n >= sizeof base || n + 32 >= MAX_PATH) {
        NoteFailure(ERROR_FILENAME_EXCED_RANGE, n < sizeof base ? base : "%TEMP%");
        return {};
    }
    return base;
}

// Takes the lock beside a work folder's name (the folder's own, held by
// the one pack that uses the folder or clears it; it goes when its handle
// closes, however the process ends). Invalid when someone holds it or
// cannot be made.
HANDLE TakeWorkFolderLock(const std::string& folder) {
    return CreateFileA((folder + kWorkLockEnd).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// A new, empty folder of this pack's own under the temporary folder. Its
// lock beside it is taken before the folder is made and given up after
// the folder is gone, so no other pack ever sees the folder without it.
bool MakeWorkFolder() {
    const std::string base = TempFolderPath();
    if (base.empty()) return false;
    DWORD serial = GetTickCount() ^ (GetCurrentProcessId() << 12);
    for (int attempt = 0; attempt < 1000; ++attempt, ++serial) {
        char name[32];
        std::snprintf(name, sizeof name, "ZentriPack%08lx", static_cast<unsigned long>(serial));
        const std::string folder = base + name;
        HANDLE nameLock = TakeWorkFolderLock(folder);
        if (nameLock == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            NoteFailure(error, folder);
            return false;
        }
        // A folder of the name already belongs to someone else and is never
        // used.
        if (!CreateDirectoryA(folder.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(nameLock);
            if (error == ERROR_ALREADY_EXISTS) continue;
            NoteFailure(error, folder);
            return false;
        }
        const std::string lock = folder + "\\" + kWorkLockName;
        g_workLock = CreateFileA(lock.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (g_workLock == INVALID_HANDLE_VALUE) {
            NoteFailure(GetLastError(), lock);
            RemoveDirectoryA(folder.c_str());
            CloseHandle(nameLock);
            return false;
        }
        g_workFolder = folder;
        g_workFolderNameLock = nameLock;
        return true;
    }
    NoteFailure(ERROR_FILE_EXISTS, base + "ZentriPack*");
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

// Clears the work folders that packs of processes gone since (ended by the
// task manager, a crash, a power cut) left under the temporary folder. A
// folder is cleared only by the pack that holds its lock: a folder whose
// lock another pack holds (its own pack, running now, or another clearing
// pack) stays, and no pack can make a folder of that name meanwhile. A
// lock that is there but held by no one (a power cut) is taken over.
void ClearLeftPackWork() {
    char base[MAX_PATH * 2];
    const DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n >= sizeof base) return;
    const std::string temp = base;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((temp + "ZentriPack*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> folders;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(temp + found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    for (const std::string& folder : folders) {
        if (!g_workFolder.empty() && lstrcmpiA(folder.c_str(), g_workFolder.c_str()) == 0) continue;
        HANDLE lock = TakeWorkFolderLock(folder);
        if (lock == INVALID_HANDLE_VALUE && DeleteFileA((folder + kWorkLockEnd).c_str())) lock = TakeWorkFolderLock(folder);
        if (lock == INVALID_HANDLE_VALUE) continue;
        // The lock inside: a pack of an earlier version that knew no lock
        // beside its folder holds it while it runs; deleting fails then.
        const std::string inside = folder + "\\" + kWorkLockName;
        if (GetFileAttributesA(inside.c_str()) == INVALID_FILE_ATTRIBUTES || DeleteFileA(inside.c_str()))
            RemoveTree(folder);
        CloseHandle(lock);
    }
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
    if (f == INVALID_HANDLE_VALUE) {
        NoteFailure(GetLastError(), path);
        return false;
    }
    const DWORD error = FinishWriting(f, WriteBytes(f, packedName.data(), packedName.size()));
    const bool ok = error == 0;
    if (!ok) {
        NoteFailure(error, path);
        DeleteFileA(path.c_str());
    }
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

// The same, noting why a name is refused against the file it names.
bool CheckPackableName(const std::string& name, const std::string& file) {
    if (IsPackableName(name)) return true;
    NoteFailure(name.size() >= MAX_PATH - 20 ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME, file);
    return false;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

enum class PackOutcome { kDone, kFailed, kCancelled, kBusy };

// The window the operator works in, of those the owner stands for: the
// active window when it is the owner or a window the owner owns (the
// "DVRFile" dialog over the player), else the owner's top-level window.
HWND OperatorWindowOf(HWND owner) {
    if (!owner || !IsWindow(owner)) return nullptr;
    HWND root = GetAncestor(owner, GA_ROOT);
    HWND active = GetActiveWindow();
    for (HWND w = active; w; w = GetWindow(w, GW_OWNER))
        if (w == root) return active;
    return root;
}

// The operator's window in front again, above the windows it belongs to.
void BringForward(HWND window) {
    if (!window || !IsWindow(window) || !IsWindowVisible(window)) return;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    SetActiveWindow(window);
}

INT_PTR CALLBACK PackProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: SetWindowLongPtrA(dialog, DWLP_USER, lParam); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // The tool running is ended and nothing is written where the
            // pack was to go.
            if (auto* run = reinterpret_cast<PackRun*>(GetWindowLongPtrA(dialog, DWLP_USER))) run->cancel.store(true);
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        }
        return TRUE;
    case WM_CLOSE: SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0); return TRUE;
    default: return FALSE;
    }
}

// The progress of a pack, owned by the window the operator works in and
// above it; that window and the windows it belongs to up to the owner
// take no input meanwhile (they still paint, and a player still plays).
class PackProgress {
public:
    PackProgress(HWND operatorWindow, HWND owner, PackRun* run, bool snapshot)
        : run_(run), operator_(operatorWindow), snapshot_(snapshot) {
        HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
        for (HWND w = operator_; w; w = GetWindow(w, GW_OWNER)) {
            if (IsWindowEnabled(w)) {
                EnableWindow(w, FALSE);
                disabled_.push_back(w);
            }
            if (w == root) break;
        }
        started_ = GetTickCount();
    }
    ~PackProgress() {
        // The windows take input again before the progress goes, so the
        // operator's window is the one that comes back active.
        for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it)
            if (IsWindow(*it)) EnableWindow(*it, TRUE);
        if (dialog_ && IsWindow(dialog_)) {
            StopDialogKeys(dialog_);
            DestroyWindow(dialog_);
        }
        BringForward(operator_);
    }
    PackProgress(const PackProgress&) = delete;
    PackProgress& operator=(const PackProgress&) = delete;

    // Shows the progress once the pack has taken a moment (a small pack
    // is done before a window would be seen).
    void Update() {
        if (!dialog_ && !opened_ && GetTickCount() - started_ >= kProgressDelayMs) Open();
        if (!dialog_ || !IsWindow(dialog_)) return;
        const int64_t total = run_->total.load() > 0 ? run_->total.load() : 1;
        int64_t percent = run_->done.load() * 100 / total;
        if (percent < 0) percent = 0;
        if (percent > 100) percent = 100;
        SendDlgItemMessageA(dialog_, Z360_IDC_PACK_PROGRESS, kProgressSetPercent, static_cast<WPARAM>(percent), 0);
        std::string text;
        switch (static_cast<PackStage>(run_->stage.load())) {
        case PackStage::kCopying: {
            std::string name;
            {
                std::lock_guard<std::mutex> hold(run_->lock);
                name = run_->copying;
            }
            const char* format = zentri::FormatOrBuiltIn(LoadResStringA(Z360_IDS_PACK_COPYING), "s", "Copying %s");
            char line[MAX_PATH + 100];
            std::snprintf(line, sizeof line, format, name.c_str());
            text = line;
            break;
        }
        case PackStage::kZipping: text = LoadResStringA(Z360_IDS_PACK_ZIPPING); break;
        case PackStage::kBuilding: text = LoadResStringA(Z360_IDS_PACK_BUILDING); break;
        }
        if (text != shown_) {
            shown_ = text;
            SetDlgItemTextA(dialog_, Z360_IDC_PACK_STAGE, text.c_str());
        }
    }

private:
    void Open() {
        opened_ = true;
        if (!g_languageLibrary) return;
        dialog_ = FittedCreateDialog(g_languageLibrary, Z360_DLG_PACK, operator_, PackProgressDlgProc,
                                     reinterpret_cast<LPARAM>(run_));
        if (!dialog_) return;
        // The template's caption names a recording.
        const wchar_t* caption = snapshot_ ? LoadResString(Z360_IDS_EXPORT_SNAPSHOT) : L"";
        if (caption[0]) SetWindowTextW(dialog_, caption);
        PlaceOver(operator_);
        ShowWindow(dialog_, SW_SHOW);
        FeedDialogKeys(dialog_);
        GiveKeyboardTo(dialog_);
    }

    // Centred over the operator's window, and kept on the work area of its
    // monitor.
    void PlaceOver(HWND over) {
        RECT r{}, own{};
        GetWindowRect(dialog_, &own);
        if (over && GetWindowRect(over, &r)) {
            SetWindowPos(dialog_, nullptr, (r.left + r.right - (own.right - own.left)) / 2,
                         (r.top + r.bottom - (own.bottom - own.top)) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            KeepOnWorkArea(dialog_);
        } else {
            CenterWindow(dialog_);
        }
    }

    PackRun* run_;
    HWND operator_;
    bool snapshot_;
    DWORD started_ = 0;
    bool opened_ = false;
    HWND dialog_ = nullptr;
    std::vector<HWND> disabled_;
    std::string shown_;
};

// True when both files hold the same bytes; otherwise the failure is noted
// against `a`, or against `shownB` for `b`, the file written (a read the
// system refused, or bytes that did not read back as written).
bool SameBytes(const std::string& a, const std::string& b, const std::string& shownB) {
    HANDLE fa = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (fa == INVALID_HANDLE_VALUE) NoteFailure(GetLastError(), a);
    HANDLE fb = CreateFileA(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (fb == INVALID_HANDLE_VALUE) NoteFailure(GetLastError(), shownB);
    LARGE_INTEGER sa{}, sb{};
    std::unique_ptr<char[]> ba(new (std::nothrow) char[kCopyChunk]), bb(new (std::nothrow) char[kCopyChunk]);
    if (!ba || !bb) NoteFailure(ERROR_NOT_ENOUGH_MEMORY, shownB);
    bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE && ba && bb && GetFileSizeEx(fa, &sa) &&
                GetFileSizeEx(fb, &sb);
    if (same && sa.QuadPart != sb.QuadPart) {
        NoteFailure(ERROR_CRC, shownB);
        same = false;
    }
    for (int64_t left = same ? sa.QuadPart : 0; same && left > 0 && !PackCancelled();) {
        const DWORD piece = static_cast<DWORD>(left < int64_t(kCopyChunk) ? left : int64_t(kCopyChunk));
        DWORD ga = 0, gb = 0;
        if (!ReadFile(fa, ba.get(), piece, &ga, nullptr)) {
            NoteFailure(GetLastError(), a);
            same = false;
        } else if (!ReadFile(fb, bb.get(), piece, &gb, nullptr)) {
            NoteFailure(GetLastError(), shownB);
            same = false;
        } else if (ga != piece || gb != piece || std::memcmp(ba.get(), bb.get(), piece) != 0) {
            NoteFailure(ERROR_CRC, shownB);
            same = false;
        }
        left -= piece;
    }
    if (fa != INVALID_HANDLE_VALUE) CloseHandle(fa);
    if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
    return same && !PackCancelled();
}

// Copies what is left of `in` to `out` in pieces of kCopyChunk, noting the
// first failure against the file it concerned. `piece` hears of every piece
// written and stops the copy by answering false.
template <class OnPiece>
bool CopyFileBytes(HANDLE in, const std::string& inName, HANDLE out, const std::string& outName, OnPiece&& piece) {
    CopyFailure failure;
    if (CopyOpenFile(in, out, kCopyChunk, piece, &failure)) return true;
    if (failure.error) NoteFailure(failure.error, failure.reading ? inName : outName);
    return false;
}

// The finished program reaches the chosen name whole or not at all: it goes
// beside that name under a part name of its own (a rename on the work
// folder's drive, else a copy, compared with what the tools built), and
// only then takes the chosen name in one rename. The part's lock says
// meanwhile that the part is in use; any failure removes the part and
// leaves a file of the chosen name as it was. A part left by a pack killed
// meanwhile is removed by the next pack into that folder.
bool PutPackInPlace(const std::string& built, const std::string& target, bool replace) {
    PartBeside part;
    if (const DWORD error = part.Reserve(target)) {
        NoteFailure(error, target);
        return false;
    }
    bool ok = true;
    if (!MoveFileExA(built.c_str(), part.path().c_str(), MOVEFILE_WRITE_THROUGH)) {
        HANDLE out = CreatePart(part);
        if (out == INVALID_HANDLE_VALUE) {
            NoteFailure(GetLastError(), target);
            return false;
        }
        HANDLE in = CreateFileA(built.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        ok = in != INVALID_HANDLE_VALUE;
        if (!ok) NoteFailure(GetLastError(), built);
        ok = ok && CopyFileBytes(in, built, out, target, [](DWORD) { return !PackCancelled(); });
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        // A copy that failed was noted already; its close is all that is left.
        if (const DWORD error = FinishWriting(out, ok ? 0 : ERROR_CANCELLED); error && ok) {
            NoteFailure(error, target);
            ok = false;
        }
        // What lies beside the chosen name is what the tools built.
        ok = ok && SameBytes(built, part.path(), target);
    }
    if (!ok || PackCancelled()) return false;
    const DWORD error = PutPartInPlace(part, target, replace);
    if (error) NoteFailure(error, target);
    return error == 0;
}

// A process that ended with a status of the system's (a loader that
// failed, a crash) rather than an exit code of the program's own.
bool EndedBySystem(DWORD exitCode) { return (exitCode & 0xC0000000u) == 0xC0000000u; }

// Starts of a tool whose process ends before it did anything, and the
// pause between them.
constexpr int kToolStarts = 3;
constexpr DWORD kToolRestartPauseMs = 200;

// Runs a pack tool of the module folder in the work folder to write
// `output`, and waits `settleMs` more. On a loaded system a new process
// now and then ends before its program begins; a start that could not be
// made, or that ended by the system without writing anything, is tried
// again a few times. True when the tool ended with 0 and left its output.
// Otherwise the failure is noted against the output: no room for the
// `needed` bytes on its drive, what the system said of the tool's start,
// or the tool's own failure.
bool RunTool(const char* tool, const std::string& commandLine, const std::string& output, int64_t needed,
             DWORD settleMs) {
    const std::string program = ModuleFile(tool) + ".exe";
    DWORD exitCode = 1, startError = 0;
    bool started = false;
    for (int attempt = 1; attempt <= kToolStarts && !PackCancelled(); ++attempt) {
        if (attempt > 1) Sleep(kToolRestartPauseMs);
        exitCode = 1;
        SetLastError(0);
        started = Runner()->Run(program.c_str(), commandLine.c_str(), g_workFolder.c_str(), SW_HIDE, &exitCode) != 0;
        if (!started) {
            startError = GetLastError();
            if (!IsFile(program)) break;
            continue;
        }
        if (settleMs) Sleep(settleMs);
        if (exitCode == 0 || !EndedBySystem(exitCode) || IsFile(output)) break;
    }
    if (PackCancelled()) return false;
    if (!started) {
        NoteFailure(startError ? startError : ERROR_FILE_NOT_FOUND, program);
        return false;
    }
    if (exitCode == 0 && IsFile(output)) return true;
    const int64_t free = FreeBytesFor(output.c_str());
    if (free >= 0 && free < needed)
        NoteFailure(ERROR_DISK_FULL, output);
    else
        NoteToolFailure(tool, exitCode, output);
    return false;
}

bool CopyIntoWorkFolder(const char* source, const char* name);

// Runs on a thread of its own: copies the files into the work folder,
// runs both tools and puts the program where it was asked for.
bool MakePack(const std::string& source, const std::string& packedName, bool snapshot, bool pictureLoader) {
    bool ok = true;
    for (const PackFileRow& row : PackFileTable(snapshot, pictureLoader)) {
        if (PackCancelled()) return false;
        switch (row.item) {
        case PackItem::kModuleFile:
        case PackItem::kPlayer: {
            const std::string from = ModuleFile(row.name);
            if (from.empty()) NoteFailure(ERROR_FILENAME_EXCED_RANGE, row.name);
            // A library the program folder does not hold is left out; one
            // it holds that cannot be copied fails the pack, which would
            // not run without it. The player is needed in any case.
            const bool absent = row.item == PackItem::kModuleFile && !from.empty() && !IsFile(from);
            ok = ok && !from.empty() && (absent || AddPackFile(from.c_str(), row.name));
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
        if (!icon.empty() && IsFile(icon)) ok = CopyIntoWorkFolder(icon.c_str(), kPackIcon);
    }
    ok = ok && !PackCancelled() && RunPackTools(snapshot ? 1 : 0);
    // The finished program replaces the chosen file only now, and not
    // after a cancel.
    return ok && !PackCancelled() && PutPackInPlace(g_names.buildPath, g_names.programPath, g_replaceConfirmed);
}

// The bytes the copies move: the module files of the table and the packed
// file.
int64_t BytesToCopy(const std::string& source, bool snapshot, bool pictureLoader) {
    int64_t bytes = 0;
    for (const PackFileRow& row : PackFileTable(snapshot, pictureLoader)) {
        const std::string path = row.item == PackItem::kPackedFile ? source
                                 : row.name && row.item != PackItem::kListFile ? ModuleFile(row.name)
                                                                                : std::string();
        const int64_t size = path.empty() ? -1 : SizeOfFile(path);
        if (size > 0) bytes += size;
    }
    return bytes;
}

// 0 when a pack can be written at the chosen path, else why not, with the
// path that concerns in *concerned: a name whose part beside it, or whose
// archive and program in a work folder, would be longer than the system's
// paths (the name chosen), or a folder at the name the program is written
// under, which the program could never replace (that name).
DWORD PackPathProblem(const std::string& chosen, std::string* concerned) {
    *concerned = chosen;
    char temp[MAX_PATH * 2];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    const std::string work = std::string(n && n < sizeof temp ? temp : "") + "ZentriPack00000000";
    const PackNames names = MakePackNames(chosen, work);
    if (names.baseName.empty()) return ERROR_INVALID_NAME;
    if (names.programPath.size() + kPartNameExtraChars >= MAX_PATH || names.zipPath.size() >= MAX_PATH ||
        names.buildPath.size() >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    // What the system says when the program is put there.
    if (IsFolder(names.programPath)) {
        *concerned = names.programPath;
        return ERROR_ALREADY_EXISTS;
    }
    return 0;
}

PackOutcome BuildPack(HWND owner, const std::string& source, bool snapshot, bool pictureLoader) {
    // Messages run while a pack is made: an export asked for meanwhile
    // waits for it.
    if (g_packRunning) {
        MessageBeep(MB_ICONEXCLAMATION);
        return PackOutcome::kBusy;
    }
    g_packEntryCount = 0;
    g_workFolder.clear();
    g_lastCancelled = false;
    g_failure = PackFailure{};
    const HWND operatorWindow = OperatorWindowOf(owner);
    const char* chosen = ChoosePackFileName(operatorWindow ? operatorWindow : owner, snapshot);
    if (!chosen || !chosen[0]) {
        g_lastCancelled = true;
        return PackOutcome::kCancelled;
    }
    const std::string chosenPath = chosen;  // the chooser's buffer may be reused
    const std::string packedName = PackFileName(source);
    // A recording or picture that is not there (deleted since it was
    // listed, or not a plain file) makes no pack: a pack without it would
    // carry nothing to play.
    const DWORD attributes = GetFileAttributesA(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        NoteFailure(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY, source);
        return PackOutcome::kFailed;
    }
    if (!CheckPackableName(packedName, source)) return PackOutcome::kFailed;
    std::string concerned;
    if (const DWORD error = PackPathProblem(chosenPath, &concerned)) {
        NoteFailure(error, concerned);
        return PackOutcome::kFailed;
    }

    if (!MakeWorkFolder()) return PackOutcome::kFailed;
    SetPackNames(chosenPath.c_str());
    g_title = FormatTitle();
    g_intro = FormatIntro();

    // The copies, the archive (about as large as what it holds) and the
    // program (about as large as the archive) each move the bytes once.
    PackRun run;
    const int64_t bytes = BytesToCopy(source, snapshot, pictureLoader);
    run.total.store(3 * (bytes > 0 ? bytes : 1));
    g_packRunning = true;
    g_run = &run;
    bool ok = false;
    {
        PackProgress progress(operatorWindow, owner, &run, snapshot);
        RunLongWork(
            [&] {
                ClearLeftPackWork();
                ClearLeftParts(FolderOf(g_names.programPath), ".exe");
                ok = MakePack(source, packedName, snapshot, pictureLoader);
                // Whatever the outcome, the work folder goes.
                DeletePackTempFiles();
            },
            [&](bool quitAsked) {
                if (quitAsked) run.cancel.store(true);
                progress.Update();
            });
    }
    // A cancel that came after the program was in place changed nothing.
    const bool cancelled = run.cancel.load() && !ok;
    g_run = nullptr;
    g_packRunning = false;
    g_title.clear();
    g_intro.clear();
    if (cancelled) {
        g_lastCancelled = true;
        return PackOutcome::kCancelled;
    }
    return ok ? PackOutcome::kDone : PackOutcome::kFailed;
}

// The last failure, which file and why, as lines that follow the failure
// text; empty when nothing is known. Made on the window thread (the
// language library's texts live in its buffers).
std::wstring FailureDetail() {
    if (!g_failure.known()) return {};
    if (g_failure.error != 0) return L"\n\n" + DescribeFileError(g_failure.error, g_failure.file.c_str());
    char line[MAX_PATH + 200];
    if (g_failure.exitCode != 0) {
        char code[24];
        std::snprintf(code, sizeof code, EndedBySystem(g_failure.exitCode) ? "0x%08lX" : "%lu",
                      static_cast<unsigned long>(g_failure.exitCode));
        const char* format = zentri::FormatOrBuiltIn(LoadResStringA(Z360_IDS_PACK_TOOL_FAILED), "s s",
                                                     "%s ended with exit code %s.");
        std::snprintf(line, sizeof line, format, g_failure.tool.c_str(), code);
    } else {
        const char* format = zentri::FormatOrBuiltIn(LoadResStringA(Z360_IDS_PACK_TOOL_WROTE_NOTHING), "s",
                                                     "%s ended without writing this file.");
        std::snprintf(line, sizeof line, format, g_failure.tool.c_str());
    }
    return L"\n\n" + DescribeFileProblem(g_failure.file.c_str(), WidenAnsi(line));
}

void ReportPack(HWND owner, PackOutcome outcome) {
    if (outcome == PackOutcome::kCancelled || outcome == PackOutcome::kBusy) return;
    if (outcome == PackOutcome::kDone) {
        MessageBoxW(owner, LoadResString(Z360_IDS_EXPORT_OK), L"OK", MB_OK | MB_ICONINFORMATION);
    } else {
        const std::wstring text = std::wstring(LoadResString(Z360_IDS_EXPORT_FAILED)) + FailureDetail();
        MessageBoxW(owner, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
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
std::string LastPackFailure() {
    const std::wstring detail = FailureDetail();
    const size_t start = detail.find_first_not_of(L'\n');
    if (start == std::wstring::npos) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, detail.c_str() + start, -1, nullptr, 0, nullptr, nullptr);
    std::string text(n > 1 ? static_cast<size_t>(n) : 1, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, detail.c_str() + start, -1, text.data(), n, nullptr, nullptr);
    text.resize(n > 1 ? static_cast<size_t>(n - 1) : 0);
    return text;
}
const std::string& PackWorkFolder() { return g_workFolder; }
const std::string& PackZipPath() { return g_names.zipPath; }
const std::string& PackProgramPath() { return g_names.programPath; }
const std::string& PackBuildPath() { return g_names.buildPath; }

const char* ChoosePackFileName(HWND owner, bool snapshot) {
    // A chooser of the caller's own answers for the operator.
    g_replaceConfirmed = true;
    if (g_chooser) return g_chooser(owner);
    g_replaceConfirmed = false;
    // The dialog and its messages name what is packed.
    const int titleId = snapshot ? Z360_IDS_PACK_SNAPSHOT : Z360_IDS_PACK_DVR;
    // Larger than any name a pack can be written under: a longer name comes
    // back to be refused with a word (the dialog would end as if cancelled
    // on a name that does not fit its buffer), and the dialog opens again
    // with it, to be shortened.
    static char path[kChosenNameBuffer];
    path[0] = '\0';
    for (;;) {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = "Windows Exe File *.exe\0*.exe\0";
        ofn.lpstrFile = path;
        ofn.nMaxFile = sizeof path;
        ofn.lpstrDefExt = "exe";
        ofn.lpstrTitle = LoadResStringA(titleId);
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
        DWORD problem = 0;
        std::string concerned;
        if (GetSaveFileNameA(&ofn)) {
            problem = PackPathProblem(path, &concerned);
            if (!problem) {
                const std::string written = MakePackNames(path, std::string()).programPath;
                // No opens the dialog again with the name, as the dialog's
                // own question does.
                const int answer = AskAboutUnnamedFile(owner, path, written, LoadResString(titleId));
                if (answer == IDNO) continue;
                if (answer != IDYES) return nullptr;
                // A file at that name now was asked about, by the dialog or
                // here, and the answer was yes.
                g_replaceConfirmed = IsFile(written);
                return path;
            }
        } else if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            // Its first bytes now hold the length the name needs.
            path[0] = '\0';
            problem = ERROR_FILENAME_EXCED_RANGE;
        } else {
            return nullptr;
        }
        const std::wstring text = DescribeFileError(problem, concerned.c_str());
        MessageBoxW(owner, text.c_str(), LoadResString(titleId), MB_OK | MB_ICONEXCLAMATION);
    }
}

int AddPackFile(const char* source, const char* name) { return CopyPackFile(source, name); }

int CopyPackFile(const char* source, const char* name) {
    return CopyIntoWorkFolder(source, name) && EnterWorkFile(name) ? 1 : 0;
}

namespace {

// Copies source into the work folder as name with 64-bit sizes, noting the
// first failure against the file it concerned. False when the name is
// taken there already, or reading or writing fails; a partly written copy
// is deleted.
bool CopyIntoWorkFolder(const char* source, const char* name) {
    if (g_workFolder.empty() || !source || !name || !CheckPackableName(name, source)) return false;
    const std::string target = g_workFolder + "\\" + name;
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        NoteFailure(GetLastError(), source);
        return false;
    }
    // A name taken already in the fresh folder means two entries of one
    // name: the second is refused, never packed from the first's bytes.
    HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        NoteFailure(GetLastError(), target);
        CloseHandle(in);
        return false;
    }
    if (PackRun* run = g_run) {
        std::lock_guard<std::mutex> hold(run->lock);
        run->copying = name;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(in, &size);
    if (!ok) NoteFailure(GetLastError(), source);
    uint64_t copied = 0;
    ok = ok && CopyFileBytes(in, source, out, target, [&copied](DWORD got) {
             copied += got;
             PackRun* run = g_run;
             if (!run) return true;
             run->done.fetch_add(got);
             return !run->cancel.load();
         });
    // A recording may grow while it is copied, never shrink.
    if (ok && copied < static_cast<uint64_t>(size.QuadPart)) {
        NoteFailure(ERROR_HANDLE_EOF, source);
        ok = false;
    }
    CloseHandle(in);
    CloseHandle(out);
    if (!ok) DeleteFileA(target.c_str());
    return ok;
}

}  // namespace

void SetPackNames(const char* chosenPath) { g_names = MakePackNames(chosenPath ? chosenPath : "", g_workFolder); }

int RunPackTools(int snapshot) {
    std::vector<std::string> entries;
    int64_t entryBytes = 0;
    for (int i = 0; i < g_packEntryCount; ++i) {
        entries.push_back(g_packEntries[i].path);
        const int64_t size = SizeOfFile(g_workFolder + "\\" + g_packEntries[i].path);
        if (size > 0) entryBytes += size;
    }
    const std::string zipCommand = BuildZipCommand(g_names.zipPath, entries);
    // Each tool's progress is the size of what it writes: a third of the
    // whole each (the archive is about as large as what it holds).
    PackRun* run = g_run;
    const int64_t third = run ? run->total.load() / 3 : 0;
    if (run) {
        run->stage.store(static_cast<int>(PackStage::kZipping));
        run->done.store(third);
        run->watched = g_names.zipPath;
        run->watchedBase = third;
    }
    // The archive needs about the room of what it holds.
    if (!RunTool(kZipTool, zipCommand, g_names.zipPath, entryBytes, 100)) return 0;
    EnterWorkFile(PackFileName(g_names.zipPath).c_str());

    const std::string sfxCommand =
        BuildSfxCommand(g_names.zipPath, g_names.buildPath, snapshot != 0, g_title.empty() ? FormatTitle() : g_title,
                        g_intro.empty() ? FormatIntro() : g_intro, ZENTRI_MAKER_WEB);
    if (run) {
        run->stage.store(static_cast<int>(PackStage::kBuilding));
        run->done.store(2 * third);
        run->watched = g_names.buildPath;
        run->watchedBase = 2 * third;
    }
    // The program: the archive behind the extractor makesfx carries.
    const int64_t programBytes = SizeOfFile(g_names.zipPath) + SizeOfFile(ModuleFile(kSfxTool) + ".exe");
    const bool built = RunTool(kSfxTool, sfxCommand, g_names.buildPath, programBytes, 0);
    if (run) run->watched.clear();
    return built ? 1 : 0;
}

void DeletePackTempFiles() {
    if (g_workLock != INVALID_HANDLE_VALUE) {
        CloseHandle(g_workLock);
        g_workLock = INVALID_HANDLE_VALUE;
    }
    if (!g_workFolder.empty()) {
        for (int i = 0; i < g_packEntryCount; ++i)
            if (g_packEntries[i].deleteAfterPacking) DeleteFileA((g_workFolder + "\\" + g_packEntries[i].path).c_str());
        // Whatever else the tools left there (the unmoved program, the icon).
        RemoveTree(g_workFolder);
    }
    // The folder's name is given up only once the folder is gone.
    if (g_workFolderNameLock != INVALID_HANDLE_VALUE) {
        CloseHandle(g_workFolderNameLock);
        g_workFolderNameLock = INVALID_HANDLE_VALUE;
    }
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
    const HWND operatorWindow = OperatorWindowOf(owner);
    const PackOutcome outcome = BuildPack(owner, picture, true, pictureLoader);
    ReportPack(operatorWindow ? operatorWindow : owner, outcome);
    BringForward(operatorWindow);
    return outcome == PackOutcome::kDone ? 1 : 0;
}

namespace {

// The outcome is said over the window the operator works in, which then
// comes back in front.
void PackAndReport(HWND owner) {
    const HWND operatorWindow = OperatorWindowOf(owner);
    const PackOutcome outcome = BuildPack(owner, g_packSourcePath, false, false);
    ReportPack(operatorWindow ? operatorWindow : owner, outcome);
    BringForward(operatorWindow);
}

}  // namespace

void PackSelectedDVRFile(HWND owner) {
    if (!g_dvrFileDialog) return;
    HWND list = GetDlgItem(g_dvrFileDialog, Z360_IDC_DVRFILE_LIST);
    const LRESULT index = list ? SendMessageA(list, LB_GETCARETINDEX, 0, 0) : LB_ERR;
    if (index == LB_ERR || index < 0 || index >= SendMessageA(list, LB_GETCOUNT, 0, 0)) return;
    const LRESULT data = SendMessageA(list, LB_GETITEMDATA, index, 0);
    const DvrFileNode* node = data == LB_ERR ? nullptr : reinterpret_cast<const DvrFileNode*>(data);
    if (!node || !GetDVRFilePath(node, g_packSourcePath, sizeof g_packSourcePath)) return;
    PackAndReport(owner);
}

void PackSelectedBackupFile(HWND owner) {
    const char* path = SelectedBackupCopyPath();
    if (!path || !path[0]) return;
    lstrcpynA(g_packSourcePath, path, sizeof g_packSourcePath);
    PackAndReport(owner);
}
