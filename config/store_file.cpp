/*
 * Answers three path questions about the camera store: why an existing file cannot be opened for
 * writing, where the store file lies, and whether two paths name one file. The write check looks
 * at the attributes before it tries a real open. The path is built only after the library's folder
 * is made current. Paths count as one file when their full forms match in any letter case, or,
 * failing that, when both files exist with the same volume serial and file index.
 */
#include "config/store_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/startup/module_folder.h"
#include "core/view/camera_store.h"

DWORD StoreWriteError(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
    // Sharing only reading makes the open fail while another handle has the file open for writing.
    FileHandle f(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    return f.ok() ? 0 : GetLastError();
}

void ConfigStorePath(char* out, size_t outSize) {
    ChangeToModuleSubdir(".");
    // When the full path cannot be built, the bare name is used, which still resolves against the
    // folder just made current.
    if (!ModuleFilePath(kCameraStoreFile, out, outSize)) std::snprintf(out, outSize, "%s", kCameraStoreFile);
}

bool SameStoreFile(const char* a, const char* b) {
    if (!a || !b || !a[0] || !b[0]) return false;
    char fullA[MAX_PATH];
    char fullB[MAX_PATH];
    const DWORD na = GetFullPathNameA(a, sizeof fullA, fullA, nullptr);
    const DWORD nb = GetFullPathNameA(b, sizeof fullB, fullB, nullptr);
    // A zero or a length of MAX_PATH or more means the path did not fit, so the text comparison is
    // skipped.
    if (na && na < sizeof fullA && nb && nb < sizeof fullB && lstrcmpiA(fullA, fullB) == 0) return true;
    // Another spelling of an existing file: the volume and the file's index.
    BY_HANDLE_FILE_INFORMATION infoA;
    BY_HANDLE_FILE_INFORMATION infoB;
    auto identify = [](const char* path, BY_HANDLE_FILE_INFORMATION* info) {
        // Access 0 with backup semantics reads only metadata, and it can open folders too.
        FileHandle f(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return f.ok() && GetFileInformationByHandle(f.h, info);
    };
    return identify(a, &infoA) && identify(b, &infoB) && infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}
