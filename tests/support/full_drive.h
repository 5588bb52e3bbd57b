// A folder of the test's own on the tests' small drive R:, a filesystem of
// its own of 16 MB (core/storage/test_drives.py; tests that use it take
// the fixture and the lock "test_drives"), and the drive filled for real,
// so that the next write there fails as on a full disk.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace zentri_test {

class FullDriveFolder {
public:
    static constexpr char kDrive[] = "R:\\";

    FullDriveFolder() : folder_(kDrive) {}
    ~FullDriveFolder() { Unfill(); }
    FullDriveFolder(const FullDriveFolder&) = delete;
    FullDriveFolder& operator=(const FullDriveFolder&) = delete;

    // The drive is mapped, small (a drive of its own) and the folder made.
    bool ready() const {
        ULARGE_INTEGER free{}, total{};
        return GetDiskFreeSpaceExA(kDrive, &free, &total, nullptr) && total.QuadPart <= (64ull << 20) &&
               FileExists(folder_.path());
    }
    // What a failure message names the drive's not being there by.
    static const char* NotReady() {
        return "the tests' small drive R: (test_drives.py) is not mapped, or is no drive of its own "
               "(test_drives.py mounts it when run as root)";
    }

    const std::string& path() const { return folder_.path(); }
    std::string File(const std::string& name) const { return folder_.File(name); }

    // A file of the folder takes every byte the drive has left.
    bool Fill() {
        HANDLE f = CreateFileA(FillerPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        std::vector<char> block(1 << 20, 'F');
        // Smaller and smaller pieces fill what the larger ones left.
        for (DWORD piece = static_cast<DWORD>(block.size()); piece > 0; piece /= 16) {
            for (int i = 0; i < 64; ++i) {
                DWORD put = 0;
                if (!WriteFile(f, block.data(), piece, &put, nullptr) || put < piece) break;
            }
        }
        CloseHandle(f);
        ULARGE_INTEGER free{};
        return GetDiskFreeSpaceExA(kDrive, &free, nullptr, nullptr) && free.QuadPart < 4096;
    }
    void Unfill() { DeleteFileA(FillerPath().c_str()); }

    // The names of the files in the folder, but the filler's, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA(folder_.File("*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::string(kFiller) != found.cFileName)
                names.push_back(found.cFileName);
        } while (FindNextFileA(h, &found));
        FindClose(h);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static constexpr char kFiller[] = "filler.bin";
    std::string FillerPath() const { return folder_.File(kFiller); }

    TempFolder folder_;
};

// The same drive, filled by a filler of the folder that grows until no
// byte is left.
inline int64_t FreeBytesOf(const char* root) {
    ULARGE_INTEGER free{};
    return GetDiskFreeSpaceExA(root, &free, nullptr, nullptr) ? static_cast<int64_t>(free.QuadPart) : -1;
}

class FullDrive {
public:
    static constexpr const char* kRoot = "R:\\";

    FullDrive() : folder_(kRoot) {}

    // Why the drive cannot serve ("" when it can): not mapped, or not a
    // small filesystem of its own.
    static std::string Problem() {
        const int64_t free = FreeBytesOf(kRoot);
        if (free < 0) return "the tests' small drive R: (test_drives.py) is not mapped";
        if (free > (64 << 20)) return "R: is not small: test_drives.py mounts it when run as root";
        return "";
    }

    const TempFolder& folder() const { return folder_; }
    std::string File(const std::string& name) const { return folder_.File(name); }

    // Writes the filler until the drive has no room left; true when it is
    // full.
    bool Fill() {
        HANDLE f = CreateFileA(File("filler").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        SetFilePointer(f, 0, nullptr, FILE_END);
        const std::vector<char> zeros(1 << 20, 0);
        for (DWORD piece = static_cast<DWORD>(zeros.size()); piece > 0;) {
            DWORD written = 0;
            if (!WriteFile(f, zeros.data(), piece, &written, nullptr) || written < piece) piece /= 2;
        }
        CloseHandle(f);
        return FreeBytesOf(kRoot) == 0;
    }
    // Gives the drive's room back.
    void Empty() { DeleteFileA(File("filler").c_str()); }

private:
    TempFolder folder_;
};

}  // namespace zentri_test
