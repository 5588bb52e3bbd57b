/*
 * Maps camera types to frame separators, reads a boundary from a reply header or from a body's
 * first delimiter line, and finds frame ends in a buffer that grows between receives.
 * SeparatorForType, ParseReplyBoundary and FindBodyBoundary produce FrameSeparator values, and
 * ScannerForReply combines them into a PushFrameScanner. Scan is called on the whole buffer after
 * each receive and remembers in scanned_ how far it has already looked. A learning scanner asks
 * FindBodyBoundary on each Scan until it gets a firm answer, and a newly learned second separator
 * restarts the search from the buffer's front. Callers must call Reset whenever the buffer is
 * refilled from its start.
 */
#include "core/capture/push_frames.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/capture/type_list.h"

namespace {

// Copies text into a Boundary separator, cut to kMaxSeparatorLength bytes. The bytes carry no
// terminator, so length alone bounds the pattern.
FrameSeparator TextSeparator(std::string_view text) {
    FrameSeparator s;
    s.mode = FrameEndMode::Boundary;
    s.length = text.size() < kMaxSeparatorLength ? text.size() : kMaxSeparatorLength;
    std::memcpy(s.bytes, text.data(), s.length);
    return s;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// Folds only ASCII capitals, by adding 32: 'B' (66) becomes 'b' (98). Every other byte, including
// those above 0x7F, passes unchanged.
uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Case-blind search of an ASCII needle.
size_t FindText(ByteSpan data, std::string_view needle, size_t from) {
    // An empty needle never matches, and one longer than data cannot. A from too close to the end
    // makes the loop below run zero times.
    if (needle.empty() || needle.size() > data.size()) return kNotFound;
    for (size_t i = from; i + needle.size() <= data.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && Lower(data[i + k]) == Lower(static_cast<uint8_t>(needle[k]))) ++k;
        if (k == needle.size()) return i;
    }
    return kNotFound;
}

}  // namespace

FrameSeparator SeparatorForType(int cameraType) {
    if (TypeIn(cameraType, {22, 26, 67, 68})) return TextSeparator("--MOBOTIX_Fast_Serverpush");
    if (TypeIn(cameraType, {36, 37, 38, 39, 41})) return TextSeparator("--ImageSeparator");
    if (TypeIn(cameraType, {250, 253})) return TextSeparator("---nessy2jpegboundary");
    // These types use the five JPEG-start bytes as a literal Boundary pattern. Unlike JpegStart
    // mode, only this exact fourth byte matches.
    if (TypeIn(cameraType, {62, 110, 111})) return TextSeparator(std::string_view("\xFF\xD8\xFF\xE0\x00", 5));
    // Types 400 to 402 are in none of the lists above, so they land here and cut at JPEG starts
    // until a reply names a boundary.
    if (TypeIn(cameraType, {35, 55, 63, 64, 65, 66, 69, 70, 71, 130, 131, 132, 133, 155, 198, 199, 220, 221,
                           222, 223, 280, 300, 301, 370, 371}) ||
        SeparatorFromReply(cameraType)) {
        // JpegStart leaves bytes and length empty. PatternLength counts such a separator as 5
        // bytes.
        FrameSeparator s;
        s.mode = FrameEndMode::JpegStart;
        return s;
    }
    // 27 to 32 and every other code.
    return TextSeparator("--myboundary");
}

bool SeparatorFromReply(int cameraType) { return cameraType >= 400 && cameraType <= 402; }

