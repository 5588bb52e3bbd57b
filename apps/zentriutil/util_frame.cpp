/*
 * Runs the utility's frame window. UtilFrameWndProc creates the MDI client (subclassed to tile a
 * background bitmap), the tool bar and the thumbnail strip, lays them out on each WM_SIZE and
 * saves the frame's placement as it moves. Commands arrive through OnCommand, which sends commands
 * needing a picture to default processing when none is active, forwards some to the active picture
 * after saving its data, and handles the rest itself; after most picture changes the tool bar is
 * repainted and its buttons updated. Message boxes and dialogs can close the picture they concern,
 * so PictureWindowOf is checked again after them.
 */
#include "apps/zentriutil/util_frame.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "apps/zentriutil/about_box.h"
#include "apps/zentriutil/annotate_dialog.h"
#include "apps/zentriutil/core_calls.h"
#include "apps/zentriutil/language_dialog.h"
#include "apps/zentriutil/picture_windows.h"
#include "apps/zentriutil/popup_text.h"
#include "apps/zentriutil/process_runner.h"
#include "apps/zentriutil/save_dialog.h"
#include "apps/zentriutil/thumb_strip.h"
#include "apps/zentriutil/tool_bar.h"
#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_tables.h"
#include "apps/zentriutil/util_texts.h"
#include "core/storage/file_errors.h"

namespace {

constexpr int kToolBarHeight = 40;
constexpr int kStripWidth = 70;
constexpr int kSpinHeight = 30;
constexpr int kMinTrackWidth = 430;
constexpr int kMinTrackHeight = 350;
constexpr int kBackTileWidth = 160;
constexpr int kBackTileHeight = 159;
constexpr int kFirstChildId = 5000;
constexpr int kPopupBelowButton = 20;
constexpr size_t kDroppedPathChars = 300;

// The MDI client's own procedure, kept when CreateMdiClient subclasses it; MdiClientProc hands
// every message except its own painting to it.
WNDPROC g_mdiClientProc = nullptr;

// ---- MDI client ----

void TileBack(HWND client, HDC dc) {
    if (!g_util.back) return;
    RECT area;
    GetClientRect(client, &area);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_util.back);
    // The tiles follow the vertical scroll position: at position 200 the first row starts at -(200
    // % 159) = -41, so the pattern moves with the content.
    const int top = -(GetScrollPos(client, SB_VERT) % kBackTileHeight);
    const int left = -GetScrollPos(client, SB_HORZ);
    for (int y = top; y < area.bottom; y += kBackTileHeight)
        for (int x = left; x < area.right; x += kBackTileWidth)
            BitBlt(dc, x, y, kBackTileWidth, kBackTileHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT CALLBACK MdiClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && g_util.back) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        TileBack(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    return CallWindowProcW(g_mdiClientProc, window, message, wParam, lParam);
}

HWND CreateMdiClient(HWND frame) {
    RECT client;
    GetClientRect(frame, &client);
    CLIENTCREATESTRUCT create{};
    create.hWindowMenu = nullptr;
    // Child windows get ids from 5000 on; with no window menu, they are listed in no menu.
    create.idFirstChild = kFirstChildId;
    HWND mdi = CreateWindowExW(0, L"MDICLIENT", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0,
                               26, client.right, client.bottom - 26, frame, nullptr, g_util.instance, &create);
    // The old procedure that SetWindowLongPtrW returns is kept for MdiClientProc to call.
    if (mdi)
        g_mdiClientProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(mdi, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MdiClientProc)));
    return mdi;
}

// ---- Placement ----

void KeepPlacement(HWND frame, const RECT* proposed) {
    // Minimized and maximized sizes are never saved, so the stored placement stays a normal one.
    if (IsIconic(frame) || IsZoomed(frame)) return;
    RECT r;
    // On WM_NCCALCSIZE the proposed window rectangle is used, which GetWindowRect would not yet
    // return.
    if (proposed) {
        r = *proposed;
    } else {
        GetWindowRect(frame, &r);
    }
    SaveWindowPos(kUtilPlacementKey, &r, 0);
}

// With a frame client area of 800 by 600 this gives the MDI client 0,40 and 730 by 560, the spin
// window 730,40 and 70 by 30, and the list 730,70 and 70 by 530.
void LayOut(int width, int height) {
    if (g_util.mdiClient) MoveWindow(g_util.mdiClient, 0, kToolBarHeight, width - kStripWidth, height - kToolBarHeight, TRUE);
    if (g_util.toolBar) MoveWindow(g_util.toolBar, 0, 0, width, kToolBarHeight, TRUE);
    if (g_util.thumbSpin) MoveWindow(g_util.thumbSpin, width - kStripWidth, kToolBarHeight, kStripWidth, kSpinHeight, TRUE);
    if (g_util.thumbList)
        MoveWindow(g_util.thumbList, width - kStripWidth, kToolBarHeight + kSpinHeight, kStripWidth,
                   height - kToolBarHeight - kSpinHeight, TRUE);
}

