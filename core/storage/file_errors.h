// The words an operator reads when a file the suite writes could not be
// written: the file, then what the system says of the error (the disk is
// full, access is denied, ...), in the system's own language.
#pragma once

#include <windows.h>

#include <string>

// "path\nsystem text" (without the system text when it has none for the
// error, then with the error's number).
inline std::wstring DescribeFileError(DWORD error, const char* path) {
    std::wstring text;
    if (path && *path) {
        const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
        if (n > 1) {
            std::wstring wide(static_cast<size_t>(n), L'\0');
            MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
            wide.resize(static_cast<size_t>(n - 1));
            text = wide + L"\n";
        }
    }
    wchar_t* said = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&said), 0, nullptr);
    std::wstring words = length && said ? std::wstring(said, length) : std::wstring();
    if (said) LocalFree(said);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) words.pop_back();
    if (words.empty()) words = L"Error " + std::to_wstring(error);
    return text + words;
}
