/*
 * Parses the head of an HTTP reply from raw received bytes. ParseReplyHead checks the HTTP/ prefix
 * and finds the empty line that ends the head within kMaxReplyHead bytes. It then validates the
 * status line, reads Transfer-Encoding, and reads Content-Length only when the body is not
 * chunked. Header names are matched without regard to case, and only at line starts. Every scan is
 * bounded by the head span, so partial data gives Incomplete rather than a read past the bytes
 * received.
 */
#include "core/capture/http_reply.h"

#include <string_view>

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// Lowers ASCII letters only, so the names passed in must already be lower case.
uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

bool NameAt(ByteSpan data, size_t at, std::string_view name) {
    if (at + name.size() > data.size()) return false;
    for (size_t k = 0; k < name.size(); ++k)
        if (Lower(data[at + k]) != static_cast<uint8_t>(name[k])) return false;
    return true;
}

// The value of the first header line named name (lower case), from after
// its colon to the line's end; false when there is none.
bool HeaderValue(ByteSpan head, std::string_view name, size_t* begin, size_t* end) {
    for (size_t line = 0; line < head.size();) {
        if (NameAt(head, line, name)) {
            size_t i = line + name.size();
            while (i < head.size() && IsBlank(head[i])) ++i;
            if (i < head.size() && head[i] == ':') {
                *begin = i + 1;
                size_t e = *begin;
                while (e < head.size() && head[e] != '\r' && head[e] != '\n') ++e;
                *end = e;
                return true;
            }
        }
        while (line < head.size() && head[line] != '\n') ++line;
        // Steps over the LF so the next match is tried at the start of the following line; a last
        // line without LF ends the loop at head.size().
        ++line;
    }
    return false;
}

ContentLength ParseValue(ByteSpan head, size_t i, size_t maxValue) {
    ContentLength invalid;
    invalid.field = LengthField::Invalid;
    while (i < head.size() && IsBlank(head[i])) ++i;
    size_t value = 0;
    size_t digits = 0;
    while (i < head.size() && IsDigit(head[i])) {
        const size_t digit = head[i] - '0';
        // Checked before the sum is formed, so it cannot wrap whatever the bound.
        if (value > (maxValue - digit) / 10 || digit > maxValue) return invalid;
        value = value * 10 + digit;
        ++digits;
        ++i;
    }
    while (i < head.size() && IsBlank(head[i])) ++i;
    // After optional blanks the number must be followed by CR or LF, so "12abc" or an empty value
    // is Invalid rather than a length.
    if (digits == 0 || i >= head.size() || (head[i] != '\r' && head[i] != '\n')) return invalid;
    ContentLength result;
    result.field = LengthField::Present;
    result.value = value;
    return result;
}

// Where the head ends: just past its first empty line, or 0 when none has
// arrived yet.
size_t HeadEnd(ByteSpan data) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\n') continue;
        // Accepts both a bare LF pair and LF CR LF. For "HTTP/1.0 200 OK\r\n\r\n", the LF at 16 is
        // followed by CR LF, giving 19.
        if (i + 1 < data.size() && data[i + 1] == '\n') return i + 2;
        if (i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n') return i + 3;
    }
    return 0;
}

// "HTTP/" digits "." digits, blanks, three digits, then a blank or the line end.
bool ParseStatusLine(ByteSpan head, int* status) {
    // Starts just after "HTTP/", which ParseReplyHead has already matched; each version part is
    // one to three digits.
    size_t i = 5;
    const auto digits = [&] {
        const size_t from = i;
        while (i < head.size() && IsDigit(head[i]) && i - from < 3) ++i;
        return i > from;
    };
    if (!digits() || i >= head.size() || head[i] != '.') return false;
    ++i;
    if (!digits() || i >= head.size() || !IsBlank(head[i])) return false;
    while (i < head.size() && IsBlank(head[i])) ++i;
    if (i + 3 > head.size() || !IsDigit(head[i]) || !IsDigit(head[i + 1]) || !IsDigit(head[i + 2])) return false;
    const int code = (head[i] - '0') * 100 + (head[i + 1] - '0') * 10 + (head[i + 2] - '0');
    i += 3;
    if (i < head.size() && !IsBlank(head[i]) && head[i] != '\r' && head[i] != '\n') return false;
    // Codes 000 to 099 are rejected, and the three-digit form caps codes at 999.
    if (code < 100) return false;
    *status = code;
    return true;
}

