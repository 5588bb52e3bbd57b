// RunHalvornik: the host's entry into the core's user interface.
#include <windows.h>

#include <cstring>

#include "core/frame/frame_window.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/network_check.h"
#include "core/startup/proxy_settings.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/startup/window_placement.h"
#include "core/view/view_calls.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// Chooses one of three frame shapes. With a single full-screen layout it makes a topmost popup
// over the whole primary screen. With a single windowed layout it makes an overlapped window with
// the language library's menu. With more layouts it makes a topmost popup over the grid area. Only
// the windowed path can set *maximized, and callerId is not read.
HWND CreateFrame(int callerId, bool* maximized) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const wchar_t* title = LoadResString(Z360_IDS_TITLE);
    // The class name is converted from the ANSI code page on each call. The monitor rectangles go
    // in as the creation parameter only when the host supplied them.
    auto create = [&](DWORD exStyle, DWORD style, int x, int y, int w, int h, HMENU menu) {
        wchar_t className[64];
        MultiByteToWideChar(CP_ACP, 0, kFrameClassName, -1, className, 64);
        return CreateWindowExW(exStyle, className, title, style, x, y, w, h, nullptr, menu, g_moduleHandle,
                               g_haveMonitorRects ? g_monitorRects : nullptr);
    };
    if (g_layoutCount == 1 && g_fullScreen)
        return create(WS_EX_TOPMOST, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0, screenWidth,
                      screenHeight, nullptr);
    if (g_layoutCount == 1) {
        FramePlacement p = DefaultFramePlacement(screenWidth, screenHeight);
        int x, y, w, h, zoomed = 0;
        // A saved placement replaces the default only if it reads back and fits the screen.
        // Otherwise *maximized keeps the caller's false.
        if (ReadWindowPlacement(kKeyWinPos, &x, &y, &w, &h, &zoomed) &&
            FramePlacementFits(x, y, w, h, screenWidth, screenHeight)) {
            p = FramePlacement{x, y, w, h};
            *maximized = zoomed != 0;
        }
        // Without a language library the window gets no menu.
        HMENU menu = g_languageLibrary ? LoadMenuA(g_languageLibrary, "VIEWBOX") : nullptr;
        HWND frame = create(0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, p.x, p.y, p.width, p.height, menu);
        // A menu that never became a window's menu is not destroyed with any window, so a failed
        // create frees it here.
        if (frame) {
            const RECT placed{p.x, p.y, p.x + p.width, p.y + p.height};
            RememberFramePlacement(placed);
        } else if (menu) {
            DestroyMenu(menu);
        }
        return frame;
    }
    // The cast relies on the size check below, and it needs RECT and GridRect to share one layout.
    const GridRect* monitors = g_haveMonitorRects ? reinterpret_cast<const GridRect*>(g_monitorRects) : nullptr;
    const GridRect area = GridFrameArea(g_multiScreenMode, monitors, screenWidth, screenHeight);
    return create(WS_EX_TOPMOST, WS_POPUP | WS_CLIPCHILDREN, area.left, area.top, area.Width(), area.Height(),
                  nullptr);
}

}  // namespace

static_assert(sizeof(RECT) == sizeof(GridRect), "monitor rectangles are read as GridRect");

// An absent key reads as 2, and anything outside 0..2 falls back to kPrimaryScreen. For example, a
// stored 5 gives the primary screen.
int ReadMultiScreenSetting() {
    const int mode = ReadSettingInt(kSectionPanorama, kKeyMultiScreen, "2");
    return mode >= 0 && mode <= 2 ? mode : kPrimaryScreen;
}

// The unnamed integer parameters are ignored. The result is the frame in use or null, and
// *frameOut gets the same value on every path.
extern "C" HWND __stdcall RunHalvornik(HWND host, int, int layout, HWND* frameOut, int callerId,
                                       const void* hostBlock, int, const RECT* monitors) {
    if (!EnsureHalvornikStarted()) {
        if (frameOut) *frameOut = nullptr;
        return nullptr;
    }
    // The views record: the drives they record on are known first.
    EnsureRecordingDrives();
    // This raw value is overwritten below once the multi-screen mode is known.
    g_layoutCount = layout;
    SetCallerIdValue(callerId);
    ReadDisplaySettings();
    ReadProxySettings();
    EnsureSocketsStarted();

    // Background mode is read for caller id 0 only.
    if (callerId == 0) g_backgroundMode = ReadSettingInt(kSectionPanorama, kKeyBackground, "0") == 1;

    g_haveMonitorRects = monitors != nullptr;
    // The host must supply a block at least as large as g_monitorRects, because all of it is
    // copied.
    if (monitors) std::memcpy(g_monitorRects, monitors, sizeof g_monitorRects);
    else std::memset(g_monitorRects, 0, sizeof g_monitorRects);
    g_multiScreenMode = monitors ? ReadMultiScreenSetting() : kPrimaryScreen;
    // The mode decides the layout's form, for example whether both monitors count.
    g_layoutCount = NormaliseLayout(layout, g_multiScreenMode == kBothMonitors);

    ReadMouseInvert();
    if (frameOut) *frameOut = nullptr;
    if (hostBlock) std::memcpy(g_hostBlock, hostBlock, kHostBlockSize);
    else std::memset(g_hostBlock, 0, kHostBlockSize);
    g_activeView = nullptr;
    ReadShowSettings();
    g_hostWindow = host;
    ChangeToModuleSubdir(".");

    g_fullScreen = ReadSettingInt(kSectionPanorama, callerId == 1 ? kKeyPackFullScreen : kKeyFullScreen, "0") != 0;
    // A speed outside 0..4 resets to 0, so a stored 7 becomes 0.
    if (g_playbackSpeed < 0 || g_playbackSpeed > 4) g_playbackSpeed = 0;
    LoadCameraConfigFile();

    HWND frame = nullptr;
    bool maximized = false;
    // Caller 1 with one windowed layout draws into the host's own window. If there is no host,
    // frame stays null and the call returns null.
    if (!(callerId == 1 && g_layoutCount == 1 && !g_fullScreen)) {
        if (g_dvrRecording) LogIntoNAS();
        g_frameWindow = nullptr;
        frame = CreateFrame(callerId, &maximized);
        g_frameWindow = frame;
    } else if (host) {
        frame = host;
        g_frameWindow = host;
        SetHostSubclass(host);
        // The subclass is installed before WM_USER is sent, so the message already goes through
        // it.
        SendMessageA(host, WM_USER, 0, 0);
    }

    // *frameOut is set before the null check, so a failed create reports null too.
    if (frameOut) *frameOut = frame;
    if (!frame) return nullptr;
    if (callerId == 0) {
        // In background mode only the tray icon shows; without one the
        // frame stays in view, or the operator would have no way back.
        if (g_backgroundMode && !CreateSysTrayIcon()) g_backgroundMode = 0;
        if (!g_backgroundMode) ShowWindow(frame, maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
        // The host is disabled and hidden only for caller id 0, which takes over from it.
        if (host) {
            EnableWindow(host, FALSE);
            ShowWindow(host, SW_HIDE);
        }
        return frame;
    }
    // Other callers always show and paint the frame at once.
    ShowWindow(frame, maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(frame);
    return frame;
}
