// HalvornikWndProc: creation, re-creation, sizing, painting, the watchdog and
// destruction of a view window.
#include "core/view/view_window.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/capture/capture_kind.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dvr/dvr_file.h"
#include "core/frame/frame_window.h"
#include "core/motion/event_library.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/network_check.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/view/base64.h"
#include "core/view/camera_store.h"
#include "core/view/owner_view.h"
#include "core/view/record_text.h"
#include "core/view/status_lines.h"
#include "core/view/view_buffers.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_commands.h"
#include "core/view/view_geometry.h"
#include "core/view/watchdog.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// A view of the frame that finds no record in the store (none installed
// yet, or one being written by the configuration library) never waits on
// the window's thread: it shows why and its watchdog looks again this often.
constexpr int kStoreRetrySeconds = 2;
constexpr DWORD kRtspStartWaitMs = 5000;

constexpr COLORREF kStopTextColour = RGB(192, 192, 192);
constexpr int kLocationMargin = 2;

LRESULT DefaultViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (GetWindowLongA(window, kViewMdiChildLong))
        return DefMDIChildProcA(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Creation failure: nothing of the context survives and the window keeps
// none.
LRESULT FailCreation(HWND window, ViewContext* view) {
    DiscardViewContext(window, view);
    return -1;
}

// WM_CREATE (creating) and WM_RECREATEVIEW: a new context for the window.
LRESULT CreateView(HWND window, const CameraRecord* record, bool creating) {
    if (creating) {
        if (GetCallerId() == 4) EnsureSocketsStarted();
        SetTimer(window, kWatchdogTimer, kWatchdogPeriodMs, nullptr);
    }

    ViewContext* view = NewViewContext();
    if (!view) return -1;
    view->ptzMode = 3;
    view->timerOn = 1;
    view->buildGuard = 0;
    view->selectedSubView = 0;
    if (record) view->record = *record;
    SetRecordOwner(view);
    view->toolbarHover = 1;
    SetFieldText(view->record.recordTag, "HALVORNIK");
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(view));

    RECT client;
    GetClientRect(window, &client);
    ApplyViewSizes(view, ViewSizesFor(client.right, client.bottom, true));
    view->record.wideAnglePresets = 1;
    view->viewId = GetDlgCtrlID(window);

    if (g_layoutCount > 1 && IsViewDisabled(view)) return 0;

    if (!SetUpViewRendering(view, ViewSizesFor(client.right, client.bottom, true))) return FailCreation(window, view);
    view->selectedSubView = 0;

    if (view->viewId != -1 && !record) {
        if (LoadViewCamera(view)) {
            // The stored copy names no owner; this one is the view's own.
            SetRecordOwner(view);
        } else {
            view->storeMissing = 1;
        }
    }

    ValidateRayCurve(view);
    ValidateLensParams(view);
    RebuildPanorama(view);
    UpdatePanorama(view);
    if (IsWideLens(view->record.lensType)) SelectLensProjection(view);

    ChangeToModuleSubdir(".");
    view->viewWindow = window;
    SetFocus(window);
    DecodeBase64Field(view->record.user, view->userPlain, sizeof view->userPlain);
    DecodeBase64Field(view->record.password, view->passwordPlain, sizeof view->passwordPlain);

    if (view->viewId == -1 || view->storeMissing) return 0;
    RegisterCameraWindow(view);
    if (!creating) RefreshSameCameraFlags(view);

    if (!view->viewMutex) view->viewMutex = CreateViewMutex();
    if (!view->viewMutex) return FailCreation(window, view);
    const int cameraType = view->record.cameraType;
    if (ShowsPlainPicture(cameraType)) view->record.lensType = kLensPtzCamera;
    if (LPTHREAD_START_ROUTINE procedure = CaptureThreadProcFor(CaptureKindOf(cameraType))) {
        if (!StartCaptureThread(view, procedure)) return FailCreation(window, view);
    }
    return 0;
}