// The codings of a Transfer-Encoding value, in the order applied: the body
// is readable only when the last is "chunked" and no other than "identity"
// precedes it.
void ReadCodings(ByteSpan head, size_t begin, size_t end, ReplyHead* out) {
    bool any = false, chunkedLast = false, other = false;
    size_t i = begin;
    while (i < end) {
        while (i < end && (IsBlank(head[i]) || head[i] == ',')) ++i;
        const size_t from = i;
        while (i < end && head[i] != ',' && !IsBlank(head[i]) && head[i] != ';') ++i;
        const ByteSpan token = head.subspan(from, i - from);
        while (i < end && head[i] != ',') ++i;  // parameters of a coding
        if (token.empty()) continue;
        // Any token after chunked makes the body unreadable, even when that token is chunked
        // again.
        if (chunkedLast) other = true;  // a coding after "chunked"
        any = true;
        chunkedLast = token.size() == 7 && NameAt(token, 0, "chunked");
        if (!chunkedLast && !(token.size() == 8 && NameAt(token, 0, "identity"))) other = true;
    }
    // For example, "identity, chunked" gives chunked, while "gzip, chunked" and "chunked, gzip"
    // give unknownCoding. A blank value sets neither.
    out->chunked = any && chunkedLast && !other;
    out->unknownCoding = any && !out->chunked && other;
}

}  // namespace

ContentLength ParseContentLength(ByteSpan head, size_t maxValue) {
    static constexpr std::string_view kName = "content-length";
    for (size_t line = 0; line < head.size();) {
        if (NameAt(head, line, kName)) {
            size_t i = line + kName.size();
            while (i < head.size() && IsBlank(head[i])) ++i;
            if (i < head.size() && head[i] == ':') return ParseValue(head, i + 1, maxValue);
        }
        while (line < head.size() && head[line] != '\n') ++line;
        ++line;
    }
    return ContentLength{};
}

HeadState ParseReplyHead(ByteSpan data, size_t maxContentLength, ReplyHead* out) {
    static constexpr std::string_view kHttp = "HTTP/";
    // Compares only the bytes received so far, so a head that has only begun to arrive is not
    // called NotHttp.
    const size_t prefix = data.size() < kHttp.size() ? data.size() : kHttp.size();
    for (size_t k = 0; k < prefix; ++k)
        if (data[k] != static_cast<uint8_t>(kHttp[k])) return HeadState::NotHttp;
    const size_t end = HeadEnd(data.first(data.size() < kMaxReplyHead ? data.size() : kMaxReplyHead));
    // With no empty line in the first kMaxReplyHead bytes, the head is Invalid once that many
    // bytes have arrived and Incomplete before then.
    if (end == 0) return data.size() >= kMaxReplyHead ? HeadState::Invalid : HeadState::Incomplete;
    const ByteSpan head = data.first(end);
    ReplyHead r;
    r.length = end;
    if (!ParseStatusLine(head, &r.status)) return HeadState::Invalid;
    size_t begin = 0, valueEnd = 0;
    if (HeaderValue(head, "transfer-encoding", &begin, &valueEnd)) ReadCodings(head, begin, valueEnd, &r);
    // With chunked framing any Content-Length is ignored, and contentLength keeps its default.
    if (!r.chunked) r.contentLength = ParseContentLength(head, maxContentLength);
    *out = r;
    return HeadState::Complete;
}
