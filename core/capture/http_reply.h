// The head of a camera's HTTP reply: status line, Content-Length and
// Transfer-Encoding. Everything here works on byte spans.
#pragma once

#include <cstddef>

#include "core/capture/frame_bytes.h"

// How far into a reply its picture must have started: a reply whose first
// this many bytes hold no JPEG start has none. A reply head longer than this
// is not taken either.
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

enum class HeadState {
    NotHttp,     // the bytes do not begin with "HTTP/": no head, all body
    Incomplete,  // the head has not ended yet
    Complete,
    Invalid,     // a malformed status line, or a head longer than kMaxReplyHead
};

struct ReplyHead {
    size_t length = 0;         // bytes of the head, its closing empty line included
    int status = 0;            // the status code, 100..999
    bool chunked = false;      // the body comes in chunks
    bool unknownCoding = false;  // a transfer coding other than chunked: unreadable
    ContentLength contentLength;  // not looked at when chunked
};

// Parses the head at the start of data. The head ends at the first empty
// line (CR LF or a bare LF line break). The status line is "HTTP/" with a
// version, blanks, and a three-digit code.
HeadState ParseReplyHead(ByteSpan data, size_t maxContentLength, ReplyHead* out);

inline bool StatusIsSuccess(int status) { return status >= 200 && status <= 299; }
// The camera turned the account down (none given, or a wrong one).
inline bool StatusRefusesAccount(int status) { return status == 401 || status == 403; }
