/*
 * Loads language-library texts into four static buffers, two wide and two ANSI, and formats a text
 * with one argument. Each character type shares one loader template. The Res* helpers load through
 * LoadResText, so they overwrite its buffer. They then pass the text to FormatWithOne, which picks
 * the format or the built-in one, makes it portable and prints it.
 */
#include "apps/zentriutil/util_texts.h"

#include <cwchar>

#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_tables.h"
#include "resources/text_format.h"

namespace {

wchar_t g_text[kResTextChars];
wchar_t g_text2[kResText2Chars];
char g_textA[kResTextAChars];
char g_textA2[kResTextAChars];

template <size_t N>
const wchar_t* LoadWide(wchar_t (&buffer)[N], int id) {
    // An id of -1 returns the text last loaded into this buffer, unchanged.
    if (id == -1) return buffer;
    if (!g_util.language || LoadStringW(g_util.language, static_cast<UINT>(id), buffer, static_cast<int>(N)) <= 0)
        buffer[0] = L'\0';
    return buffer;
}

template <size_t N>
const char* LoadAnsi(char (&buffer)[N], int id) {
    if (id == -1) return buffer;
    if (!g_util.language || LoadStringA(g_util.language, static_cast<UINT>(id), buffer, static_cast<int>(N)) <= 0)
        buffer[0] = '\0';
    return buffer;
}

}  // namespace

const wchar_t* LoadResText(int id) { return LoadWide(g_text, id); }
const wchar_t* LoadResText2(int id) { return LoadWide(g_text2, id); }
const char* LoadResTextA(int id) { return LoadAnsi(g_textA, id); }
const char* LoadResTextA2(int id) { return LoadAnsi(g_textA2, id); }

namespace {

// The format (or builtIn when it asks for other arguments than the one
// conversion) with its one argument.
template <typename T>
std::wstring FormatWithOne(const wchar_t* format, const char* conversion, const wchar_t* builtIn, T argument) {
    const std::wstring portable = PortableWideFormat(zentri::FormatOrBuiltIn(format, conversion, builtIn));
    // The output buffer is twice the loader's size, 2000 characters. When swprintf overflows it
    // returns a negative value, and the last character is then forced to the terminator.
    wchar_t out[2 * kResTextChars];
    if (std::swprintf(out, sizeof out / sizeof out[0], portable.c_str(), argument) < 0)
        out[sizeof out / sizeof out[0] - 1] = L'\0';
    return out;
}

}  // namespace

std::wstring FormatWithString(const wchar_t* format, const wchar_t* builtIn, const wchar_t* argument) {
    // A null argument prints as an empty string.
    return FormatWithOne(format, "s", builtIn, argument ? argument : L"");
}

std::wstring FormatWithNumber(const wchar_t* format, const wchar_t* builtIn, unsigned argument) {
    return FormatWithOne(format, "u", builtIn, argument);
}

std::wstring WideText(const char* text) {
    std::wstring out;
    // With -1 as the length, the count includes the terminator, so n of 0 (failure) or 1 (empty
    // text) gives an empty result. For example, "abc" gives n 4, and the string is then cut back
    // to 3 characters.
    const int n = text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
    if (n <= 1) return out;
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::wstring ResTextWithString(int id, const wchar_t* builtIn, const wchar_t* argument) {
    return FormatWithString(LoadResText(id), builtIn, argument);
}

std::wstring ResTextWithNumber(int id, const wchar_t* builtIn, unsigned argument) {
    return FormatWithNumber(LoadResText(id), builtIn, argument);
}
