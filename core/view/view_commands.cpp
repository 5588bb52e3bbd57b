// The command table of the view procedure, the auto-pan speed dialog, and
// the exports SelectCamera, ChangeCamera and SetLensType.
#include "core/view/view_commands.h"

#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/motion/mask_editor.h"
#include "core/motion/motion_handoff.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_lists.h"
#include "core/view/camera_store.h"
#include "core/view/chosen_record.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/navigation_rules.h"
#include "core/view/owner_view.h"
#include "core/view/protected_actions.h"
#include "core/view/view_buffers.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_dialog_scope.h"
#include "core/view/view_hold.h"
#include "core/view/view_lock.h"
#include "core/view/view_window.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

constexpr int kAutoPanLimit = 120;

// Commands of this table that have no id in the language library's list.
constexpr int kRefreshMaps = 2680;
constexpr int kRefreshSubView = 2681;

// The views of the frame's table (layout count entries) with a context.
template <typename F>
void ForEachView(F f) {
    const int count = g_layoutCount < kMaxViews ? g_layoutCount : kMaxViews;
    for (int i = 0; i < count; ++i)
        if (ViewContext* v = g_viewWindows[i] && IsWindow(g_viewWindows[i]) ? ViewOf(g_viewWindows[i]) : nullptr) f(v);
}

void WriteViewCameraKey(const ViewContext* v, const char* value) {
    char key[32];
    std::snprintf(key, sizeof key, kKeyViewCameraFormat, v->viewId);
    WriteSetting(CallerSection(), key, value);
}

void GrayCorrectionItems() {
    HMENU menu = g_frameWindow ? GetMenu(g_frameWindow) : nullptr;
    if (!menu) return;
    EnableMenuItem(menu, Z360_ID_CORRECTION, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, Z360_ID_CORRECTION_ADVANCED, MF_BYCOMMAND | MF_GRAYED);
    DrawMenuBar(g_frameWindow);
}

// 904: the camera in the scratch record becomes the view's camera.
void UseChosenCamera(HWND window, ViewContext* v) {
    char id[16];
    std::snprintf(id, sizeof id, "%d", g_scratchRecord.cameraId);
    WriteViewCameraKey(v, id);
    SaveViewSettings();
    if (GetCallerId() == 0 && g_layoutCount == 1) GrayCorrectionItems();
    ReloadViewCamera(window, nullptr);
    InvalidateRect(window, nullptr, FALSE);
}

INT_PTR RunSourceDialog(HWND owner) {
    return FittedDialogBox(g_languageLibrary, Z360_DLG_SOURCE, owner, SourceDlgProc, 0);
}

// 909 and 938: lens correction of the view's record; 1 accepted.
int CorrectLens(HWND window, ViewContext* v, bool advanced) {
    CameraRecord& r = v->record;
    if (IsPlainLens(r.lensType) || v->busy) return 0;
    const int callerId = GetCallerId();
    if (callerId == 1 && g_hostWindow) ShowWindow(g_hostWindow, SW_HIDE);
    // The capture thread renders with the view mode: it waits at its safe
    // point before the mode changes, and a hand-off already past that point
    // finds the mode and its maps changed together under the view's lock.
    ViewDialogScope scope(window, v);
    const int shownMode = r.viewMode360;
    // Whatever stores the record meanwhile stores the operator's mode, not
    // the correction's.
    ChosenRecordScope chosen(v);
    chosen.KeepViewMode(shownMode);
    {
        ViewLock lock(v);
        r.viewMode360 = 1;
        RebuildPanorama(v);
    }
    const CameraRecord backup = r;
    if (advanced) g_advancedCorrection = 1;
    int accepted = 0;
    {
        // Asked for with the command already.
        ProtectedActionGrant asked;
        accepted = DoAlignment(v) == 1 ? 1 : 0;
    }
    g_advancedCorrection = 0;
    if (!scope.Alive()) {
        // The view went meanwhile (and with it the correction): the host
        // comes back all the same.
        if (callerId == 1 && g_hostWindow) ShowWindow(g_hostWindow, SW_SHOW);
        return 0;
    }
    if (accepted) {
        SetRecordOwner(v);
    } else {
        r = backup;
    }
    v->busy = 0;
    ValidateLensParams(v);
    if (IsWideLens(r.lensType)) SelectLensProjection(v);
    g_activeView = v;
    {
        ViewLock lock(v);
        r.viewMode360 = shownMode;
        RebuildPanorama(v);
    }
    if (callerId == 1 && g_hostWindow) ShowWindow(g_hostWindow, SW_SHOW);
    scope.End();
    RefreshView(window);
    return accepted;
}

