// Server-push framing: the boundary a reply names (or, when it names none,
// the body's first delimiter line) and the scanner that cuts the stream into
// frames. Properties: a frame end is a real separator (or JPEG start) past
// the frame's own start, the first one there is; the stream received in any
// pieces ends its frame where the whole stream does; and the boundary of the
// body, once a part of it tells, is that of the whole body.
#include <cstring>
#include <vector>

#include "core/capture/frame_bytes.h"
#include "core/capture/push_frames.h"
#include "fuzz/support/fuzz_check.h"

namespace {

bool SeparatorAt(ByteSpan data, size_t at, const FrameSeparator& s) {
    if (s.mode == FrameEndMode::JpegStart)
        return at + 5 <= data.size() && data[at] == 0xFF && data[at + 1] == 0xD8 && data[at + 2] == 0xFF &&
               data[at + 4] == 0x00;
    return s.length > 0 && at + s.length <= data.size() && std::memcmp(data.data() + at, s.bytes, s.length) == 0;
}

// The first frame end of the whole stream, found plainly.
size_t FirstEnd(ByteSpan data, const FrameSeparator& own, const FrameSeparator* also) {
    for (size_t at = kMinFrameEnd; at < data.size(); ++at) {
        if (SeparatorAt(data, at, own)) return at;
        if (also && data[at - 1] == '\n' && SeparatorAt(data, at, *also)) return at;
    }
    return kNotFound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int type = in.ConsumeIntegralInRange<int>(0, 420);
    // A reply head that may name a boundary, then the stream.
    const std::string reply = in.ConsumeRandomLengthString(512);
    const ByteSpan replyBytes(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    FrameSeparator named;
    const bool found = ParseReplyBoundary(replyBytes, &named);
    if (found) {
        FUZZ_CHECK(named.mode == FrameEndMode::Boundary);
        FUZZ_CHECK(named.length > 2 && named.length <= kMaxSeparatorLength);
        FUZZ_CHECK(named.bytes[0] == '-' && named.bytes[1] == '-');
        // The boundary's text comes from the reply.
        FUZZ_CHECK(FindBytes(replyBytes, ByteSpan(named.bytes + 2, named.length - 2)) != kNotFound);
    }

    // Pieces the stream arrives in, then the stream; a repeated prefix makes
    // long frames (past kMinFrameEnd) cheap to reach.
    std::vector<size_t> pieces;
    const size_t pieceCount = in.ConsumeIntegralInRange<size_t>(1, 24);
    for (size_t i = 0; i < pieceCount; ++i) pieces.push_back(in.ConsumeIntegralInRange<size_t>(1, 3000));
    const size_t filler = in.ConsumeIntegralInRange<size_t>(0, 2000);
    std::vector<uint8_t> stream(filler, 'x');
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    stream.insert(stream.end(), rest.begin(), rest.end());
    const ByteSpan whole(stream.data(), stream.size());

    PushFrameScanner scanner = ScannerForReply(type, found ? &named : nullptr);
    PushFrameScanner wholeScanner = scanner;
    const size_t atOnce = wholeScanner.Scan(whole);

    // The body's delimiter line: a property of its own, and the second
    // separator of a reply that names none.
    FrameSeparator body;
    const BodyBoundary bodyFound = FindBodyBoundary(whole, &body);
    FUZZ_CHECK(bodyFound != BodyBoundary::Unknown || stream.size() < kBodyBoundaryReach + kMaxSeparatorLength);
    if (bodyFound == BodyBoundary::Found) {
        FUZZ_CHECK(body.mode == FrameEndMode::Boundary);
        FUZZ_CHECK(body.length > 2 && body.length < kMaxSeparatorLength);
        FUZZ_CHECK(body.bytes[0] == '-' && body.bytes[1] == '-');
        // It is a whole line of the body, bar trailing blanks.
        bool line = false;
        for (size_t at = FindBytes(whole, body.Pattern()); at != kNotFound && at < kBodyBoundaryReach && !line;
             at = FindBytes(whole, body.Pattern(), at + 1)) {
            const size_t after = at + body.length;
            line = (at == 0 || whole[at - 1] == '\n') && after < whole.size() &&
                   (whole[after] == '\r' || whole[after] == '\n' || whole[after] == ' ' || whole[after] == '\t');
        }
        FUZZ_CHECK(line);
    }

    // The separators the scanner was given, for the plain search.
    const FrameSeparator own = SeparatorFromReply(type) ? (found ? named : SeparatorForType(type)) : SeparatorForType(type);
    const bool mayHaveAlso = !SeparatorFromReply(type) && own.mode == FrameEndMode::Boundary && !(type == 110 || type == 111);
    const FrameSeparator* also = nullptr;
    if (mayHaveAlso && found) also = &named;
    if (mayHaveAlso && !found && bodyFound == BodyBoundary::Found) also = &body;
    if (also && own.length == also->length && std::memcmp(own.bytes, also->bytes, own.length) == 0) also = nullptr;
    const size_t expected = FirstEnd(whole, own, also);
    FUZZ_CHECK(atOnce == expected);

    size_t filled = 0, end = kNotFound;
    for (size_t i = 0; end == kNotFound && filled < stream.size(); i = (i + 1) % pieces.size()) {
        filled = std::min(stream.size(), filled + pieces[i]);
        end = scanner.Scan(whole.first(filled));
        // A part of the body that tells its boundary tells the whole's.
        FrameSeparator part;
        const BodyBoundary partFound = FindBodyBoundary(whole.first(filled), &part);
        if (partFound != BodyBoundary::Unknown) FUZZ_CHECK(partFound == bodyFound);
        if (partFound == BodyBoundary::Found)
            FUZZ_CHECK(part.length == body.length && std::memcmp(part.bytes, body.bytes, body.length) == 0);
    }
    FUZZ_CHECK(end == atOnce);
    if (end != kNotFound) FUZZ_CHECK(end >= kMinFrameEnd && end < stream.size());
    return 0;
}
