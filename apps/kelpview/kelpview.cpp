#include "apps/kelpview/kelpview.h"

#include <objbase.h>
#include <shlobj.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/kelpview/kelpview_rules.h"
#include "apps/zentriutil/logo_window.h"
#include "core/storage/part_files.h"
#include "resources/language_loader.h"

// The core library's exports the viewer calls.
extern "C" {
int __stdcall SetCallID(int id);
HWND __stdcall OpenSnapshot(HWND owner, const char* path);
}

ViewerState g_viewer = {};

namespace {

constexpr int kCallerIdViewer = 16;
constexpr int kTextChars = 500;
wchar_t g_text[kTextChars];

bool RegisterViewerClasses(HINSTANCE instance) {
    WNDCLASSA owner{};
    owner.lpfnWndProc = SnapOwnerWndProc;
    owner.hInstance = instance;
    owner.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    owner.lpszClassName = kOwnerClass;
    WNDCLASSA logo{};
    logo.lpfnWndProc = LogoWndProc;
    logo.cbWndExtra = 4;
    logo.hInstance = instance;
    logo.hCursor = LoadCursor(nullptr, IDC_ARROW);
    logo.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    logo.lpszClassName = kLogoClass;
    WNDCLASSA about{};
    about.lpfnWndProc = SnapAboutWndProc;
    about.hInstance = instance;
    about.lpszClassName = kSnapAboutClass;
    return RegisterClassA(&owner) && RegisterClassA(&logo) && RegisterClassA(&about);
}

// The marker file of the pack, in the current directory: its first bytes,
// never more than a path's length.
bool ReadMarkerFile(std::vector<char>* bytes) {
    HANDLE f = CreateFileA(kViewerMarkerFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    bytes->assign(kViewerPathChars, '\0');
    DWORD got = 0;
    if (!ReadFile(f, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr)) got = 0;
    bytes->resize(got);
    CloseHandle(f);
    return true;
}

void FindPicturePath(const char* commandLine) {
    std::vector<char> marker;
    const bool noArguments = !commandLine || !commandLine[0];
    const bool markerFound = noArguments && ReadMarkerFile(&marker);
    std::memset(g_viewer.markerName, 0, sizeof g_viewer.markerName);
    std::string path = ViewerPicturePath(commandLine, markerFound, marker.data(), marker.size());
    if (markerFound) {
        lstrcpynA(g_viewer.markerName, path.c_str(), sizeof g_viewer.markerName);
        // The marker names a file beside it: in the current directory.
        char folder[MAX_PATH];
        const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
        if (!path.empty() && n > 0 && n < sizeof folder) {
            std::string full = folder;
            if (full.back() != '\\') full += '\\';
            full += path;
            if (full.size() < sizeof g_viewer.picturePath) path = full;
        }
    }
    lstrcpynA(g_viewer.picturePath, path.c_str(), sizeof g_viewer.picturePath);
}

ViewerPlacement ReadViewerPlacement() {
    char stored[256];
    // "zentrirc.ini" without a folder: the one in the Windows folder.
    GetPrivateProfileStringA("Panorama", "SnapPos", "", stored, sizeof stored, "zentrirc.ini");
    return ViewerWindowPlacement(stored, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void Restart() {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return;
    const std::string line = RestartCommandLine(self, g_viewer.restartArgument);
    WinExec(line.c_str(), SW_SHOWNORMAL);
}

}  // namespace

const wchar_t* LoadViewerText(int id) {
    g_text[0] = L'\0';
    if (g_viewer.language && LoadStringW(g_viewer.language, static_cast<UINT>(id), g_text, kTextChars) <= 0)
        g_text[0] = L'\0';
    return g_text;
}

int SnapViewerMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
    SetCallID(kCallerIdViewer);
    g_viewer.instance = instance;
    g_viewer.language =
        zentri::LoadLanguageLibrary(nullptr, kViewerLanguageLibrary, zentri::LanguageLoad::kResourcesOnly);
    if (!g_viewer.language) return 1;
    FindPicturePath(commandLine);
    if (!RegisterViewerClasses(instance)) return 0;

    const ViewerPlacement at = ReadViewerPlacement();
    g_viewer.owner = CreateWindowExA(0, kOwnerClass, "", WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, at.x, at.y,
                                     at.width, at.height, nullptr, nullptr, instance, nullptr);
    if (!g_viewer.owner) return 0;
    g_viewer.frame = OpenSnapshot(g_viewer.owner, g_viewer.picturePath);
    if (!g_viewer.frame) {
        DestroyWindow(g_viewer.owner);
        return 0;
    }
    ShowWindow(g_viewer.frame, SW_SHOW);
    UpdateWindow(g_viewer.frame);
    DragAcceptFiles(g_viewer.frame, TRUE);
    if (HMENU menu = GetMenu(g_viewer.frame)) EnableMenuItem(menu, kCmdPack, MF_BYCOMMAND | MF_GRAYED);

    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // 2024 is taken only when sent by the viewer itself: a posted one
        // may come from any program on the desktop.
        if (msg.message == WM_SNAPVIEWER_RESTART) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    FreeLibrary(g_viewer.language);
    g_viewer.language = nullptr;
    if (g_viewer.restart) Restart();
    CreateDesktopShortcut();
    return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK SnapOwnerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); break;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCmdAbout) {
            ShowViewerAboutBox(window);
            return 0;
        }
        break;
    case WM_SNAPFRAME_CLOSED: SendMessageA(window, WM_CLOSE, 0, 0); return 0;
    case WM_SNAPVIEWER_RESTART:
        // Sent from another thread or process, lParam would point into
        // memory that is not ours.
        if (InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
        g_viewer.restart = static_cast<int>(wParam);
        if (const char* argument = reinterpret_cast<const char*>(lParam); argument && argument[0])
            lstrcpynA(g_viewer.restartArgument, argument, sizeof g_viewer.restartArgument);
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HRESULT SaveShortcut(const char* target, const char* description, const char* shortcutPath) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(target, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return E_FAIL;
    const HRESULT init = CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&link));
    if (SUCCEEDED(hr)) {
        IPersistFile* file = nullptr;
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(hr)) {
            hr = link->SetPath(full);
            if (SUCCEEDED(hr)) hr = link->SetDescription(description);
            wchar_t wide[MAX_PATH];
            if (SUCCEEDED(hr) && MultiByteToWideChar(CP_ACP, 0, shortcutPath, -1, wide, MAX_PATH) == 0) hr = E_FAIL;
            if (SUCCEEDED(hr)) hr = file->Save(wide, TRUE);
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return hr;
}

HRESULT ReadShortcut(const char* shortcutPath, const char* folder, char* targetOut) {
    if (targetOut) targetOut[0] = '\0';
    const HRESULT init = CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&link));
    if (SUCCEEDED(hr)) {
        IPersistFile* file = nullptr;
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(hr)) {
            wchar_t wide[MAX_PATH];
            if (MultiByteToWideChar(CP_ACP, 0, shortcutPath, -1, wide, MAX_PATH) == 0) hr = E_FAIL;
            if (SUCCEEDED(hr)) hr = file->Load(wide, STGM_READ);
            if (SUCCEEDED(hr)) {
                // Read only: a shortcut that the shell would mend is never
                // written back (it may be another program's).
                link->SetWorkingDirectory(folder);
                hr = link->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE);
                link->SetRelativePath(folder, 0);
                if (SUCCEEDED(hr)) hr = link->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE);
                if (SUCCEEDED(hr)) {
                    char path[MAX_PATH] = "";
                    char description[MAX_PATH] = "";
                    WIN32_FIND_DATAA found;
                    hr = link->GetPath(path, sizeof path, &found, SLGP_RAWPATH);
                    if (SUCCEEDED(hr)) hr = link->GetDescription(description, sizeof description);
                    if (SUCCEEDED(hr) && targetOut) lstrcpynA(targetOut, path, MAX_PATH);
                }
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return hr;
}

