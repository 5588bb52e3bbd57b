/*
 * Opens the snapshot or picture viewer frame hidden, at the placement read from "SnapPos" and
 * fitted to the primary screen, and sets g_snapFrameRect to that rectangle so it holds a value
 * before the frame first moves.
 */
#include "core/picture/snap_frame_create.h"

#include "core/picture/picture_defaults.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"

RECT g_snapFrameRect = {};

HWND CreateSnapFrameWindow(SnapFrameKind kind, const char* caption, const char* menuName, HWND owner, void* parameter,
                           bool* maximized) {
    SnapFramePlacement stored{};
    const bool read = ReadWindowPlacement(kSnapFramePlacementKey, &stored.left, &stored.top, &stored.width,
                                          &stored.height, &stored.maximized) == 1;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    SnapFramePlacement p = FitSnapFramePlacement(read ? &stored : nullptr, screenWidth, screenHeight);
    // Works out whether the screen defaults were used instead of the stored placement, since
    // FitSnapFramePlacement does not report that.
    const bool fallback =
        !read || !FramePlacementFits(stored.left, stored.top, stored.width, stored.height, screenWidth, screenHeight);
    // Only the snapshot frame moves its top to a tenth of the screen height, e.g. 108 on a
    // 1080-pixel screen.
    if (fallback && kind == SnapFrameKind::Snapshot) p.top = screenHeight / 10;
    if (maximized) *maximized = p.maximized != 0;
    // Until the frame moves, its placement is the one it opens with.
    g_snapFrameRect = RECT{p.left, p.top, p.left + p.width, p.top + p.height};

    HMENU menu = g_languageLibrary && menuName ? LoadMenuA(g_languageLibrary, menuName) : nullptr;
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW | (p.maximized ? WS_MAXIMIZE : 0);
    HWND frame = CreateWindowExA(0, kSnapFrameClassName, caption ? caption : "", style, p.left, p.top, p.width,
                                 p.height, owner, menu, g_moduleHandle, parameter);
    // If the window was never created, no window owns the menu to destroy it.
    if (!frame && menu) DestroyMenu(menu);
    return frame;
}
