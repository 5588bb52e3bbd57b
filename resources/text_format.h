// Texts of a language library are data that anyone can swap: before a
// module formats with one it checks that the text's conversions are exactly
// those that its call passes, and falls back to its built-in text otherwise.
//
//   const wchar_t* format = zentri::FormatOrBuiltIn(LoadResText(8096), "d d s", L"(%d X %d) %s");
//   swprintf(line, std::size(line), format, width, height, lens);  // bounded output
//
// A conversion is written without flags, width and precision: "d", "s",
// "I64d", "ld", "f", "x", "c", "u", "p". "%%" consumes no argument. Formats
// that need more than the plain argument list (a '*' width or precision,
// positional arguments) and "%n" never match.
#ifndef ZENTRI_RESOURCES_TEXT_FORMAT_H
#define ZENTRI_RESOURCES_TEXT_FORMAT_H

#include <cstddef>
#include <string>

namespace zentri {

// Collects the conversions of a format text, separated by single blanks, into
// *out. Returns false for a format that no plain argument list can satisfy.
template <typename Char>
bool FormatConversions(const Char* text, std::string* out) {
    out->clear();
    if (!text) return true;
    auto is = [](Char c, const char* set) {
        for (; *set; ++set)
            if (c == static_cast<Char>(*set)) return true;
        return false;
    };
    for (const Char* p = text; *p; ++p) {
        if (*p != static_cast<Char>('%')) continue;
        ++p;
        if (*p == static_cast<Char>('%')) continue;
        while (*p && is(*p, "-+ #0")) ++p;
        while (*p && is(*p, "0123456789")) ++p;
        if (*p == static_cast<Char>('*') || *p == static_cast<Char>('$')) return false;
        if (*p == static_cast<Char>('.')) {
            ++p;
            while (*p && is(*p, "0123456789")) ++p;
            if (*p == static_cast<Char>('*') || *p == static_cast<Char>('$')) return false;
        }
        std::string conv;
        // Length modifiers, including the Microsoft I, I32 and I64 forms.
        while (*p && is(*p, "hlLqjztwI")) {
            conv += static_cast<char>(*p);
            ++p;
            if (conv.back() == 'I') {
                if (p[0] == static_cast<Char>('6') && p[1] == static_cast<Char>('4')) {
                    conv += "64";
                    p += 2;
                } else if (p[0] == static_cast<Char>('3') && p[1] == static_cast<Char>('2')) {
                    conv += "32";
                    p += 2;
                }
            }
        }
        if (!*p || !is(*p, "diouxXeEfFgGaAcCsSp")) return false;  // includes %n
        conv += static_cast<char>(*p);
        if (!out->empty()) *out += ' ';
        *out += conv;
    }
    return true;
}

// True when the text's conversions are exactly `expected` (as above, e.g.
// "s s s"; "" for a text that must hold none).
template <typename Char>
bool FormatMatches(const Char* text, const char* expected) {
    std::string got;
    return FormatConversions(text, &got) && got == (expected ? expected : "");
}

// The library's text when its conversions are exactly `expected`, else the
// module's built-in text (which the caller knows to match).
template <typename Char>
const Char* FormatOrBuiltIn(const Char* text, const char* expected, const Char* builtIn) {
    return text && FormatMatches(text, expected) ? text : builtIn;
}

}  // namespace zentri

#endif
