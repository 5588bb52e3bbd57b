#include "core/motion/library_location.h"

#include <windows.h>

#include <cstring>

#include "core/startup/module_folder.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDriveRoot(const char* path) {
    const char c = FoldCase(path[0]);
    return c >= 'a' && c <= 'z' && path[1] == ':' && IsSeparator(path[2]);
}

// A "." or ".." component would let a path that starts in an allowed place
// end in another.
bool HasDotComponent(const char* path) {
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p == '\0' || IsSeparator(*p)) {
            const size_t n = static_cast<size_t>(p - part);
            if ((n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) return true;
            if (*p == '\0') return false;
            part = p + 1;
        }
    }
}

// True when path names something inside folder: folder's text (letter case
// aside, either separator) followed by a separator and more.
bool IsInsideFolder(const char* path, const char* folder) {
    if (!folder || !folder[0]) return false;
    size_t n = std::strlen(folder);
    while (n > 0 && IsSeparator(folder[n - 1])) --n;
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        if (path[i] == '\0') return false;
        const bool same = IsSeparator(path[i]) ? IsSeparator(folder[i]) : FoldCase(path[i]) == FoldCase(folder[i]);
        if (!same) return false;
    }
    return IsSeparator(path[n]) && path[n + 1] != '\0';
}

unsigned SystemDriveType(const char* root) { return GetDriveTypeA(root); }

// The path the file system resolves the open file to, in its DOS form
// without the "\\?\" prefix; "\\?\UNC\host\share\..." comes back as
// "\\host\share\...". False when the system cannot say.
bool FinalPathOf(HANDLE file, char* out, size_t outSize) {
    char path[MAX_PATH + 8];
    const DWORD n = GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof path) return false;
    const char* from = path;
    char unc[MAX_PATH + 8];
    if (std::strncmp(path, "\\\\?\\UNC\\", 8) == 0) {
        unc[0] = unc[1] = '\\';
        std::strcpy(unc + 2, path + 8);
        from = unc;
    } else if (std::strncmp(path, "\\\\?\\", 4) == 0) {
        from = path + 4;
    }
    if (std::strlen(from) >= outSize) return false;
    std::strcpy(out, from);
    return true;
}

}  // namespace

bool IsLocalLibraryPath(const char* fullPath, const char* programFolder, LibraryDriveTypeQuery driveType) {
    if (!fullPath || !fullPath[0] || HasDotComponent(fullPath)) return false;
    // The program's folder is where the operator installed the system,
    // wherever that is.
    if (IsInsideFolder(fullPath, programFolder)) return !std::strchr(fullPath + 2, ':');
    // Anything that starts with two separators is a share or a device path.
    if (!IsDriveRoot(fullPath) || std::strchr(fullPath + 2, ':')) return false;
    const char root[4] = {fullPath[0], ':', '\\', '\0'};
    return driveType && driveType(root) == DRIVE_FIXED;
}

bool IsLocalLibraryFile(const char* fullPath) {
    if (!IsLocalLibraryPath(fullPath, g_moduleFolder, SystemDriveType)) return false;
    HANDLE file = CreateFileA(fullPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (IsInsideFolder(fullPath, g_moduleFolder)) {
        CloseHandle(file);
        return true;
    }
    // A link on a local drive may lead elsewhere: the file it resolves to
    // must pass the same test.
    char final[MAX_PATH];
    const bool local = FinalPathOf(file, final, sizeof final) && IsLocalLibraryPath(final, nullptr, SystemDriveType);
    CloseHandle(file);
    return local;
}
