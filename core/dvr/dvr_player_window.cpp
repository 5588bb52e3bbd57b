// The "DVR Player" window: a view without a camera that shows the frames of
// the open recording with the live view's dewarping and navigation, one
// playback step (ReadDVRFrame), the player's commands and its menus.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "core/calib/mask_zone_editor.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_file_dialog.h"
#include "core/dvr/dvr_io.h"
#include "core/dvr/dvr_playback.h"
#include "core/dvr/dvr_player.h"
#include "core/dvr/dvr_player_guard.h"
#include "core/dvr/dvr_player_link.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/jpeg_bridge.h"
#include "core/picture/jpeg_mask.h"
#include "core/picture/snap_window.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/view/navigation_rules.h"
#include "core/view/record_text.h"
#include "core/view/status_lines.h"
#include "core/view/view_buffers.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_geometry.h"
#include "core/view/view_hold.h"
#include "core/view/view_lock.h"
#include "core/view/view_navigation.h"
#include "core/view/view_window.h"
#include "resources/zentri360/zentri360_ids.h"

// Runs the open recording frame by frame on a camera-less view context. ReadDVRFrame and
// PlaybackStepInBackground both drive ReadDVRFrameStep, each with its own hooks: the first pumps
// messages while it pauses, the second only notes the pause it was asked for. Both hand each JPEG
// to ShowRecordedFrame, which decodes, masks and dewarps it under the view lock. WM_CREATE builds
// the context and stores it in window slot 0 of the player and of its parent frame, and WM_DESTROY
// clears both slots before freeing it. Commands try the transport logic first, then the named
// cases, then the speed table and last the view-mode table.
HWND g_dvrPlayerWindow = nullptr;
// Nonzero while playback is paused; the background step idles while it is set, and the popup menu
// enables Play only then and Stop only when it is zero.
int g_playerPaused = 0;
// A speed is an index into this table: g_playbackSpeed and the saved setting hold the index, and
// SpeedOfCommand maps a menu command back to it.
const int kDVRSpeedCommands[5] = {Z360_IDS_SPEED_VERY_FAST, Z360_IDS_SPEED_FAST, Z360_IDS_DEFAULT,
                                  Z360_IDS_SPEED_SLOW, Z360_IDS_SPEED_VERY_SLOW};

