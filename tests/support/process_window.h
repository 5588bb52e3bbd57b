// The top-level window of a class that a given process made.
#pragma once

#include <windows.h>

#include <cstring>

namespace zentri_test {

struct ProcessWindowSearch {
    DWORD process;
    const char* className;
    HWND window;
};

inline BOOL CALLBACK FindProcessWindow(HWND window, LPARAM parameter) {
    auto* s = reinterpret_cast<ProcessWindowSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64];
    if (process == s->process && GetClassNameA(window, name, sizeof name) && std::strcmp(name, s->className) == 0) {
        s->window = window;
        return FALSE;
    }
    return TRUE;
}

// Null when the process has no such window.
inline HWND WindowOfProcess(DWORD process, const char* className) {
    ProcessWindowSearch s{process, className, nullptr};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&s));
    return s.window;
}

}  // namespace zentri_test
