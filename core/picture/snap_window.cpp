// SnapFrameWndProc and SnapMDIChildWndProc: creation, the pictures they are
// given (creation block, WM_USER, a file path, snapshot bytes), painting,
// their commands and their end.
#include "core/picture/snap_window.h"

#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/dvr/dvr_settings.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/jpeg_bridge.h"
#include "core/picture/panoramic_picture.h"
#include "core/picture/picture_defaults.h"
#include "core/picture/snap_commands.h"
#include "core/picture/snap_frame_create.h"
#include "core/picture/snapshot_browser.h"
#include "core/picture/snapshot_files.h"
#include "core/picture/trailer_files.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/startup/window_placement.h"
#include "core/storage/file_errors.h"
#include "core/view/location_text.h"
#include "core/view/owner_view.h"
#include "core/view/password_dialogs.h"
#include "core/view/protected_actions.h"
#include "core/view/record_defaults.h"
#include "core/view/record_text.h"
#include "core/view/view_buffers.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_geometry.h"
#include "core/view/view_hold.h"
#include "core/view/view_lock.h"
#include "core/view/view_window.h"
#include "core/widgets/floating_list.h"
#include "core/widgets/maximized_frame.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

enum class Variant { Frame, Child };

// A path that OpenSnapshot posted, owned by the frame until it is loaded.
constexpr char kPendingPathProperty[] = "Zentri Snapshot Path";
// Set while the window shows a snapshot whose file could not be written.
constexpr char kUnsavedProperty[] = "Zentri Snapshot Unsaved";
// Which file that was and why, until the operator has been told.
constexpr char kUnsavedWhyProperty[] = "Zentri Snapshot Unsaved Why";
// Posted to itself: tell the operator why a snapshot was not saved, once
// the window is up and nothing of its making runs any more.
constexpr UINT WM_SNAPFRAME_SAYUNSAVED = WM_APP + 0x360;

constexpr int kMinTrackWidth = 400;
constexpr int kMinTrackHeight = 300;
constexpr int kTextLineHeight = 16;
constexpr int kFirstSnapshotYear = 2009;
constexpr int kLastSnapshotYear = 2049;
constexpr int kZoomIn = 1;
constexpr int kZoomOut = 2;
constexpr int kZoomInCommand = 2020;
constexpr int kZoomOutCommand = 2021;
constexpr int kMouseInvertCommand = 1080;
constexpr int kCorrectionPreviewMode = 3;

// The record as it was before the correction dialog, put back on cancel.
CameraRecord g_correctionBackup;

LRESULT DefaultProc(Variant variant, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return variant == Variant::Child ? DefMDIChildProcA(window, message, wParam, lParam)
                                     : DefWindowProcA(window, message, wParam, lParam);
}

bool BrowserCaller() { return GetCallerId() == kBrowserCallerId; }