namespace {

// When the time line is shown, the location line is drawn this many pixels lower.
constexpr int kTextLineHeight = 16;
// The popup opens this many pixels to the right of the click.
constexpr int kPopupOffsetX = 5;
// Decoded frames outside these sides are bad frames, never rendered.
constexpr int kMinFrameSide = 16;
constexpr int kMaxFrameSide = 16384;
// The viewMode360 value the record takes while DoAlignment runs; the earlier mode is put back
// afterwards whether or not the correction was accepted.
constexpr int kCorrectionMode = 1;

// The recorder's world for the player's file object, with the status texts
// drawn on the player window.
class PlayerSystem final : public DvrSystem {
public:
    // The clock, tick and file calls go to the default system unchanged; only text output is
    // routed to a window.
    void Now(RecordTime* out) override { DefaultDvrSystem()->Now(out); }
    uint32_t Ticks() override { return DefaultDvrSystem()->Ticks(); }
    bool PathExists(const char* path) override { return DefaultDvrSystem()->PathExists(path); }
    bool Rename(const char* from, const char* to) override { return DefaultDvrSystem()->Rename(from, to); }
    bool RemoveFile(const char* path) override { return DefaultDvrSystem()->RemoveFile(path); }
    void ShowText(ViewContext* view, const char* text, int line) override {
        if (HWND w = WindowOf(view)) DrawViewTextA(w, text, line);
    }
    void ShowTextId(ViewContext* view, int id, int line) override {
        if (HWND w = WindowOf(view)) DrawViewText(w, LoadResString(id), line);
    }

private:
    // Prefers the view's own window while it is still a live window, and otherwise uses the player
    // window; with neither, the text is dropped.
    static HWND WindowOf(ViewContext* view) {
        if (view && view->viewWindow && IsWindow(view->viewWindow)) return view->viewWindow;
        return g_dvrPlayerWindow && IsWindow(g_dvrPlayerWindow) ? g_dvrPlayerWindow : nullptr;
    }
};

// Waits while dispatching the thread's messages, so the player and every
// live view stay responsive through a step's pause.
void PumpingSleep(uint32_t ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        // The subtraction is unsigned, so the elapsed time stays correct across a wrap of the tick
        // counter.
        const DWORD waited = GetTickCount() - start;
        if (waited >= ms) return;
        // Blocks until input arrives or the remaining time runs out, so the loop does not spin.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - waited, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // WM_QUIT is posted again so the outer message loop still sees it and can end.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            // Lets the modeless file dialog handle its own keyboard navigation.
            if (g_dvrFileDialog && IsDialogMessageA(g_dvrFileDialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Once the frame window is gone, the wait ends at once instead of running out its time.
        if (!g_dvrFrameWindow) return;
    }
}

void Repaint(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// For example, a 8-pixel-wide decode is rejected and a 1920 by 1080 one passes.
bool SideAllowed(int side) { return side >= kMinFrameSide && side <= kMaxFrameSide; }

// Decodes a recorded JPEG and makes it the player's current frame. The
// image of two frames ago is decoded into next time, as a live view does.
bool ShowRecordedFrame(ViewContext* view, const uint8_t* jpeg, int32_t size) {
    if (!view || !jpeg || size <= 0) return false;
    if (!DecodeJPEGBufferInto(jpeg, size, &view->decodeSlot)) return false;
    {
        // The braces confine the LockedDib to the size check, which ends before the view lock is
        // taken.
        LockedDib decoded(view->decodeSlot);
        if (!decoded.valid() || !SideAllowed(decoded.layout().width) || !SideAllowed(decoded.layout().height))
            return false;
    }
    {
        ViewLock lock(view);
        // The previous frame is taken out so it can become the next decode slot; if
        // MakeFrameCurrent fails, it is put back and decodeSlot still holds the fresh image.
        DibHandle spare = view->previousFrame;
        view->previousFrame = nullptr;
        // A frame of another size than the maps were built for sets
        // sourceSizeChanged here, and the update below rebuilds the maps.
        if (!MakeFrameCurrent(view, view->decodeSlot)) {
            view->previousFrame = spare;
            return false;
        }
        if (spare) {
            // GlobalUnlock returns nonzero while a lock count remains, so the loop clears every
            // lock before the block is reused as the decode target.
            while (GlobalUnlock(spare)) {
            }
        }
        view->decodeSlot = spare;
        // The record's privacy mask zones cover the played frame as they
        // cover a live one, whoever hosts the player; the cells a frame was
        // masked in when it was recorded are not shaded a second time.
        RecordedMaskMark mark;
        uint8_t applied[kMaskCellCount];
        // The unpacked cells are passed only when the JPEG carries a mask mark; otherwise null is
        // passed.
        const bool carries = FindRecordedMask(jpeg, static_cast<size_t>(size), &mark);
        if (carries) UnpackMaskCells(mark.cells, applied);
        ApplyViewMaskZones(view, carries ? applied : nullptr);
        UpdatePanorama(view);
    }
    // Runs after the view lock is released, so the WM_PAINT that UpdateWindow sends at once runs
    // without the lock held.
    if (view->viewWindow) Repaint(view->viewWindow);
    return true;
}

// Hooks for a step run on the window's own thread: the pause pumps messages, so input and other
// views keep working between frames.
class WindowHooks final : public PlaybackHooks {
public:
    explicit WindowHooks(ViewContext* view) : view_(view) {}
    void Sleep(uint32_t ms) override { PumpingSleep(ms); }
    void ShowText(const char* text, int line) override { PlayerDvrSystem()->ShowText(view_, text, line); }
    void ShowTextId(int id, int line) override { PlayerDvrSystem()->ShowTextId(view_, id, line); }
    void SetSlider(int32_t maximum, int32_t position) override { SetPlayerSlider(maximum, position); }
    bool ShowFrame(const uint8_t* jpeg, int32_t size) override { return ShowRecordedFrame(view_, jpeg, size); }

private:
    ViewContext* view_;
};

// The same step taken from a long work's pump: a pause asked for is the
// time until the next step, never waited here.
class BackgroundHooks final : public PlaybackHooks {
public:
    explicit BackgroundHooks(ViewContext* view) : view_(view) {}
    void Sleep(uint32_t ms) override {
        // Keeps the longest pause asked for during one step; for example, requests of 40 and then
        // 10 leave 40.
        if (ms > wait_) wait_ = ms;
    }
    void ShowText(const char* text, int line) override { PlayerDvrSystem()->ShowText(view_, text, line); }
    void ShowTextId(int id, int line) override { PlayerDvrSystem()->ShowTextId(view_, id, line); }
    void SetSlider(int32_t maximum, int32_t position) override { SetPlayerSlider(maximum, position); }
    bool ShowFrame(const uint8_t* jpeg, int32_t size) override { return ShowRecordedFrame(view_, jpeg, size); }
    uint32_t wait() const { return wait_; }

private:
    ViewContext* view_;
    uint32_t wait_ = 0;
};

// Returned when nothing is playing, so the pump polls again after this many milliseconds.
constexpr uint32_t kBackgroundIdleMs = 100;
// Played at the fastest speed, the steps still leave the pump its turn.
constexpr uint32_t kBackgroundLeastMs = 5;

ViewContext* PlayerViewOf(HWND window) { return ViewOf(window); }

// ---- Creation and destruction ----

LRESULT CreatePlayer(HWND window, const CREATESTRUCTA* create) {
    ViewContext* view = NewViewContext();
    if (!view) return -1;
    view->viewId = -1;
    view->ptzMode = 4;
    view->viewWindow = window;
    // Kept so the failure paths below can restore g_activeView after a setup that did not
    // complete.
    ViewContext* const wasActive = g_activeView;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(view));
    // The pointer is read back to confirm the slot took it; returning -1 from WM_CREATE makes the
    // window's creation fail.
    if (ViewOf(window) != view) {
        DeleteViewContext(view);
        return -1;
    }
    RECT client;
    GetClientRect(window, &client);
    if (!SetUpViewRendering(view, ViewSizesFor(client.right, client.bottom, true))) {
        SetWindowLongPtrA(window, 0, 0);
        g_activeView = wasActive;
        DeleteViewContext(view);
        return -1;
    }
    view->viewMutex = CreateViewMutex();
    if (!view->viewMutex) {
        SetWindowLongPtrA(window, 0, 0);
        g_activeView = wasActive;
        FreeViewFrameBuffers(view);
        DeleteViewContext(view);
        return -1;
    }
    ChangeToModuleSubdir(".");
    view->selectedSubView = 0;
    // Together with RebuildPanorama below, this makes the first frame's size drive the map build.
    view->sourceSizeChanged = 1;
    ValidateLensParams(view);
    RebuildPanorama(view);
    ValidateRayCurve(view);
    if (IsWideLens(view->record.lensType)) SelectLensProjection(view);
    g_dvrPlayerWindow = window;
    // The parent frame gets the same pointer, and DestroyPlayer clears it again.
    if (HWND frame = GetParent(window)) SetWindowLongPtrA(frame, 0, reinterpret_cast<LONG_PTR>(view));
    // Posted rather than run here, so opening happens after WM_CREATE returns; the name pointer
    // travels in lParam and must still be valid when the command is handled.
    if (g_backupPlayMode) {
        PostMessageA(window, WM_COMMAND, kDVRCommandBackupPlay, 0);
    } else if (create->lpCreateParams) {
        PostMessageA(window, WM_COMMAND, kDVRCommandOpenNamed, reinterpret_cast<LPARAM>(create->lpCreateParams));
    }
    return 0;
}

void DestroyPlayer(HWND window, ViewContext* view) {
    // A correction still open on the player's picture ends first, as its
    // Cancel would.
    NoteViewGoing(view);
    // Both slots are cleared before anything is freed, so any message that arrives during teardown
    // finds no context.
    SetWindowLongPtrA(window, 0, 0);
    if (HWND frame = GetParent(window)) SetWindowLongPtrA(frame, 0, 0);
    if (g_dvrPlayerWindow == window) g_dvrPlayerWindow = nullptr;
    view->viewWindow = nullptr;
    ReleaseDVRFileObject(view->dvrFile);
    view->dvrFile = nullptr;
    FreeViewFrameBuffers(view);
    if (view->viewMutex) CloseHandle(view->viewMutex);
    view->viewMutex = nullptr;
    // If the player was the active view, the first live view, when one exists, becomes active
    // instead.
    if (g_activeView == view) {
        g_activeView = nullptr;
        if (g_viewWindows[0] && IsWindow(g_viewWindows[0])) g_activeView = ViewOf(g_viewWindows[0]);
    }
    DeleteViewContext(view);
}

void PaintPlayer(HWND window, ViewContext* view) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The output DIB is drawn at its own size from the top-left corner, with no scaling.
    if (view->outputBits && view->outputHeader) {
        SetDIBitsToDevice(dc, 0, 0, view->outputWidth, view->outputHeight, 0, 0, 0, view->outputHeight,
                          view->outputBits, reinterpret_cast<const BITMAPINFO*>(view->outputHeader), DIB_RGB_COLORS);
    }
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    int y = 0;
    if (g_showTime) {
        TextOutA(dc, 0, 0, view->dvrTimeText, static_cast<int>(FieldTextLength(view->dvrTimeText)));
        y = kTextLineHeight;
    }
    if (g_showLocation)
        TextOutA(dc, 0, y, view->record.location, static_cast<int>(FieldTextLength(view->record.location)));
    EndPaint(window, &ps);
}

// The selection a key navigates, adjusted for the layout; false when the
// view mode takes no keys.
bool SelectForKey(ViewContext* view) {
    const CameraRecord& r = view->record;
    if (IsPlainLens(r.lensType)) return false;
    if (IsWideLens(r.lensType)) {
        switch (r.wideMode) {
        case 1:
        case 3: return false;
        case 0:
        case 6:
            if (view->selectedSubView == 3) view->selectedSubView = 0;
            return true;
        case 5:
            if (view->selectedSubView == 2) view->selectedSubView = 0;
            return true;
        default: return true;
        }
    }
    switch (r.viewMode360) {
    case 2:
    case 4:
    case 7: view->selectedSubView = 3; return true;
    case 5:
    case 6: return false;
    default: return true;
    }
}

// ---- Commands ----

void SetSpeed(int speed) {
    g_playbackSpeed = speed;
    // The chosen speed is also written to the settings.
    WriteSettingInt(kSectionDVR, kKeySpeed, speed);
}

void ShowSpeedMenu(HWND window) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (int speed = 0; speed < kPlaybackSpeedCount; ++speed) {
        const int id = kDVRSpeedCommands[speed];
        UINT flags = MF_STRING;
        // The current speed is checked and grayed so it cannot be picked again; a pick comes back
        // as WM_COMMAND and goes through SpeedOfCommand.
        if (speed == g_playbackSpeed) flags |= MF_CHECKED | MF_GRAYED;
        AppendMenuW(menu, flags, id, LoadResString(id));
    }
    POINT at;
    GetCursorPos(&at);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    DestroyMenu(menu);
}