// ---- Popup menus ----

// The tool button that carries a popup command.
int ButtonOfPopupCommand(int command) {
    // Each popup command is also the id of the tool button that opens it, so the command itself
    // names the button; any other command gives 0.
    switch (command) {
    case ZUTIL_ID_PICTURE_MODE:
    case ZUTIL_ID_ARRANGE:
    case ZUTIL_ID_VIEW_MODE:
    case ZUTIL_ID_ALIGN_MENU:
    case ZUTIL_ID_DOCUMENTS: return command;
    default: return 0;
    }
}

void TrackPopup(HWND frame, int command) {
    HMENU menu = BuildPopupMenu(command);
    if (!menu) return;
    POINT at{0, 0};
    // The menu opens 20 pixels below the button's lower left corner; without the button it opens
    // at the pointer.
    if (HWND button = ToolButton(ButtonOfPopupCommand(command))) {
        RECT r;
        GetWindowRect(button, &r);
        at = POINT{r.left, r.bottom + kPopupBelowButton};
    } else {
        GetCursorPos(&at);
    }
    // The tooltip is hidden so it does not stay over the menu.
    HidePopupText();
    // TrackPopupMenu returns only when the menu closes and the chosen item reaches the frame as
    // WM_COMMAND, so the menu can be destroyed right after.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, frame, nullptr);
    DestroyMenu(menu);
}

// ---- Commands ----

void AfterPictureChange() {
    RepaintToolBar();
    UpdateToolButtons();
}

void OpenManual(HWND frame, const char* file) {
    // Sets the flag that OpenPicture passes to the core with the next picture, as the language
    // dialog does.
    g_util.useFolder = 1;
    OpenProgramDocument(frame, file);
}

// Lens correction: the frame steps aside while the core's modal dialog
// runs, then offers to keep the picture's settings.
void CorrectPicture(HWND frame, HWND picture, WPARAM wParam, LPARAM lParam) {
    ShowWindow(frame, SW_HIDE);
    SendMessageA(picture, WM_COMMAND, wParam, lParam);
    ShowWindow(frame, SW_SHOW);
    // Yes sends kCmdSavePictureData back through the frame's own WM_COMMAND handling.
    if (MessageBoxW(frame, LoadResText(ZUTIL_IDS_SAVE_CHANGES), L"???", MB_YESNO) == IDYES)
        SendMessageA(frame, WM_COMMAND, kCmdSavePictureData, 0);
}

// Writes the picture's settings into its file; a failure is said, with the
// file and why. True while the picture is still the one it was (the
// message box lets anything run).
bool SavePictureData(HWND frame, HWND picture, ViewContext* context) {
    // Success returns at once; only a failure needs GetLastError, read before anything else can
    // change it.
    if (PictureAppendCCTVData(context)) return true;
    const DWORD error = GetLastError();
    char path[sizeof context->picturePath];
    // The copy's length is bounded by strnlen, so a picturePath without a terminating null still
    // gives a terminated copy, cut at the buffer's size.
    std::snprintf(path, sizeof path, "%.*s", static_cast<int>(strnlen(context->picturePath, sizeof path)),
                  context->picturePath);
    const std::wstring text = WidenAnsi(kSavePropertiesFailText) + L"\n\n" + DescribeFileError(error, path);
    MessageBoxW(frame, text.c_str(), L"", MB_OK | MB_ICONEXCLAMATION);
    // The box is modal and runs messages, so the picture may have closed; false then tells callers
    // to leave the window alone.
    return PictureWindowOf(context) == picture;
}

void ForwardToPicture(HWND frame, HWND picture, ViewContext* context, WPARAM wParam, LPARAM lParam) {
    // A forwarded command reaches the picture only once its data is saved, or once the picture is
    // found still open after a failed save.
    if (!SavePictureData(frame, picture, context)) return;
    SendMessageA(picture, WM_COMMAND, wParam, lParam);
    AfterPictureChange();
}

void ClosePicture(HWND picture, ViewContext* context) {
    // The strip's item is removed before WM_CLOSE is sent, while the context still belongs to an
    // open picture.
    RemoveThumbnail(context);
    SendMessageA(picture, WM_CLOSE, 0, 0);
    UpdateToolButtons();
}

void OnDropFiles(HDROP drop) {
    // With index 0xFFFFFFFF DragQueryFileA returns the number of dropped files.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // A longer path would name another file once cut.
        if (DragQueryFileA(drop, i, nullptr, 0) >= kDroppedPathChars) continue;
        char path[kDroppedPathChars];
        // A zero length means the name could not be read; that file is skipped.
        if (DragQueryFileA(drop, i, path, sizeof path) == 0) continue;
        OpenPicture(path);
    }
    // DragFinish releases the drop handle once every name is read; the buttons are then updated
    // for the pictures opened.
    DragFinish(drop);
    UpdateToolButtons();
}