// 916: the view alone over its monitor; 917: back into its cell.
RECT MonitorRect(int monitor) {
    if (g_haveMonitorRects) return g_monitorRects[monitor == 1 ? 1 : 0];
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void PlaceView(HWND window, int x, int y, int width, int height) {
    SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_NOREDRAW);
    SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    ShowWindow(window, SW_SHOW);
    InvalidateRect(window, nullptr, FALSE);
}

void ShowViewAlone(HWND window, ViewContext* v) {
    // Only a view of the grid has a cell to return to.
    if (g_soloView.active || v->cellRect[2] <= 0 || v->cellRect[3] <= 0) return;
    const RECT m = MonitorRect(v->monitorIndex);
    POINT topLeft{m.left, m.top};
    if (HWND parent = GetParent(window)) ScreenToClient(parent, &topLeft);
    const int monitor = v->monitorIndex;
    PlaceView(window, topLeft.x, topLeft.y, m.right - m.left, m.bottom - m.top);
    g_soloView = SoloViewState{1, window, monitor};
}

void RestoreSoloView() {
    if (!g_soloView.active) return;
    // The view that was shown alone goes back, whichever view asks.
    HWND solo = g_soloView.view;
    g_soloView = SoloViewState{};
    ViewContext* v = solo && IsWindow(solo) ? ViewOf(solo) : nullptr;
    if (!v) return;
    PlaceView(solo, v->cellRect[0], v->cellRect[1], v->cellRect[2], v->cellRect[3]);
    if (HWND parent = GetParent(solo)) InvalidateRect(parent, nullptr, FALSE);
}

void SetBackgroundMode(int on) {
    g_backgroundMode = on;
    WriteSetting(kSectionPanorama, kKeyBackground, on ? "1" : "0");
}

// View modes: the mode of the command, the maps rebuilt for it.
void ChangeViewMode(HWND window, ViewContext* v, int command, const ViewModeCommand& mode) {
    if (!v->currentFrame || v->busy) return;
    {
        ViewLock lock(v);
        int& field = mode.wide ? v->record.wideMode : v->record.viewMode360;
        const bool changed = field != mode.mode;
        field = mode.mode;
        v->rebuildLevel = 2;
        if (ViewModeClearsStripMaps(command, changed)) v->mapWidth = 0;
    }
    if (command == Z360_ID_VIEW_SOURCE_3PTZ) v->selectedSubView = 0;
    ViewDialogScope scope(window, v, false);
    const int callerId = GetCallerId();
    if (callerId == 0 || callerId == 4) ComputeSubViewSizes(v);
    RebuildPanorama(v);
    scope.End();
    RefreshView(window);
}

void TakeSnapshot(HWND window, ViewContext* v) {
    if (!v->currentFrame) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    RecordTime& t = v->record.snapshotTime;
    t = RecordTime{now.wYear,   now.wMonth,  now.wDayOfWeek, now.wDay,
                   now.wHour,   now.wMinute, now.wSecond,    now.wMilliseconds};
    if (v->busy) return;
    ViewDialogScope scope(window, v);
    Snapshot(window, v);
}

// 900 and 901: a paused view records nothing.
void PauseViews(HWND window, ViewContext* v, bool all) {
    if (!ProtectedViewActionAllowed(window, v)) return;
    if (all) {
        ForEachView([](ViewContext* each) { each->pauseState = 1; });
    } else {
        v->pauseState = 1;
    }
}

// The commands the host acts on. A layout (or full screen) replaces the
// frame and stops every view it drops: asked for before anything is saved
// or stopped, and the host window's own guard (a view over the host's
// window) takes that answer. The camera list and a new camera change
// nothing here: the configuration library asks where the list changes, and
// the store is left as it is until then. The views stop only for a host
// that takes the command (a nonzero answer) and has not replaced the frame
// meanwhile: any other host leaves the live pictures running.
void RunHostCommand(HWND window, ViewContext* v, WPARAM wParam, LPARAM lParam) {
    const int command = LOWORD(wParam);
    const bool layout = IsLayoutCommand(command);
    // A layout drops the views and a changed camera list makes them anew:
    // while a dialog works on a view, they wait for it and come once it
    // has closed (asked for then, as the operator's own command).
    if ((layout || IsCameraListCommand(command)) && WaitForViewHolds(window, WM_COMMAND, wParam, 0, true)) return;
    if (layout && !ProtectedViewActionAllowed(window, v)) return;
    if (!g_hostWindow || !IsWindow(g_hostWindow)) return;
    const auto callHost = [=] { return SendMessageA(g_hostWindow, WM_COMMAND, wParam, lParam); };
    if (IsCameraListCommand(command)) {
        HandCameraListToHost(callHost);
        return;
    }
    if (!layout) {
        callHost();
        return;
    }
    // What the editors beside the views keep is saved with them.
    EndViewEditors();
    SaveViewSettings();
    HWND frame = g_frameWindow;
    LRESULT taken;
    {
        ProtectedActionGrant asked;
        taken = SendMessageA(g_hostWindow, WM_COMMAND, wParam, lParam);
    }
    if (taken && g_frameWindow == frame) StopAllCaptures();
}