int SpeedOfCommand(int command) {
    for (int speed = 0; speed < kPlaybackSpeedCount; ++speed)
        if (kDVRSpeedCommands[speed] == command) return speed;
    // Returns -1 for commands that are not in the speed table, so OnCommand moves on to view
    // modes.
    return -1;
}

void ToggleFileDialog(HWND frame, const char* name) {
    // A second press closes an open dialog instead of opening another.
    if (g_dvrFileDialog) {
        DestroyWindow(g_dvrFileDialog);
        g_dvrFileDialog = nullptr;
        return;
    }
    CreateDVRFileDlg(frame, name);
}

void TakePlayerSnapshot(HWND window, ViewContext* view) {
    // Skipped when no frame is shown or while a correction has the view busy.
    if (!view->currentFrame || view->busy) return;
    // The picture carries the time its frame was recorded.
    if (view->dvrFile) view->record.snapshotTime = view->dvrFile->frameHeader.time;
    Snapshot(window, view);
}

void CorrectRecording(HWND window, ViewContext* view, int command) {
    if (view->busy || !view->currentFrame || IsPlainLens(view->record.lensType)) return;
    // The whole record is saved so a rejected correction can be undone.
    const CameraRecord saved = view->record;
    const int viewMode = view->record.viewMode360;
    HWND frame = GetCallerId() == 1 ? GetParent(window) : nullptr;
    if (frame) ShowWindow(frame, SW_HIDE);
    view->record.viewMode360 = kCorrectionMode;
    view->busy = 1;
    if (command == Z360_ID_CORRECTION_ADVANCED) g_advancedCorrection = 1;
    // The player may be closed while the correction is open: then nothing
    // here touches its context again.
    ViewHold hold(view);
    const int accepted = DoAlignment(view);
    // Cleared before the liveness check, so the flag is reset even when the player closed during
    // the correction.
    g_advancedCorrection = 0;
    if (!hold.Alive()) {
        if (frame && IsWindow(frame)) ShowWindow(frame, SW_SHOW);
        return;
    }
    view->busy = 0;
    // Only a rejected correction restores the record, but the view mode is restored either way
    // because it was switched to kCorrectionMode.
    if (!accepted) view->record = saved;
    view->record.viewMode360 = viewMode;
    ValidateLensParams(view);
    SelectLensProjection(view);
    view->rebuildLevel = 2;
    RebuildPanorama(view);
    UpdatePanorama(view);
    if (frame) ShowWindow(frame, SW_SHOW);
    Repaint(window);
}

