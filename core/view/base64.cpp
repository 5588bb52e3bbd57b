/*
 * Converts text to and from standard Base64 with "=" padding. Input is capped at kBase64MaxText
 * characters, and output always fits the caller's buffer with a terminator. The exported C
 * functions measure the input with strnlen and pass the fixed buffer sizes from the header to the
 * length-based functions.
 */
#include "core/view/base64.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned SextetOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Decoding never fails on bad input; it only yields zero bits where characters are not in the
    // alphabet.
    return 0;  // "=" and strangers decode as zero bits
}

}  // namespace

size_t EncodeBase64Text(const char* text, size_t length, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    if (!text) length = 0;
    if (length > kBase64MaxText) length = kBase64MaxText;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    for (size_t i = 0; i < length; i += 3) {
        // Each group needs room for four characters plus the terminator. With outSize 9, two
        // groups fit (n = 8) and the third stops the loop.
        if (n + 4 >= outSize) break;
        const size_t left = length - i;
        const unsigned b0 = in[i];
        const unsigned b1 = left > 1 ? in[i + 1] : 0;
        const unsigned b2 = left > 2 ? in[i + 2] : 0;
        out[n++] = kAlphabet[b0 >> 2];
        out[n++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        // A final group of one byte gets "==" and a group of two bytes gets "=". For example, "Ma"
        // encodes as "TWE=".
        out[n++] = left > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        out[n++] = left > 2 ? kAlphabet[b2 & 63] : '=';
    }
    out[n] = '\0';
    return n;
}

size_t DecodeBase64Text(const char* text, size_t length, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    if (!text) length = 0;
    if (length > kBase64MaxText) length = kBase64MaxText;
    size_t pads = 0;
    // Only the last two characters are checked for "=". "TWE=" counts 1 pad, giving 3 − 1 = 2
    // bytes.
    for (size_t i = length >= 2 ? length - 2 : 0; i < length; ++i)
        if (text[i] == '=') ++pads;
    const size_t groups = length / 4;
    // A short or malformed text can have more pads than decoded bytes.
    size_t total = groups * 3 >= pads ? groups * 3 - pads : 0;
    // This keeps one byte of out for the terminator written after the loop.
    if (total > outSize - 1) total = outSize - 1;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    for (size_t g = 0; g < groups && n < total; ++g) {
        const unsigned v = SextetOf(in[4 * g]) << 18 | SextetOf(in[4 * g + 1]) << 12 |
                           SextetOf(in[4 * g + 2]) << 6 | SextetOf(in[4 * g + 3]);
        const unsigned char bytes[3] = {static_cast<unsigned char>(v >> 16),
                                        static_cast<unsigned char>(v >> 8),
                                        static_cast<unsigned char>(v)};
        for (int k = 0; k < 3 && n < total; ++k) out[n++] = static_cast<char>(bytes[k]);
    }
    out[n] = '\0';
    return n;
}

extern "C" char* __stdcall EncodeBase64(const char* text, char* out) {
    if (!out) return out;
    // strnlen reads at most kBase64MaxText characters, so text needs no terminator within that
    // range.
    EncodeBase64Text(text, text ? strnlen(text, kBase64MaxText) : 0, out, kBase64EncodedSize);
    return out;
}

extern "C" char* __stdcall DecodeBase64(const char* text, char* out) {
    if (!out) return out;
    DecodeBase64Text(text, text ? strnlen(text, kBase64MaxText) : 0, out, kBase64DecodedSize);
    return out;
}
