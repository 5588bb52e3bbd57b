// A file beside the running test program: the built programs, libraries
// and language libraries all land in the one folder.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace zentri_test {

inline std::string BinFile(const char* name) {
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, sizeof folder);
    *std::strrchr(folder, '\\') = '\0';
    return std::string(folder) + "\\" + name;
}

}  // namespace zentri_test