ViewContext* CommandTarget(ViewContext* player) {
    ViewContext* active = g_activeView;
    // The active view wins if it has a frame; otherwise the player is used if it has a frame;
    // otherwise nothing is.
    return active && active->currentFrame ? active : (player->currentFrame ? player : nullptr);
}

void ZoomOrMove(HWND window, ViewContext* player, int command) {
    ViewContext* view = CommandTarget(player);
    if (!view) return;
    const int selected = view->selectedSubView;
    // 2020 zooms in and 2021 zooms out; 2022 to 2025 are passed unchanged as the direction to
    // move.
    if (command == 2020 || command == 2021) {
        MYZENTRIZoom(view, command == 2020 ? kZoomInDirection : kZoomOutDirection, 0, selected);
    } else {
        MYZENTRIMoveViewPosition(view, command, selected, 0.0);
    }
    RefreshSubView(view, selected);
    UpdatePanorama(view);
    if (view->viewWindow) Repaint(view->viewWindow);
    // When the command went to another view, the player is repainted as well.
    if (view != player) Repaint(window);
}

void SetPlayerViewMode(HWND window, ViewContext* view, int command, const ViewModeCommand& mode) {
    CameraRecord& r = view->record;
    if (mode.wide) {
        const bool changed = r.wideMode != mode.mode;
        r.wideMode = mode.mode;
        // For wide modes, the map width is cleared only by command 2667 and only when the mode
        // actually changes.
        if (command == 2667 && changed) view->mapWidth = 0;
        view->rebuildLevel = 1;
        RebuildPanorama(view);
    } else {
        const bool changed = r.viewMode360 != mode.mode;
        r.viewMode360 = mode.mode;
        // Picking the mode already shown keeps the maps; a real change clears the map width.
        if (changed) view->mapWidth = 0;
        const int m = mode.mode;
        // Modes 1, 2, 3, 5 and 7 rebuild at level 1 and every other mode at level 2; for example,
        // mode 4 gives level 2.
        view->rebuildLevel = (m == 1 || m == 2 || m == 3 || m == 5 || m == 7) ? 1 : 2;
        RebuildPanorama(view);
        if (m == 5 || m == 7) RefreshSubView(view, 3);
    }
    UpdatePanorama(view);
    Repaint(window);
}

