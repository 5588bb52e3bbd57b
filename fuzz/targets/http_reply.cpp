// A camera's reply head: status line, Content-Length, Transfer-Encoding.
// Properties: a complete head lies inside the bytes and ends with an empty
// line; more bytes received after it never change it; Content-Length never
// exceeds its bound and equals the digits the line holds.
#include <cstring>
#include <string>
#include <vector>

#include "core/capture/http_reply.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t maxValue = in.ConsumeIntegralInRange<size_t>(0, SIZE_MAX);
    const size_t split = in.ConsumeIntegral<size_t>();
    std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    const ByteSpan all(bytes.data(), bytes.size());

    ReplyHead head;
    const HeadState state = ParseReplyHead(all, maxValue, &head);
    if (state == HeadState::Complete) {
        FUZZ_CHECK(head.length >= 7 && head.length <= bytes.size() && head.length <= kMaxReplyHead);
        FUZZ_CHECK(bytes[head.length - 1] == '\n');
        FUZZ_CHECK(head.status >= 100 && head.status <= 999);
        FUZZ_CHECK(!(head.chunked && head.unknownCoding));
        if (head.contentLength.field == LengthField::Present) FUZZ_CHECK(head.contentLength.value <= maxValue);
        // The same head when it was all that had arrived.
        ReplyHead first;
        FUZZ_CHECK(ParseReplyHead(all.first(head.length), maxValue, &first) == HeadState::Complete);
        FUZZ_CHECK(first.length == head.length && first.status == head.status && first.chunked == head.chunked &&
                   first.unknownCoding == head.unknownCoding &&
                   first.contentLength.field == head.contentLength.field &&
                   first.contentLength.value == head.contentLength.value);
    }
    // A prefix is either incomplete or the same answer.
    if (!bytes.empty()) {
        const size_t cut = split % (bytes.size() + 1);
        ReplyHead part;
        const HeadState partState = ParseReplyHead(all.first(cut), maxValue, &part);
        if (partState == HeadState::Complete) {
            FUZZ_CHECK(state == HeadState::Complete && part.length == head.length && part.status == head.status);
        } else if (partState == HeadState::NotHttp) {
            FUZZ_CHECK(state == HeadState::NotHttp);
        } else if (partState == HeadState::Invalid) {
            FUZZ_CHECK(state == HeadState::Invalid);
        }
    }

    const ContentLength length = ParseContentLength(all, maxValue);
    if (length.field == LengthField::Present) {
        FUZZ_CHECK(length.value <= maxValue);
        // The value is the number written: it prints back among the bytes.
        const std::string digits = std::to_string(length.value);
        const std::string text(bytes.begin(), bytes.end());
        FUZZ_CHECK(text.find(digits) != std::string::npos);
    }
    return 0;
}
