/*
 * SystemRunner carries out the ProcessRunner calls with CreateProcessA and ShellExecuteA.
 * Processes hands out the runner set by SetProcessRunner when there is one, otherwise the static
 * system runner. QuotePath builds the quoted path that command lines start with.
 */
#include "apps/zentriutil/process_runner.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class SystemRunner : public ProcessRunner {
public:
    bool RunHiddenAndWait(const char* application, const char* commandLine, const char* folder, DWORD timeoutMs,
                          DWORD* exitCode) override {
        PROCESS_INFORMATION process{};
        // The hidden launch is made in HIGH_PRIORITY_CLASS; on a timeout both handles are still
        // closed and the process keeps running.
        if (!Launch(application, commandLine, folder, SW_HIDE, HIGH_PRIORITY_CLASS, &process)) return false;
        const bool ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
        DWORD code = 0;
        // An exit code that cannot be read is reported as (DWORD)-1 rather than failing the call.
        if (ended && !GetExitCodeProcess(process.hProcess, &code)) code = static_cast<DWORD>(-1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (ended && exitCode) *exitCode = code;
        return ended;
    }

    bool Start(const char* application, const char* commandLine, const char* folder) override {
        PROCESS_INFORMATION process{};
        if (!Launch(application, commandLine, folder, SW_SHOWNORMAL, 0, &process)) return false;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }

    bool OpenDocument(HWND owner, const char* path, const char* folder) override {
        const HINSTANCE result = ShellExecuteA(owner, nullptr, path, nullptr, folder, SW_SHOWNORMAL);
        // ShellExecuteA signals success by returning a value greater than 32.
        return reinterpret_cast<INT_PTR>(result) > 32;
    }

private:
    static bool Launch(const char* application, const char* commandLine, const char* folder, WORD show,
                       DWORD flags, PROCESS_INFORMATION* process) {
        if (!application || !commandLine) return false;
        // CreateProcessA may write into the command line.
        std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = show;
        return CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, flags, nullptr, folder, &startup,
                              process) != 0;
    }
};

SystemRunner g_systemRunner;
// Not owned: the test that sets it keeps it alive until it sets null again.
ProcessRunner* g_runner = nullptr;

}  // namespace

ProcessRunner& Processes() { return g_runner ? *g_runner : g_systemRunner; }

void SetProcessRunner(ProcessRunner* runner) { g_runner = runner; }

bool QuotePath(const char* path, char* out, size_t size) {
    // A quote inside the path would end the quoted argument early, so such paths are refused.
    if (!path || !out || std::strchr(path, '"')) return false;
    const int n = std::snprintf(out, size, "\"%s\"", path);
    // snprintf returns the length it needed. For example, "C:\a" becomes 6 characters and fits a
    // size of 7 but not 6.
    return n > 0 && static_cast<size_t>(n) < size;
}