bool RunTransport(HWND frame, ViewContext* view, int command) {
    DVRFileObject* o = view->dvrFile;
    // With no file open, the state uses step 1, position 0 and index -1, and the frame count is 0.
    TransportState state{g_playerPaused, o ? o->step : 1, o ? o->position : 0, o ? o->currentIndex : -1};
    TransportAction action = TransportAction::kNone;
    const int32_t count = o ? o->frameCount : 0;
    // A false result means the command is not a transport command, so OnCommand goes on to its
    // other cases.
    if (!ApplyTransportCommand(command, count, &state, &action)) return false;
    if (o) {
        // Only step and position are written back to the file; the pause flag goes through
        // SetPlayerPaused.
        o->step = state.step;
        o->position = state.position;
    }
    SetPlayerPaused(state.paused);
    // A single-step action reads one frame at once instead of waiting for the play loop.
    if (action == TransportAction::kReadOnce) ReadDVRFrame(frame);
    return true;
}

LRESULT OnCommand(HWND window, ViewContext* view, WPARAM wParam, LPARAM lParam) {
    const int command = LOWORD(wParam);
    HWND frame = GetParent(window);
    if (RunTransport(frame, view, command)) return 0;
    switch (command) {
    case Z360_ID_OPEN_FILE: ToggleFileDialog(frame, nullptr); return 0;
    case kDVRCommandOpenNamed:
        // lParam carries the path posted by CreatePlayer; the command is ignored while a dialog is
        // already open.
        if (!g_dvrFileDialog) CreateDVRFileDlg(frame, reinterpret_cast<const char*>(lParam));
        return 0;
    case kDVRCommandBackupPlay:
        if (!g_dvrFileDialog) OpenBackupPlayDialog(frame);
        return 0;
    case Z360_ID_EXPORT_DVR:
        if (!PlayerExportAllowed(frame)) return 0;
        if (g_backupPlayMode) {
            PackSelectedBackupFile(frame);
        } else if (g_dvrFileDialog) {
            PackSelectedDVRFile(frame);
        } else {
            CreateDVRFileDlg(frame, nullptr);
        }
        return 0;
    case Z360_ID_SNAPSHOT:
    // Command 2057 takes a snapshot just as the snapshot item does.
    case 2057: TakePlayerSnapshot(window, view); return 0;
    case Z360_ID_CORRECTION:
    case Z360_ID_CORRECTION_ADVANCED: CorrectRecording(window, view, command); return 0;
    case kDVRCommandMouseInvert: WriteMouseInvert(g_mouseInvert ? 0 : 1); return 0;
    case kDVRCommandShowTime:
        g_showTime = g_showTime ? 0 : 1;
        Repaint(window);
        return 0;
    case kDVRCommandShowLocation:
        g_showLocation = g_showLocation ? 0 : 1;
        Repaint(window);
        return 0;
    case kDVRCommandSpeedMenu: ShowSpeedMenu(window); return 0;
    case 2020:
    case 2021:
    case 2022:
    case 2023:
    case 2024:
    case 2025: ZoomOrMove(window, view, command); return 0;
    default: break;
    }
    // Any other command is tried as a speed and then as a view mode; unknown commands are still
    // answered with 0.
    const int speed = SpeedOfCommand(command);
    if (speed >= 0) {
        SetSpeed(speed);
        return 0;
    }
    ViewModeCommand mode;
    if (ViewModeCommandOf(command, &mode)) {
        SetPlayerViewMode(window, view, command, mode);
        return 0;
    }
    return 0;
}

}  // namespace

