/*
 * Tracks the picture windows that are MDI children of g_util.mdiClient and tells the frame when
 * they close or are activated. A picture window is recognised by its parent, one of two class
 * names and a nonzero ViewContext pointer in extra slot 0. Two hooks on the current thread send
 * the notices: on destruction the context's thumbnail is removed and WM_UTIL_PICTURE_CLOSED is
 * posted, and on activation WM_UTIL_PICTURE_ACTIVATED is posted. InstallPictureHooks may run more
 * than once, and RemovePictureHooks undoes it.
 */
#include "apps/zentriutil/picture_windows.h"

#include <cstring>

#include "apps/zentriutil/thumb_strip.h"
#include "apps/zentriutil/util_app.h"
#include "core/picture/snap_frame_create.h"

namespace {

HHOOK g_destroyHook = nullptr;
HHOOK g_activateHook = nullptr;

bool IsMdiChildOfClient(HWND window) {
    return window && g_util.mdiClient && IsWindow(window) && GetParent(window) == g_util.mdiClient;
}

bool HasPictureClass(HWND window) {
    char name[64];
    if (!GetClassNameA(window, name, sizeof name)) return false;
    // Compared without regard to case; either name counts.
    return lstrcmpiA(name, kPictureChildClassName) == 0 || lstrcmpiA(name, "Brenvik Halvornik MDI Class") == 0;
}

// Destruction of any window of the thread: a picture window's thumbnail
// goes at once, while the window and its context still exist, so nothing
// can draw or activate it afterwards.
LRESULT CALLBACK DestroyHook(int code, WPARAM wParam, LPARAM lParam) {
    // HCBT_DESTROYWND arrives before the window is destroyed, so its extra slot still holds the
    // context.
    if (code == HCBT_DESTROYWND) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (IsMdiChildOfClient(window) && HasPictureClass(window)) {
            ViewContext* context = reinterpret_cast<ViewContext*>(GetWindowLongPtrA(window, 0));
            if (context) RemoveThumbnail(context);
            // Posted, so the frame handles it after the destruction has finished; the context
            // value goes along even though its window is gone by then.
            if (g_util.frame && IsWindow(g_util.frame))
                PostMessageA(g_util.frame, WM_UTIL_PICTURE_CLOSED, reinterpret_cast<WPARAM>(context), 0);
        }
    }
    return CallNextHookEx(g_destroyHook, code, wParam, lParam);
}

// The MDI client tells a child of its activation with WM_MDIACTIVATE,
// also when the pointer activated it.
LRESULT CALLBACK ActivateHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // Posted rather than handled here, because the hook runs before the child's window
        // procedure has processed the activation.
        if (sent->message == WM_MDIACTIVATE && IsMdiChildOfClient(sent->hwnd) && g_util.frame)
            PostMessageA(g_util.frame, WM_UTIL_PICTURE_ACTIVATED, 0, 0);
    }
    return CallNextHookEx(g_activateHook, code, wParam, lParam);
}

struct ContextSearch {
    const ViewContext* context;
    HWND found;
};

BOOL CALLBACK FindContext(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<ContextSearch*>(parameter);
    // EnumChildWindows also visits deeper descendants; only direct children of the MDI client
    // count.
    if (GetParent(window) == g_util.mdiClient && PictureContext(window) == search->context) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool IsPictureWindow(HWND window) {
    return IsMdiChildOfClient(window) && HasPictureClass(window) && GetWindowLongPtrA(window, 0) != 0;
}

ViewContext* PictureContext(HWND window) {
    if (!IsPictureWindow(window)) return nullptr;
    return reinterpret_cast<ViewContext*>(GetWindowLongPtrA(window, 0));
}

HWND ActivePicture() {
    if (!g_util.mdiClient || !IsWindow(g_util.mdiClient)) return nullptr;
    HWND active = reinterpret_cast<HWND>(SendMessageA(g_util.mdiClient, WM_MDIGETACTIVE, 0, 0));
    return IsPictureWindow(active) ? active : nullptr;
}

HWND PictureWindowOf(const ViewContext* context) {
    if (!context || !g_util.mdiClient || !IsWindow(g_util.mdiClient)) return nullptr;
    ContextSearch search{context, nullptr};
    EnumChildWindows(g_util.mdiClient, FindContext, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void InstallPictureHooks() {
    const DWORD thread = GetCurrentThreadId();
    // Each hook is set only once; a second call keeps the existing hooks.
    if (!g_destroyHook) g_destroyHook = SetWindowsHookExA(WH_CBT, DestroyHook, nullptr, thread);
    if (!g_activateHook) g_activateHook = SetWindowsHookExA(WH_CALLWNDPROC, ActivateHook, nullptr, thread);
}

void RemovePictureHooks() {
    if (g_destroyHook) UnhookWindowsHookEx(g_destroyHook);
    if (g_activateHook) UnhookWindowsHookEx(g_activateHook);
    g_destroyHook = nullptr;
    g_activateHook = nullptr;
}
