// Small files the suite writes for itself (the camera store, motion masks)
// are replaced, never rewritten in place: the new bytes go to a temporary
// file beside the old one, every write, the flush and the close checked,
// and that file then takes the name in one step. A failure at any point
// (a full drive, a file held) removes the temporary file and leaves the
// file of that name as it was. Written through Win32 and not the C
// library: under Wine `fclose` reports success after its last flush failed.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Replaces (or creates) the file at path with the bytes. 0 when done;
// otherwise what the system said of the step that failed (a read-only file
// or a folder at path: ERROR_ACCESS_DENIED), with the file at path
// untouched and no temporary file left.
DWORD ReplaceWholeFile(const char* path, const uint8_t* data, size_t size);