namespace {

// True when the file at path is a whole shortcut to the program.
bool IsShortcutTo(const std::string& path, const std::string& folder, const char* program) {
    char target[MAX_PATH] = "";
    return SUCCEEDED(ReadShortcut(path.c_str(), folder.c_str(), target)) && lstrcmpiA(target, program) == 0;
}

enum class ShortcutOutcome { kWritten, kLeft, kTryAgain };

// The shortcut is written beside its name, read back, and takes the name in
// one step: over no file, or over the program's own shortcut only. Any
// other file of that name (another program's shortcut, or one to the
// viewer of another pack) is left as it is.
ShortcutOutcome WriteShortcutWhole(const char* program, const std::string& folder, const std::string& shortcut) {
    const bool taken = GetFileAttributesA(shortcut.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (taken && !IsShortcutTo(shortcut, folder, program)) return ShortcutOutcome::kLeft;
    PartBeside part;
    if (part.Reserve(shortcut) != 0) return ShortcutOutcome::kTryAgain;
    if (FAILED(SaveShortcut(program, kShortcutDescription, part.path().c_str())) ||
        !IsShortcutTo(part.path(), folder, program))
        return ShortcutOutcome::kTryAgain;
    // A file that came to the name meanwhile is looked at on the next try.
    return PutPartInPlace(part, shortcut, taken) == 0 ? ShortcutOutcome::kWritten : ShortcutOutcome::kTryAgain;
}

}  // namespace

void CreateDesktopShortcut() {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return;
    std::string folder = self;
    folder.erase(folder.find_last_of('\\') + 1);
    LPITEMIDLIST desktop = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop)) || !desktop) return;
    char desktopPath[MAX_PATH] = "";
    const BOOL found = SHGetPathFromIDListA(desktop, desktopPath);
    CoTaskMemFree(desktop);
    if (!found) return;
    const std::string shortcut = ShortcutPath(desktopPath, self);
    // Parts of viewers that ended while writing theirs.
    ClearLeftParts(desktopPath, ".lnk");
    // Another viewer ending at the same moment may hold the shortcut open
    // while it reads it, and a file held open cannot be replaced: the
    // shortcut is tried again a few times. A failure says nothing: the
    // viewer has ended.
    for (int attempt = 0; attempt < kShortcutAttempts; ++attempt) {
        if (attempt) Sleep(kShortcutRetryMs);
        if (WriteShortcutWhole(self, folder, shortcut) != ShortcutOutcome::kTryAgain) return;
    }
}
