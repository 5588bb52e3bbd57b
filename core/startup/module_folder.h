// The folder of the module that compiles this file: "Config.ure",
// "User.dat" and the language library live there, and start-up makes it the
// current directory.
#pragma once

#include <windows.h>

#include <cstddef>

extern HMODULE g_moduleHandle;     // kept by the library entry
extern char g_modulePath[MAX_PATH];  // full file name of the module
extern char g_moduleFolder[300];     // g_modulePath cut at its last backslash

// Fills g_modulePath and g_moduleFolder from g_moduleHandle.
void GetModuleFolder();

// Makes the module folder's drive current and changes to
// module folder + "\" + subdir ("." for the folder itself).
// Returns true when the directory could be changed.
bool ChangeToModuleSubdir(const char* subdir);

// module folder + "\" + name into out; false when it does not fit or the
// folder is not known yet.
bool ModuleFilePath(const char* name, char* out, size_t outSize);