void Repaint(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

void ReplaceEngine(ViewContext* view) {
    FreeDewarpEngine(view);
    view->engine = InitDewarpEngine(view);
}

// Copies a path into the window's picturePath; false (the field left as it
// was) when it does not fit.
bool KeepPicturePath(ViewContext* view, const char* path) {
    const size_t n = path ? strnlen(path, sizeof view->picturePath) : 0;
    if (n >= sizeof view->picturePath) return false;
    std::memcpy(view->picturePath, path ? path : "", n);
    view->picturePath[n] = '\0';
    return true;
}

// A 24-bit copy of the block's current frame. A live view's capture thread
// waits at its safe point while it is copied.
DibHandle CopyBlockFrame(ViewContext* block) {
    const bool live = block->threadHandle != nullptr;
    if (live) HoldCaptureThread(block);
    DibHandle copy = block->currentFrame ? DuplicateAs24(block->currentFrame) : nullptr;
    if (live) ResumeCaptureThread(block);
    return copy;
}

// Makes a 24-bit image the window's current frame (the window then owns it)
// and frees the one it replaces. False, the image not taken, for any other
// image.
bool TakePicture(HWND window, ViewContext* view, DibHandle image) {
    {
        ViewLock lock(view);
        ReleaseViewImage(view->previousFrame);
        view->previousFrame = nullptr;
        if (!MakeFrameCurrent(view, image)) return false;
        // Stills keep no previous frame.
        ReleaseViewImage(view->previousFrame);
        view->previousFrame = nullptr;
        view->sourceSizeChanged = 1;
        view->rebuildLevel = 2;
    }
    SetFocus(window);
    return true;
}

// Builds everything that draws the still from the window's record: a new
// engine, the checked lens parameters, the colour tables, the maps, and
// the output image.
void RenderPicture(ViewContext* view) {
    SetRecordOwner(view);
    PointPresetSlots(view);
    ValidateRayCurve(view);
    ValidateLensParams(view);
    ReplaceEngine(view);
    view->sourceSizeChanged = 1;
    view->rebuildLevel = 2;
    BuildViewColorTables(view);
    if (IsWideLens(view->record.lensType)) SelectLensProjection(view);
    RebuildPanorama(view);
    UpdatePanorama(view);
}

void ForgetUnsavedWhy(HWND window) { delete[] static_cast<wchar_t*>(RemovePropA(window, kUnsavedWhyProperty)); }

// Keeps the words for the operator and has them said once the window is up.
void SayUnsavedLater(HWND window, const std::wstring& why) {
    ForgetUnsavedWhy(window);
    auto* copy = new (std::nothrow) wchar_t[why.size() + 1];
    if (!copy) return;
    std::memcpy(copy, why.c_str(), (why.size() + 1) * sizeof(wchar_t));
    SetPropA(window, kUnsavedWhyProperty, copy);
    PostMessageA(window, WM_SNAPFRAME_SAYUNSAVED, 0, 0);
}

void SayUnsaved(HWND window) {
    auto* why = static_cast<wchar_t*>(RemovePropA(window, kUnsavedWhyProperty));
    if (!why) return;
    const std::wstring text = why;
    delete[] why;
    MessageBoxW(window, text.c_str(), L"", MB_OK | MB_ICONEXCLAMATION);
}

// Names and writes a new snapshot file from the block; the window shows
// that a file could not be written, and says which file and why.
void WriteSnapshot(HWND window, ViewContext* view, const ViewContext* block) {
    const char* name = MakeSnapshotFileName(block);
    // A snapshot of the same view in the same second gets a name of its own.
    bool saved = false;
    char path[MAX_PATH] = "";
    unsigned long error = ERROR_NOT_ENOUGH_MEMORY;
    SnapshotBytes bytes;
    const bool made = name && bytes.Make(view);
    for (int attempt = 1; made && attempt <= kSnapshotNameAttempts; ++attempt) {
        if (!SnapshotNameAttempt(name, attempt, path, sizeof path)) {
            error = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        const SnapshotWrite written = bytes.WriteNew(path, &error);
        if (written == SnapshotWrite::exists) continue;
        saved = written == SnapshotWrite::written && KeepPicturePath(view, path);
        break;
    }
    if (saved) {
        RemovePropA(window, kUnsavedProperty);
    } else {
        view->picturePath[0] = '\0';
        SetPropA(window, kUnsavedProperty, reinterpret_cast<HANDLE>(1));
        SayUnsavedLater(window, WidenAnsi(kSnapshotNotSavedText) + L"\n\n" + DescribeFileError(error, path));
    }
}

// Frees everything of a context that no window uses any more.
void ReleaseSnapContext(ViewContext* view) {
    FreeViewFrameBuffers(view);
    if (view->viewMutex) CloseHandle(view->viewMutex);
    view->viewMutex = nullptr;
    DeleteViewContext(view);
}

LRESULT FailCreation(HWND window, ViewContext* view, ViewContext* wasActive) {
    SetWindowLongPtrA(window, 0, 0);
    if (g_activeView == view) g_activeView = wasActive;
    ReleaseSnapContext(view);
    return -1;
}

LRESULT CreateSnapWindow(HWND window, Variant variant, ViewContext* block) {
    const int caller = GetCallerId();
    if (variant == Variant::Frame && caller == 1)
        EnableMenuItem(GetMenu(window), Z360_ID_EXPORT_SNAPSHOT, MF_BYCOMMAND | MF_GRAYED);
    if (variant == Variant::Child) SetWindowLongA(window, kViewMdiChildLong, 1);

    ViewContext* view = NewViewContext();
    if (!view) return -1;
    // A still has no camera: no grid cell, no same-camera entry.
    view->viewId = -1;
    view->ptzMode = 2;
    view->viewWindow = window;
    ViewContext* const wasActive = g_activeView;
    RECT client;
    GetClientRect(window, &client);
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(view));
    // A class of a host's own that keeps no room for the context gets no
    // window rather than a context that nothing would free.
    if (ViewOf(window) != view) {
        DeleteViewContext(view);
        return -1;
    }
    if (!SetUpViewRendering(view, ViewSizesFor(client.right, client.bottom, true)))
        return FailCreation(window, view, wasActive);
    view->selectedSubView = 0;

    if (block) {
        view->record = block->record;
        PointPresetSlots(view);
        DibHandle frame = CopyBlockFrame(block);
        if (!frame || !TakePicture(window, view, frame)) {
            FreeDib(frame);
            return FailCreation(window, view, wasActive);
        }
        if (block->pictureMode == 1) {
            view->pictureMode = 1;
            KeepPicturePath(view, block->picturePath);
        } else if (caller != kBrowserCallerId) {
            WriteSnapshot(window, view, block);
        }
    }
    g_activeView = IsPlainLens(view->record.lensType) ? wasActive : view;
    SetFocus(window);
    if (caller != kBrowserCallerId) view->viewMutex = CreateViewMutex();
    if (view->currentFrame) RenderPicture(view);
    if (variant == Variant::Frame && caller != kBrowserCallerId && !view->pictureMode) CreateSnapshotList(window);
    return 0;
}

void FreePendingPath(HWND window) {
    if (char* pending = static_cast<char*>(RemovePropA(window, kPendingPathProperty))) delete[] pending;
}

void DestroySnapWindow(HWND window, ViewContext* view) {
    // A correction still open on the picture ends first, as its Cancel would.
    NoteViewGoing(view);
    FreeImageLoader();
    SetWindowLongPtrA(window, 0, 0);
    if (g_activeView == view) {
        g_activeView = nullptr;
        if (g_viewWindows[0] && IsWindow(g_viewWindows[0])) g_activeView = ViewOf(g_viewWindows[0]);
    }
    ForgetPictureViewerFrame(window);
    // Only the frame that is remembered as the snapshot frame reports its
    // end: an older frame or a picture window closing says nothing.
    if (g_snapshotFrameWindow == window) {
        g_snapshotFrameWindow = nullptr;
        if (g_snapshotNotifyOwner) PostMessageA(g_snapshotNotifyOwner, WM_SNAPFRAME_CLOSED, 0, 0);
        g_snapshotNotifyOwner = nullptr;
    }
    ForgetSnapshotList(window);
    FreePendingPath(window);
    RemovePropA(window, kUnsavedProperty);
    ForgetUnsavedWhy(window);
    RemovePropA(window, kPictureViewerProperty);
    ReleaseSnapContext(view);
}

// ---- Pictures arriving ----

// WM_USER: the picture of a creation block replaces the window's.
LRESULT ShowBlock(HWND window, ViewContext* view, ViewContext* block) {
    const int mode = block->pictureMode;
    DibHandle frame = CopyBlockFrame(block);
    if (!frame || !TakePicture(window, view, frame)) {
        FreeDib(frame);
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 1;
    }
    view->pictureMode = mode == 1 ? 1 : 0;
    if (view->pictureMode) KeepPicturePath(view, block->picturePath);
    const bool browser = BrowserCaller();
    if (!browser) view->record = block->record;
    RenderPicture(view);
    Repaint(window);
    if (!browser && !view->pictureMode) {
        WriteSnapshot(window, view, block);
        Repaint(window);
    }
    return 0;
}

// 1025, 1026, and a chosen file: a picture or snapshot file with a settings
// trailer. False when there is no such file (the message then gets the
// default handling).
bool OpenPictureOrSnapshot(HWND window, ViewContext* view, const char* path) {
    if (!path || !*path || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return false;
    CameraRecord record;
    if (!ReadSnapshotTrailer(nullptr, path, &record)) return true;
    // The window keeps the path; a longer one would name another file.
    if (strnlen(path, sizeof view->picturePath) >= sizeof view->picturePath) return true;
    const bool picture = record.pictureFile == 1;
    DibHandle image = picture ? OpenPictureFile(window, path, nullptr) : LoadJpeg(path);
    if (image && !TakePicture(window, view, image)) {
        FreeDib(image);
        image = nullptr;
    }
    if (!image) {
        MessageBoxA(window, kBadSnapshotText, "", MB_OK);
        return true;
    }
    view->pictureMode = picture ? 1 : 0;
    KeepPicturePath(view, path);
    RemovePropA(window, kUnsavedProperty);
    view->record = record;
    RenderPicture(view);
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

// The record of snapshot bytes without a trailer: the defaults of a picture
// of that size.
void DefaultRecordFor(DibHandle image, CameraRecord* record) {
    int width = 0;
    int height = 0;
    {
        LockedDib picture(image);
        if (picture.valid()) {
            width = picture.layout().width;
            height = picture.layout().height;
        }
    }
    std::memset(record, 0, sizeof *record);
    DefaultPTZPresentation1(record);
    DefaultPTZPresentation2(record);
    DefaultPTZPresentation3(record);
    SetPictureLensDefaults(record, width, height, GetCallerId());
}

// 1027: the bytes of a snapshot file, as a browser downloaded them. The
// record is taken only from a trailer that the data really ends in, and
// only with a picture that decodes; the window is unchanged otherwise.
void ShowSnapshotBytes(HWND window, ViewContext* view, const uint8_t* data, size_t size) {
    CameraRecord record;
    size_t pictureSize = size;
    const bool hasTrailer = ReadSnapshotBytes(data, size, &record, &pictureSize);
    if (pictureSize == 0 || pictureSize > static_cast<size_t>(INT32_MAX)) return;
    DibHandle image = DecodeFromJPEGBuffer(data, static_cast<int32_t>(pictureSize));
    if (!image) return;
    if (!hasTrailer) DefaultRecordFor(image, &record);
    if (!TakePicture(window, view, image)) {
        FreeDib(image);
        return;
    }
    view->pictureMode = 0;
    view->picturePath[0] = '\0';
    RemovePropA(window, kUnsavedProperty);
    view->record = record;
    RenderPicture(view);
    Repaint(window);
}

// ---- Painting ----

// The record's location as the file holds it: a camera's ANSI name, or the
// picture utility's UTF-16 annotation, whole either way.
void DrawLocationText(HDC dc, int x, int y, const CameraRecord& r) {
    if (AnnotationIsWide(r)) {
        wchar_t text[kAnnotationChars];
        const size_t n = ReadAnnotation(r, text);
        TextOutW(dc, x, y, text, static_cast<int>(n));
    } else {
        TextOutA(dc, x, y, r.location, static_cast<int>(FieldTextLength(r.location)));
    }
}

void PaintSnapWindow(HWND window, Variant variant, ViewContext* view) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (view->currentFrame) {
        SetDIBitsToDevice(dc, 0, 0, view->outputWidth, view->outputHeight, 0, 0, 0, view->outputHeight,
                          view->outputBits, reinterpret_cast<const BITMAPINFO*>(view->outputHeader), DIB_RGB_COLORS);
    } else {
        RECT client;
        GetClientRect(window, &client);
        PatBlt(dc, 0, 0, client.right, client.bottom, BLACKNESS);
    }
    if (variant == Variant::Frame && !BrowserCaller()) {
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        const CameraRecord& r = view->record;
        if (g_showLocation) DrawLocationText(dc, 0, 0, r);
        const RecordTime& t = r.snapshotTime;
        if (t.year >= kFirstSnapshotYear && t.year <= kLastSnapshotYear) {
            char text[64];
            const int n = std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day,
                                        t.hour, t.minute, t.second);
            TextOutA(dc, 0, kTextLineHeight, text, n);
        }
        if (GetPropA(window, kUnsavedProperty)) {
            SetTextColor(dc, RGB(255, 255, 0));
            SetBkColor(dc, RGB(255, 0, 0));
            SetBkMode(dc, OPAQUE);
            TextOutA(dc, 0, 2 * kTextLineHeight, kSnapshotNotSavedText, sizeof kSnapshotNotSavedText - 1);
        }
    }
    EndPaint(window, &ps);
}

// ---- Menus and commands ----

void InitSnapMenu(ViewContext* view, HMENU menu) {
    if (!view || !menu) return;
    if (IsPictureViewerFrame(view->viewWindow)) {
        int count = 0;
        const SnapLensCommand* commands = SnapLensCommands(&count);
        const int current = CurrentSnapLensCommand(view->record);
        for (int i = 0; i < count; ++i)
            EnableMenuItem(menu, commands[i].command,
                           MF_BYCOMMAND | (commands[i].command == current ? MF_GRAYED : MF_ENABLED));
    }
    CheckMenuItem(menu, kMouseInvertCommand, MF_BYCOMMAND | (g_mouseInvert ? MF_CHECKED : MF_UNCHECKED));
    EnableLensMenuItems(menu, &view->record);
}

void SetViewMode(HWND window, ViewContext* view, const SnapViewModeCommand& command) {
    if (command.wide) {
        view->record.wideMode = command.value;
    } else {
        view->record.viewMode360 = command.value;
    }
    view->rebuildLevel = 2;
    view->mapWidth = 0;
    switch (command.work) {
    case SnapModeWork::MapsOnly: break;
    case SnapModeWork::LensGeometry: view->sourceSizeChanged = 1; break;
    case SnapModeWork::NewEngine:
        ReplaceEngine(view);
        view->sourceSizeChanged = 1;
        break;
    case SnapModeWork::FirstSubView: view->selectedSubView = 0; break;
    }
    ComputeSubViewSizes(view);
    RebuildPanorama(view);
    if (command.work == SnapModeWork::NewEngine)
        for (int i = 0; i < kSubViewCount; ++i) LoadSubViewPTZ(view, i);
    if (command.work == SnapModeWork::FirstSubView) {
        LoadSubViewPTZ(view, 3);
        RefreshSubView(view, 3);
    }
    UpdatePanorama(view);
    Repaint(window);
}

void SetLensType(HWND window, ViewContext* view, const SnapLensCommand& command) {
    if (!ApplySnapLensCommand(command, &view->record)) return;
    ValidateLensParams(view);
    ReplaceEngine(view);
    if (IsWideLens(view->record.lensType)) SelectLensProjection(view);
    ComputeSubViewSizes(view);
    view->sourceSizeChanged = 1;
    view->rebuildLevel = 2;
    RebuildPanorama(view);
    UpdatePanorama(view);
    Repaint(window);
}

void Zoom(HWND window, ViewContext* view, int direction) {
    const int index = view->selectedSubView;
    MYZENTRIZoom(view, direction, 0, index);
    if (index >= 0 && index < kSubViewCount) view->subViewDirty[index] = 1;
    view->sourceSizeChanged = 1;
    view->rebuildLevel = 2;
    UpdatePanorama(view);
    Repaint(window);
}

// Rewrites the shown file's trailer and saves the view settings: asked for
// first while "Protected" is on.
void CorrectPicture(HWND window, ViewContext* view, int command) {
    if (view->busy || !view->currentFrame || IsPlainLens(view->record.lensType)) return;
    if (!ProtectedViewActionAllowed(window, view) || view->busy) return;
    if (command == Z360_ID_CORRECTION_ADVANCED) g_advancedCorrection = 1;
    const int viewMode = view->record.viewMode360;
    const bool live = view->threadHandle != nullptr;
    if (live) HoldCaptureThread(view);
    view->record.viewMode360 = kCorrectionPreviewMode;
    HWND player = GetCallerId() == 1 && g_dvrFrameWindow && IsWindow(g_dvrFrameWindow) ? g_dvrFrameWindow : nullptr;
    if (player) ShowWindow(player, SW_HIDE);
    RebuildPanorama(view);
    g_correctionBackup = view->record;
    view->busy = 1;
    int accepted = 0;
    // The window may be closed while the correction is open: then nothing
    // here touches its context again.
    ViewHold hold(view);
    {
        // Asked for above already.
        ProtectedActionGrant asked;
        accepted = DoAlignment(view);
    }
    if (!hold.Alive()) {
        g_advancedCorrection = 0;
        if (player && IsWindow(player)) ShowWindow(player, SW_SHOW);
        return;
    }
    if (accepted) {
        // The file keeps the view mode it was shown in, not the preview's.
        view->record.viewMode360 = viewMode;
        RewriteSnapshotTrailer(view, &view->record);
    } else {
        view->record = g_correctionBackup;
    }
    g_advancedCorrection = 0;
    SetRecordOwner(view);
    ValidateLensParams(view);
    SelectLensProjection(view);
    if (live) ResumeCaptureThread(view);
    g_activeView = view;
    view->record.viewMode360 = viewMode;
    view->rebuildLevel = 2;
    RebuildPanorama(view);
    UpdatePanorama(view);
    view->busy = 0;
    InvalidateRect(view->viewWindow, nullptr, FALSE);
    // The player comes back under the window the correction was made from,
    // which keeps the keyboard.
    HWND root = view->viewWindow ? GetAncestor(view->viewWindow, GA_ROOT) : nullptr;
    if (player && root && IsWindowVisible(root))
        SetWindowPos(player, root, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else if (player)
        ShowWindow(player, SW_SHOW);
}

void DeleteSelectedSnapshot(HWND window) {
    HWND list = SnapshotListOf(window);
    const char* selected = GetSelectedSnapshotPath(list);
    if (!selected) return;
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", selected);
    if (MessageBoxW(window, LoadResString(Z360_IDS_DELETE_THESE), L"???", MB_YESNO) != IDYES) return;
    if (!g_deleteConfirmed) {
        g_deleteConfirmed = CheckPassword(window) != 0 ? 1 : 0;
        if (!g_deleteConfirmed) return;
    }
    if (_unlink(path) != 0) {
        MessageBoxA(window, kSnapshotNotDeletedText, "", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR) SendMessageA(list, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageA(list, CB_SETCURSEL, index > 0 ? static_cast<WPARAM>(index - 1) : 0, 0);
    PostMessageA(list, WM_COMMAND, 0, 0);
}

// The failure of the last trailer write, which file and why, after `text`.
std::wstring TrailerFailureText(const char* text) {
    const TrailerWriteFailure& failed = LastTrailerWriteFailure();
    return WidenAnsi(text) + L"\n\n" + DescribeFileError(failed.error, failed.path);
}

// The window's commands. False leaves the message to the default procedure.
bool OnCommand(HWND window, ViewContext* view, WPARAM wParam, LRESULT* result) {
    const int command = LOWORD(wParam);
    *result = 0;
    switch (command) {
    case kExitCommand: PostMessageA(window, WM_CLOSE, 0, 0); return true;
    case Z360_ID_SNAPSHOT:
    case Z360_ID_EXPORT_SNAPSHOT:
        if (view->currentFrame) {
            SnapPack(view);
        } else {
            MessageBeep(0);
        }
        return true;
    case Z360_ID_CORRECTION:
    case Z360_ID_CORRECTION_ADVANCED: {
        // An accepted correction rewrites the file's trailer: a failure is
        // said once the correction is over.
        const unsigned failures = LastTrailerWriteFailure().serial;
        CorrectPicture(window, view, command);
        if (LastTrailerWriteFailure().serial != failures)
            MessageBoxW(IsWindow(window) ? window : nullptr, TrailerFailureText(kSavePropertiesFailText).c_str(), L"",
                        MB_OK);
        return true;
    }
    case Z360_ID_DELETE_FILE: DeleteSelectedSnapshot(window); return true;
    case Z360_ID_VERSION_INFO:
        if (g_snapshotNotifyOwner) SendMessageA(g_snapshotNotifyOwner, WM_COMMAND, Z360_ID_VERSION_INFO, 0);
        return true;
    case kMouseInvertCommand: WriteMouseInvert(g_mouseInvert ? 0 : 1); return true;
    case Z360_ID_OPEN_FILE:
        if (const char* chosen = ChooseSnapshotFile(window)) {
            char path[MAX_PATH];
            std::snprintf(path, sizeof path, "%s", chosen);
            OpenPictureOrSnapshot(window, view, path);
        }
        return true;
    case kZoomInCommand:
    case kZoomOutCommand:
        if (!view->currentFrame) {
            *result = 1;
            return true;
        }
        Zoom(window, view, command == kZoomInCommand ? kZoomIn : kZoomOut);
        return true;
    case Z360_ID_SAVE_PICTURE_PROPS: {
        if (PictureAppendCCTVData(view) == 1) {
            MessageBoxA(window, kSavePropertiesOkText, "", MB_OK);
        } else {
            MessageBoxW(window, TrailerFailureText(kSavePropertiesFailText).c_str(), L"", MB_OK);
        }
        return true;
    }
    case ID_GETPICTUREDIB: *result = reinterpret_cast<LRESULT>(view->outputImage); return true;
    case Z360_ID_OPEN_PICTURE: ProcessPanoramicImage(window); return true;
    default: break;
    }
    if (const SnapViewModeCommand* mode = FindSnapViewModeCommand(command)) {
        SetViewMode(window, view, *mode);
        return true;
    }
    if (const SnapLensCommand* lens = FindSnapLensCommand(command)) {
        SetLensType(window, view, *lens);
        return true;
    }
    return false;
}

// Writes "SnapPos" from the frame's last rectangle that was neither
// minimised nor maximised.
void RememberPlacement(HWND window, const RECT* proposed) {
    if (IsIconic(window)) return;
    const bool maximized = IsZoomed(window) != 0;
    if (!maximized) {
        if (proposed) {
            g_snapFrameRect = *proposed;
        } else {
            GetWindowRect(window, &g_snapFrameRect);
        }
    }
    WriteWindowPlacement(kSnapFramePlacementKey, &g_snapFrameRect, maximized ? 1 : 0);
}

LRESULT SnapWindowProc(Variant variant, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EnsureHalvornikStarted();
    ViewContext* view = ViewOf(window);
    const bool frame = variant == Variant::Frame;
    // The snapshot list over the title bar is on the screen whenever the
    // frame is.
    if (frame)
        if (HWND list = SnapshotListOf(window)) FollowListOwner(window, list, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        // Everything the MDI child does not take goes to the MDI default
        // procedure, from its first message on.
        if (!frame) SetWindowLongA(window, kViewMdiChildLong, 1);
        break;
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        void* parameter = create->lpCreateParams;
        if (!frame && parameter)
            parameter = reinterpret_cast<void*>(static_cast<const MDICREATESTRUCTA*>(parameter)->lParam);
        return CreateSnapWindow(window, variant, static_cast<ViewContext*>(parameter));
    }
    case WM_DESTROY:
        if (view) DestroySnapWindow(window, view);
        return 0;
    case WM_MOVE:
        // The picture utility's MDI children are no snapshot frame: their
        // places stay out of "SnapPos".
        if (frame && !BrowserCaller()) {
            PlaceSnapshotList(window, SnapshotListOf(window));
            RememberPlacement(window, nullptr);
        }
        break;
    case WM_NCCALCSIZE:
        if (frame && !BrowserCaller() && lParam) RememberPlacement(window, reinterpret_cast<const RECT*>(lParam));
        break;
    case WM_SIZE:
        if (!view || wParam == SIZE_MINIMIZED || !ResizeRebuilds(LOWORD(lParam), HIWORD(lParam)))
            return DefaultProc(variant, window, message, wParam, lParam);
        if (frame) PlaceSnapshotList(window, SnapshotListOf(window));
        {
            const LRESULT resized = HalvornikWndProc(window, message, wParam, lParam);
            // A maximised MDI child needs its default handling as well.
            if (!frame && resized == 1) DefMDIChildProcA(window, message, wParam, lParam);
            return resized;
        }
    case WM_PAINT:
        if (view && view->outputBits) {
            PaintSnapWindow(window, variant, view);
            return 1;
        }
        break;
    case WM_GETMINMAXINFO: {
        if (!frame) DefMDIChildProcA(window, message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // A maximised frame keeps its caption and its list on the screen.
        if (frame) KeepMaximizedOnWorkArea(window, info);
        info->ptMinTrackSize.x = kMinTrackWidth;
        info->ptMinTrackSize.y = kMinTrackHeight;
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        // Esc closes a snapshot or picture frame as it closes a dialog; the
        // other keys steer the picture.
        if (frame && wParam == VK_ESCAPE && !BrowserCaller()) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_INITMENUPOPUP: InitSnapMenu(view, reinterpret_cast<HMENU>(wParam)); return 0;
    case WM_RBUTTONDOWN:
        if (view && !view->stopRequest && view->record.lensType != kLensPlain) {
            LRESULT result = 0;
            HandleViewCommand(window, message, wParam, lParam, &result);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (view && view->currentFrame && !IsPlainLens(view->record.lensType)) {
            HalvornikWndProc(view->viewWindow, message, wParam, lParam);
            RefreshView(view->viewWindow);
            return 0;
        }
        return 1;
    case WM_COMMAND:
        if (view) {
            LRESULT result = 0;
            if (OnCommand(window, view, wParam, &result)) return result;
        }
        return DefaultProc(variant, window, message, wParam, lParam);
    case WM_SNAPFRAME_SHOWBLOCK:
        if (!view || !lParam) return DefaultProc(variant, window, message, wParam, lParam);
        return ShowBlock(window, view, reinterpret_cast<ViewContext*>(lParam));
    case WM_SNAPFRAME_OPENFILE:
    case WM_SNAPFRAME_OPENLISTED: {
        const char* path = reinterpret_cast<const char*>(lParam);
        const bool opened = view && OpenPictureOrSnapshot(window, view, path);
        if (path && static_cast<const void*>(path) == GetPropA(window, kPendingPathProperty)) FreePendingPath(window);
        if (opened) return 0;
        return DefaultProc(variant, window, message, wParam, lParam);
    }
    case WM_SNAPFRAME_LOADDATA:
        if (!view || !wParam || !lParam) return DefaultProc(variant, window, message, wParam, lParam);
        ShowSnapshotBytes(window, view, reinterpret_cast<const uint8_t*>(lParam), static_cast<size_t>(wParam));
        return 0;
    case WM_SNAPFRAME_SAYUNSAVED: SayUnsaved(window); return 0;
    default: break;
    }
    return HalvornikWndProc(window, message, wParam, lParam);
}

}  // namespace

extern "C" LRESULT CALLBACK SnapFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SnapWindowProc(Variant::Frame, window, message, wParam, lParam);
}

LRESULT CALLBACK SnapMDIChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SnapWindowProc(Variant::Child, window, message, wParam, lParam);
}

void PostSnapshotPath(HWND window, const char* path) {
    if (!window || !path) return;
    const size_t n = std::strlen(path);
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy) return;
    std::memcpy(copy, path, n + 1);
    FreePendingPath(window);
    SetPropA(window, kPendingPathProperty, copy);
    if (!PostMessageA(window, WM_SNAPFRAME_OPENFILE, 0, reinterpret_cast<LPARAM>(copy))) FreePendingPath(window);
}
