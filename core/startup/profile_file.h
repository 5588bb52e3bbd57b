// Profile files (".ini") written whole or not at all. The Windows profile
// functions keep serving reads; writes go through WriteProfileKey, since
// WritePrivateProfileString writes the file again in place (created anew,
// then filled): a full drive or a failing write leaves it empty or cut and
// says nothing.
#pragma once

#include <windows.h>

#include <string>

// The file the profile functions mean by a name without a folder: the one
// in the Windows folder.
std::string WindowsFolderFile(const char* name);

// Sets key of section in the profile file at path to value, or removes
// the key when value is null, as WritePrivateProfileString would
// (core/startup/profile_text.h), keeping every other byte of the file. The
// changed file is written beside it under a name of its own, flushed, and
// takes the file's name in one step, with a later write time than the one
// it replaces, so that the profile functions of every process read it at
// once. Returns 0 (also when nothing changed), or what the system said;
// the file is then as it was. Writers of this suite take turns.
DWORD WriteProfileKey(const std::string& path, const char* section, const char* key, const char* value);