void DestroyView(HWND window, ViewContext* view) {
    // Its editors end first, as their Cancel would.
    EndViewEditors(window);
    for (HWND& slot : g_viewWindows)
        if (slot == window) slot = nullptr;
    view->viewWindow = nullptr;
    if (view->timerOn) KillTimer(window, kWatchdogTimer);
    if (g_processEnding) {
        // The exit command has stopped every capture and ends the process
        // next: nothing needs freeing.
        if (view->viewMutex) CloseHandle(view->viewMutex);
        view->viewMutex = nullptr;
        return;
    }
    // Whether its capture was stopped already (a layout command stops every
    // capture before the host destroys the frame) or not, the view stops its
    // camera and frees everything it held: context, maps, images, recording
    // file, event worker and library, mutex.
    SetWindowLongPtrA(window, 0, 0);
    StopCamera(view);
}

// WM_SIZE above 32 x 32: new maps and output image for the new size.
bool ResizeView(HWND window, ViewContext* view, int width, int height) {
    const ViewSizes sizes = ViewSizesFor(width, height, true);
    ViewBuffers buffers;
    if (!NewViewBuffers(sizes.outputWidth, sizes.outputHeight, &buffers)) return false;
    const bool locked = view->viewMutex && WaitHandlingSentMessages(view->viewMutex, INFINITE) != WAIT_FAILED;
    for (int& dirty : view->subViewDirty) dirty = 1;
    InstallViewBuffers(view, sizes, &buffers);
    view->rebuildLevel = 2;
    if (IsWideLens(view->record.lensType)) SelectLensProjection(view);
    ValidateLensParams(view);
    ComputeSubViewSizes(view);
    RebuildPanorama(view);
    UpdatePanorama(view);
    BuildViewColorTables(view);
    if (locked) ReleaseMutex(view->viewMutex);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return true;
}

void EnableCorrectionItems() {
    HMENU menu = g_frameWindow ? GetMenu(g_frameWindow) : nullptr;
    if (!menu) return;
    bool changed = false;
    for (UINT item : {Z360_ID_CORRECTION, Z360_ID_CORRECTION_ADVANCED}) {
        const UINT state = GetMenuState(menu, item, MF_BYCOMMAND);
        if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) {
            EnableMenuItem(menu, item, MF_BYCOMMAND | MF_ENABLED);
            changed = true;
        }
    }
    if (changed) DrawMenuBar(g_frameWindow);
}

void PaintView(HWND window, ViewContext* view) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    if (view->stopped) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const wchar_t* text = LoadResString(Z360_ID_STOP_SERVICE);
        SetTextColor(dc, kStopTextColour);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 2 * view->cellWidth / 3, view->cellHeight, text, lstrlenW(text));
    } else if (view->storeMissing) {
        // No camera store: the store's own message, in the view.
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT line = client;
        InflateRect(&line, -8, 0);
        line.top = client.bottom / 3;
        SetTextColor(dc, kStopTextColour);
        SetBkMode(dc, TRANSPARENT);
        // A first run: where the operator adds a camera.
        DrawTextW(dc, LoadResString(Z360_IDS_FIRST_RUN), -1, &line, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    } else if (view->currentFrame && view->outputImage) {
        SetDIBitsToDevice(dc, 0, 0, view->outputWidth, view->outputHeight, 0, 0, 0, view->outputHeight,
                          view->outputBits, reinterpret_cast<const BITMAPINFO*>(view->outputHeader), DIB_RGB_COLORS);
        const int lens = view->record.lensType;
        if (GetCallerId() == 0 && g_layoutCount == 1 && !IsPlainLens(lens)) EnableCorrectionItems();
    } else {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    if (g_showLocation && !GetWindowLongA(window, kViewMdiChildLong)) {
        // The camera's name at the foot of the view: the status lines the
        // capture thread writes from the top down never cover it.
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        const int y = client.bottom - metrics.tmHeight - kLocationMargin;
        TextOutA(dc, kLocationMargin, y > 0 ? y : 0, view->record.location,
                 static_cast<int>(FieldTextLength(view->record.location)));
    }
    // The recorder's failure text on status line 0, its file and reason
    // below it, for as long as the failure lasts.
    PaintRecorderText(dc, view);
    // What became of the event library, for as long as it holds.
    if (const wchar_t* notice = EventNoticeText(view->eventNotice)) PaintViewText(dc, notice, kEventNoticeLine);
    if (view->hostPaintCallback) view->hostPaintCallback(view, dc);
    EndPaint(window, &ps);
}

void ReloadWithOwnRecord(HWND window, ViewContext* view) {
    g_scratchRecord = view->record;
    ReloadViewCamera(window, &g_scratchRecord);
}

// A blocking Windows Sockets 1.1 call in progress on this thread.
void CancelBlockingSocketCall() {
    if (WSAIsBlocking()) WSACancelBlockingCall();
}

// A view without a camera store: once a record can be read, the view is
// built anew with it.
void LookForStore(HWND window, ViewContext* view) {
    if (++view->idleSeconds < kStoreRetrySeconds) return;
    view->idleSeconds = 0;
    ViewContext* probe = NewViewContext();
    if (!probe) return;
    probe->viewId = view->viewId;
    const bool found = LoadViewCamera(probe) != 0;
    DeleteViewContext(probe);
    if (found) ReloadViewCamera(window, nullptr);
}

void OnWatchdog(HWND window, ViewContext* view) {
    if (view && view->storeMissing && !view->stopRequest && !view->stopped) {
        LookForStore(window, view);
        return;
    }
    if (!view || view->pauseState || view->stopRequest || view->stopped || CaptureThreadHeld(view)) return;
    // A dialog that works on the view while its camera runs (the Event and
    // Cruise dialogs) keeps the context: no reconnect re-creates it meanwhile.
    if (view->busy) return;
    int idle = view->idleSeconds;
    int counter = view->secondCounter;
    const WatchdogAction action = WatchdogTick(&idle, &counter);
    view->idleSeconds = idle;
    view->secondCounter = counter;
    switch (action) {
        case WatchdogAction::None: break;
        case WatchdogAction::CancelBlockingCall: CancelBlockingSocketCall(); break;
        case WatchdogAction::CancelAndReload:
            CancelBlockingSocketCall();
            ReloadWithOwnRecord(window, view);
            break;
        case WatchdogAction::Reload: ReloadWithOwnRecord(window, view); break;
    }
}

void OnRtspStarted(ViewContext* view) {
    if (!view || !view->threadHandle) return;
    if (WaitHandlingSentMessages(view->threadHandle, kRtspStartWaitMs) != WAIT_OBJECT_0) return;
    CloseHandle(view->threadHandle);
    view->threadHandle = nullptr;
}

}  // namespace

