// ZentriHost.exe: the host program that starts the core's user interface, as
// a small stand-in for the hosts that ship outside the suite. It loads the
// core from its own folder, sets its caller id, calls RunHalvornik with the
// layout of its command line and runs the process's only message loop; it
// answers the commands the core sends its window.
//
//   ZentriHost.exe [layout] [-caller id] [-log file]
//
// layout: number of views (default 1); caller id: 0 (default) or 1; -log
// appends every command the host receives ("command lParam") to the file.
//
// The host is also where an operator reaches the rest of the suite: its menu
// (and the same commands from the core's menus, 2011 to 2015) run the
// configuration library's camera list and new camera, and the core's
// recording settings, backup and administrator password; once the camera
// list has changed the frame is opened again, so the views load it anew.
// The layouts and full screen, from its menu, the core's menus or a message
// posted to its window, go through the core's frame: the core saves the
// views' settings, applies its own checks and hands the command back for
// the host to open the frame. The end of the Windows session, told to the
// host's window or to the frame, ends the core as its exit does.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/store_file.h"
#include "core/frame/frame_window.h"
#include "core/startup/profile_file.h"
#include "platform/host/host_commands.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

constexpr char kCoreLibrary[] = "Halvornik_003906.dll";
constexpr char kLanguageLibrary[] = "Zentri360_003906.r";
constexpr char kConfigLibrary[] = "ZentriConfigure_003906.dll";
constexpr size_t kMaxStoreRead = 64u * 1024 * 1024;
constexpr char kHostClass[] = "Zentri Host";
// Opens the frame again: wParam 1 switches full screen first, lParam the layout.
constexpr UINT kReopenMessage = WM_APP + 1;

typedef int(__stdcall* SetCallerIdProc)(int);
typedef HWND(__stdcall* RunHalvornikProc)(HWND, int, int, HWND*, int, const void*, int, const RECT*);
typedef unsigned(__stdcall* ConfigSetCallerIdProc)(unsigned);
typedef INT_PTR(__stdcall* ConfigureProc)(HWND);
typedef const void*(__stdcall* ConfigureCctvProc)(HWND);
typedef INT_PTR(__stdcall* CoreDialogProc)(HWND);

struct Host {
    HostOptions options;
    RunHalvornikProc run = nullptr;
    HWND window = nullptr;
    HWND frame = nullptr;
    int layout = 1;
    std::string folder;          // of this program, the core and "Config.ure"; ends with a backslash
    HMODULE language = nullptr;  // the core's language library, for texts and the menu
    HMODULE config = nullptr;    // the configuration library, loaded on first use
    ConfigureProc configure = nullptr;
    ConfigureCctvProc configureCctv = nullptr;
    // The core's own settings and tools for a host.
    FARPROC dvrConfigure = nullptr;
    FARPROC backup = nullptr;
    FARPROC setRootPassword = nullptr;
};
Host g_host;

std::wstring Text(UINT id) {
    wchar_t text[512] = L"";
    if (g_host.language) LoadStringW(g_host.language, id, text, 512);
    return text;
}