// One instance is shared by every caller and is built on the first call.
DvrSystem* PlayerDvrSystem() {
    static PlayerSystem system;
    return &system;
}

int ReadDVRFrame(HWND frame) {
    // Only the current frame window may run a step; any other caller gets 0.
    if (!frame || !IsWindow(frame) || frame != g_dvrFrameWindow) return 0;
    ViewContext* view = PlayerContext();
    if (!view) return 0;
    WindowHooks hooks(view);
    return ReadDVRFrameStep(view->dvrFile, g_playbackSpeed, hooks);
}

uint32_t PlaybackStepInBackground(void* frameWindow) {
    HWND frame = static_cast<HWND>(frameWindow);
    if (!frame || frame != g_dvrFrameWindow || !IsWindow(frame) || g_playerPaused) return kBackgroundIdleMs;
    ViewContext* view = PlayerContext();
    if (!view || !view->dvrFile) return kBackgroundIdleMs;
    BackgroundHooks hooks(view);
    ReadDVRFrameStep(view->dvrFile, g_playbackSpeed, hooks);
    // Returns the time until the next call, never below the floor: for example, a 3 ms request
    // gives 5, a 40 ms request gives 40, and while paused the answer is 100.
    return hooks.wait() > kBackgroundLeastMs ? hooks.wait() : kBackgroundLeastMs;
}

