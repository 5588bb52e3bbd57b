// Finding the picture in a frame's bytes. Properties: the picture handed on
// lies inside the span, begins with a JPEG start of the kind asked for and
// holds at least kMinFrameBytes; trimmed, it ends at an end-of-image marker
// when the span has one after its start.
#include <vector>

#include "core/capture/frame_bytes.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool nul = in.ConsumeBool();
    const bool trim = in.ConsumeBool();
    const size_t filler = in.ConsumeIntegralInRange<size_t>(0, 1000);
    std::vector<uint8_t> span = in.ConsumeBytes<uint8_t>(in.remaining_bytes() / 2);
    span.insert(span.end(), filler, 0x55);
    const std::vector<uint8_t> tail = in.ConsumeRemainingBytes<uint8_t>();
    span.insert(span.end(), tail.begin(), tail.end());
    const ByteSpan bytes(span.data(), span.size());

    size_t offset = 0, length = 0;
    const JpegStartTest test = nul ? JpegStartTest::MarkerAndNul : JpegStartTest::Marker;
    if (!LocateFrameJpeg(bytes, test, trim, &offset, &length)) return 0;
    FUZZ_CHECK(offset <= span.size() && length <= span.size() - offset);
    FUZZ_CHECK(length >= 4 && span[offset] == 0xFF && span[offset + 1] == 0xD8 && span[offset + 2] == 0xFF);
    if (nul) FUZZ_CHECK(offset + 5 <= span.size() && span[offset + 4] == 0x00);
    FUZZ_CHECK(span.size() - offset >= kMinFrameBytes);
    FUZZ_CHECK(FindJpegMarker(bytes) <= offset);
    if (trim && offset + length < span.size()) FUZZ_CHECK(span[offset + length - 2] == 0xFF && span[offset + length - 1] == 0xD9);
    return 0;
}