bool RemakesView(int command) {
    return command == Z360_ID_CHANGE_CAMERA || command == 904 || command == Z360_ID_REFRESH ||
           command == Z360_ID_STOP_SERVICE;
}

void SendPtzMenuCommand(ViewContext* v, int command) {
    PtzStep step;
    // The lock holds a mechanical camera still: its menu moves it no more
    // than the keys, the wheel or a drag.
    if (IsInputLocked(v) || !PtzMenuStep(command, &step)) return;
    SendPTZCommand(v, step.code, step.argument);
}

// The command table. True when the command is one of the view's.
bool RunViewCommand(HWND window, ViewContext* v, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const int command = LOWORD(wParam);
    const int callerId = GetCallerId();
    ViewModeCommand mode;
    if (ViewModeCommandOf(command, &mode)) {
        ChangeViewMode(window, v, command, mode);
        return true;
    }
    if (command >= 3200 && command <= 3280) {
        SendPtzMenuCommand(v, command);
        return true;
    }
    if (IsHostCommand(command)) {
        RunHostCommand(window, v, wParam, lParam);
        return true;
    }
    // Commands that make the view anew (another camera, a reload, a stop)
    // wait while a dialog works on it, and come once it has closed.
    if (RemakesView(command) && WaitForViewHolds(window, WM_COMMAND, wParam, lParam, false)) return true;
    switch (command) {
        case Z360_ID_PAUSE: PauseViews(window, v, false); return true;
        case Z360_ID_PAUSE_ALL: PauseViews(window, v, true); return true;
        case Z360_ID_RESTART: v->pauseState = 0; return true;
        case Z360_ID_RESTART_ALL: ForEachView([](ViewContext* each) { each->pauseState = 0; }); return true;
        case Z360_ID_CHANGE_CAMERA: {
            if (!ProtectedViewActionAllowed(window, v)) return true;
            // A reload that comes while the camera is chosen waits for it.
            ViewHold hold(v);
            if (RunSourceDialog(window) == 1 && hold.Alive() && IsWindow(window) && ViewOf(window) == v)
                UseChosenCamera(window, v);
            return true;
        }
        case 904:
            if (ProtectedViewActionAllowed(window, v)) UseChosenCamera(window, v);
            return true;
        case Z360_ID_CORRECTION:
        case Z360_ID_CORRECTION_ADVANCED:
            if (!ProtectedViewActionAllowed(window, v)) return true;
            *result = CorrectLens(window, v, command == Z360_ID_CORRECTION_ADVANCED);
            return true;
        case Z360_ID_DVR_PLAYBACK:
            if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) {
                SendMessageA(g_dvrFrameWindow, WM_COMMAND, kExitCommand, 0);
            } else {
                PlayDVR(g_frameWindow, nullptr);
            }
            return true;
        case Z360_ID_MINIMIZE:
            if (g_frameWindow) ShowWindow(g_frameWindow, SW_MINIMIZE);
            return true;
        case Z360_ID_BACKGROUND:
            if (callerId != 0) return true;
            // Without a tray icon the hidden frame would have no way back.
            if (!CreateSysTrayIcon()) return true;
            if (g_frameWindow) ShowWindow(g_frameWindow, SW_HIDE);
            SetBackgroundMode(1);
            return true;
        case Z360_ID_MONITORING:
            if (callerId != 0 || !ProtectedActionAllowed(window)) return true;
            if (g_frameWindow) ShowWindow(g_frameWindow, SW_SHOW);
            RemoveSysTrayIcon();
            SetBackgroundMode(0);
            return true;
        case Z360_ID_FULL_SCREEN_VIEW: ShowViewAlone(window, v); return true;
        case Z360_ID_RESTORE_SCREEN: RestoreSoloView(); return true;
        case Z360_ID_REFRESH:
            g_scratchRecord = v->record;
            InvalidateRect(window, nullptr, FALSE);
            ReloadViewCamera(window, &g_scratchRecord);
            return true;
        case Z360_ID_SNAPSHOT: TakeSnapshot(window, v); return true;
        case Z360_ID_COLOR_BALANCE: {
            if (v->busy) return true;
            ViewDialogScope scope(window, v);
            OpenBalanceDialog(v);
            return true;
        }
        case Z360_ID_STOP_SERVICE:
            if (!ProtectedViewActionAllowed(window, v)) return true;
            WriteViewCameraKey(v, "-1, -1");
            InvalidateRect(window, nullptr, FALSE);
            ReloadViewCamera(window, nullptr);
            return true;
        case Z360_IDC_DVR_MOTION_BLOCK:
            gfMotionBlock = !gfMotionBlock;
            WriteSettingInt(CallerSection(), kKeyMotionBlock, gfMotionBlock);
            return true;
        case Z360_ID_SHOW_LOCATION:
            g_showLocation = !g_showLocation;
            InvalidateRect(window, nullptr, FALSE);
            ForEachView([](ViewContext* each) {
                if (each->viewWindow) InvalidateRect(each->viewWindow, nullptr, FALSE);
            });
            return true;
        case Z360_ID_EDIT_MOTION_MASK: {
            if (!v->record.motionRecording || v->busy) return true;
            if (!ProtectedViewActionAllowed(window, v) || v->busy) return true;
            ViewDialogScope scope(window, v);
            OpenMotionMaskEditor(v);
            return true;
        }
        case Z360_ID_RECORD_CONTINUOUS:
            if (!ProtectedViewActionAllowed(window, v)) return true;
            DeleteViewMotionDetector(*v);
            v->record.motionRecording = 0;
            return true;
        case Z360_ID_RECORD_ON_MOTION:
            if (!ProtectedViewActionAllowed(window, v)) return true;
            AttachViewMotionDetector(*v);
            if (v->motionDetector) v->record.motionRecording = 1;
            return true;
        case Z360_ID_AUTOPAN_SPEED: {
            if (v->busy) return true;
            // Not held: the capture thread pans with the speed being chosen.
            ViewDialogScope scope(window, v, false);
            RunCruiseDialog(v);
            return true;
        }
        case kRefreshMaps:
            v->rebuildLevel = 2;
            ComputeSubViewSizes(v);
            RebuildPanorama(v);
            RefreshView(window);
            return true;
        case kRefreshSubView: {
            const int index = LOWORD(lParam);
            if (index >= kSubViewCount) return true;
            v->rebuildLevel = 1;
            v->subViewDirty[index] = 1;
            UpdatePanorama(v);
            RefreshSubView(v, index);
            RefreshView(window);
            UpdateWindow(window);
            return true;
        }
        case Z360_ID_MASK_ZONES: {
            if (!ProtectedViewActionAllowed(window, v) || v->busy) return true;
            ViewDialogScope scope(window, v);
            OpenMaskZoneEditor(v);
            return true;
        }
        case Z360_ID_LOCK_INPUT:
        case Z360_ID_UNLOCK_INPUT:
            if (!ProtectedActionAllowed(window)) return true;
            g_lockScreen = command == Z360_ID_LOCK_INPUT ? 1 : 0;
            WriteSettingInt(CallerSection(), kKeyLockScreen, g_lockScreen);
            return true;
        default: return false;
    }
}

}  // namespace

