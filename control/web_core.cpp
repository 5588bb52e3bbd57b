/*
 * Loads the web core library once per process and forwards two window classes to procedures it
 * exports. LoadWebCore runs BindWebCore under a once flag; BindWebCore loads the library from the
 * control's own folder, takes two required window procedures and an optional call-id setter, then
 * registers two ANSI window classes. Those classes use ControlClassWndProc and
 * SnapshotClassWndProc, which pass messages to the bound procedures or, until they are bound, to
 * DefWindowProcA. The module handle, both procedure pointers and the cached result are shared by
 * all of these functions.
 */
#include "control/web_core.h"

#include <mutex>

#include "control/control_ids.h"
#include "resources/language_loader.h"

HINSTANCE g_controlInstance = nullptr;

namespace {

typedef int(__stdcall* SetCallIdProc)(int);

constexpr int kBrowserCallerId = 2;

HMODULE g_webCore = nullptr;
WNDPROC g_halvornikWndProc = nullptr;
WNDPROC g_snapFrameWndProc = nullptr;
int g_webCoreResult = 0;
std::once_flag g_webCoreOnce;

// ANSI classes: the web build's procedures take the ANSI forms of the
// messages (and pass what they leave to DefWindowProcA).
bool RegisterForwardingClass(const char* name, WNDPROC procedure) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = 8;
    wc.hInstance = g_controlInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = name;
    // A class that is already registered counts as success, so registering again does not fail the
    // bind.
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

template <typename T>
T Export(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int BindWebCore() {
    // Its own imports are looked for beside it, never in the page's or the
    // browser's current folder.
    g_webCore = zentri::LoadModuleFolderLibrary(g_controlInstance, kWebCoreFile);
    if (!g_webCore) return 0;
    g_halvornikWndProc = Export<WNDPROC>(g_webCore, "HalvornikWndProc");
    g_snapFrameWndProc = Export<WNDPROC>(g_webCore, "SnapFrameWndProc");
    // When an export is missing the result is 0, but g_webCore stays set, so WebCoreLoaded still
    // reports true.
    if (!g_halvornikWndProc || !g_snapFrameWndProc) return 0;
    if (auto setCallId = Export<SetCallIdProc>(g_webCore, "SetCallID")) setCallId(kBrowserCallerId);
    // If the live class fails to register, the snapshot class is not attempted, yet the bind still
    // reports 1.
    if (!RegisterForwardingClass(kLiveClassA, ControlClassWndProc)) return 1;
    RegisterForwardingClass(kSnapshotClassA, SnapshotClassWndProc);
    return 1;
}

}  // namespace

int LoadWebCore() {
    // std::call_once means later calls return the first result and never retry, even after a 0.
    std::call_once(g_webCoreOnce, [] { g_webCoreResult = BindWebCore(); });
    return g_webCoreResult;
}

// Reflects only whether the library was loaded, not whether its exports were found.
bool WebCoreLoaded() { return g_webCore != nullptr; }

LRESULT CALLBACK ControlClassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The view gets every key inside a page.
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    // Before binding, or after a failed bind, messages go to DefWindowProcA.
    return g_halvornikWndProc ? g_halvornikWndProc(window, message, wParam, lParam)
                              : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK SnapshotClassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_snapFrameWndProc ? g_snapFrameWndProc(window, message, wParam, lParam)
                              : DefWindowProcA(window, message, wParam, lParam);
}
