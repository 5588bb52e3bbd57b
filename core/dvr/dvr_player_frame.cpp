// The "DVR Frame" window: PlayDVR, DVRManagement and BackupPlay, the frame's
// layout (player window, button strip, slider, the drop-down list over the
// menu bar), its menu state, the slider and the frame's placement.
#include <windows.h>
#include "core/startup/startup.h"
#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_file_dialog.h"
#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_playback.h"
#include "core/dvr/dvr_player.h"
#include "core/dvr/dvr_player_guard.h"
#include "core/dvr/dvr_player_link.h"
#include "core/dvr/dvr_settings.h"
#include "core/dewarp/lens_geometry.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/startup/window_placement.h"
#include "core/view/protected_actions.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "core/widgets/bitmap_button.h"
#include "core/widgets/floating_list.h"
#include "core/widgets/maximized_frame.h"
#include "resources/zentri360/zentri360_ids.h"

HWND g_dvrFileCombo = nullptr;
HWND g_dvrSlider = nullptr;
int g_backupPlayMode = 0;
RECT g_dvrFrameRect = {};

namespace {

struct ButtonSpec {
    const char* bitmap;
    int x;
    int y;
    int command;
    int tip;
};

// Positions relative to the top of the bottom strip. "Play" and "Pause"
// share a place; exactly one of them shows.
const ButtonSpec kButtons[] = {
    {"Play", 3, 1, Z360_ID_PLAY, Z360_IDS_TIP_PLAYBACK},
    {"Pause", 3, 1, Z360_ID_STOP, Z360_IDS_TIP_PAUSE},
    {"Backward", 32, 3, kDVRCommandBackward, Z360_IDS_TIP_BACKWARDS},
    {"Prev", 57, 5, kDVRCommandPrevious, Z360_IDS_TIP_PREVIOUS},
    {"Next", 91, 5, kDVRCommandNext, Z360_IDS_TIP_NEXT},
    {"Fordward", 125, 3, kDVRCommandForward, Z360_IDS_TIP_FORWARDS},
    {"Playlist", 150, 5, Z360_ID_OPEN_FILE, Z360_IDS_TIP_FILE_WINDOW},
    {"Snap", 185, 5, Z360_ID_SNAPSHOT, 2707},
    {"Stop", 220, 5, kExitCommand, Z360_IDS_TIP_END},
    {"Speed", 255, 3, kDVRCommandSpeedMenu, Z360_IDS_TIP_SPEED},
};
constexpr int kButtonCount = sizeof kButtons / sizeof kButtons[0];
HWND g_buttons[kButtonCount];

constexpr int kComboWidth = 340;
constexpr int kComboHeight = 400;
constexpr int kComboRightOffset = 365;

// The name the frame was opened with, for the "DVRFile" dialog the player
// opens with it once its messages run.
char g_openName[MAX_PATH];

ViewContext* FrameContext(HWND frame) { return frame ? reinterpret_cast<ViewContext*>(GetWindowLongPtrA(frame, 0)) : nullptr; }

bool FrameExists() { return g_dvrFrameWindow && IsWindow(g_dvrFrameWindow); }

// A file name with a folder or drive in it.
bool NamesFolder(const char* fileName) {
    return fileName && (std::strchr(fileName, '\\') || std::strchr(fileName, '/') || std::strchr(fileName, ':'));
}

int ClientWidthDown4(int width) { return width & ~3; }

void PlaceCombo(HWND frame) {
    if (!g_dvrFileCombo) return;
    RECT client;
    GetClientRect(frame, &client);
    POINT topRight = {client.right, client.top};
    ClientToScreen(frame, &topRight);
    const int x = topRight.x - 3 * GetSystemMetrics(SM_CXHTHUMB) - kComboRightOffset;
    const int y = topRight.y - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU);
    SetWindowPos(g_dvrFileCombo, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The strip moves first, and draws itself anew where it lands: a player
// that grows paints its picture at once, and a strip moved with its old
// pixels copied along would show whatever lay there, counted as drawn.
void LayOut(HWND frame, int width, int height) {
    const int stripTop = height - kDVRStripHeight;
    constexpr UINT kMoveStrip = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
    for (int i = 0; i < kButtonCount; ++i)
        if (g_buttons[i])
            SetWindowPos(g_buttons[i], nullptr, kButtons[i].x, stripTop + kButtons[i].y, 0, 0, kMoveStrip | SWP_NOSIZE);
    if (g_dvrSlider) {
        const int sliderWidth = ClientWidthDown4(width) - kDVRSliderX;
        SetWindowPos(g_dvrSlider, nullptr, kDVRSliderX, stripTop + 3, sliderWidth > 0 ? sliderWidth : 0, 24,
                     kMoveStrip);
    }
    if (g_dvrPlayerWindow)
        MoveWindow(g_dvrPlayerWindow, 0, 0, ClientWidthDown4(width), stripTop > 0 ? stripTop : 0, TRUE);
    PlaceCombo(frame);
}

void CreateButtons(HWND frame) {
    for (int i = 0; i < kButtonCount; ++i) {
        BitmapButtonData data = {};
        data.commandWindow = frame;
        data.bitmap = LoadBitmapA(g_moduleHandle, kButtons[i].bitmap);
        const DWORD visible = kButtons[i].command == Z360_ID_PLAY ? 0 : WS_VISIBLE;
        // The snapshot button's own text may be missing from a language
        // library; the snapshot command's text serves then.
        const char* tip = LoadResStringA(kButtons[i].tip);
        if (!tip[0] && kButtons[i].command == Z360_ID_SNAPSHOT) tip = LoadResStringA(Z360_IDS_SURVEILLANCE_PICTURE);
        g_buttons[i] = CreateWindowExA(0, kButtonClassName, tip, WS_CHILD | visible,
                                       kButtons[i].x, kButtons[i].y, 0, 0, frame,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtons[i].command)),
                                       g_moduleHandle, &data);
        if (!g_buttons[i] && data.bitmap) DeleteObject(data.bitmap);
    }
    g_dvrSlider = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS, kDVRSliderX,
                                  3, 100, 24, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDVRSliderId)),
                                  g_moduleHandle, nullptr);
}