void EndViewEditors(HWND viewWindow) {
    CloseMaskZoneEditor(viewWindow);
    CloseMotionMaskEditor(viewWindow);
    CloseBalanceDialog(viewWindow);
}

namespace {

// --- The "Cruise" dialog ----------------------------------------------------

ViewContext* CruiseView(HWND dialog) { return reinterpret_cast<ViewContext*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The dialog open now (one at a time: it is modal).
HWND g_cruiseDialog = nullptr;

// The view went while the dialog was open: it ends without the view.
void EndCruiseForGoneView(void*) {
    HWND dialog = g_cruiseDialog;
    if (!dialog || !IsWindow(dialog)) return;
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    EndDialog(dialog, -1);
}

void ShowCruiseSpeed(HWND dialog, int speed) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", speed);
    SetDlgItemTextA(dialog, Z360_IDC_SPIN_A_TEXT, text);
}

}  // namespace

INT_PTR CALLBACK CruiseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* v = reinterpret_cast<ViewContext*>(lParam);
            g_cruiseDialog = dialog;
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            const int speed = v ? v->record.autoPanSpeed : 0;
            // The speed to put back on Cancel.
            SetWindowLongPtrA(dialog, GWLP_USERDATA, speed);
            SendDlgItemMessageA(dialog, Z360_IDC_SPIN_A, WM_SPIN_SETRANGE, 0,
                                MAKELPARAM(static_cast<WORD>(-kAutoPanLimit), static_cast<WORD>(kAutoPanLimit)));
            SendDlgItemMessageA(dialog, Z360_IDC_SPIN_A, WM_SPIN_SETVALUE, static_cast<WORD>(speed), 1);
            ShowCruiseSpeed(dialog, speed);
            return TRUE;
        }
        case WM_COMMAND: {
            ViewContext* v = CruiseView(dialog);
            switch (LOWORD(wParam)) {
                case Z360_IDC_SPIN_A: {
                    const int speed =
                        static_cast<int>(SendDlgItemMessageA(dialog, Z360_IDC_SPIN_A, WM_SPIN_GETVALUE, 0, 0));
                    ShowCruiseSpeed(dialog, speed);
                    if (v) v->record.autoPanSpeed = speed;
                    return TRUE;
                }
                case IDOK: EndDialog(dialog, -1); return TRUE;
                case IDCANCEL:
                    if (v) v->record.autoPanSpeed = static_cast<int>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
                    EndDialog(dialog, -1);
                    return TRUE;
                default: return FALSE;
            }
        }
        default: return LightGreyDialogColor(message, wParam);
    }
}

