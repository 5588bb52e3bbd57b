// A folder of a test's own on the tests' small drive "R:" (a filesystem of
// its own, core/storage/test_drives.py), which the test fills for real:
// a file of the folder takes the drive's free bytes. The folder and the
// file go with the test. Tests that use it take the drive's resource lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace zentri_test {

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
