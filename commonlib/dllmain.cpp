// Entry point of Qv_Varo4.dll: keeps the module, which the folder helpers,
// the dialogs and the font chooser use.
#include <windows.h>

#include "commonlib/common_internal.h"

namespace {
HINSTANCE g_instance = nullptr;
}

namespace qvcomm {

HINSTANCE CommonLibraryInstance() { return g_instance; }

LockedPicture::LockedPicture(HGLOBAL handle) : handle_(handle) {
    if (!handle_) return;
    block_ = static_cast<uint8_t*>(GlobalLock(handle_));
    if (!block_) return;
    valid_ = qvdib::DescribeDib(block_, GlobalSize(handle_), &layout_);
}

LockedPicture::~LockedPicture() {
    if (block_) GlobalUnlock(handle_);
}

}  // namespace qvcomm

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    g_instance = instance;
    return TRUE;
}