// The text, and which file failed and why when a file did.
void ShowProblem(HWND owner, UINT id, const FileFailure& failure = {}) {
    MessageBoxW(owner, DescribeFailure(Text(id), failure).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// Dialogs belong to the window the operator works in: the frame when it
// shows, else the host's own window.
HWND DialogOwner() {
    if (g_host.frame && IsWindow(g_host.frame) && IsWindowVisible(g_host.frame)) return g_host.frame;
    return g_host.window;
}

bool LoadConfigLibrary() {
    if (g_host.configure && g_host.configureCctv) return true;
    if (!g_host.config) g_host.config = LoadLibraryA((g_host.folder + kConfigLibrary).c_str());
    if (!g_host.config) return false;
    auto setCaller = reinterpret_cast<ConfigSetCallerIdProc>(
        reinterpret_cast<void*>(GetProcAddress(g_host.config, "ConfigSetCallerID")));
    g_host.configure =
        reinterpret_cast<ConfigureProc>(reinterpret_cast<void*>(GetProcAddress(g_host.config, "Configure")));
    g_host.configureCctv =
        reinterpret_cast<ConfigureCctvProc>(reinterpret_cast<void*>(GetProcAddress(g_host.config, "ConfigureCCTV")));
    if (!setCaller || !g_host.configure || !g_host.configureCctv) return false;
    setCaller(static_cast<unsigned>(g_host.options.callerId));
    return true;
}

// The camera list as it is on the disk: false when it exists but cannot
// be read whole; an absent list reads as empty.
bool ReadStore(std::vector<unsigned char>* bytes) {
    const WholeRead read = ReadFileWhole((g_host.folder + kCameraStoreFile).c_str(), bytes, kMaxStoreRead);
    return read == WholeRead::Ok || read == WholeRead::Missing;
}

// The list replaced whole, as the configuration library replaces it.
FileFailure WriteStore(const std::vector<unsigned char>& bytes) {
    return WriteFileWhole((g_host.folder + kCameraStoreFile).c_str(), bytes, WholeFilePlace::kReplace);
}

// The views load the list anew with a new frame of the same layout.
void ReopenFrame();

void RunCameraList() {
    HWND owner = DialogOwner();
    if (!LoadConfigLibrary()) {
        ShowProblem(owner, Z360_IDS_NO_CONFIG_LIBRARY);
        return;
    }
    std::vector<unsigned char> before, after;
    const bool readBefore = ReadStore(&before);
    g_host.configure(owner);
    if (!readBefore || !ReadStore(&after) || after != before) ReopenFrame();
}

void RunNewCamera() {
    HWND owner = DialogOwner();
    if (!LoadConfigLibrary()) {
        ShowProblem(owner, Z360_IDS_NO_CONFIG_LIBRARY);
        return;
    }
    const void* record = g_host.configureCctv(owner);
    if (!record) return;
    std::vector<unsigned char> list;
    if (!ReadStore(&list) || !AppendCameraSlot(&list, static_cast<const unsigned char*>(record), kCameraRecordSize)) {
        ShowProblem(owner, Z360_IDS_CAMERA_NOT_ADDED);
        return;
    }
    if (const FileFailure failure = WriteStore(list); failure.failed()) {
        ShowProblem(owner, Z360_IDS_CAMERA_NOT_ADDED, failure);
        return;
    }
    ReopenFrame();
}

// One of the core's settings or tools, a modal dialog of its own owned by
// the window the operator works in. The frame stays as it is.
void RunCoreDialog(FARPROC entry) {
    // The core's exports return int or INT_PTR; the result is not needed.
    if (entry) reinterpret_cast<CoreDialogProc>(reinterpret_cast<void*>(entry))(DialogOwner());
}

// Modeless dialogs of the core (colour balance, the mask editors' settings)
// get their dialog keys: Tab, Esc, Enter and the arrows.
bool PassDialogKeys(MSG* msg) {
    HWND active = GetActiveWindow();
    if (!active || (msg->hwnd != active && !IsChild(active, msg->hwnd))) return false;
    char name[16];
    if (!GetClassNameA(active, name, sizeof name) || std::strcmp(name, "#32770") != 0) return false;
    return IsDialogMessageA(active, msg) != FALSE;
}

void Log(WPARAM wParam, LPARAM lParam) {
    if (!g_host.options.logPath[0]) return;
    if (FILE* f = std::fopen(g_host.options.logPath, "ab")) {
        std::fprintf(f, "%d %ld\n", static_cast<int>(LOWORD(wParam)), static_cast<long>(lParam));
        std::fclose(f);
    }
}

bool Start(int layout) {
    g_host.layout = layout;
    HWND frame = nullptr;
    g_host.frame = g_host.run(g_host.window, 0, layout, &frame, g_host.options.callerId, nullptr, 0, nullptr);
    return g_host.frame != nullptr;
}

// The views go with the frame; with the host's own window as the frame
// (caller id 1, one view) they are its children.
void StopFrame() {
    if (g_host.frame && g_host.frame != g_host.window && IsWindow(g_host.frame)) DestroyWindow(g_host.frame);
    if (g_host.frame == g_host.window)
        while (HWND child = GetWindow(g_host.window, GW_CHILD)) DestroyWindow(child);
    g_host.frame = nullptr;
}

void ToggleFullScreen() {
    const char* key = g_host.options.callerId == 1 ? "PackFullScreen" : "FullScreen";
    const int on = GetPrivateProfileIntA("Panorama", key, 0, "zentrirc.ini");
    WriteProfileKey(WindowsFolderFile("zentrirc.ini"), "Panorama", key, on ? "0" : "1");
}

// The window that the core's own menus send their commands to: the frame,
// or, where the host's own window is the frame (caller id 1, one view), the
// view in it. Null without a frame.
HWND CoreCommandTarget() {
    HWND frame = g_host.frame;
    if (!frame || !IsWindow(frame)) return nullptr;
    if (frame != g_host.window) return frame;
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == 0) return child;
    return nullptr;
}

// A layout or full screen goes through the core first, wherever it comes
// from (the host's menu, a view's menu, a message posted to this window):
// the core applies its checks ("Protected"), saves the views' settings and
// hands the command back with the same lParam. The host sends it with a
// value of its own there, so only the core's hand-back replaces the frame:
// a message posted meanwhile (while the core asks for the password) carries
// another value and is dropped.
struct CoreRouting {
    bool inCore = false;
    LPARAM token = 0;
    LPARAM lParam = 0;  // the command's own, for the log
    unsigned count = 0;
};
CoreRouting g_routing;

LPARAM NewRoutingToken() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t x = static_cast<uint64_t>(now.QuadPart) ^ (static_cast<uint64_t>(++g_routing.count) << 32) ^
                 reinterpret_cast<uintptr_t>(&g_routing) ^ GetCurrentProcessId();
    x *= 0x9E3779B97F4A7C15ull;
    const LPARAM token = static_cast<LPARAM>(x ^ (x >> 29));
    return token ? token : 1;
}

