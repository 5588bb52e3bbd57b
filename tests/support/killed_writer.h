// A writer of a whole file (core/storage/whole_file.h) killed while it
// writes, as a process that crashes or is ended leaves it: the helper
// whole_file_writer.exe writes the file and is ended once its part beside
// the file is whole, right before the part would take the file's name.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "tests/support/bin_file.h"
#include "tests/support/start_process.h"

namespace zentri_test {

// Kills a writer of `size` bytes for the file at target (a full path) with
// its part whole. The part's path, or "" when the writer was not seen with
// its part whole.
inline std::string KillWriterWithItsPartWhole(const std::string& target, size_t size) {
    const std::string helper = BinFile("whole_file_writer.exe");
    const std::string folder = target.substr(0, target.find_last_of('\\'));
    PROCESS_INFORMATION pi{};
    if (!StartProcess(helper.c_str(), "\"" + helper + "\" \"" + target + "\" " + std::to_string(size), 0,
                      folder.c_str(), &pi))
        return "";
    std::string part;
    for (int waited = 0; waited < 60000 && part.empty(); waited += 20) {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((target + ".*.part").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            if (found.nFileSizeLow == size && found.nFileSizeHigh == 0) part = folder + "\\" + found.cFileName;
            FindClose(h);
        }
        if (part.empty() && WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
    }
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return part;
}

}  // namespace zentri_test
