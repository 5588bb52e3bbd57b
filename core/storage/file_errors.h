// The words an operator reads when a file the suite writes could not be
// written: the file, then what the system says of the error (the disk is
// full, access is denied, ...), in the system's own language.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A file name or text of the system's ANSI code page, as shown.
inline std::wstring WidenAnsi(const char* text) {
    const int n = text && *text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
    if (n <= 1) return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

// "path\nwhy" (just why when there is no path).
inline std::wstring DescribeFileProblem(const char* path, const std::wstring& why) {
    const std::wstring file = WidenAnsi(path);
    return file.empty() ? why : file + L"\n" + why;
}

// The free bytes of the drive the file at path goes to; -1 when unknown.
inline int64_t FreeBytesFor(const char* path) {
    std::string folder = path ? path : "";
    const size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string(".\\") : folder.substr(0, slash + 1);
    ULARGE_INTEGER free{};
    return GetDiskFreeSpaceExA(folder.c_str(), &free, nullptr, nullptr) ? static_cast<int64_t>(free.QuadPart) : -1;
}

// "path\nsystem text" (without the system text when it has none for the
// error, then with the error's number).
inline std::wstring DescribeFileError(DWORD error, const char* path) {
    wchar_t* said = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&said), 0, nullptr);
    std::wstring words = length && said ? std::wstring(said, length) : std::wstring();
    if (said) LocalFree(said);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) words.pop_back();
    if (words.empty()) words = L"Error " + std::to_wstring(error);
    return DescribeFileProblem(path, words);
}