enum class Routed { NotRouted, Handled, HandedBack };

Routed RouteThroughCore(WPARAM wParam, LPARAM* lParam) {
    if (g_routing.inCore) {
        if (*lParam != g_routing.token) return Routed::Handled;  // not the core's: dropped
        *lParam = g_routing.lParam;
        return Routed::HandedBack;
    }
    HWND core = CoreCommandTarget();
    if (!core) return Routed::NotRouted;
    g_routing.inCore = true;
    g_routing.token = NewRoutingToken();
    g_routing.lParam = *lParam;
    SendMessageA(core, WM_COMMAND, wParam, g_routing.token);
    g_routing = CoreRouting{false, 0, 0, g_routing.count};
    return Routed::Handled;
}

// A command of the core, of the host's own menu or of another program.
LRESULT RunCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    const HostCommand command = HostCommandOf(LOWORD(wParam));
    // Answered 1 for the views that hand it over: they stop their cameras.
    if (ReplacesFrame(command.action) && RouteThroughCore(wParam, &lParam) == Routed::Handled) return 1;
    Log(wParam, lParam);
    switch (command.action) {
        case HostAction::End:
            // The core says so once its exit is confirmed and its views are
            // saved and stopped. The same command from anywhere else, while
            // a frame of the core is up, is a close of that frame: it asks
            // first under "Protected", and on its way out the core sends it
            // again, as its own.
            if (g_host.frame && IsWindow(g_host.frame) && !GetPropA(window, kCoreEndingProperty)) {
                SendMessageA(window, WM_CLOSE, 0, 0);
                return 0;
            }
            PostQuitMessage(0);
            break;
        case HostAction::Layout:
        case HostAction::FullScreen:
            // The command comes from inside a view's own handler: the frame
            // goes once that handler has returned. The answer 1 tells the
            // views to stop their cameras for it.
            PostMessageA(window, kReopenMessage, command.action == HostAction::FullScreen,
                         command.action == HostAction::Layout ? command.layout : g_host.layout);
            return 1;
        case HostAction::CameraList: RunCameraList(); break;
        case HostAction::NewCamera: RunNewCamera(); break;
        case HostAction::DvrSettings: RunCoreDialog(g_host.dvrConfigure); break;
        case HostAction::Backup: RunCoreDialog(g_host.backup); break;
        case HostAction::RootPassword: RunCoreDialog(g_host.setRootPassword); break;
        case HostAction::None: break;
    }
    return 0;
}

// An item of the host's own menu.
void RunMenuItem(HWND window, HMENU menu, int position) {
    const UINT id = GetMenuItemID(menu, position);
    if (id == static_cast<UINT>(-1)) return;
    RunCommand(window, id, 0);
}

