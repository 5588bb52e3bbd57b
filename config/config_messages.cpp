/*
 * Builds operator messages that carry one value. FillText takes the library's text, or the
 * built-in one, and puts the value in place of its single conversion. WideFromAnsi turns ANSI
 * paths and names into wide text for those values. ShowStoreProblem picks the text for a store's
 * problem and shows it in a warning box, with SystemReason giving the system's wording of an error
 * code.
 */
#include "config/config_messages.h"

#include <cstring>

#include "core/startup/text_loaders.h"
#include "resources/text_format.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"

namespace {

bool IsOneOf(wchar_t c, const char* set) {
    for (; *set; ++set)
        if (c == static_cast<wchar_t>(*set)) return true;
    return false;
}

// The system's own words for an error, on one line.
std::wstring SystemReason(unsigned long error) {
    wchar_t text[256] = L"";
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                   256, nullptr);
    // n counts only the characters written, so none of the buffer's trailing zeros enter the
    // string.
    std::wstring reason(text, n);
    for (wchar_t& c : reason)
        if (c == L'\r' || c == L'\n') c = L' ';
    while (!reason.empty() && reason.back() == L' ') reason.pop_back();
    // Reached when FormatMessageW finds no text and returns 0, or its text was only line breaks
    // and spaces; e.g. error 1234 gives "error 1234.".
    if (reason.empty()) reason = L"error " + std::to_wstring(error) + L".";
    return reason;
}

}  // namespace

std::wstring FillText(int textId, const char* conversion, const wchar_t* builtIn, const std::wstring& value) {
    const wchar_t* format = zentri::FormatOrBuiltIn(LoadResString(textId), conversion, builtIn);
    // The text holds exactly one conversion (and perhaps "%%"): no printf
    // is needed to put the value in its place.
    std::wstring out;
    for (const wchar_t* p = format; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        // "%%" yields a single '%' and does not consume the value.
        if (p[1] == L'%') {
            out += L'%';
            ++p;
            continue;
        }
        // Flags, width, precision and length letters are skipped, and the conversion letter itself
        // is replaced by value, so "%-5u bytes" with "12" gives "12 bytes" and the width is not
        // applied.
        ++p;
        while (*p && IsOneOf(*p, "-+ #0123456789.hlLqjztwI")) ++p;
        // A text ending in '%' or in a flag ends the output there.
        if (!*p) break;
        out += value;
    }
    return out;
}

std::wstring WideFromAnsi(const char* text) {
    if (!text || !*text) return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    // n includes the terminating null written by the second call, which the string must not keep.
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

void ShowStoreProblem(HWND owner, const StoreVerdict& verdict) {
    std::wstring text;
    switch (verdict.problem) {
        case StoreProblem::None:
            return;
        case StoreProblem::TooLarge:
            text = LoadResString(ZCFG_IDS_STORE_TOO_LARGE);
            if (text.empty()) text = L"The camera list holds more cameras than this program can open.";
            break;
        case StoreProblem::Unreadable:
            text = FillText(ZCFG_IDS_STORE_UNREADABLE, "s", L"The camera list cannot be read: %s",
                            SystemReason(verdict.systemError));
            break;
        case StoreProblem::Damaged:
            text = FillText(ZCFG_IDS_STORE_DAMAGED, "u", L"The camera list ends in %u bytes that hold no camera.",
                            std::to_wstring(verdict.strayBytes));
            break;
    }
    MessageBoxW(owner, text.c_str(), L"???", MB_OK | MB_ICONWARNING);
}