void OnCommand(HWND frame, WPARAM wParam, LPARAM lParam) {
    const int command = LOWORD(wParam);
    HWND picture = ActivePicture();
    ViewContext* context = PictureContext(picture);
    // Commands that need a picture go to default frame processing while none is active.
    if (CommandNeedsPicture(command) && !context) {
        DefFrameProcW(frame, g_util.mdiClient, WM_COMMAND, wParam, lParam);
        return;
    }
    // Forwarded commands save the picture's data first and then go to the picture window.
    if (IsForwardedCommand(command)) {
        ForwardToPicture(frame, picture, context, wParam, lParam);
        return;
    }
    if (const char* manual = ManualFileFor(command)) {
        OpenManual(frame, manual);
        return;
    }
    // Any command in the repaint range only repaints the tool bar.
    if (command >= kCmdRepaintFirst && command <= kCmdRepaintLast) {
        RepaintToolBar();
        return;
    }
    switch (command) {
    case ZUTIL_ID_EXIT: DestroyWindow(frame); return;
    case ZUTIL_ID_ALIGN:
    case ZUTIL_ID_ALIGN_ADVANCED: CorrectPicture(frame, picture, wParam, lParam); return;
    case ZUTIL_ID_EXPORT_SNAPSHOT:
        if (SavePictureData(frame, picture, context)) SnapPack(context);
        return;
    case ZUTIL_ID_CLOSE: ClosePicture(picture, context); return;
    case ZUTIL_ID_ABOUT: ShowAboutBox(frame); return;
    case ZUTIL_ID_SCREEN_CAPTURE: {
        // The window's own image: it stays the window's, the dialog is modal.
        HGLOBAL image = reinterpret_cast<HGLOBAL>(SendMessageA(picture, WM_COMMAND, kCmdGetPictureDib, 0));
        if (image) SaveActivePicture(frame, image);
        return;
    }
    case ZUTIL_ID_ANNOTATE: {
        const int changed = EditAnnotation(frame, context);
        // The picture may have gone while the dialog ran.
        if (PictureWindowOf(context) != picture) return;
        // A changed annotation is saved through the frame's own save command; that can show a
        // message box, so the picture is checked again before the second save.
        if (changed) SendMessageA(frame, WM_COMMAND, kCmdSavePictureData, 0);
        if (PictureWindowOf(context) != picture) return;
        SavePictureData(frame, picture, context);
        RepaintToolBar();
        return;
    }
    case ZUTIL_ID_PICTURE_MODE:
    case ZUTIL_ID_VIEW_MODE:
        if (context->record.lensType != 1) TrackPopup(frame, command);
        return;
    case ZUTIL_ID_ARRANGE:
    case ZUTIL_ID_ALIGN_MENU:
    case ZUTIL_ID_DOCUMENTS: TrackPopup(frame, command); return;
    // Maximizing, cascading and moving to the next window are left to the MDI client.
    case ZUTIL_ID_MAXIMIZE: SendMessageA(g_util.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(picture), 0); return;
    case ZUTIL_ID_CASCADE: SendMessageA(g_util.mdiClient, WM_MDICASCADE, 0, 0); return;
    case ZUTIL_ID_NEXT_WINDOW:
        SendMessageA(g_util.mdiClient, WM_MDINEXT, reinterpret_cast<WPARAM>(picture), 0);
        AfterPictureChange();
        return;
    case ZUTIL_ID_OPEN:
        OpenPicture(nullptr);
        AfterPictureChange();
        return;
    case ZUTIL_ID_LANGUAGE:
        // The libraries are replaced only while no picture of the core is open.
        if (picture) return;
        ShowLanguageDialog(frame);
        g_util.useFolder = 1;
        // A chosen language sets g_util.restart; destroying the frame ends the message loop, after
        // which FinishZentriUtil switches the language and starts the program again.
        if (g_util.restart) DestroyWindow(frame);
        return;
    case kCmdThumbList:
        // The high word carries the list's notification code.
        SelectThumbnail(HIWORD(wParam));
        AfterPictureChange();
        return;
    default: break;
    }
    // Every command not handled above goes to DefFrameProcW.
    DefFrameProcW(frame, g_util.mdiClient, WM_COMMAND, wParam, lParam);
}

}  // namespace

