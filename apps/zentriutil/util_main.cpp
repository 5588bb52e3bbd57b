// The program's start, message loop and end; its folder and placement.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "apps/zentriutil/core_calls.h"
#include "apps/zentriutil/about_box.h"
#include "apps/zentriutil/util_about.h"
#include "apps/zentriutil/bitmap_button.h"
#include "apps/zentriutil/language_dialog.h"
#include "apps/zentriutil/logo_window.h"
#include "apps/zentriutil/popup_text.h"
#include "apps/zentriutil/tab_control.h"
#include "apps/zentriutil/thumb_strip.h"
#include "apps/zentriutil/tool_bar.h"
#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_frame.h"
#include "apps/zentriutil/util_placement.h"
#include "apps/zentriutil/util_texts.h"
#include "core/startup/profile_file.h"
#include "resources/language_loader.h"
#include "resources/zentriutil/zentriutil_ids.h"

// Zero-initialised at load; StartZentriUtil resets it again, so a test program can start the
// utility more than once.
UtilApp g_util = {};

namespace {

constexpr char kSettingsFile[] = "zentrirc.ini";
constexpr char kSettingsSection[] = "Panorama";
constexpr char kAccelerators[] = "ZentriUtil";
constexpr int kCallerId = 128;
constexpr char kSplashBitmap[] = "Logo";

HBRUSH g_toolBarBrush = nullptr;

// One ANSI window class: its procedure, window extra bytes, style, background brush and whether it
// gets the arrow cursor.
struct ClassRow {
    const char* name;
    WNDPROC procedure;
    int extraBytes;
    UINT style;
    HBRUSH brush;
    bool cursor;
    bool frameIcon;
};

// Window longs that hold a pointer need its size on 64-bit Windows.
constexpr int PointerBytes(int bytes) { return bytes < static_cast<int>(sizeof(LONG_PTR)) ? static_cast<int>(sizeof(LONG_PTR)) : bytes; }

bool RegisterUtilClasses(HINSTANCE instance) {
    UseUtilAboutBox(instance);
    // The tool bar's brush is the only object made here; UnregisterUtilClasses deletes it.
    g_toolBarBrush = CreateSolidBrush(RGB(216, 210, 173));
    const HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    const HBRUSH none = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    // The window extra bytes are those that each procedure's window longs need; PointerBytes
    // widens 4 to 8 on 64-bit Windows.
    const ClassRow rows[] = {
        {kToolBarClass, ToolBarWndProc, 4, 0, g_toolBarBrush, true, false},
        {kBmpButtonClass, BmpBtnWndProc, PointerBytes(8), 0, grey, true, false},
        {kThumbSpinClass, ThumbSpinWndProc, PointerBytes(4), 0, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), true, false},
        {kAboutClass, AboutWndProc, 0, 0, nullptr, false, false},
        {kLinkButtonClass, LinkButtonWndProc, PointerBytes(4), 0, grey, true, false},
    };
    // The frame keeps Unicode texts (its title comes from the language
    // library), so its class is a Unicode one.
    WNDCLASSW frame{};
    frame.style = CS_HREDRAW | CS_VREDRAW;
    frame.lpfnWndProc = UtilFrameWndProc;
    frame.cbWndExtra = 4;
    frame.hInstance = instance;
    frame.hIcon = LoadIconW(instance, L"Zvx");
    frame.hCursor = LoadCursor(nullptr, IDC_ARROW);
    frame.hbrBackground = grey;
    // This literal must stay equal to kFrameClass: FindWindowA looks for a running frame by that
    // name, and UnregisterUtilClasses removes the class by it.
    frame.lpszClassName = L"ZentriTool Main class";
    // Any failed registration returns false; StartZentriUtil then unregisters every name, and
    // unregistering a class that was never registered only fails.
    if (!RegisterClassW(&frame)) return false;
    for (const ClassRow& row : rows) {
        WNDCLASSA wc{};
        wc.style = row.style;
        wc.lpfnWndProc = row.procedure;
        wc.cbWndExtra = row.extraBytes;
        wc.hInstance = instance;
        wc.hCursor = row.cursor ? LoadCursor(nullptr, IDC_ARROW) : nullptr;
        wc.hbrBackground = row.brush;
        wc.lpszClassName = row.name;
        if (!RegisterClassA(&wc)) return false;
    }
    (void)none;
    if (!RegisterTabControlClass(instance) || !RegisterLogoClass(instance)) return false;
    // The tooltip is a nicety: the program runs without it.
    RegisterPopupClass(instance);
    return true;
}

