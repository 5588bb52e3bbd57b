// Opening a recording in the player (OpenDVRFile while the playback loop
// runs, PlayDVRFile to run the loop with it) and the drop-down list's
// removal of a deleted recording. Kept apart from the windows: tests of the
// recording list put doubles of these in their place.
#include <windows.h>

#include <cstdio>

#include "core/calib/mask_zone_editor.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_file_dialog.h"
#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_playback.h"
#include "core/dvr/dvr_player.h"
#include "core/dvr/dvr_player_link.h"
#include "core/startup/core_state.h"
#include "core/view/owner_view.h"
#include "core/view/status_lines.h"
#include "core/view/view_buffers.h"
#include "core/view/long_work.h"
#include "core/view/view_calls.h"
#include "core/view/view_lock.h"
#include "core/view/view_window.h"

int g_playLoopRunning = 0;

namespace {

constexpr DWORD kPausedWaitMs = 100;

bool FrameAlive(HWND frame) { return frame && frame == g_dvrFrameWindow && IsWindow(frame); }

// The player's context with its file object, for the frame given.
ViewContext* PlayerWithObject(HWND frame) {
    if (!FrameAlive(frame)) return nullptr;
    ViewContext* view = PlayerContext();
    return view && view->dvrFile ? view : nullptr;
}

// Everything the view draws with is made anew for the record the
// recording carries.
void PrepareForRecord(ViewContext* view, int slot) {
    SetRecordOwner(view);
    PointPresetSlots(view);
    view->rebuildLevel = 2;
    view->mapWidth = 0;
    view->sourceSizeChanged = 1;
    view->dvrSlot = slot;
    // The grid of the record's mask zones is laid out for its first frame.
    StartViewMaskZones(view);
    view->maskZonesReady = 0;
    BuildViewColorTables(view);
    // The record is outside input: its lens values are clamped for every
    // lens, and the engine is made anew for its lens type.
    ValidateLensParams(view);
    if (IsWideLens(view->record.lensType)) SelectLensProjection(view);
    FreeDewarpEngine(view);
    RebuildPanorama(view);
}

void KeepPath(ViewContext* view, const char* path) {
    std::snprintf(view->dvrPath, sizeof view->dvrPath, "%s", path);
}

// Dispatches every waiting message of the thread; false once the host asked
// the thread to quit (the request is passed on).
bool DispatchWaiting() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (g_dvrFileDialog && IsDialogMessageA(g_dvrFileDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

}  // namespace

void OpenDVRFile(HWND frame, const char* path, int slot) {
    ViewContext* view = PlayerWithObject(frame);
    if (!view || !path) return;
    DVRFileObject* o = view->dvrFile;
    if (!OpenDVRFileForReading(o, path, view)) return;
    KeepPath(view, path);
    SetPlayerPaused(0);
    o->step = 1;
    const int32_t count = ReadDVRFrameCount(o);
    // The first step shows frame 0; nothing is read ahead of it.
    o->position = 0;
    o->currentIndex = -1;
    SetPlayerSlider(PlayerSliderMaximum(count > 0 ? count : 0), 0);
    {
        ViewLock lock(view);
        ReleaseViewImage(view->currentFrame);
        ReleaseViewImage(view->previousFrame);
        view->currentFrame = nullptr;
        view->previousFrame = nullptr;
        view->sourceBits = nullptr;
        view->frameWidth = view->record.sourceWidth;
        view->frameHeight = view->record.sourceHeight;
        PrepareForRecord(view, slot);
    }
    if (view->viewWindow) InvalidateRect(view->viewWindow, nullptr, FALSE);
}

void PlayDVRFile(HWND frame, const char* path, int slot) {
    ViewContext* view = PlayerWithObject(frame);
    if (!view || !path) return;
    SetPlayerPaused(0);
    DVRFileObject* o = view->dvrFile;
    OpenDVRFileForReading(o, path, view);
    if (!o->file) {
        if (view->viewWindow) {
            DrawViewTextA(view->viewWindow, path, kPlayerLineOpen);
            DrawViewTextA(view->viewWindow, kPlayerOpenFailedText, kPlayerLineStep);
        }
        return;
    }
    KeepPath(view, path);
    o->step = 1;
    const int lens = view->record.lensType;
    if (!IsPlainLens(lens) && !IsWideLens(lens) && (view->record.viewMode360 == 0 || view->record.viewMode360 == 1))
        view->record.viewMode360 = 3;
    {
        ViewLock lock(view);
        PrepareForRecord(view, slot);
    }
    // The local playback loop: every message of the thread is dispatched,
    // and the frame and its file object are looked up again afterwards,
    // since a message may have closed the frame or opened another file.
    // Long work started from one of those messages (a pack) steps the
    // playback from its own pump meanwhile.
    SetBackgroundStep(PlaybackStepInBackground, frame);
    while (FrameAlive(frame)) {
        if (!DispatchWaiting()) {
            if (FrameAlive(frame)) DestroyWindow(frame);
            break;
        }
        if (!PlayerWithObject(frame)) break;
        if (g_playerPaused) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kPausedWaitMs, QS_ALLINPUT);
        } else {
            ReadDVRFrame(frame);
        }
    }
    SetBackgroundStep(nullptr, nullptr);
}

void RemoveComboFile(DvrFileNode* node) {
    if (!g_dvrFileCombo || !node) return;
    const int count = static_cast<int>(SendMessageA(g_dvrFileCombo, CB_GETCOUNT, 0, 0));
    for (int i = count - 1; i >= 0; --i)
        if (SendMessageA(g_dvrFileCombo, CB_GETITEMDATA, i, 0) == reinterpret_cast<LRESULT>(node))
            SendMessageA(g_dvrFileCombo, CB_DELETESTRING, i, 0);
}
