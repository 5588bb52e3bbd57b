#include "core/storage/whole_file.h"

#include <cstdio>
#include <cstring>

namespace {

// The folder part of a path ("." for a bare name).
void FolderOf(const char* path, char* out, size_t outSize) {
    const char* slash = std::strrchr(path, '\\');
    const char* other = std::strrchr(path, '/');
    if (other && (!slash || other > slash)) slash = other;
    if (!slash) {
        std::snprintf(out, outSize, ".");
        return;
    }
    size_t n = static_cast<size_t>(slash - path);
    if (n == 0 || (n == 2 && path[1] == ':')) ++n;  // "\x" and "C:\x" keep their root
    if (n >= outSize) n = outSize - 1;
    std::memcpy(out, path, n);
    out[n] = '\0';
}

// 0, or what the system said; a short write says nothing, and means the
// drive has no room for the rest.
DWORD WriteAll(HANDLE h, const uint8_t* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr)) return GetLastError();
        if (written != chunk) return ERROR_DISK_FULL;
        data += chunk;
        size -= chunk;
    }
    return 0;
}

// The error of the call that just failed; never 0.
DWORD LastError() {
    const DWORD error = GetLastError();
    return error ? error : ERROR_WRITE_FAULT;
}

}  // namespace

DWORD ReplaceWholeFile(const char* path, const uint8_t* data, size_t size) {
    if (!path || !path[0]) return ERROR_INVALID_NAME;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return ERROR_ACCESS_DENIED;
    char folder[MAX_PATH];
    FolderOf(path, folder, sizeof folder);
    char temp[MAX_PATH];
    if (!GetTempFileNameA(folder, "zcf", 0, temp)) return LastError();
    HANDLE f = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = 0;
    if (f == INVALID_HANDLE_VALUE) {
        error = LastError();
    } else {
        error = WriteAll(f, data, size);
        if (!error && !FlushFileBuffers(f)) error = LastError();
        if (!CloseHandle(f) && !error) error = LastError();
    }
    if (!error && !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) error = LastError();
    if (error) DeleteFileA(temp);
    return error;
}
