// Whole-file reads and safe replacement of camera stores. A store is
// replaced, never rewritten in place: the new bytes go to a temporary file
// in the same folder, which then takes the store's name, so a failure at
// any point leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/storage/whole_file.h"

// Missing is a file that does not exist, nothing else: a file that exists
// but cannot be read (locked, no access, a folder) is Failed, with the
// system's error code in *systemError when given.
enum class StoreRead { Ok, Missing, Failed, TooLarge };
// Reads the whole file (at most maxBytes).
StoreRead ReadStoreFile(const char* path, std::vector<uint8_t>* out, size_t maxBytes,
                        unsigned long* systemError = nullptr);

// Replaces (or creates) the file at path with the bytes (ReplaceWholeFile).
// False, with the file untouched and no temporary file left, when the file
// is read-only or any step fails.
inline bool ReplaceStoreFile(const char* path, const uint8_t* data, size_t size) {
    return ReplaceWholeFile(path, data, size) == 0;
}

// True when an existing file can be opened for writing.
bool StoreFileWritable(const char* path);

// "Config.ure" of the library's folder, which is made the current
// directory first (as every routine that opens the store does).
void ConfigStorePath(char* out, size_t outSize);

// True when both paths name one file: the same full path, or, for files
// that exist, the same file of the same volume (another spelling, a short
// name).
bool SameStoreFile(const char* a, const char* b);
