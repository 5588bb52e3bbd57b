// The libraries of code the core loads at run time (the picture loader
// "QvLoad5.dll", the FFmpeg libraries) come from the folder of the module
// the core's code runs in (the core library, its web build, or a program
// built with the core's sources), by full path: a library of the same name
// in the current directory, beside a web page or on the path is never
// taken in its place (zentri::LoadModuleFolderLibrary).
#pragma once

#include <windows.h>

#include <string>

#include "resources/language_loader.h"

// name: a bare file name. Null when it is not, or when the library is
// missing or cannot be loaded. Inline, so that each module finds its own
// folder through the address of its own copy.
inline HMODULE LoadModuleFolderLibrary(const char* name) {
    if (!name) return nullptr;
    const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (n <= 1) return nullptr;
    std::wstring file(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name, -1, file.data(), n);
    file.resize(static_cast<size_t>(n - 1));
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&LoadModuleFolderLibrary), &self))
        return nullptr;
    return zentri::LoadModuleFolderLibrary(self, file.c_str());
}
