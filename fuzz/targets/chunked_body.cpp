// Chunked de-framing. Properties: the body decoded in place from the stream
// cut into any pieces equals the body decoded from the whole stream (the
// same bytes, the same outcome at the same input position); it never holds
// more bytes than were read; and a body made by a chunked encoder decodes
// back to its bytes.
#include <cstring>
#include <string>
#include <vector>

#include "core/capture/chunked_body.h"
#include "fuzz/support/fuzz_check.h"

namespace {

struct Decoded {
    std::vector<uint8_t> body;
    ChunkedDecoder::Result result = ChunkedDecoder::Result::More;
    size_t consumed = 0;  // input bytes used in all
};

// Feeds stream in the given pieces (cycled), each decoded in place in its
// own buffer of exactly its size, as the capture loop does.
Decoded DecodePieces(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieces) {
    Decoded d;
    ChunkedDecoder decoder;
    size_t at = 0, k = 0;
    while (at < stream.size()) {
        const size_t n = std::min(stream.size() - at, pieces[k++ % pieces.size()]);
        std::vector<uint8_t> buffer(stream.begin() + at, stream.begin() + at + n);
        size_t produced = 0, consumed = 0;
        d.result = decoder.Decode(buffer.data(), n, buffer.data(), &produced, &consumed);
        FUZZ_CHECK(consumed <= n);
        FUZZ_CHECK(produced <= consumed);
        d.body.insert(d.body.end(), buffer.begin(), buffer.begin() + produced);
        d.consumed += consumed;
        at += n;
        if (d.result != ChunkedDecoder::Result::More) break;
        FUZZ_CHECK(consumed == n);
    }
    FUZZ_CHECK(decoder.Ended() == (d.result == ChunkedDecoder::Result::End));
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool encode = in.ConsumeBool();
    std::vector<size_t> pieces;
    const size_t pieceCount = in.ConsumeIntegralInRange<size_t>(1, 8);
    for (size_t i = 0; i < pieceCount; ++i) pieces.push_back(in.ConsumeIntegralInRange<size_t>(1, 64));

    if (encode) {
        // A well-formed body of random chunks decodes back whole.
        std::vector<uint8_t> body, stream;
        while (in.remaining_bytes() > 0) {
            const std::vector<uint8_t> chunk = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 300));
            if (chunk.empty()) break;
            char line[32];
            std::snprintf(line, sizeof line, in.ConsumeBool() ? "%zx\r\n" : "%zX;ext=1\r\n", chunk.size());
            stream.insert(stream.end(), line, line + std::strlen(line));
            stream.insert(stream.end(), chunk.begin(), chunk.end());
            stream.push_back('\r');
            stream.push_back('\n');
            body.insert(body.end(), chunk.begin(), chunk.end());
        }
        static const char kEnd[] = "0\r\nX-Trailer: 1\r\n\r\nnext";
        stream.insert(stream.end(), kEnd, kEnd + sizeof kEnd - 1);
        const Decoded d = DecodePieces(stream, pieces);
        FUZZ_CHECK(d.result == ChunkedDecoder::Result::End);
        FUZZ_CHECK(d.body == body);
        FUZZ_CHECK(d.consumed == stream.size() - 4);  // "next" belongs to no body
        return 0;
    }

    const std::vector<uint8_t> stream = in.ConsumeRemainingBytes<uint8_t>();
    const Decoded whole = DecodePieces(stream, {stream.size() ? stream.size() : 1});
    const Decoded cut = DecodePieces(stream, pieces);
    FUZZ_CHECK(whole.result == cut.result);
    FUZZ_CHECK(whole.body == cut.body);
    if (whole.result == ChunkedDecoder::Result::End) FUZZ_CHECK(whole.consumed == cut.consumed);
    return 0;
}
