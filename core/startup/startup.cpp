#include "core/startup/startup.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "core/startup/build_variant.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/proxy_settings.h"
#include "core/startup/settings.h"
#include "core/startup/startup_calls.h"
#include "core/startup/system_paths.h"
#include "core/startup/text_loaders.h"
#include "core/view/user_data.h"

namespace {

std::atomic<bool> g_started{false};
int g_startResult = 0;
std::atomic<bool> g_playerOnly{false};

// The interface font of the language library (C calling convention).
typedef HFONT(__cdecl* ResGetHFontProc)();

enum class Brush { Black, LightGrey };

struct ClassSpec {
    const char* name;
    WNDPROC proc;
    UINT style;
    bool icon;          // the core's "Zvx" icon
    bool handCursor;    // the core's "Hand" cursor instead of the arrow
    Brush background;
};

// In registration order; the first failure stops the registration.
const ClassSpec kClasses[] = {
    {"Halvornik New Static", NewStaticWndProc, 0, false, false, Brush::Black},
    {"Halvornik Motion Mask", MotionMaskWndProc, 0, false, true, Brush::Black},
    {"Halvornik MaskZome", MaskZoneWndProc, 0, false, true, Brush::Black},
    {"Brenvik Halvornik Button", ButtonWndProc, 0, false, false, Brush::LightGrey},
    {"Brenvik Halvornik Classic", HalvornikWndProc, CS_VREDRAW | CS_HREDRAW | CS_PARENTDC, true, false, Brush::Black},
    {"Brenvik Halvornik MDI Class", SnapMDIChildWndProc, 0, true, false, Brush::Black},
    {"Brenvik Halvornik ZentriTop", ZentriTopWndProc, 0, true, false, Brush::Black},
    {"Brenvik Halvornik Example", ExampleWndProc, 0, true, false, Brush::Black},
    {"Brenvik Ray Curve", RayCurveWndProc, 0, true, false, Brush::Black},
    {"Halvornik Transparent", ToolbarWndProc, 0, false, false, Brush::Black},
    {"Halvornik SysTray", SysTrayWndProc, 0, false, false, Brush::LightGrey},
    {"DVR Frame", DVRFrameWndProc, 0, false, false, Brush::LightGrey},
    {"DVR Player", DVRPlayerWndProc, 0, false, false, Brush::LightGrey},
    {"Brenvik Snapshot MainFrame", SnapFrameWndProc, 0, false, false, Brush::Black},
    {"Halvornik MDI Client", SnapMDIChildWndProc, 0, false, false, Brush::Black},
};

constexpr int kWindowExtraBytes = 12;

bool RegisterClassOf(const ClassSpec& spec) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = spec.style;
    wc.lpfnWndProc = spec.proc;
    wc.cbWndExtra = kWindowExtraBytes;
    wc.hInstance = g_moduleHandle;
    wc.hIcon = spec.icon ? LoadIconA(g_moduleHandle, "Zvx") : nullptr;
    wc.hCursor = spec.handCursor ? LoadCursorA(g_moduleHandle, "Hand") : LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(spec.background == Brush::LightGrey ? LTGRAY_BRUSH : BLACK_BRUSH));
    wc.lpszClassName = spec.name;
    return RegisterClassExA(&wc) != 0;
}

}  // namespace

int RegisterHalvornikClasses() {
    RegisterToolTipClass(g_moduleHandle);
    ReadMouseInvert();
    ReadNASSettings();
    // A player of one given recording looks at no drive.
    if (!g_playerOnly.load()) {
        ScanDVRDrives();
        GetDVRInfo();
    }
    for (const ClassSpec& spec : kClasses)
        if (!RegisterClassOf(spec)) return 0;
    return 1;
}

int RunHalvornikInit() {
    KeepWindowsRoot();
    ReadDVRSettings();

    g_cursorSizeWE = LoadCursor(nullptr, IDC_SIZEWE);
    g_cursorArrow = LoadCursor(nullptr, IDC_ARROW);
    g_cursorSizeNS = LoadCursor(nullptr, IDC_SIZENS);
    g_cursorSizeAll = LoadCursor(nullptr, IDC_SIZEALL);
    g_nullBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    if (!g_redPen) g_redPen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));

    GetModuleFolder();
    ChangeToModuleSubdir(".");
    // Its code too: the interface font comes from its ResGetHFont.
    LoadLanguageLibrary(VariantLanguageLibrary(), LanguageLibraryUse::kResourcesAndCode);

    InitDewarpTables();  // with or without the language library

    // Without its texts and dialogs no window of the core is ever created.
    if (!g_languageLibrary) return 0;

    if (auto font = reinterpret_cast<ResGetHFontProc>(
            reinterpret_cast<void*>(GetProcAddress(g_languageLibrary, "ResGetHFont"))))
        g_interfaceFont = font();

    ReadDisplaySettings();
    return RegisterHalvornikClasses();
}

int EnsureHalvornikStarted() {
    if (g_started.load(std::memory_order_acquire)) return g_startResult;
    static std::recursive_mutex lock;
    static bool running = false;
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (g_started.load(std::memory_order_relaxed) || running) return g_startResult;
    running = true;
    {
        CallerSectionPin pin(kInitialCallerId);
        ReadProxySettings();
        g_startResult = RunHalvornikInit();
    }
    running = false;
    g_started.store(true, std::memory_order_release);
    return g_startResult;
}

void RunEntryWork(HMODULE module) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOALIGNMENTFAULTEXCEPT |
                 SEM_NOOPENFILEERRORBOX);
    // Named only: a process that takes no snapshot (a pack's player) makes
    // no folder on the system drive.
    NameSnapshotFolder();
    g_moduleHandle = module;
    // "User.dat" is found by its full path: changing the current directory
    // here would move it under the host at every thread start.
    if (!g_moduleFolder[0]) GetModuleFolder();
    ReadUserData();
}

extern "C" int __stdcall HalvornikInit() { return EnsureHalvornikStarted(); }

void StartAsPlayerOnly() {
    if (!g_started.load(std::memory_order_acquire)) g_playerOnly.store(true);
}

void EnsureRecordingDrives() { ScanDVRDrivesOnce(); }
