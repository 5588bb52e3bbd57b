// Test helper: a writer of a whole file that is killed while it writes.
//
//   whole_file_writer.exe path size
//
// Writes `size` bytes as the new content of the file at path, and once its
// part is whole, right before the part would take the file's name, waits
// to be ended from outside.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/storage/whole_file.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::vector<uint8_t> bytes(static_cast<size_t>(std::strtoul(argv[2], nullptr, 10)), 'w');
    const FileFailure failure = WriteFileWhole(argv[1], bytes, WholeFilePlace::kReplace, []() -> DWORD {
        Sleep(INFINITE);
        return 0;
    });
    return failure.failed() ? 1 : 0;
}