INT_PTR RunCruiseDialog(ViewContext* v) {
    if (!v) return 0;
    HWND owner = v->hostFed && v->dialogOwner ? v->dialogOwner : g_frameWindow;
    ViewHold hold(v, EndCruiseForGoneView);
    const INT_PTR result =
        FittedDialogBox(g_languageLibrary, Z360_DLG_CRUISE, owner, CruiseDlgProc, reinterpret_cast<LPARAM>(v));
    g_cruiseDialog = nullptr;
    return result;
}

bool HandleViewCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    ViewContext* v = ViewOf(window);
    if (!v || v->stopRequest) return false;
    if (message == WM_RBUTTONDOWN) {
        if (v->record.lensType != kLensPlain) g_activeView = v;
        SetFocus(window);
        BuildViewContextMenu(window, wParam, lParam, 0);
        return true;
    }
    if (message != WM_COMMAND) return false;
    return RunViewCommand(window, v, wParam, lParam, result);
}

extern "C" CameraRecord* __stdcall SelectCamera(HWND owner) {
    return RunSourceDialog(owner) == 1 ? &g_scratchRecord : nullptr;
}

extern "C" int __stdcall ChangeCamera(ViewContext* v, CameraRecord* record) {
    // The record's owner is a handle, looked up, never followed.
    if (!v || !record || !OwnerViewContext(record->ownerView)) return 0;
    // The view's camera, mask and recording change: asked for first while
    // "Protected" is on (the record is taken as it is after the answer).
    if (!ProtectedViewActionAllowed(v->viewWindow, v) || !OwnerViewContext(record->ownerView)) return 0;
    const CameraRecord copy = *record;
    // The capture thread waits at its safe point while the frames, maps and
    // engine it renders with are replaced; it runs on afterwards.
    HoldCaptureThread(v);
    {
        ViewLock lock(v);
        v->record = copy;
        SetRecordOwner(v);
        ReleaseViewImage(v->currentFrame);
        ReleaseViewImage(v->previousFrame);
        v->currentFrame = nullptr;
        v->previousFrame = nullptr;
        v->sourceBits = nullptr;
        v->frameWidth = v->record.sourceWidth;
        v->frameHeight = v->record.sourceHeight;
        v->sourceStride = ((v->frameWidth * 24 + 31) / 8) & ~3;
        PointPresetSlots(v);
        FreeDewarpEngine(v);
        v->engine = InitDewarpEngine(v);
        if (v->engine) v->engine->ComputeLensGeometry();
        if (IsWideLens(v->record.lensType)) SelectLensProjection(v);
        v->rebuildLevel = 2;
        v->sourceSizeChanged = 1;
        ValidateLensParams(v);
        RebuildPanorama(v);
        UpdatePanorama(v);
        BuildViewColorTables(v);
    }
    ResumeCaptureThread(v);
    return 1;
}

extern "C" int __stdcall SetLensType(CameraRecord* record, int lensType) {
    if (!record) return 1;
    ViewContext* owner = OwnerViewContext(record->ownerView);
    if (!owner || !owner->engine) {
        record->lensType = lensType;
        return 1;
    }
    HoldCaptureThread(owner);
    {
        ViewLock lock(owner);
        record->lensType = lensType;
        ValidateLensParams(owner);
        if (IsWideLens(owner->record.lensType)) SelectLensProjection(owner);
        RebuildPanorama(owner);
    }
    ResumeCaptureThread(owner);
    return 1;
}
