// Entry and small exports of the configuration library. The entry runs for
// every reason; at process attach it loads the language library, without
// which the library refuses to load (none of its dialogs could be shown).
#include <windows.h>

#include <cstdio>

#include "config/camera_catalogue.h"
#include "config/config_exports.h"
#include "config/config_state.h"
#include "core/startup/caller_id.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"

namespace {

constexpr char kLanguageLibrary[] = "ZentriConfigure_003906.r";
// Until a host sets its id; only the lens of new records depends on it.
constexpr int kConfigInitialCallerId = 0;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    g_moduleHandle = module;
    if (reason == DLL_PROCESS_ATTACH) {
        GetModuleFolder();
        SetCallerIdValue(kConfigInitialCallerId);
        if (!LoadLanguageLibrary(kLanguageLibrary, LanguageLibraryUse::kResources)) return FALSE;
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by the host: the language library goes with it (at the
        // end of the process the system frees both).
        FreeLanguageLibrary();
    }
    return TRUE;
}

extern "C" unsigned __stdcall ConfigSetCallerID(unsigned id) {
    SetCallerIdValue(static_cast<int>(id));
    return id;
}

extern "C" int __cdecl UnloadCFGLanguageResource() { return FreeLanguageLibrary(); }

extern "C" CameraModel* __cdecl GetConfiguredCamera() { return g_cameraModels; }

extern "C" char* __cdecl Vendor(int id, const char* text) {
    g_vendorId = id;
    std::snprintf(g_vendorText, sizeof g_vendorText, "%s", text ? text : "");
    return g_vendorText;
}

extern "C" void __cdecl SetConfigEditable() { g_configEditable = true; }

extern "C" DvrFileNode* __cdecl ConfigGetDVRInfo() { return GetDVRInfo(); }

extern "C" void __cdecl ConfigFreeDVRInfo() { FreeDVRInfo(); }
