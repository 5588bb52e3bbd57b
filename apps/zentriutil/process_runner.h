// Every program and document that the picture utility starts goes through
// one runner: the system's by default, a recording double in tests, so
// nothing outside is started while the utility is tested. Callers name
// programs and documents by full paths.
#pragma once

#include <windows.h>

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs `application` (a full path) with `commandLine` (which starts
    // with the quoted application path) hidden, in the high priority
    // class, in `folder`, and waits at most timeoutMs for it to end. True
    // with its exit code when it ended in time; false when it could not be
    // started or is still running (it is then left to run).
    virtual bool RunHiddenAndWait(const char* application, const char* commandLine, const char* folder,
                                  DWORD timeoutMs, DWORD* exitCode) = 0;
    // Starts `application` shown normally and does not wait. False when it
    // could not be started.
    virtual bool Start(const char* application, const char* commandLine, const char* folder) = 0;
    // Opens the document at `path` (a full path) with the shell's default
    // verb, shown normally, with `folder` as working folder. False when the
    // shell could not open it.
    virtual bool OpenDocument(HWND owner, const char* path, const char* folder) = 0;
};

// The runner in use: the system's unless a test set its own.
ProcessRunner& Processes();
// A test's runner, or null for the system's again.
void SetProcessRunner(ProcessRunner* runner);

// "\"path\"" with the path's own quotes refused: false when a quote is in
// the path or the result does not fit.
bool QuotePath(const char* path, char* out, size_t size);