extern "C" LRESULT CALLBACK HalvornikWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EnsureHalvornikStarted();
    ViewContext* view = ViewOf(window);
    LRESULT result = 0;
    switch (message) {
        case WM_CREATE:
            return CreateView(window,
                              static_cast<const CameraRecord*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams),
                              true);
        case WM_RECREATEVIEW: return CreateView(window, reinterpret_cast<const CameraRecord*>(lParam), false);
        case WM_DESTROY:
            if (view) DestroyView(window, view);
            break;
        case WM_MOVE: PlaceToolbar(0); break;
        case WM_SIZE:
            PlaceToolbar(0);
            // A stopped (disabled) view renders nothing and keeps no maps.
            if (view && !view->stopped && ResizeRebuilds(LOWORD(lParam), HIWORD(lParam)) &&
                ResizeView(window, view, LOWORD(lParam), HIWORD(lParam)))
                return 1;
            break;
        case WM_PAINT:
            if (view && (view->stopped || (view->outputBits && !view->stopRequest))) {
                PaintView(window, view);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
        case WM_USER: return 1;
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        case WM_TIMER:
            if (wParam != kWatchdogTimer) break;
            OnWatchdog(window, view);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) PostMessageA(window, WM_COMMAND, kExitCommand, 0);
            break;
        case WM_RTSPSTARTED: OnRtspStarted(view); return 0;
        case WM_KEYDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
        case WM_MOUSEWHEEL:
            if (HandleViewInput(window, message, wParam, lParam, &result)) return result;
            break;
        case WM_COMMAND:
            if (!view || view->stopRequest) break;
            if (LOWORD(wParam) == kExitCommand) return RunExitCommand(window);
            if (HandleViewCommand(window, message, wParam, lParam, &result)) return result;
            break;
        case WM_RBUTTONDOWN:
            if (view && !view->stopRequest && HandleViewCommand(window, message, wParam, lParam, &result)) return result;
            break;
        default: break;
    }
    return DefaultViewProc(window, message, wParam, lParam);
}

