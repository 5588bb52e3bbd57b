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
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_commands.h"

namespace {

constexpr char kCoreLibrary[] = "Halvornik_003906.dll";
constexpr char kHostClass[] = "Zentri Host";
// Opens the frame again: wParam 1 switches full screen first, lParam the layout.
constexpr UINT kReopenMessage = WM_APP + 1;

typedef int(__stdcall* SetCallerIdProc)(int);
typedef HWND(__stdcall* RunHalvornikProc)(HWND, int, int, HWND*, int, const void*, int, const RECT*);

struct Host {
    HostOptions options;
    RunHalvornikProc run = nullptr;
    HWND window = nullptr;
    HWND frame = nullptr;
    int layout = 1;
};
Host g_host;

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
    WritePrivateProfileStringA("Panorama", key, on ? "0" : "1", "zentrirc.ini");
}

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            Log(wParam, lParam);
            const HostCommand command = HostCommandOf(LOWORD(wParam));
            if (command.action == HostAction::End) {
                PostQuitMessage(0);
            } else if (command.action == HostAction::Layout || command.action == HostAction::FullScreen) {
                // The command comes from inside a view's own handler: the
                // frame goes once that handler has returned.
                PostMessageA(window, kReopenMessage, command.action == HostAction::FullScreen,
                             command.action == HostAction::Layout ? command.layout : g_host.layout);
            }
            return 0;
        }
        case kReopenMessage:
            if (wParam) ToggleFullScreen();
            StopFrame();
            if (!Start(static_cast<int>(lParam))) PostQuitMessage(2);
            return 0;
        case WM_CLOSE:
            StopFrame();
            DestroyWindow(window);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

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
    std::strcpy(slash + 1, kCoreLibrary);
    HMODULE core = LoadLibraryA(path);
    if (!core) {
        std::fprintf(stderr, "ZentriHost: %s not found\n", kCoreLibrary);
        return 2;
    }
    auto setCallerId = reinterpret_cast<SetCallerIdProc>(reinterpret_cast<void*>(GetProcAddress(core, "SetCallerID")));
    g_host.run = reinterpret_cast<RunHalvornikProc>(reinterpret_cast<void*>(GetProcAddress(core, "RunHalvornik")));
    if (!setCallerId || !g_host.run) return 2;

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
    ShowWindow(g_host.window, SW_SHOW);

    setCallerId(g_host.options.callerId);
    if (!Start(g_host.options.layout)) {
        std::fprintf(stderr, "ZentriHost: the core opened no frame\n");
        return 2;
    }
    MSG msg;
    int result;
    while ((result = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return result < 0 ? 2 : static_cast<int>(msg.wParam);
}
