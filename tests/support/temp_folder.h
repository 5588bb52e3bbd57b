// A test's own temporary folder, removed with everything in it at the end.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zentri_test {

// Every file and folder name directly in a folder (hidden ones too), or
// only the files', in order.
inline std::vector<std::string> NamesIn(const std::string& folder, bool filesOnly = false) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (!filesOnly || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}
inline std::vector<std::string> FileNamesIn(const std::string& folder) { return NamesIn(folder, true); }

class TempFolder {
public:
    TempFolder() : TempFolder(SystemTempFolder()) {}
    // In `in` (a folder ending in a backslash), or the temporary folder.
    explicit TempFolder(const char* in) : TempFolder(in ? std::string(in) : SystemTempFolder()) {}
    // A folder of the test's own in `base` (ending in a backslash), such as
    // one of the tests' own drives.
    explicit TempFolder(const std::string& base) {
        // Creating the folder is what reserves its name: tests of other
        // processes starting at the same moment try the same names, and a
        // name taken between a check and the creation would be shared.
        unsigned serial = GetTickCount() ^ (GetCurrentProcessId() << 16);
        for (int attempt = 0; attempt < 10000; ++attempt, ++serial) {
            char name[MAX_PATH];
            wsprintfA(name, "%szt%08x.dir", base.c_str(), serial);
            path_ = name;
            if (CreateDirectoryA(name, nullptr) || GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
    }
    ~TempFolder() { RemoveTree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

    // Files (not folders) directly in the folder, hidden ones too.
    int FileCount() const { return static_cast<int>(FileNames().size()); }
    // Their names, in order.
    std::vector<std::string> FileNames() const { return FileNamesIn(path_); }

private:
    static std::string SystemTempFolder() {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        return base;
    }

    static void RemoveTree(const std::string& folder) {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..") continue;
                const std::string full = folder + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(full);
                } else {
                    SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(full.c_str());
                }
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string path_;
};

inline std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    const DWORD size = GetFileSize(f, nullptr);
    bytes.resize(size);
    DWORD got = 0;
    if (size && !ReadFile(f, bytes.data(), size, &got, nullptr)) got = 0;
    bytes.resize(got);
    CloseHandle(f);
    return bytes;
}

inline bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = size == 0 || WriteFile(f, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(f);
    return ok && written == size;
}

inline bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace zentri_test
