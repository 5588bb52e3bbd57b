#include "config/store_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/startup/module_folder.h"
#include "core/view/camera_store.h"

namespace {

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

}  // namespace

StoreRead ReadStoreFile(const char* path, std::vector<uint8_t>* out, size_t maxBytes, unsigned long* systemError) {
    out->clear();
    DWORD ignored = 0;
    DWORD& error = systemError ? *systemError : ignored;
    error = ERROR_SUCCESS;
    if (!path || !path[0]) {
        error = ERROR_INVALID_NAME;
        return StoreRead::Failed;
    }
    Handle f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? StoreRead::Missing : StoreRead::Failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.h, &size) || size.QuadPart < 0) {
        error = GetLastError();
        return StoreRead::Failed;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) return StoreRead::TooLarge;
    out->resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < out->size()) {
        DWORD got = 0;
        const size_t left = out->size() - done;
        const DWORD want = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        if (!ReadFile(f.h, out->data() + done, want, &got, nullptr)) {
            error = GetLastError();
            out->clear();
            return StoreRead::Failed;
        }
        if (got == 0) break;  // the file shrank meanwhile: keep what is there
        done += got;
    }
    out->resize(done);
    return StoreRead::Ok;
}

bool StoreFileWritable(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    Handle f(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    return f.ok();
}

void ConfigStorePath(char* out, size_t outSize) {
    ChangeToModuleSubdir(".");
    if (!ModuleFilePath(kCameraStoreFile, out, outSize)) std::snprintf(out, outSize, "%s", kCameraStoreFile);
}

bool SameStoreFile(const char* a, const char* b) {
    if (!a || !b || !a[0] || !b[0]) return false;
    char fullA[MAX_PATH];
    char fullB[MAX_PATH];
    const DWORD na = GetFullPathNameA(a, sizeof fullA, fullA, nullptr);
    const DWORD nb = GetFullPathNameA(b, sizeof fullB, fullB, nullptr);
    if (na && na < sizeof fullA && nb && nb < sizeof fullB && lstrcmpiA(fullA, fullB) == 0) return true;
    // Another spelling of an existing file: the volume and the file's index.
    BY_HANDLE_FILE_INFORMATION infoA;
    BY_HANDLE_FILE_INFORMATION infoB;
    auto identify = [](const char* path, BY_HANDLE_FILE_INFORMATION* info) {
        Handle f(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return f.ok() && GetFileInformationByHandle(f.h, info);
    };
    return identify(a, &infoA) && identify(b, &infoB) && infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}
