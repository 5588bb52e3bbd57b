/*
 * Reads and writes, in place in the record's bytes, the text that shares CameraRecord's location
 * field. AnnotationIsWide tells the UTF-16 annotation from the ANSI name, and the two readers copy
 * either form out. WriteAnnotation stores UTF-16 and then tests its own result with
 * AnnotationIsWide, adding a byte-order mark only when the bytes would otherwise read as ANSI.
 */
#include "core/view/location_text.h"

#include <cstring>

static_assert(sizeof(wchar_t) == 2, "the annotation is UTF-16");

namespace {

constexpr uint16_t kWideMark = 0xFEFF;

const uint8_t* AnnotationBytes(const CameraRecord& record) {
    return reinterpret_cast<const uint8_t*>(&record) + kAnnotationOffset;
}

uint16_t AnnotationUnit(const uint8_t* bytes, size_t i) {
    // Builds each unit low byte first from single bytes, so neither the record's alignment nor the
    // host's byte order matters.
    return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

void StoreUnits(uint8_t* bytes, const wchar_t* text, bool marked) {
    std::memset(bytes, 0, kAnnotationBytes);
    size_t at = 0;
    if (marked) {
        bytes[0] = static_cast<uint8_t>(kWideMark & 0xFF);
        bytes[1] = static_cast<uint8_t>(kWideMark >> 8);
        at = 1;
    }
    // Stops one unit short of kAnnotationChars, so the last unit keeps its zero from the memset.
    // With the mark in unit 0, at most 78 characters fit.
    for (size_t i = 0; text && at + 1 < kAnnotationChars && text[i]; ++i, ++at) {
        bytes[2 * at] = static_cast<uint8_t>(text[i] & 0xFF);
        bytes[2 * at + 1] = static_cast<uint8_t>((text[i] >> 8) & 0xFF);
    }
}

}  // namespace

bool AnnotationIsWide(const CameraRecord& record) {
    const uint8_t* bytes = AnnotationBytes(record);
    if (AnnotationUnit(bytes, 0) == kWideMark) return true;
    size_t ansiLength = 0;
    while (ansiLength < kAnnotationBytes && bytes[ansiLength] != 0) ++ansiLength;
    // A first character of Latin-1 (or nothing at all) leaves a zero high
    // byte; a camera's name ends inside its 80-byte field.
    return ansiLength <= 1 || ansiLength >= kLocationBytes;
}

size_t ReadAnnotation(const CameraRecord& record, wchar_t* out) {
    const uint8_t* bytes = AnnotationBytes(record);
    // A leading mark is skipped, so the copy starts at unit 1; at most 78 characters come out
    // then, 79 otherwise.
    const size_t first = AnnotationUnit(bytes, 0) == kWideMark ? 1 : 0;
    size_t length = 0;
    for (size_t i = first; i + 1 < kAnnotationChars; ++i, ++length) {
        const wchar_t c = static_cast<wchar_t>(AnnotationUnit(bytes, i));
        if (c == 0) break;
        out[length] = c;
    }
    out[length] = L'\0';
    return length;
}

size_t ReadAnsiLocation(const CameraRecord& record, char* out) {
    const uint8_t* bytes = AnnotationBytes(record);
    size_t length = 0;
    for (; length + 1 < kAnnotationChars && bytes[length] != 0; ++length) out[length] = static_cast<char>(bytes[length]);
    out[length] = '\0';
    return length;
}

void WriteAnnotation(CameraRecord* record, const wchar_t* text) {
    auto* bytes = reinterpret_cast<uint8_t*>(record) + kAnnotationOffset;
    StoreUnits(bytes, text, false);
    // Tests the stored bytes as a reader sees them. For example, L"AB" stores 'A',0,… whose ANSI
    // run is 1 byte, so it reads as wide and needs no mark. A first character above U+00FF can
    // make a longer run that reads as ANSI.
    if (AnnotationIsWide(*record)) return;
    // A text whose bytes would read as a camera's ANSI name starts with
    // the byte-order mark, when it leaves room for it.
    size_t length = 0;
    while (text && text[length] && length + 1 < kAnnotationChars) ++length;
    // Only texts of 78 characters or fewer get the mark; a 79-character text stays unmarked.
    if (length + 2 <= kAnnotationChars) StoreUnits(bytes, text, true);
}
