// HalvornikNewWndProc: a view that its host feeds itself (frames through
// UpdatePanorama and RefreshView): no watchdog, no store lookup, no capture
// thread. Every message but creation goes to HalvornikWndProc.
#include <windows.h>

#include "core/dewarp/lens_geometry.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/startup.h"
#include "core/view/owner_view.h"
#include "core/view/view_buffers.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_geometry.h"
#include "core/view/view_window.h"

namespace {


LRESULT FailHostFed(HWND window, ViewContext* view) {
    DiscardViewContext(window, view);
    return -1;
}

// Shared by creation and re-creation: new maps and output image for the
// view's output size, presets, geometry and a new mutex.
LRESULT BuildHostFedView(HWND window, ViewContext* view, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!SetUpViewRendering(view, ViewSizesFor(view->outputWidth, view->outputHeight, false)))
        return FailHostFed(window, view);
    view->rebuildLevel = 2;
    ValidateRayCurve(view);
    ValidateLensParams(view);
    RebuildPanorama(view);
    if (IsWideLens(view->record.lensType)) SelectLensProjection(view);
    view->viewWindow = window;
    SetFocus(window);
    if (view->viewMutex) CloseHandle(view->viewMutex);
    view->viewMutex = CreateViewMutex();
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

extern "C" LRESULT CALLBACK HalvornikNewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EnsureHalvornikStarted();
    if (message == WM_CREATE) {
        SetCallerIdValue(kBrowserCallerId);
        const auto* record =
            static_cast<const CameraRecord*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (!record) return -1;
        ViewContext* view = NewViewContext();
        if (!view) return -1;
        view->viewWindow = window;
        view->buildGuard = 0;
        view->ptzMode = 3;
        view->selectedSubView = 0;
        view->record = *record;
        SetRecordOwner(view);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(view));
        RECT client;
        GetClientRect(window, &client);
        ApplyViewSizes(view, ViewSizesFor(client.right, client.bottom, false));
        return BuildHostFedView(window, view, message, wParam, lParam);
    }
    if (message == WM_RECREATEVIEW) {
        ViewContext* view = ViewOf(window);
        if (!view) return -1;
        // ReloadViewCamera's record, when it names one.
        if (const auto* record = reinterpret_cast<const CameraRecord*>(lParam)) {
            view->record = *record;
            SetRecordOwner(view);
        }
        return BuildHostFedView(window, view, message, wParam, lParam);
    }
    return HalvornikWndProc(window, message, wParam, lParam);
}
