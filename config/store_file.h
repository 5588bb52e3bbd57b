// The configuration library's camera store and the files of its format.
// They are read and replaced whole (core/storage/whole_file.h): the new
// bytes go to a part beside the file, which then takes its name, so a
// failure at any point leaves the old file as it was.
#pragma once

#include <cstddef>

#include "core/storage/whole_file.h"

// 0 when an existing file can be opened for writing; else why not (a
// read-only file or a folder: access denied).
DWORD StoreWriteError(const char* path);

// "Config.ure" of the library's folder, which is made the current
// directory first (as every routine that opens the store does).
void ConfigStorePath(char* out, size_t outSize);

// True when both paths name one file: the same full path, or, for files
// that exist, the same file of the same volume (another spelling, a short
// name).
bool SameStoreFile(const char* a, const char* b);
