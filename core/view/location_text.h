// The text over CameraRecord.location: a camera's name as ANSI text within
// the field's 80 bytes (the records of cameras, recordings and the
// snapshots views take), or the picture utility's annotation of a picture,
// UTF-16 text over those 80 bytes and the 80 after them. A picture's
// settings trailer may hold either; every reader shows it whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/view/camera_record.h"

// The annotation: UTF-16 text of up to 79 characters and its terminator
// over CameraRecord.location and the 80 record bytes after it.
constexpr size_t kAnnotationChars = 80;  // with the terminator
constexpr size_t kAnnotationOffset = offsetof(CameraRecord, location);
constexpr size_t kAnnotationBytes = kAnnotationChars * 2;
static_assert(kAnnotationOffset == 720, "annotation starts at location");
static_assert(offsetof(CameraRecord, annotationTail) == kAnnotationOffset + 80, "annotation runs on");
static_assert(kAnnotationOffset + kAnnotationBytes == offsetof(CameraRecord, unnamed880), "annotation ends at 880");

// The text over `location` is either this annotation or, in the record of
// a snapshot that a view took, the camera's name as ANSI text within the
// 80 bytes of `location`. The annotation reads as UTF-16 when its first
// unit is the byte-order mark U+FEFF, when its first byte pair holds a
// character of Latin-1 (or nothing), or when no zero byte lies within
// `location`'s 80 bytes; any other text is the ANSI name.
constexpr size_t kLocationBytes = 80;
bool AnnotationIsWide(const CameraRecord& record);

// Copies the UTF-16 annotation (at most 79 characters, always terminated,
// without a leading byte-order mark) into out[kAnnotationChars]; returns
// its length.
size_t ReadAnnotation(const CameraRecord& record, wchar_t* out);
// Copies the ANSI text over `location` (at most 79 bytes, always
// terminated) into out[kAnnotationChars]; returns its length.
size_t ReadAnsiLocation(const CameraRecord& record, char* out);
// Stores up to 79 characters of text and a terminator; the rest of the
// 160 bytes is zeroed, no byte past them is touched. A text that would
// read as ANSI is stored after a byte-order mark (up to 78 characters
// then), so that it always reads back as stored.
void WriteAnnotation(CameraRecord* record, const wchar_t* text);
