// Entry point of QvDib7.dll.
#include <windows.h>

#include "imagelib/library_startup.h"

namespace {
HINSTANCE g_instance = nullptr;
}

HINSTANCE ImageLibraryInstance() { return g_instance; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_instance = instance;
        return StartImageLibrary(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        StopImageLibrary(reserved == nullptr);
        return TRUE;
    default:
        // Thread attach and detach: nothing to do.
        return TRUE;
    }
}
