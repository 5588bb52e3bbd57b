// Base64 as the camera store keeps accounts, passwords and hardware
// addresses: standard alphabet, "=" padding, no line breaks. Shared by the
// core and the configuration library.
#pragma once

#include <cstddef>

// Texts longer than this are cut before coding.
constexpr size_t kBase64MaxText = 100;
// Room an output buffer needs for the longest result, terminator included.
constexpr size_t kBase64EncodedSize = (kBase64MaxText + 2) / 3 * 4 + 1;  // 137
constexpr size_t kBase64DecodedSize = kBase64MaxText / 4 * 3 + 1;        // 76

// Encodes the first min(length, 100) characters of text into out (outSize
// bytes), terminated; a result that does not fit is cut at a whole group.
// Returns the length written.
size_t EncodeBase64Text(const char* text, size_t length, char* out, size_t outSize);

// Decodes the first min(length, 100) characters of text: whole groups of
// four only, characters outside the alphabet and "=" as zero bits, minus one
// byte for each "=" among the last two characters (never below zero).
// The result is terminated and cut to outSize - 1 bytes. Returns its length.
size_t DecodeBase64Text(const char* text, size_t length, char* out, size_t outSize);

// The same for a fixed record field that may lack its terminator.
template <size_t N>
inline size_t DecodeBase64Field(const char (&field)[N], char* out, size_t outSize);

// Exported forms: NUL-terminated text in, caller's buffer out (at least
// kBase64EncodedSize or kBase64DecodedSize bytes). Both return out.
extern "C" char* __stdcall EncodeBase64(const char* text, char* out);
extern "C" char* __stdcall DecodeBase64(const char* text, char* out);

#include "core/view/record_text.h"

template <size_t N>
inline size_t DecodeBase64Field(const char (&field)[N], char* out, size_t outSize) {
    return DecodeBase64Text(field, FieldTextLength(field, N), out, outSize);
}