int RefreshView(HWND window) {
    ViewContext* view = ViewOf(window);
    if (!view || view->stopped || !view->currentFrame || !view->outputBits || !view->outputImage) return 0;
    UpdatePanorama(view);
    if (!view->hostFrameCallback || !IsWindow(view->viewWindow)) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    if (!view->hostFrameCallback) return 1;
    if (view->hostPaintCallback) view->hostPaintCallback(view, nullptr);
    if (view->hostCallbackFormat == 2) {
        view->hostFrameCallback(view->hostCallbackArg0, view->hostCallbackArg1, view->outputImage, view->outputBits,
                                view->outputWidth, view->outputHeight, view->outputHeight * view->outputStride);
        return 1;
    }
    if (DibHandle copy = ConvertDIBTo24(view->outputImage, view->hostCallbackFormat)) {
        if (auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(copy))) {
            const int stride = ((header->biWidth * header->biBitCount + 31) / 32) * 4;
            view->hostFrameCallback(view->hostCallbackArg0, view->hostCallbackArg1, copy,
                                    reinterpret_cast<uint8_t*>(header) + header->biSize, header->biWidth,
                                    header->biHeight, header->biHeight * stride);
            GlobalUnlock(copy);
        }
        ReleaseViewImage(copy);
    }
    return 1;
}

int ReloadViewCamera(HWND window, const CameraRecord* record) {
    ViewContext* view = ViewOf(window);
    if (!view) return 0;
    // The record may be the view's own, which the stop frees.
    CameraRecord copy{};
    if (record) copy = *record;
    const CameraRecord* use = record ? &copy : nullptr;
    if (view->hostFed) return HalvornikNewWndProc(window, WM_RECREATEVIEW, 0, reinterpret_cast<LPARAM>(use)) == 0;

    int cell[4];
    std::memcpy(cell, view->cellRect, sizeof cell);
    const int monitor = view->monitorIndex;
    const int inputLock = view->inputLock;
    const int storeSlotKnown = view->storeSlotKnown, storeSlot = view->storeSlot, cameraId = view->record.cameraId;
    // The event library goes first, without waiting for a call in progress
    // (it is left behind and taken again once it returns). One whose call
    // faulted stays off for the new view too (it says so), its record as
    // the operator left it.
    DropViewEventLibrary(*view);
    StopCamera(view);
    const LRESULT created = SendMessageA(window, WM_RECREATEVIEW, 0, reinterpret_cast<LPARAM>(use));
    if (ViewContext* fresh = ViewOf(window)) {
        std::memcpy(fresh->cellRect, cell, sizeof cell);
        fresh->monitorIndex = monitor;
        fresh->inputLock = inputLock;
        // The same camera again (the watchdog's reload): it is still the
        // record of the slot it came from.
        if (!fresh->storeSlotKnown && storeSlotKnown && fresh->record.cameraId == cameraId) {
            fresh->storeSlotKnown = 1;
            fresh->storeSlot = storeSlot;
        }
    }
    return created == 0 ? 1 : 0;
}

int IsViewDisabled(ViewContext* view) {
    char key[32];
    std::snprintf(key, sizeof key, kKeyViewCameraFormat, view->viewId);
    if (ReadSettingInt(kSectionCCTV, key, "0") == -1) {
        view->stopped = 1;
        return 1;
    }
    view->stopped = 0;
    return 0;
}

void SetViewCell(HWND window, int monitor, int x, int y, int width, int height) {
    ViewContext* view = ViewOf(window);
    if (!view) return;
    view->monitorIndex = monitor;
    view->cellRect[0] = x;
    view->cellRect[1] = y;
    view->cellRect[2] = width;
    view->cellRect[3] = height;
    view->inputLock = 1;
    view->toolbarHover = 1;
}

void StopViewCapture(HWND window) {
    ViewContext* view = ViewOf(window);
    if (!view || !view->threadHandle) return;
    if (EndCaptureThread(view)) SaveDVRSettingsBlock(view);
}

void StopAllCaptures() {
    const int count = g_layoutCount < kMaxViews ? g_layoutCount : kMaxViews;
    for (int i = 0; i < count; ++i)
        if (g_viewWindows[i] && IsWindow(g_viewWindows[i])) StopViewCapture(g_viewWindows[i]);
}

void BuildViewColorTables(ViewContext* view) {
    const CameraRecord& r = view->record;
    if (!r.colorBalanceOn) return;
    BuildColorTables(view->colorTables[3], r.colorBalance[3], r.colorBalance[4], r.colorBalance[0], r.colorBalance[1],
                     r.colorBalance[2], view->colorTables[0], view->colorTables[1], view->colorTables[2]);
}