void UnregisterUtilClasses(HINSTANCE instance) {
    UnregisterClassW(L"ZentriTool Main class", instance);
    // The tab, logo and popup classes are removed here too, although their own functions
    // registered them.
    for (const char* name : {kToolBarClass, kBmpButtonClass, kThumbSpinClass, kAboutClass, kLinkButtonClass,
                             kTabControlClass, kLogoClass, kPopupClass})
        UnregisterClassA(name, instance);
    if (g_toolBarBrush) DeleteObject(g_toolBarBrush);
    g_toolBarBrush = nullptr;
}

UtilPlacement FramePlacement() {
    UtilPlacement stored{};
    const bool loaded =
        LoadWindowPos(kUtilPlacementKey, &stored.x, &stored.y, &stored.width, &stored.height, &stored.maximized) != 0;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT work{0, 0, screenWidth, screenHeight};
    // A failed or empty work-area query falls back to the whole screen.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) || work.right <= work.left || work.bottom <= work.top)
        work = RECT{0, 0, screenWidth, screenHeight};
    // StartPlacement gets null when nothing valid was stored.
    return StartPlacement(loaded ? &stored : nullptr, screenWidth, screenHeight,
                          PlacementArea{work.left, work.top, work.right, work.bottom});
}

void FreeUtilLanguage() {
    if (g_util.language) FreeLibrary(g_util.language);
    g_util.language = nullptr;
}

}  // namespace

void GetProgramFolder() {
    char path[kProgramFolderChars];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    g_util.programFolder[0] = '\0';
    g_util.programFolderSlash[0] = '\0';
    // A path that does not fit is no folder at all (a cut one would name
    // another).
    if (n == 0 || n >= sizeof path) return;
    if (char* slash = std::strrchr(path, '\\')) *slash = '\0';
    std::snprintf(g_util.programFolder, sizeof g_util.programFolder, "%s", path);
    // The slash form is written only when the path and its backslash fit; otherwise it stays empty
    // and ChangeToProgramFolder and ProgramFilePath refuse to work.
    if (std::strlen(path) + 1 < sizeof g_util.programFolderSlash)
        std::snprintf(g_util.programFolderSlash, sizeof g_util.programFolderSlash, "%s\\", path);
}

int ChangeToProgramFolder(const char* name) {
    char folder[MAX_PATH];
    const int n = std::snprintf(folder, sizeof folder, "%s%s", g_util.programFolderSlash, name ? name : ".");
    // An empty program folder or a path that did not fit gives -1, as does a failed
    // SetCurrentDirectoryA.
    if (!g_util.programFolderSlash[0] || n <= 0 || static_cast<size_t>(n) >= sizeof folder) return -1;
    return SetCurrentDirectoryA(folder) ? 0 : -1;
}

bool ProgramFilePath(const char* name, char* out, size_t size) {
    if (!g_util.programFolderSlash[0] || !name) return false;
    const int n = std::snprintf(out, size, "%s%s", g_util.programFolderSlash, name);
    // snprintf returns the full length, so a length at or above size means the path was cut.
    return n > 0 && static_cast<size_t>(n) < size;
}

void SaveWindowPos(const char* key, const RECT* rect, int maximized) {
    if (!rect) return;
    const int fullWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    const int fullHeight = GetSystemMetrics(SM_CYFULLSCREEN);
    // A rectangle that UtilPlacementSavable rejects, or one that FormatUtilPlacement cannot write,
    // leaves both lastRect and the file unchanged.
    if (!UtilPlacementSavable(rect->left, rect->top, rect->right, rect->bottom, fullWidth, fullHeight)) return;
    char text[100];
    if (!FormatUtilPlacement(text, sizeof text, rect->left, rect->top, rect->right, rect->bottom, maximized)) return;
    g_util.lastRect = *rect;
    WriteProfileKey(WindowsFolderFile(kSettingsFile), kSettingsSection, key, text);
}

int LoadWindowPos(const char* key, int* x, int* y, int* width, int* height, int* maximized) {
    char text[256];
    // The file is named bare; the profile API then looks for it in the Windows directory.
    GetPrivateProfileStringA(kSettingsSection, key, "", text, sizeof text, kSettingsFile);
    UtilPlacement p{};
    // Text that ParseUtilPlacement rejects returns 0 and leaves the outputs untouched.
    if (!ParseUtilPlacement(text, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), &p)) return 0;
    *x = p.x;
    *y = p.y;
    *width = p.width;
    *height = p.height;
    *maximized = p.maximized;
    return 1;
}