// Takes the first case-blind "boundary" that reads as a parameter followed by '='. A malformed
// value there returns false at once; later occurrences are not tried.
bool ParseReplyBoundary(ByteSpan reply, FrameSeparator* out) {
    // Only the reply's header counts; a picture may follow it.
    size_t headerEnd = FindBytes(reply, ByteSpan(reinterpret_cast<const uint8_t*>("\r\n\r\n"), 4));
    // With no blank line, the whole reply counts as header, so a header cut short still yields its
    // boundary.
    if (headerEnd == kNotFound) headerEnd = reply.size();
    const ByteSpan header = reply.first(headerEnd);
    for (size_t at = FindText(header, "boundary", 0); at != kNotFound; at = FindText(header, "boundary", at + 1)) {
        // A parameter name: after ';', a blank or the start, and followed by '='.
        if (at > 0 && header[at - 1] != ';' && !IsBlank(header[at - 1])) continue;
        // Steps past the 8 letters of "boundary".
        size_t i = at + 8;
        while (i < header.size() && IsBlank(header[i])) ++i;
        // A "boundary" with no '=' after optional blanks is a plain word, so the search moves on
        // to the next occurrence.
        if (i >= header.size() || header[i] != '=') continue;
        ++i;
        while (i < header.size() && IsBlank(header[i])) ++i;
        size_t begin = i, end;
        if (i < header.size() && header[i] == '"') {
            begin = ++i;
            while (i < header.size() && header[i] != '"' && header[i] != '\r' && header[i] != '\n') ++i;
            // A quote that is not closed before the line ends names nothing.
            if (i >= header.size() || header[i] != '"') return false;  // unterminated quote
            end = i;
        } else {
            // An unquoted value ends at ';', a line break, a blank or a NUL.
            while (i < header.size() && header[i] != ';' && header[i] != '\r' && header[i] != '\n' &&
                   !IsBlank(header[i]) && header[i] != 0)
                ++i;
            end = i;
        }
        // A value that already starts with "--" loses those two dashes, so the prefix added below
        // is not doubled: "--abc" and "abc" both give "--abc". A value of just "--" becomes empty
        // and fails on the next check.
        if (end - begin >= 2 && header[begin] == '-' && header[begin + 1] == '-') begin += 2;
        // An empty value, as in "boundary=" followed by a line break, names nothing.
        if (end <= begin) return false;
        FrameSeparator s;
        s.mode = FrameEndMode::Boundary;
        s.bytes[0] = '-';
        s.bytes[1] = '-';
        s.length = 2;
        // The name is cut to kMaxSeparatorLength - 2 bytes, so that with "--" added the separator
        // never exceeds kMaxSeparatorLength. A 300-byte name gives length 179.
        const size_t take = end - begin < kMaxSeparatorLength - 2 ? end - begin : kMaxSeparatorLength - 2;
        std::memcpy(s.bytes + 2, header.data() + begin, take);
        s.length += take;
        *out = s;
        return true;
    }
    return false;
}

BodyBoundary FindBodyBoundary(ByteSpan body, FrameSeparator* out) {
    // No line from the first JPEG start on counts: the delimiter comes
    // before the part it leads.
    const size_t jpeg = FindJpegMarker(body.first(std::min(body.size(), kBodyBoundaryReach + 2)));
    const size_t reach = std::min(jpeg, kBodyBoundaryReach);
    size_t line = 0;
    for (;;) {
        // A line that starts at or past the reach (or past the first JPEG marker) ends the search
        // for good. This keeps a None answer fixed however many bytes arrive later.
        if (line >= reach) return BodyBoundary::None;
        // Below the reach but out of bytes: later data may still bring the line.
        if (line >= body.size()) return BodyBoundary::Unknown;
        // A delimiter line ends within a separator's length.
        const size_t endLimit = line + kMaxSeparatorLength;
        size_t end = line;
        bool printable = true;
        // Stops at a line break, at the buffer's end, or after kMaxSeparatorLength bytes. Along
        // the way it notes any byte outside 0x20 to 0x7E.
        while (end < body.size() && end < endLimit && body[end] != '\r' && body[end] != '\n') {
            printable = printable && body[end] >= 0x20 && body[end] < 0x7F;
            ++end;
        }
        // The buffer ends mid-line before the length limit, so more bytes could complete a
        // delimiter.
        if (end == body.size() && end < endLimit) return BodyBoundary::Unknown;  // the line goes on
        // A line that reaches endLimit is too long to be a separator and is passed over.
        if (end < endLimit && printable) {
            size_t textEnd = end;
            while (textEnd > line && IsBlank(body[textEnd - 1])) --textEnd;
            // More than two characters are required, so a line of "--" alone is no delimiter.
            if (textEnd - line > 2 && body[line] == '-' && body[line + 1] == '-') {
                FrameSeparator s;
                s.mode = FrameEndMode::Boundary;
                s.length = textEnd - line;
                std::memcpy(s.bytes, body.data() + line, s.length);
                *out = s;
                return BodyBoundary::Found;
            }
        }
        // Past this line's line break to the next line.
        while (end < body.size() && body[end] != '\n') ++end;
        // The next line break has not arrived. If the buffer already reaches the reach, no later
        // line can count, so the answer is None. For example, 1034 bytes of 'x' give None.
        if (end == body.size()) return end >= reach ? BodyBoundary::None : BodyBoundary::Unknown;
        line = end + 1;
    }
}

