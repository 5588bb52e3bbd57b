// The tests' small drive "R:" (core/storage/test_drives.py: a 16 MB
// filesystem of its own when the tests run as root), which files that do
// not fit fill for real. A test that uses it takes the ctest fixture and
// resource lock "test_drives" and leaves it empty.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace zentri_test {

constexpr char kSmallDrive[] = "R:\\";

inline int64_t FreeBytesOn(const char* root) {
    ULARGE_INTEGER free{};
    return GetDiskFreeSpaceExA(root, &free, nullptr, nullptr) ? static_cast<int64_t>(free.QuadPart) : -1;
}

// Fills the small drive with a file of the name until `leftBytes` (a
// multiple of its 4096-byte blocks) are free; "" or what went wrong.
inline std::string FillSmallDrive(const std::string& name, int64_t leftBytes) {
    const int64_t free = FreeBytesOn(kSmallDrive);
    if (free < 0) return "the tests' small drive R: (test_drives.py) is not mapped";
    if (free > (64 << 20)) return "R: is not small: test_drives.py mounts it when run as root";
    if (free < leftBytes) return "R: has less room than is to be left";
    const std::vector<unsigned char> filler(static_cast<size_t>(free - leftBytes), 0x5A);
    if (!WriteWholeFile(kSmallDrive + name, filler.data(), filler.size())) return "R: could not be filled";
    const int64_t left = FreeBytesOn(kSmallDrive);
    return left == leftBytes ? std::string() : "R: has " + std::to_string(left) + " bytes free after filling";
}

// Removes every file on the small drive.
inline void EmptySmallDrive() {
    for (const std::string& name : NamesIn("R:")) {
        const std::string path = kSmallDrive + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
}

}  // namespace zentri_test