int StartZentriUtil(HINSTANCE instance, int show) {
    // Resetting the whole state first keeps nothing from an earlier run in the same process.
    g_util = UtilApp{};
    g_util.instance = instance;
    SetCallerID(kCallerId);
    ConfigSetCallerID(kCallerId);
    GetProgramFolder();

    // Another frame of this class means the program is already running: it is brought forward and
    // this start ends with exit code 1.
    if (HWND running = FindWindowA(kFrameClass, nullptr)) {
        ShowWindow(running, IsIconic(running) ? SW_RESTORE : SW_SHOW);
        BringWindowToTop(running);
        SetForegroundWindow(running);
        SetFocus(running);
        return 1;
    }

    g_util.language = zentri::LoadLanguageLibrary(nullptr, L"ZentriUtil.R", zentri::LanguageLoad::kResourcesOnly);
    // Without the language library the start ends with 1 before any class is registered.
    if (!g_util.language) return 1;
    // A failed registration or frame creation undoes the earlier steps and ends with 0.
    if (!RegisterUtilClasses(instance)) {
        FreeUtilLanguage();
        UnregisterUtilClasses(instance);
        return 0;
    }
    g_util.accelerators = LoadAcceleratorsA(instance, kAccelerators);

    const UtilPlacement place = FramePlacement();
    // The background tile is loaded before the frame is created, since the MDI client's painting
    // reads g_util.back.
    g_util.back = static_cast<HBITMAP>(LoadImageA(instance, "Back", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    // The title is read from the resource texts, which is why the language library is loaded
    // before this point.
    HWND frame = CreateWindowExW(0, L"ZentriTool Main class", LoadResText(ZUTIL_IDS_TITLE),
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (place.maximized ? WS_MAXIMIZE : 0), place.x,
                                 place.y, place.width, place.height, nullptr, nullptr, instance, nullptr);
    if (!frame) {
        FreeUtilLanguage();
        UnregisterUtilClasses(instance);
        return 0;
    }
    // Dropped files then reach the frame as WM_DROPFILES.
    DragAcceptFiles(frame, TRUE);
    // A stored maximized placement overrides the show command.
    ShowWindow(frame, place.maximized ? SW_SHOWMAXIMIZED : show);
    UpdateWindow(frame);
    ShowLogo(frame, instance, kSplashBitmap);
    // -1 tells ZentriUtilMain that the frame runs and the loop should start.
    return -1;
}

bool TranslateUtilAccelerator(MSG* message) {
    if (!g_util.frame) return false;
    // The frame's accelerators are tried before the MDI system keys; the accelerator table may be
    // absent.
    if (g_util.accelerators && TranslateAcceleratorW(g_util.frame, g_util.accelerators, message)) return true;
    return g_util.mdiClient && TranslateMDISysAccel(g_util.mdiClient, message);
}

int RunZentriUtilLoop() {
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 on error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (TranslateUtilAccelerator(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The WM_QUIT's wParam is the code that PostQuitMessage was given.
    return static_cast<int>(message.wParam);
}

void FinishZentriUtil() {
    if (!g_util.restart) return;
    // Called while the language libraries are still loaded, before the three unloads; the files
    // are switched only after all of them are freed.
    KeepSwitchTexts();
    UnloadLanguageResource();
    UnloadCFGLanguageResource();
    FreeUtilLanguage();
    // The utility starts again also when the files stayed: it then shows
    // the language that is still there.
    SwitchLanguageFiles(g_util.restartFolder);
    StartProgramAgain();
    ForgetSwitchTexts();
}

void EndZentriUtil() {
    if (g_util.frame && IsWindow(g_util.frame)) DestroyWindow(g_util.frame);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The WM_QUIT that the frame's WM_DESTROY posts is dropped here, so it cannot end a later
        // run's loop.
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (g_util.back) DeleteObject(g_util.back);
    g_util.back = nullptr;
    if (g_util.accelerators) DestroyAcceleratorTable(g_util.accelerators);
    g_util.accelerators = nullptr;
    FreeUtilLanguage();
    UnregisterUtilClasses(g_util.instance);
}

int ZentriUtilMain(HINSTANCE instance, int show) {
    const int started = StartZentriUtil(instance, show);
    // Any value other than -1 is an exit code from a start that showed no frame.
    if (started != -1) return started;
    const int code = RunZentriUtilLoop();
    FinishZentriUtil();
    // FinishZentriUtil may already have freed the language library; FreeUtilLanguage does nothing
    // for a null handle.
    if (g_util.back) DeleteObject(g_util.back);
    g_util.back = nullptr;
    FreeUtilLanguage();
    return code;
}
