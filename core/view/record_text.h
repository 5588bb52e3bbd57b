// Bounded text helpers for the fixed character fields of stored layouts
// (CameraRecord, User.dat). A field read from a file may hold no terminator,
// so its text is never taken with strlen/strcpy on the field itself.
#pragma once

#include <cstddef>
#include <cstring>

// Length of the text in a field of fieldSize bytes: up to its first NUL, or
// the whole field when it holds none.
inline size_t FieldTextLength(const char* field, size_t fieldSize) {
    const void* nul = std::memchr(field, 0, fieldSize);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : fieldSize;
}

// Copies the field's text into out (outSize bytes, at least 1), cut to fit
// and always terminated. Returns out.
inline char* CopyFieldText(char* out, size_t outSize, const char* field, size_t fieldSize) {
    size_t n = FieldTextLength(field, fieldSize);
    if (n >= outSize) n = outSize - 1;
    std::memcpy(out, field, n);
    out[n] = '\0';
    return out;
}

// Writes a text into a field: cut to fieldSize - 1 characters, terminated,
// the bytes behind the terminator left as they were.
inline void SetFieldText(char* field, size_t fieldSize, const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n >= fieldSize) n = fieldSize - 1;
    std::memcpy(field, text ? text : "", n);
    field[n] = '\0';
}

template <size_t N>
inline size_t FieldTextLength(const char (&field)[N]) { return FieldTextLength(field, N); }
template <size_t N, size_t M>
inline char* CopyFieldText(char (&out)[N], const char (&field)[M]) { return CopyFieldText(out, N, field, M); }
template <size_t N>
inline void SetFieldText(char (&field)[N], const char* text) { SetFieldText(field, N, text); }