HWND ButtonOf(int command) {
    for (int i = 0; i < kButtonCount; ++i)
        if (kButtons[i].command == command) return g_buttons[i];
    return nullptr;
}

WNDPROC g_comboProc = nullptr;

// The list's entries hold nodes of the recorded-file list, which other
// windows rebuild; the list is refilled with every rebuild, and an entry is
// followed only while its node is listed.
bool IsListedNode(const DvrFileNode* node) {
    if (!node) return false;
    for (const DvrFileNode* n = DVRFileListHead()->next; n && n != DVRFileListTail(); n = n->next)
        if (n == node) return true;
    return false;
}

// The entry chosen in the drop-down list goes to the player.
void OpenComboSelection() {
    if (!g_dvrFileCombo) return;
    const LRESULT index = SendMessageA(g_dvrFileCombo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    const LRESULT data = SendMessageA(g_dvrFileCombo, CB_GETITEMDATA, index, 0);
    const auto* node = data == CB_ERR ? nullptr : reinterpret_cast<const DvrFileNode*>(data);
    char path[MAX_PATH];
    if (!IsListedNode(node) || !GetDVRFilePath(node, path, sizeof path)) return;
    OpenRecordingInPlayer(path, node->slot);
}

void UpdateDVRFrameMenu(HMENU menu) {
    CheckMenuItem(menu, kDVRCommandMouseInvert, MF_BYCOMMAND | (g_mouseInvert ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, kDVRCommandShowTime, MF_BYCOMMAND | (g_showTime ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, kDVRCommandShowLocation, MF_BYCOMMAND | (g_showLocation ? MF_CHECKED : MF_UNCHECKED));
    EnableMenuItem(menu, Z360_ID_PLAY, MF_BYCOMMAND | (g_playerPaused ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, Z360_ID_STOP, MF_BYCOMMAND | (g_playerPaused ? MF_GRAYED : MF_ENABLED));
    if (ViewContext* view = PlayerContext()) {
        EnableLensMenuItems(menu, &view->record);
        EnableMenuItem(menu, Z360_ID_OPEN_FILE, MF_BYCOMMAND | (g_dvrFileDialog ? MF_GRAYED : MF_ENABLED));
    }
}

// The slider moved the position; while paused the frame there is shown.
LRESULT OnSlider(HWND frame, int code, int thumb) {
    ViewContext* view = PlayerContext();
    DVRFileObject* o = view ? view->dvrFile : nullptr;
    const int32_t count = o ? o->frameCount : 0;
    if (!o || count <= 0) return 1;
    int32_t position = 0;
    if (!PositionForSliderCode(code, thumb, o->position, o->step, count, true, &position)) return 1;
    o->position = position;
    SendMessageA(g_dvrSlider, TBM_SETPOS, TRUE, PlayerSliderPosition(position, count));
    // The frame on show stays when the slider lands on it.
    if (g_playerPaused && position != o->currentIndex) ReadDVRFrame(frame);
    return 1;
}

void RememberPlacement(HWND frame, const RECT* proposed) {
    if (IsIconic(frame) || IsZoomed(frame)) return;
    if (proposed) {
        g_dvrFrameRect = *proposed;
    } else {
        GetWindowRect(frame, &g_dvrFrameRect);
    }
}

LRESULT CreateFrame(HWND frame, const CREATESTRUCTA* create) {
    if (GetCallerId() == 1) EnableMenuItem(GetMenu(frame), Z360_ID_EXPORT_DVR, MF_BYCOMMAND | MF_GRAYED);
    g_dvrFrameWindow = frame;
    const char* name = static_cast<const char*>(create->lpCreateParams);
    std::snprintf(g_openName, sizeof g_openName, "%s", name ? name : "");
    g_dvrFileCombo = CreateWindowExA(0, "ComboBox", "", WS_POPUP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, kComboWidth,
                                     kComboHeight, frame, nullptr, g_moduleHandle, nullptr);
    if (g_dvrFileCombo) {
        SendMessageA(g_dvrFileCombo, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        g_comboProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            g_dvrFileCombo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DVRFileComboSubclassProc)));
        AttachFloatingList(g_dvrFileCombo);
    }
    RECT client;
    GetClientRect(frame, &client);
    const int height = client.bottom - kDVRStripHeight;
    g_dvrPlayerWindow = CreateWindowExA(0, kDVRPlayerClassName, LoadResStringA(Z360_IDS_DVR_PLAYBACK),
                                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, ClientWidthDown4(client.right),
                                        height > 0 ? height : 0, frame, nullptr, g_moduleHandle,
                                        name ? g_openName : nullptr);
    if (!g_dvrPlayerWindow) {
        g_dvrFrameWindow = nullptr;
        return -1;
    }
    CreateButtons(frame);
    // The strip lies above the player, which clips it out of its paint
    // (a child made later lies below the ones made before).
    SetWindowPos(g_dvrPlayerWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    LayOut(frame, client.right, client.bottom);
    FillDVRFileCombo(frame, name);
    return 0;
}

void DestroyFrame(HWND frame) {
    g_backupPlayMode = 0;
    if (g_dvrFrameWindow == frame) g_dvrFrameWindow = nullptr;
    // The recording given to this player is listed no more.
    SetDVRPlayedFile(nullptr);
    if (g_dvrFileCombo) ForgetDVRFileList(g_dvrFileCombo);
    if (g_dvrFileCombo) DetachFloatingList(g_dvrFileCombo);
    if (g_dvrFileCombo) DestroyWindow(g_dvrFileCombo);
    g_dvrFileCombo = nullptr;
    g_dvrSlider = nullptr;
    for (HWND& b : g_buttons) b = nullptr;
}

// Steps 1 to 3 of opening the frame: one frame only, its placement, its
// menu and window.
HWND OpenFrame(HWND owner, const char* fileName, bool minimizeBox) {
    if (FrameExists()) {
        MessageBeep(0);
        return nullptr;
    }
    g_deleteConfirmed = 0;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int x = 0, y = 0, width = 0, height = 0, maximized = 0;
    if (!ReadWindowPlacement(kKeyDVRPos, &x, &y, &width, &height, &maximized) ||
        !FramePlacementFits(x, y, width, height, screenWidth, screenHeight)) {
        width = screenWidth * 3 / 4;
        height = screenHeight * 4 / 5;
        x = width / 10;
        y = height / 10;
        maximized = 0;
    }
    g_dvrFrameRect = RECT{x, y, x + width, y + height};
    HMENU menu = g_languageLibrary ? LoadMenuA(g_languageLibrary, Z360_MENU_DVR) : nullptr;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    if (minimizeBox) style |= WS_MINIMIZEBOX;
    if (maximized) style |= WS_MAXIMIZE;
    HWND frame = CreateWindowExA(0, kDVRFrameClassName, LoadResStringA(Z360_IDS_DVR_PLAYBACK), style, x, y, width,
                                 height, owner, menu, g_moduleHandle, const_cast<char*>(fileName));
    if (!frame && menu) DestroyMenu(menu);
    return frame;
}

void ShowFrame(HWND frame) {
    ShowWindow(frame, IsZoomed(frame) ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(frame);
    if (g_dvrFileCombo) {
        PlaceCombo(frame);
        ShowWindow(g_dvrFileCombo, SW_SHOWNOACTIVATE);
        RaiseFloatingList(g_dvrFileCombo);
        UpdateWindow(g_dvrFileCombo);
    }
}

}  // namespace

ViewContext* PlayerContext() { return FrameExists() ? FrameContext(g_dvrFrameWindow) : nullptr; }

void SetPlayerPaused(int paused) {
    g_playerPaused = paused;
    if (HWND play = ButtonOf(Z360_ID_PLAY)) ShowWindow(play, paused ? SW_SHOW : SW_HIDE);
    if (HWND pause = ButtonOf(Z360_ID_STOP)) ShowWindow(pause, paused ? SW_HIDE : SW_SHOW);
}

void SetPlayerSlider(int32_t maximum, int32_t position) {
    if (!g_dvrSlider) return;
    SendMessageA(g_dvrSlider, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageA(g_dvrSlider, TBM_SETRANGEMAX, FALSE, maximum);
    SendMessageA(g_dvrSlider, TBM_SETPOS, TRUE, position);
}

int FillDVRFileCombo(HWND frame, const char* name) {
    (void)frame;
    if (!g_dvrFileCombo) return 0;
    GetDVRInfo();
    return FillDVRFileComboList(g_dvrFileCombo, name);
}

LRESULT CALLBACK DVRFileComboSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) OpenComboSelection();
    return g_comboProc ? CallWindowProcA(g_comboProc, window, message, wParam, lParam)
                       : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK DVRFrameWndProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    // The drop-down list floats over the menu bar: on the screen above the
    // frame whenever the frame is.
    if (g_dvrFileCombo && frame == g_dvrFrameWindow) FollowListOwner(frame, g_dvrFileCombo, message, wParam, lParam);
    // So are its dialogs (the recordings, the backup copies), after every
    // minimise, restore and maximise as well.
    if (frame == g_dvrFrameWindow) FollowOwnedDialogs(frame, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: return CreateFrame(frame, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY: DestroyFrame(frame); return 0;
    case WM_NCDESTROY: {
        // The last rectangle that was neither minimised nor maximised.
        const bool maximized = (GetWindowLongA(frame, GWL_STYLE) & WS_MAXIMIZE) != 0;
        if (g_dvrFrameRect.right > g_dvrFrameRect.left)
            WriteWindowPlacement(kKeyDVRPos, &g_dvrFrameRect, maximized ? 1 : 0);
        break;
    }
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED && LOWORD(lParam) > 32 && HIWORD(lParam) > 32)
            LayOut(frame, LOWORD(lParam), HIWORD(lParam));
        RememberPlacement(frame, nullptr);
        return 0;
    case WM_MOVE:
        PlaceCombo(frame);
        RememberPlacement(frame, nullptr);
        return 0;
    case WM_NCCALCSIZE:
        if (wParam && lParam && !IsIconic(frame) && !IsZoomed(frame))
            RememberPlacement(frame, &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]);
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Maximised, the caption and the drop-down list over the menu bar
        // stay on the screen.
        KeepMaximizedOnWorkArea(frame, info);
        info->ptMinTrackSize.x = kDVRMinTrackWidth;
        info->ptMinTrackSize.y = kDVRMinTrackHeight;
        return 0;
    }
    case WM_INITMENUPOPUP: UpdateDVRFrameMenu(reinterpret_cast<HMENU>(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        ViewContext* view = FrameContext(frame);
        if (view && view->currentFrame && !IsPlainLens(view->record.lensType) && g_dvrPlayerWindow) {
            HalvornikWndProc(g_dvrPlayerWindow, message, wParam, lParam);
            RefreshView(g_dvrPlayerWindow);
            return 0;
        }
        return 1;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == g_dvrSlider && g_dvrSlider)
            return OnSlider(frame, LOWORD(wParam), static_cast<int>(static_cast<int16_t>(HIWORD(wParam))));
        break;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == g_dvrFileCombo && g_dvrFileCombo) {
            if (HIWORD(wParam) == CBN_SELCHANGE) OpenComboSelection();
            return 0;
        }
        if (LOWORD(wParam) == kExitCommand) {
            DestroyWindow(frame);
            return 0;
        }
        if (g_dvrPlayerWindow) return SendMessageA(g_dvrPlayerWindow, WM_COMMAND, wParam, lParam);
        return 0;
    default: break;
    }
    return DefWindowProcA(frame, message, wParam, lParam);
}

