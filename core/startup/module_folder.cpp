/*
 * Builds the module's full path and folder from g_moduleHandle, then joins names onto that folder.
 * Both path helpers return false until GetModuleFolder has filled it.
 */
#include "core/startup/module_folder.h"

#include <cstdio>
#include <cstring>

HMODULE g_moduleHandle = nullptr;
char g_modulePath[MAX_PATH] = "";
char g_moduleFolder[300] = "";

void GetModuleFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(g_moduleHandle, path, sizeof path);
    if (n == 0 || n >= sizeof path) return;  // cut names would point elsewhere
    // n excludes the terminator, so n + 1 bytes carry it too; "C:\App\core.dll" leaves the folder
    // "C:\App".
    std::memcpy(g_modulePath, path, n + 1);
    std::memcpy(g_moduleFolder, path, n + 1);
    char* slash = std::strrchr(g_moduleFolder, '\\');
    // A name without any backslash leaves the folder equal to the whole path.
    if (slash) *slash = '\0';
}

bool ChangeToModuleSubdir(const char* subdir) {
    if (!g_moduleFolder[0]) return false;
    // Room for the folder, a separator and a MAX_PATH subdir; a longer result fails instead of
    // changing to a cut path.
    char target[sizeof g_moduleFolder + MAX_PATH];
    const int n = std::snprintf(target, sizeof target, "%s\\%s", g_moduleFolder, subdir ? subdir : ".");
    if (n < 0 || static_cast<size_t>(n) >= sizeof target) return false;
    // A full path also changes the drive, as the folder may be on another one.
    return SetCurrentDirectoryA(target) != 0;
}

bool ModuleFilePath(const char* name, char* out, size_t outSize) {
    if (!g_moduleFolder[0] || outSize == 0) return false;
    const int n = std::snprintf(out, outSize, "%s\\%s", g_moduleFolder, name);
    return n > 0 && static_cast<size_t>(n) < outSize;
}
