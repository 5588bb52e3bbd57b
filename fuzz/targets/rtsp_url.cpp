// The address an RTSP stream is opened with. Properties: the result fits its
// buffer, terminated; its host is the resolved address; the account goes in
// percent-encoded (so it cannot change the host, port or path); the path
// and query are the camera's own. A camera's redirect address: without its
// account it names no account and the same host and authority; the
// authority holds no account and always a port. A reply line: a status is
// three digits, a length is what its digits say (or the largest value).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/rtsp/rtsp_url.h"
#include "fuzz/support/fuzz_check.h"

namespace {

void CheckRedirectAddress(const std::string& url, size_t outSize) {
    std::vector<char> authority(outSize ? outSize : 1);
    if (RtspUrlAuthority(url, authority.data(), outSize)) {
        const std::string_view a(authority.data());
        FUZZ_CHECK(a.size() < outSize && a.find('@') == std::string_view::npos && a.find(':') != std::string_view::npos);
        for (char c : a) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    } else if (outSize) {
        FUZZ_CHECK(authority[0] == '\0');
    }
    std::vector<char> bare(outSize ? outSize : 1);
    if (!RtspUrlWithoutAccount(url, bare.data(), outSize)) return;
    const std::string_view b(bare.data());
    FUZZ_CHECK(b.size() < outSize && b.substr(0, 7) == "rtsp://" && !RtspUrlHasAccount(b));
    FUZZ_CHECK(b.size() <= url.size());
    std::string_view hostBefore, hostAfter;
    FUZZ_CHECK(RtspUrlHost(url, &hostBefore) == RtspUrlHost(b, &hostAfter) && hostBefore == hostAfter);
    char first[600] = {}, second[600] = {};
    FUZZ_CHECK(RtspUrlAuthority(url, first, sizeof first) == RtspUrlAuthority(b, second, sizeof second));
    FUZZ_CHECK(std::strcmp(first, second) == 0);
}

void CheckReplyLine(const std::string& line) {
    const RtspReplyLine r = ParseRtspReplyLine(line);
    FUZZ_CHECK(r.status >= 0 && r.status <= 999);
    FUZZ_CHECK(!(r.status && r.hasLength));
    if (r.status) {
        char code[8];
        std::snprintf(code, sizeof code, " %03d", r.status);
        FUZZ_CHECK(line.find(code) != std::string::npos);
    }
    if (!r.hasLength) FUZZ_CHECK(r.contentLength == 0);
    if (r.hasLength && line.size() < 30) {
        // Few enough digits to fit: the value is exact.
        const size_t start = line.find_first_of("0123456789", 15);
        FUZZ_CHECK(start != std::string::npos);
        FUZZ_CHECK(r.contentLength == std::strtoull(line.c_str() + start, nullptr, 10));
    }
}

}  // namespace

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

    CheckRedirectAddress(url, outSize);
    CheckReplyLine(url);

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
