/*
 * Splits text at blanks and commas into at most max integers read by atoi.
 */
#include "core/startup/placement_numbers.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsSeparator(char c) { return c == ' ' || c == ','; }

}  // namespace

int ReadPlacementNumbers(const char* text, int* values, int max) {
    if (!text || !values) return 0;
    int count = 0;
    const char* p = text;
    // A max of 0 or less reads nothing and returns 0.
    while (count < max) {
        while (*p && IsSeparator(*p)) ++p;
        if (!*p) break;
        char token[64];
        size_t n = 0;
        while (p[n] && !IsSeparator(p[n])) ++n;
        // Tokens over 63 characters are cut for atoi, but p skips the whole token; "10, 20 abc"
        // gives 10, 20, 0 and a count of 3.
        const size_t kept = n < sizeof token - 1 ? n : sizeof token - 1;
        std::memcpy(token, p, kept);
        token[kept] = '\0';
        values[count++] = std::atoi(token);
        p += n;
    }
    return count;
}
