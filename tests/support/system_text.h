// What the system says of an error code, as a message box carries it (no
// line end), for tests that look for it in a product's message.
#pragma once

#include <windows.h>

#include <string>

namespace zentri_test {

inline std::wstring SystemText(DWORD error) {
    wchar_t text[512] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 512, nullptr);
    std::wstring said = text;
    while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r' || said.back() == L' ')) said.pop_back();
    return said;
}

}  // namespace zentri_test