bool OpenProgramDocument(HWND owner, const char* file) {
    char path[MAX_PATH];
    const bool named = ProgramFilePath(file, path, sizeof path);
    // The document is opened only when its full path fits, the file exists and the shell call
    // succeeds; in any other case the message box names the full path if it was built, else the
    // bare file name.
    if (named && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES &&
        Processes().OpenDocument(owner, path, g_util.programFolder))
        return true;
    const std::wstring text = ResTextWithString(ZUTIL_IDS_DOCUMENT_MISSING, L"The document \"%s\" could not be opened.",
                                                WideText(named ? path : file).c_str());
    MessageBoxW(owner, text.c_str(), L"!!!", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

HMENU BuildPopupMenu(int command) {
    std::vector<PopupItem> items;
    const ViewContext* context = PictureContext(ActivePicture());
    switch (command) {
    case ZUTIL_ID_PICTURE_MODE:
        // The lens and mode menus depend on the active picture's record, so without a picture
        // there is no menu.
        if (!context) return nullptr;
        items = LensPopupItems(context->record.lensType, context->record.flipH, context->record.flipV);
        break;
    case ZUTIL_ID_VIEW_MODE:
        if (!context) return nullptr;
        items = ModePopupItems(context->record.lensType, context->record.viewMode360, context->record.wideMode);
        break;
    case ZUTIL_ID_ARRANGE: items = WindowPopupItems(); break;
    case ZUTIL_ID_ALIGN_MENU: items = AlignPopupItems(); break;
    case ZUTIL_ID_DOCUMENTS: items = ManualPopupItems(); break;
    default: return nullptr;
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    for (const PopupItem& item : items) {
        // An item with id 0 is a separator; a checked item is also greyed, so the current choice
        // cannot be picked again.
        if (item.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED | MF_GRAYED : 0), static_cast<UINT_PTR>(item.id),
                        LoadResText(item.textId));
        }
    }
    // The caller owns the menu and destroys it, as TrackPopup does.
    return menu;
}

HWND OpenPicture(const char* path) {
    // The current useFolder flag goes to the core and is reset to 0 only once a picture has
    // opened, so a failed or cancelled open keeps it.
    HWND picture = AppendPanoramicImage(g_util.mdiClient, path, g_util.programFolder, g_util.useFolder);
    if (!picture) return nullptr;
    g_util.useFolder = 0;
    // A picture without a context gets no strip item.
    if (ViewContext* context = PictureContext(picture)) AddThumbnail(context);
    return picture;
}

LRESULT CALLBACK UtilFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // The frame handle is stored first; returning -1 when the MDI client fails makes
        // CreateWindowExW fail, which StartZentriUtil treats as a failed start.
        g_util.frame = window;
        g_util.mdiClient = CreateMdiClient(window);
        if (!g_util.mdiClient) return -1;
        InstallPictureHooks();
        // The handle is not kept here: the tool bar's own WM_CREATE stores it in g_util.toolBar.
        CreateToolBar(window);
        CreateThumbnailStrip(window);
        // With no picture open yet, this sets the buttons' first enabled state.
        UpdateToolButtons();
        return 0;
    case WM_SIZE: LayOut(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = kMinTrackWidth;
        info->ptMinTrackSize.y = kMinTrackHeight;
        return 0;
    }
    // Both placement cases break instead of returning, so the default processing still runs.
    case WM_MOVE: KeepPlacement(window, nullptr); break;
    case WM_NCCALCSIZE:
        if (lParam) KeepPlacement(window, reinterpret_cast<const RECT*>(lParam));
        break;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Only list boxes are drawn here; other owner-drawn controls go to default processing.
        if (item->CtlType != ODT_LISTBOX) break;
        MeasureThumbnail(item);
        // Returning TRUE tells Windows the item was handled.
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_LISTBOX) break;
        DrawThumbnail(item);
        return 1;
    }
    // A tooltip never stays over a menu, a dialog or a box of the frame.
    case WM_ENTERMENULOOP: SuspendPopupText(true); break;
    case WM_EXITMENULOOP: SuspendPopupText(false); break;
    case WM_ENABLE:
        if (!wParam) HidePopupText();
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) HidePopupText();
        break;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_COMMAND: OnCommand(window, wParam, lParam); return 0;
    case WM_UTIL_PICTURE_CLOSED:
    // Both messages only refresh the tool bar and its buttons.
    case WM_UTIL_PICTURE_ACTIVATED: AfterPictureChange(); return 0;
    case WM_DESTROY:
        RemovePictureHooks();
        // The quit message's code 0 becomes RunZentriUtilLoop's return value.
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // The globals are cleared only for this frame, and only after every child window is
        // destroyed.
        if (g_util.frame == window) {
            g_util.frame = nullptr;
            g_util.mdiClient = nullptr;
        }
        break;
    default: break;
    }
    // Unhandled messages go to DefFrameProcW with the MDI client, which is still null before
    // WM_CREATE stores it.
    return DefFrameProcW(window, g_util.mdiClient, message, wParam, lParam);
}