namespace {

// A JpegStart separator stores no bytes. 5 is the length of the start that FindJpegStart matches,
// and Scan uses it to size its back-up.
size_t PatternLength(const FrameSeparator& s) { return s.mode == FrameEndMode::JpegStart ? 5 : s.length; }

size_t FindSeparator(ByteSpan data, const FrameSeparator& s, size_t from) {
    return s.mode == FrameEndMode::JpegStart ? FindJpegStart(data, from) : FindBytes(data, s.Pattern(), from);
}

// Compares only the first length bytes, so stale bytes past length do not matter.
bool SameSeparator(const FrameSeparator& a, const FrameSeparator& b) {
    return a.mode == b.mode && a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

}  // namespace

size_t PushFrameScanner::Scan(ByteSpan data) {
    if (learning_) {
        FrameSeparator body;
        const BodyBoundary found = FindBodyBoundary(data, &body);
        // Learning stops on Found or None, which FindBodyBoundary never revises for the same body.
        // On Unknown, the next Scan tries again with more bytes.
        if (found != BodyBoundary::Unknown) learning_ = false;
        // A learned delimiter equal to the fixed separator would only duplicate it, so no second
        // separator is set.
        if (found == BodyBoundary::Found && !SameSeparator(body, separator_)) {
            also_ = body;
            hasAlso_ = true;
            // What was scanned before is looked at again for it.
            scanned_ = 0;
        }
    }
    // The back-up uses the longer of the two separators, so either one is seen whole.
    size_t patternLength = PatternLength(separator_);
    if (hasAlso_ && also_.length > patternLength) patternLength = also_.length;
    // No pattern to search for.
    if (patternLength == 0) return kNotFound;
    // Back up by one byte less than a separator, so one that straddles the
    // previous scan's end is seen whole now.
    size_t from = scanned_ >= patternLength - 1 ? scanned_ - (patternLength - 1) : 0;
    // Example: scanned_ 1000 and the 12-byte "--myboundary" give 989, which is then raised to
    // 1501.
    if (from < kMinFrameEnd) from = kMinFrameEnd;
    // Recorded before searching, so the next Scan resumes from this buffer's end whether or not an
    // end is found now.
    scanned_ = data.size();
    if (from >= data.size()) return kNotFound;
    // A length of zero is possible here only for an empty Boundary separator. The named one then
    // decides alone.
    size_t end = PatternLength(separator_) ? FindSeparator(data, separator_, from) : kNotFound;
    if (hasAlso_) {
        // Only hits that begin before the first separator's matter. A named
        // boundary counts at the start of a line only (a multipart delimiter
        // follows a line break), so a short one is not found inside a
        // picture's bytes.
        const size_t limit = end == kNotFound ? data.size() : std::min(data.size(), end + also_.length - 1);
        // The limit lets a named delimiter that starts just before the first separator's hit still
        // fit whole. With end 2500 and a 4-byte delimiter, the limit is 2503, so hits up to 2499
        // are in reach.
        const ByteSpan before = data.first(limit);
        for (size_t at = FindBytes(before, also_.Pattern(), from); at != kNotFound;
             at = FindBytes(before, also_.Pattern(), at + 1)) {
            // Hits arrive in order, so the first one that follows a line feed wins.
            if (at > 0 && before[at - 1] == '\n') {
                // The end is the delimiter's first byte, not the line feed before it: "\n--a" at
                // 3000 gives 3001.
                end = at;
                break;
            }
        }
    }
    return end;
}

PushFrameScanner ScannerForReply(int cameraType, const FrameSeparator* named) {
    // Types that take their separator from the reply use the named boundary alone, or JPEG-start
    // mode when the reply names none.
    if (SeparatorFromReply(cameraType)) return PushFrameScanner(named ? *named : SeparatorForType(cameraType));
    const FrameSeparator own = SeparatorForType(cameraType);
    // JPEG-start types, 110 and 111 ignore any named boundary and never learn one from the body.
    if (own.mode == FrameEndMode::JpegStart || TypeIn(cameraType, {110, 111})) return PushFrameScanner(own);
    if (!named) {
        PushFrameScanner scanner(own);
        // The header names nothing, so the body's first delimiter line may supply the second
        // separator.
        scanner.LearnBoundaryFromBody();
        return scanner;
    }
    if (SameSeparator(own, *named)) return PushFrameScanner(own);
    // The two-separator constructor sets hasAlso_ only for a named Boundary with a nonzero length.
    return PushFrameScanner(own, *named);
}
