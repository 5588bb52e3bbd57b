// Starting a program from a test. Under a busy Wine a new process now and
// then dies before it begins, and CreateProcess fails; such a start is
// tried again, a few times, and each failure is said on the test's output
// (as the test runner does for the test programs themselves).
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace zentri_test {

// CreateProcessA(application, commandLine, ..., flags, folder); false
// after the last try, with GetLastError() as CreateProcessA left it.
inline bool StartProcess(const char* application, const std::string& commandLine, DWORD flags, const char* folder,
                         PROCESS_INFORMATION* process) {
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        std::string line = commandLine;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, flags, nullptr, folder, &startup,
                           process))
            return true;
        const DWORD error = GetLastError();
        std::printf("start %d of %s failed (error %lu)\n", attempt, commandLine.c_str(), static_cast<unsigned long>(error));
        std::fflush(stdout);
        if (attempt == kTries) {
            SetLastError(error);
            return false;
        }
        Sleep(500);
    }
}

}  // namespace zentri_test
