// Filling a drive for real: a file that takes every free byte of it.
#pragma once

#include <windows.h>

#include <string>

namespace zentri_test {

// Writes file (on the drive of folder root) until the drive is full. True
// when the drive then has no free byte.
inline bool FillDrive(const std::string& file, const std::string& root) {
    HANDLE f = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    static char block[1 << 16];
    for (DWORD size = sizeof block; size > 0; size /= 2) {
        DWORD wrote = 0;
        while (WriteFile(f, block, size, &wrote, nullptr) && wrote == size) {
        }
    }
    CloseHandle(f);
    ULARGE_INTEGER free{};
    return GetDiskFreeSpaceExA(root.c_str(), &free, nullptr, nullptr) && free.QuadPart == 0;
}

}  // namespace zentri_test
