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

std::wstring FormatWithString(const wchar_t* format, const wchar_t* builtIn, const wchar_t* argument) {
    const std::wstring portable = PortableWideFormat(zentri::FormatOrBuiltIn(format, "s", builtIn));
    wchar_t out[2 * kResTextChars];
    if (std::swprintf(out, sizeof out / sizeof out[0], portable.c_str(), argument ? argument : L"") < 0)
        out[sizeof out / sizeof out[0] - 1] = L'\0';
    return out;
}

std::wstring FormatWithNumber(const wchar_t* format, const wchar_t* builtIn, unsigned argument) {
    const std::wstring portable = PortableWideFormat(zentri::FormatOrBuiltIn(format, "u", builtIn));
    wchar_t out[2 * kResTextChars];
    if (std::swprintf(out, sizeof out / sizeof out[0], portable.c_str(), argument) < 0)
        out[sizeof out / sizeof out[0] - 1] = L'\0';
    return out;
}

std::wstring ResTextWithString(int id, const wchar_t* builtIn, const wchar_t* argument) {
    return FormatWithString(LoadResText(id), builtIn, argument);
}

std::wstring ResTextWithNumber(int id, const wchar_t* builtIn, unsigned argument) {
    return FormatWithNumber(LoadResText(id), builtIn, argument);
}
