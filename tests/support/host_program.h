// The host program and the libraries it loads, copied into a folder of a
// test's own (which then holds its "Config.ure", "User.dat" and
// recordings), and the top-level windows of the process started there.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/bin_file.h"
#include "tests/support/on_screen.h"
#include "tests/support/temp_folder.h"

namespace zentri_test {

inline constexpr const char* kHostProgramFiles[] = {
    "ZentriHost.exe", "Halvornik_003906.dll", "Zentri360_003906.r",         "QvDib7.dll",
    "Qv_Varo4.dll",   "ZentriIO64.dll",       "ZentriConfigure_003906.dll", "ZentriConfigure_003906.r"};

// Copies the host program and its libraries into the folder; the name of
// the first file that could not be copied, or "".
inline std::string CopyHostProgram(const TempFolder& folder) {
    for (const char* name : kHostProgramFiles)
        if (!CopyFileA(BinFile(name).c_str(), folder.File(name).c_str(), FALSE)) return name;
    return "";
}

struct TopLevelSearch {
    DWORD process;
    const char* className;
    bool visible;
    HWND other;
    HWND window;
};

inline BOOL CALLBACK FindTopLevelOf(HWND window, LPARAM parameter) {
    auto* s = reinterpret_cast<TopLevelSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s->process || window == s->other || ClassOf(window) != s->className ||
        (s->visible && !IsWindowVisible(window)))
        return TRUE;
    s->window = window;
    return FALSE;
}

// The process's top-level window of the class (only a visible one unless
// told otherwise), other than `other`; null when there is none.
inline HWND TopLevelOf(DWORD process, const char* className, bool visible = true, HWND other = nullptr) {
    TopLevelSearch s{process, className, visible, other, nullptr};
    EnumWindows(FindTopLevelOf, reinterpret_cast<LPARAM>(&s));
    return s.window;
}

// The same, waited for up to limitMs (a guard against a hang, never a
// timing check).
inline HWND WaitForTopLevel(DWORD process, const char* className, int limitMs, HWND other = nullptr) {
    for (int waited = 0;; waited += 50) {
        if (HWND w = TopLevelOf(process, className, true, other)) return w;
        if (waited >= limitMs) return nullptr;
        Sleep(50);
    }
}

}  // namespace zentri_test
