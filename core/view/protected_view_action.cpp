/*
 * Allows a view window's protected command only if the view survived the password dialog.
 */
#include <cstdint>

#include "core/startup/core_state.h"
#include "core/view/owner_view.h"
#include "core/view/protected_actions.h"
#include "core/view/view_capture.h"

bool ProtectedViewActionAllowed(HWND window, ViewContext* view) {
    if (!g_protected) return true;
    // Taken before the dialog, so a view that is forgotten meanwhile no longer matches its handle.
    const uint32_t handle = OwnerViewHandle(view);
    if (!ProtectedActionAllowed(window)) return false;
    return IsWindow(window) && ViewOf(window) == view && OwnerViewContext(handle) == view;
}
