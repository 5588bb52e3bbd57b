// Base64 of the camera store's accounts and addresses. Properties: any text
// decodes into its buffer, terminated; a text of up to 75 bytes encodes and
// decodes back to itself; cut outputs stay inside their buffers.
#include <cstring>
#include <string>
#include <vector>

#include "core/view/base64.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t outSize = in.ConsumeIntegralInRange<size_t>(1, kBase64EncodedSize);
    const std::string text = in.ConsumeRemainingBytesAsString();

    std::vector<char> out(outSize);
    const size_t decoded = DecodeBase64Text(text.data(), text.size(), out.data(), out.size());
    FUZZ_CHECK(decoded < out.size() && out[decoded] == '\0');
    std::vector<char> encodedCut(outSize);
    const size_t cut = EncodeBase64Text(text.data(), text.size(), encodedCut.data(), encodedCut.size());
    FUZZ_CHECK(cut < encodedCut.size() && encodedCut[cut] == '\0' && cut % 4 == 0);

    char encoded[kBase64EncodedSize];
    const size_t n = EncodeBase64Text(text.data(), text.size(), encoded, sizeof encoded);
    FUZZ_CHECK(n == (std::min(text.size(), kBase64MaxText) + 2) / 3 * 4 && std::strlen(encoded) == n);
    if (text.size() <= kBase64DecodedSize - 1) {
        char back[kBase64DecodedSize];
        const size_t m = DecodeBase64Text(encoded, n, back, sizeof back);
        FUZZ_CHECK(m == text.size() && std::memcmp(back, text.data(), m) == 0);
    }
    // The exported forms, on a terminated text.
    const std::string terminated(text.c_str());
    char e[kBase64EncodedSize], d[kBase64DecodedSize];
    FUZZ_CHECK(EncodeBase64(terminated.c_str(), e) == e);
    FUZZ_CHECK(DecodeBase64(terminated.c_str(), d) == d && std::strlen(d) < sizeof d);
    return 0;
}
