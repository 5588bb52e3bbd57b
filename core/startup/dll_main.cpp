// Entry of the core library. It runs for every reason, process and thread
// attach and detach alike, under the loader lock: only folder, settings and
// "User.dat" work happens here; the rest of the start-up runs on the first
// call of an export (core/startup/startup.h).
#include <windows.h>

#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    RunEntryWork(module);
    // When the whole process ends, the language library goes with it.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) FreeLanguageLibrary();
    return TRUE;
}
