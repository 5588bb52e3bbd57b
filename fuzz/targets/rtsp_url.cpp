// The address an RTSP stream is opened with. Properties: the result fits its
// buffer, terminated; its host is the resolved address; the account goes in
// percent-encoded (so it cannot change the host, port or path); the path
// and query are the camera's own.
#include <cstring>
#include <string>
#include <vector>

#include "core/rtsp/rtsp_url.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t outSize = in.ConsumeIntegralInRange<size_t>(0, 600);
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                  in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>());
    // The texts come from record fields: C strings.
    const std::string user = in.ConsumeRandomLengthString(40).c_str();
    const std::string password = in.ConsumeRandomLengthString(40).c_str();
    const std::string url = in.ConsumeRemainingBytesAsString().c_str();

    std::string_view host;
    if (RtspUrlHost(url, &host)) {
        FUZZ_CHECK(!host.empty() && host.data() >= url.data() && host.data() + host.size() <= url.data() + url.size());
        FUZZ_CHECK(host.find_first_of(":@/?#") == std::string_view::npos);
    }

    std::vector<char> out(outSize ? outSize : 1);
    const size_t n = BuildRtspOpenUrl(url, dotted, user, password, out.data(), outSize);
    if (n == 0) return 0;
    FUZZ_CHECK(host.size() > 0);  // only an address with a host is built on
    FUZZ_CHECK(n < outSize && out[n] == '\0' && std::strlen(out.data()) == n);
    const std::string_view result(out.data(), n);
    std::string_view builtHost;
    FUZZ_CHECK(RtspUrlHost(result, &builtHost) && builtHost == dotted);
    const std::string_view tail = std::string_view(url).substr(static_cast<size_t>(host.data() - url.data()) + host.size());
    FUZZ_CHECK(result.size() >= tail.size() && result.substr(result.size() - tail.size()) == tail);
    if (!user.empty()) {
        const size_t at = result.find('@');
        FUZZ_CHECK(at != std::string_view::npos && result.find_first_of("/?#", 7) > at);
        const std::string_view account = result.substr(7, at - 7);
        FUZZ_CHECK(std::count(account.begin(), account.end(), ':') == 1);
    }
    return 0;
}
