// ZoomDIBEx: smooth scaled copies of pictures (the correction dialogs'
// preview, the colour-balance preview).
#include <windows.h>

#include "commonlib/common_internal.h"
#include "commonlib/cubic_zoom.h"
#include "commonlib/qv_varo4.h"

using qvcomm::LockedPicture;

namespace {

// Resamples into a new target; false when the source is no 24-bit picture,
// or the target or the passes' memory cannot be had.
bool Zoom(DibHandle source, DibHandle target) {
    LockedPicture from(source);
    if (!from.Is24Bit()) {
        MessageBeep(0);
        return false;
    }
    LockedPicture to(target);
    return to.Is24Bit() && qvcomm::CubicZoom(from.rows(), to.rows());
}

}  // namespace

extern "C" DibHandle __stdcall ZoomDIBEx(DibHandle source, int width, int height) {
    if (!source || width <= 0 || height <= 0) return nullptr;
    // A 24-bit source is read where it lies: only other depths are copied.
    DibHandle converted = nullptr;
    if (GetDIBBitCount(source) != 24) {
        converted = Duplicate24BitsDIB(source);
        if (!converted) return nullptr;
    }
    DibHandle target = CreateDIB(static_cast<DWORD>(width), height, 24);
    // A pass that cannot run leaves no half-made (black) picture behind.
    if (target && !Zoom(converted ? converted : source, target)) {
        DestroyDIB(target);
        target = nullptr;
    }
    if (converted) DestroyDIB(converted);
    return target;
}