extern "C" HWND __stdcall DVRManagement(HWND owner) {
    // As every export: the first call of a process starts the core.
    if (!EnsureHalvornikStarted()) return nullptr;
    if (FrameExists()) {
        MessageBeep(0);
        return nullptr;
    }
    if (!PlayerOpeningAllowed(owner)) return nullptr;
    EnsureRecordingDrives();
    HWND frame = OpenFrame(owner, nullptr, false);
    if (!frame) return nullptr;
    ShowFrame(frame);
    return frame;
}

extern "C" HWND __stdcall PlayDVR(HWND owner, const char* fileName) {
    // A file name with a folder is the recording to play, wherever it lies
    // (a pack's player extracted anywhere); a bare name picks an entry of
    // the recorded-file list. A process that starts with a recording to
    // play only plays it: it looks at no drive.
    const bool given = NamesFolder(fileName);
    if (given) StartAsPlayerOnly();
    // As every export: the first call of a process starts the core.
    if (!EnsureHalvornikStarted()) return nullptr;
    if (FrameExists()) {
        MessageBeep(0);
        return nullptr;
    }
    if (!PlayerOpeningAllowed(owner)) return nullptr;
    char played[MAX_PATH] = "";
    if (given) {
        const DWORD n = GetFullPathNameA(fileName, sizeof played, played, nullptr);
        const DWORD attributes = n > 0 && n < sizeof played ? GetFileAttributesA(played) : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            MessageBoxA(owner, kPlayerNoRecordingText, "", MB_OK);
            return nullptr;
        }
        SetDVRPlayedFile(played);
    } else {
        EnsureRecordingDrives();
        SetDVRPlayedFile(nullptr);
    }
    // The frame's list chooses the given recording's own entry; only a bare
    // name opens the "DVRFile" dialog on that name.
    HWND frame = OpenFrame(owner, given ? nullptr : fileName, true);
    if (!frame) return nullptr;
    if (!g_dvrFileCombo || SendMessageA(g_dvrFileCombo, CB_GETCOUNT, 0, 0) <= 0) {
        DestroyWindow(frame);
        MessageBoxA(owner, kPlayerNoRecordingText, "", MB_OK);
        return nullptr;
    }
    ViewContext* view = FrameContext(frame);
    if (fileName) EnableMenuItem(GetMenu(frame), Z360_ID_EXPORT_DVR, MF_BYCOMMAND | MF_GRAYED);
    ShowFrame(frame);
    const LRESULT index = SendMessageA(g_dvrFileCombo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR || !view) return frame;
    const auto* node = reinterpret_cast<const DvrFileNode*>(SendMessageA(g_dvrFileCombo, CB_GETITEMDATA, index, 0));
    g_playLoopRunning = 1;
    if (!view->dvrFile) view->dvrFile = CreateDVRFileObject(view, nullptr, PlayerDvrSystem());
    char path[MAX_PATH];
    if (!view->dvrFile || !node || reinterpret_cast<LRESULT>(node) == CB_ERR || !GetDVRFilePath(node, path, sizeof path)) {
        g_playLoopRunning = 0;
        DestroyWindow(frame);
        return nullptr;
    }
    PlayDVRFile(frame, path, node->slot);
    g_playLoopRunning = 0;
    return FrameExists() ? g_dvrFrameWindow : nullptr;
}

extern "C" int __stdcall BackupPlay(HWND owner) {
    // As every export: the first call of a process starts the core.
    if (!EnsureHalvornikStarted()) return 0;
    // Another frame keeps its own mode: the second player is refused below.
    // The password is asked here, before the mode is set for a player that
    // may not open; PlayDVR does not ask again.
    if (!FrameExists()) {
        if (!ProtectedActionAllowed(owner)) return 0;
        g_backupPlayMode = 1;
    }
    ProtectedActionGrant asked;
    PlayDVR(owner, nullptr);
    return 1;
}
