// The correction dialog's preview (class "Brenvik Halvornik Example"): a
// working copy of the view's context, rendered like a view, whose record
// the parameter dialog changes.
#include <cstring>

#include "core/calib/alignment.h"
#include "core/calib/alignment_internal.h"
#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/picture/dib_blocks.h"
#include "core/view/owner_view.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_navigation.h"
#include "core/view/view_window.h"

namespace {

// The parts of a view's context that the copy must not share: everything
// the view owns (images, maps, engine, thread, sockets, capture objects)
// and the host's hooks.
void DetachCopy(ViewContext* c, HWND window) {
    // After CreatePreview's memcpy the copy holds the view's pointers. Clearing them here means
    // that releasing the copy cannot free or stop anything the view still owns, and viewWindow now
    // names the preview.
    c->engine = nullptr;
    c->mapCoords = nullptr;
    c->mapFractions = nullptr;
    c->pauseState = 0;
    c->threadHandle = nullptr;
    c->threadId = 0;
    c->threadProc = nullptr;
    c->dragging = 0;
    c->stopped = 0;
    c->busy = 0;
    c->eventModule = nullptr;
    c->eventProc = nullptr;
    c->frameCallback = nullptr;
    c->hostFrameCallback = nullptr;
    c->hostPaintCallback = nullptr;
    c->cameraSocket = INVALID_SOCKET;
    c->setupSocket = INVALID_SOCKET;
    c->outputBits = nullptr;
    c->outputImage = nullptr;
    c->currentFrame = nullptr;
    c->previousFrame = nullptr;
    c->decodeSlot = nullptr;
    c->sourceBits = nullptr;
    c->outputHeader = nullptr;
    c->receiveBuffer = nullptr;
    c->timerOn = 0;
    c->stopRequest = 0;
    c->holdRequest = 0;
    c->motionDetector = nullptr;
    c->dvrFile = nullptr;
    c->inputLock = 0;
    c->dialogOwner = nullptr;
    c->hostFed = 0;
    c->buildGuard = 0;
    c->rtspStream = nullptr;
    c->videoDecoder = nullptr;
    c->viewMutex = nullptr;
    c->cameraWindowEntry = nullptr;
    c->maskKeep = nullptr;
    std::memset(c->cellRect, 0, sizeof c->cellRect);
    c->monitorIndex = 0;
    c->viewWindow = window;
    c->selectedSubView = 0;
    c->mapWidth = c->mapHeight = 0;
}

void ReleaseCopy(ViewContext* copy) {
    FreeViewFrameBuffers(copy);
    DeleteViewContext(copy);
}

// Returning -1 from WM_CREATE makes the window's creation fail, and 0 lets it proceed. A view with
// a current frame is required.
LRESULT CreatePreview(HWND window, ViewContext* view) {
    if (!view || !view->currentFrame) return -1;
    RECT client;
    GetClientRect(window, &client);
    ViewContext* copy = NewViewContext();
    if (!copy) return -1;
    // A byte-for-byte copy of the whole context, record included, which DetachCopy then separates
    // from the view.
    std::memcpy(static_cast<void*>(copy), view, sizeof *copy);
    DetachCopy(copy, window);
    // The preview renders its own copy of the picture, so the view's
    // frames are never shared with it.
    DibHandle frame = DuplicateAs24(view->currentFrame);
    // No rendering buffers exist yet, so on failure only the frame and the context are freed.
    if (!frame || !MakeFrameCurrent(copy, frame)) {
        FreeDib(frame);
        DeleteViewContext(copy);
        return -1;
    }
    // g_activeView is restored if setup fails, so a failed preview leaves the active view as it
    // was.
    ViewContext* wasActive = g_activeView;
    if (!SetUpViewRendering(copy, ViewSizesFor(client.right, client.bottom, false))) {
        ReleaseCopy(copy);
        g_activeView = wasActive;
        return -1;
    }
    // Slot 0 of the window's extra bytes holds the copy; DestroyPreview clears it before releasing
    // the copy.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(copy));
    SetRecordOwner(copy);
    CameraRecord& r = copy->record;
    // The preview uses view mode 3 and wide mode 2 whatever the view's own settings are. The two
    // flags below ask for a rebuild from the new source.
    r.viewMode360 = 3;
    r.wideMode = 2;
    copy->rebuildLevel = 1;
    copy->sourceSizeChanged = 1;

    ValidateRayCurve(copy);
    RebuildPanorama(copy);
    if (copy->engine) copy->engine->BuildAngleTables();
    ValidateLensParams(copy);
    // With colour balance on, tables are rebuilt for both the copy and the view being corrected.
    if (r.colorBalanceOn) {
        BuildViewColorTables(copy);
        BuildViewColorTables(view);
    }
    if (IsWideLens(r.lensType)) SelectLensProjection(copy);
    // Wide lenses load four sub-view PTZ settings and other lenses three, each marked dirty so it
    // is drawn again.
    const int loaded = IsWideLens(r.lensType) ? 4 : 3;
    for (int i = 0; i < loaded; ++i) {
        LoadSubViewPTZ(copy, i);
        copy->subViewDirty[i] = 1;
    }
    UpdatePanorama(copy);
    return 0;
}

void DestroyPreview(HWND window) {
    ViewContext* copy = ViewOf(window);
    // The slot is cleared first, so messages arriving during release find no copy.
    SetWindowLongPtrA(window, 0, 0);
    if (g_alignment.preview == window) g_alignment.preview = nullptr;
    if (copy) {
        // If the copy was active, the view being aligned becomes active again.
        if (g_activeView == copy) g_activeView = g_alignment.view;
        ReleaseCopy(copy);
    }
    // The preview gone from under a running dialog ends it as accepted;
    // while the dialog closes it is already on its way out.
    if (g_alignment.host && !g_alignment.closing && IsWindow(g_alignment.host))
        PostMessageA(g_alignment.host, WM_COMMAND, IDOK, 0);
}

void PaintPreview(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    ViewContext* copy = ViewOf(window);
    // Draws the copy's output bitmap at the origin at its own size; without output buffers the
    // client area is filled black.
    if (copy && copy->outputBits && copy->outputHeader) {
        SetDIBitsToDevice(dc, 0, 0, copy->outputWidth, copy->outputHeight, 0, 0, 0, copy->outputHeight,
                          copy->outputBits, reinterpret_cast<const BITMAPINFO*>(copy->outputHeader), DIB_RGB_COLORS);
    } else {
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(window, &ps);
}

}  // namespace

// Returns 0 when there is no copy, otherwise RefreshView's result. For wide lenses the wide mode
// picks which sub-views' dirty flags are cleared: mode 1 clears 1..3, mode 5 clears 2, mode 4
// clears 0..3, and any other mode clears 4.
int ResetExampleView(HWND preview) {
    ViewContext* copy = preview ? ViewOf(preview) : nullptr;
    if (!copy) return 0;
    copy->sourceSizeChanged = 1;
    const CameraRecord& r = copy->record;
    if (IsWideLens(r.lensType)) {
        switch (r.wideMode) {
            case 1:
                for (int i = 1; i <= 3; ++i) copy->subViewDirty[i] = 0;
                break;
            case 5: copy->subViewDirty[2] = 0; break;
            case 4:
                for (int i = 0; i <= 3; ++i) copy->subViewDirty[i] = 0;
                break;
            default: copy->subViewDirty[4] = 0; break;
        }
    }
    return RefreshView(preview);
}

LRESULT CALLBACK ExampleWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // lpCreateParams carries the view being corrected, as passed at window creation.
            return CreatePreview(window, static_cast<ViewContext*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        case WM_DESTROY: DestroyPreview(window); return 0;
        case WM_PAINT: PaintPreview(window); return 0;
        // Erasing is skipped; PaintPreview draws either the picture or black.
        case WM_ERASEBKGND: return 1;
        // Asks the dialog to pass every key to the preview, arrows and Tab included, instead of
        // using them for navigation.
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            // Esc stays the dialog's: Cancel, as from any of its controls.
            if (wParam == VK_ESCAPE) {
                if (HWND dialog = GetParent(window)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                return 0;
            }
            // Keys act as in a view, and the preview is then reset and refreshed.
            if (ViewOf(window)) {
                HandleViewKey(window, message, wParam, 0);
                ResetExampleView(window);
            }
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // The preview's sub-views are dragged as in a view.
            if (ViewOf(window)) return HalvornikWndProc(window, message, wParam, lParam);
            return 0;
        case WM_MOUSEWHEEL:
            // The wheel is handled like a view's, then the preview is reset and refreshed just as
            // after a key.
            if (ViewOf(window)) {
                HalvornikWndProc(window, message, wParam, lParam);
                ResetExampleView(window);
            }
            return 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
