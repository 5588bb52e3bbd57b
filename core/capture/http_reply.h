// The header of a one-picture reply.
#pragma once

#include <cstddef>

#include "core/capture/frame_bytes.h"

// How far into a reply its picture must have started: a reply whose first
// this many bytes hold no JPEG start has none.
constexpr size_t kMaxReplyHead = 16384;

enum class LengthField {
    Missing,  // no Content-Length line
    Invalid,  // a line whose value is no plain decimal number within the limit
    Present,
};

struct ContentLength {
    LengthField field = LengthField::Missing;
    size_t value = 0;
};

// Reads the body length from the header lines in head (the reply's bytes
// before its picture). The header name is matched at the start of a line in
// any case; its value must be decimal digits only (blanks around them
// allowed), no sign, ending at the line's end, and at most maxValue.
ContentLength ParseContentLength(ByteSpan head, size_t maxValue);