void BuildDVRPopupMenu(HWND player, POINT click) {
    ViewContext* view = ViewOf(player);
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    // A missing text id falls back to the command id, and id 0 adds a separator.
    auto add = [menu](int id, int textId = 0) {
        if (id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING, id, LoadResString(textId ? textId : id));
        }
    };
    add(Z360_ID_OPEN_FILE);
    add(0);
    add(Z360_ID_PLAY);
    add(Z360_ID_STOP);
    // Play is enabled only while paused and Stop only while playing.
    EnableMenuItem(menu, Z360_ID_PLAY, MF_BYCOMMAND | (g_playerPaused ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, Z360_ID_STOP, MF_BYCOMMAND | (g_playerPaused ? MF_GRAYED : MF_ENABLED));
    if (view && view->currentFrame) {
        add(0);
        add(Z360_ID_SNAPSHOT, Z360_IDS_SURVEILLANCE_PICTURE);
        add(0);
        const CameraRecord& r = view->record;
        if (IsWideLens(r.lensType)) {
            static const int kWide[] = {2670, 2664, 2665, 2655, 2666, 2667, 2669};
            // In the wide list, the current mode's item is shown but checked and grayed.
            const int current = ViewModeCommandFor(true, r.wideMode);
            for (int id : kWide) {
                add(id);
                if (id == current) {
                    CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
                    EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
                }
            }
            add(0);
        } else if (!IsPlainLens(r.lensType)) {
            // 0 separates groups; the current mode's own item is left out.
            static const int kDefault[] = {2659, 2657, 0, 2661, 2662, 2671, 2672, 0, 2673, 2656, 931, 2668};
            static const int kMode6[] = {2659, 2657, 0, 2661, 2671, 2672, 0, 2673, 2662, 2656, 931};
            static const int kMode7[] = {2659, 931, 0, 2661, 2662, 2671, 2672, 0, 2673, 2657, 2668};
            static const int kMode10[] = {2659, 2657, 0, 2661, 2662, 2671, 2672, 0, 931, 2656, 2668};
            const int* items = kDefault;
            // Each list is chosen by viewMode360; for example, mode 6 uses kMode6 and leaves out
            // whichever item ViewModeCommandFor returns for 6.
            int count = sizeof kDefault / sizeof kDefault[0];
            switch (r.viewMode360) {
            case 6: items = kMode6; count = sizeof kMode6 / sizeof kMode6[0]; break;
            case 7: items = kMode7; count = sizeof kMode7 / sizeof kMode7[0]; break;
            case 10: items = kMode10; count = sizeof kMode10 / sizeof kMode10[0]; break;
            default: break;
            }
            // Mode 0 is looked up as mode 1.
            const int mode = r.viewMode360 == 0 ? 1 : r.viewMode360;
            const int current = ViewModeCommandFor(false, mode);
            for (int i = 0; i < count; ++i)
                if (items[i] == 0 || items[i] != current) add(items[i]);
        }
    }
    POINT at = click;
    // The click arrives in client coordinates, and the menu needs screen coordinates.
    ClientToScreen(player, &at);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x + kPopupOffsetX, at.y, 0, player, nullptr);
    DestroyMenu(menu);
}

const char* ChooseJpegFileName(HWND owner) {
    // The name is returned from this static buffer, so it stays valid only until the next call
    // overwrites it; a cancelled dialog returns null.
    static char name[200];
    name[0] = '\0';
    char title[kResTextMax];
    std::snprintf(title, sizeof title, "%s", LoadResStringA(Z360_IDS_SURVEILLANCE_PICTURE));
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "JPEG *.JPG\0*.jpg\0";
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrDefExt = "jpg";
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    return GetSaveFileNameA(&ofn) ? name : nullptr;
}

void OpenRecordingInPlayer(const char* path, int slot) {
    if (!g_dvrFrameWindow || !path) return;
    // If a play loop is already running, the file is just opened in it; otherwise this call
    // becomes the loop, with the flag set for as long as PlayDVRFile runs.
    if (g_playLoopRunning) {
        OpenDVRFile(g_dvrFrameWindow, path, slot);
    } else {
        g_playLoopRunning = 1;
        PlayDVRFile(g_dvrFrameWindow, path, slot);
        g_playLoopRunning = 0;
    }
}

LRESULT CALLBACK DVRPlayerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null before WM_CREATE stores the context and after DestroyPlayer clears it.
    ViewContext* view = PlayerViewOf(window);
    switch (message) {
    case WM_CREATE: return CreatePlayer(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        if (view) DestroyPlayer(window, view);
        return 0;
    case WM_PAINT:
        if (view) {
            PaintPlayer(window, view);
            return 0;
        }
        break;
    // Returning 1 skips background erasing, so the frame is not wiped before each paint.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // These messages go to HalvornikWndProc only while a context exists.
        if (view) return HalvornikWndProc(window, message, wParam, lParam);
        break;
    case WM_RBUTTONDOWN:
        if (view) {
            SetFocus(window);
            // The int16_t casts keep coordinates left of or above the window negative.
            BuildDVRPopupMenu(window, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
            g_activeView = view;
        }
        return 0;
    // Asks for every key, so arrow keys reach the player even when it is used inside a dialog.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        // Keys are handled only when the layout takes them, and the player becomes the active view
        // first.
        if (view && SelectForKey(view)) {
            g_activeView = view;
            HandleViewKey(window, message, wParam, 0);
        }
        return 0;
    case WM_COMMAND:
        if (view) return OnCommand(window, view, wParam, lParam);
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