// The layout shown now is checked and grey in the host's menu, as a view's
// menu leaves it out.
void MarkLayoutItems(HMENU popup) {
    for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
        const UINT id = GetMenuItemID(popup, i);
        const HostCommand command = HostCommandOf(static_cast<int>(id));
        if (command.action != HostAction::Layout) continue;
        const bool shown = command.layout == g_host.layout;
        CheckMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | (shown ? MF_CHECKED : MF_UNCHECKED));
        EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | (shown ? MF_GRAYED : MF_ENABLED));
    }
}

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: return RunCommand(window, wParam, lParam);
        case WM_MENUCOMMAND:
            RunMenuItem(window, reinterpret_cast<HMENU>(lParam), static_cast<int>(wParam));
            return 0;
        case WM_INITMENUPOPUP: MarkLayoutItems(reinterpret_cast<HMENU>(wParam)); return 0;
        case kReopenMessage:
            if (wParam) ToggleFullScreen();
            StopFrame();
            if (!Start(static_cast<int>(lParam))) PostQuitMessage(2);
            return 0;
        case WM_CLOSE:
            // With a frame of its own the core closes as its frame closes:
            // after the root password while "Protected" is on, the views
            // saved and stopped, the process ended. Refused, all stays.
            if (g_host.frame && g_host.frame != window && IsWindow(g_host.frame)) {
                SendMessageA(g_host.frame, WM_SYSCOMMAND, SC_CLOSE, 0);
                return 0;
            }
            StopFrame();
            DestroyWindow(window);
            return 0;
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            // The session manager may tell this window first: the core's
            // frame ends the process as the core's exit does (what it
            // saves saved, the recordings closed), asking nothing.
            if (wParam && g_host.frame && g_host.frame != window && IsWindow(g_host.frame))
                SendMessageA(g_host.frame, WM_ENDSESSION, wParam, lParam);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void ReopenFrame() { PostMessageA(g_host.window, kReopenMessage, 0, g_host.layout); }

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (!ParseHostOptions(__argc, __argv, &g_host.options)) {
        std::fprintf(stderr, "usage: ZentriHost.exe [layout] [-caller id] [-log file]\n");
        return 2;
    }
    // The core and its libraries live beside this program.
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    char* slash = n ? std::strrchr(path, '\\') : nullptr;
    if (!slash || static_cast<size_t>(slash - path) + sizeof kCoreLibrary + 1 > sizeof path) return 2;
    g_host.folder.assign(path, static_cast<size_t>(slash - path) + 1);
    std::strcpy(slash + 1, kCoreLibrary);
    HMODULE core = LoadLibraryA(path);
    if (!core) {
        std::fprintf(stderr, "ZentriHost: %s not found\n", kCoreLibrary);
        return 2;
    }
    auto setCallerId = reinterpret_cast<SetCallerIdProc>(reinterpret_cast<void*>(GetProcAddress(core, "SetCallerID")));
    g_host.run = reinterpret_cast<RunHalvornikProc>(reinterpret_cast<void*>(GetProcAddress(core, "RunHalvornik")));
    if (!setCallerId || !g_host.run) return 2;
    g_host.dvrConfigure = GetProcAddress(core, "DVRConfigure");
    g_host.backup = GetProcAddress(core, "Backup");
    g_host.setRootPassword = GetProcAddress(core, "SetRootPassword");

    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kHostClass;
    if (!RegisterClassA(&wc)) return 2;
    g_host.window = CreateWindowExA(0, kHostClass, "Zentri Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
    if (!g_host.window) return 2;
    g_host.language = LoadLibraryExA((g_host.folder + kLanguageLibrary).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (HMENU menu = g_host.language ? LoadMenuA(g_host.language, Z360_MENU_HOSTMENU) : nullptr) {
        MENUINFO info{};
        info.cbSize = sizeof info;
        info.fMask = MIM_STYLE | MIM_APPLYTOSUBMENUS;
        info.dwStyle = MNS_NOTIFYBYPOS;
        SetMenuInfo(menu, &info);
        SetMenu(g_host.window, menu);
    }
    ShowWindow(g_host.window, SW_SHOW);

    setCallerId(g_host.options.callerId);
    if (!Start(g_host.options.layout)) {
        std::fprintf(stderr, "ZentriHost: the core opened no frame\n");
        return 2;
    }
    MSG msg;
    int result;
    while ((result = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        if (PassDialogKeys(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return result < 0 ? 2 : static_cast<int>(msg.wParam);
}
