// Linked into every test program: tells the test runner (cmake/wine-run)
// that the program itself began to run. Without this mark the runner
// cannot tell Wine failing to start a program from a test failing early,
// and only a program that never started may be started again.
#include <windows.h>

namespace {

// Before every other constructor of the program, so that nothing of the
// test has run when the mark is missing.
__attribute__((constructor(101))) void MarkStart() {
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(L"ZENTRI_START_MARK", path, ARRAYSIZE(path));
    if (length == 0 || length >= ARRAYSIZE(path)) return;
    // Programs the test starts inherit the environment; the mark is this
    // program's alone.
    SetEnvironmentVariableW(L"ZENTRI_START_MARK", nullptr);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace
