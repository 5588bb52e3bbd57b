#include "core/rtsp/rtsp_url.h"

#include <cstring>

namespace {

constexpr std::string_view kScheme = "rtsp://";

bool Unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

class Writer {
public:
    Writer(char* out, size_t size) : out_(out), size_(size) {}
    void Text(std::string_view text) {
        for (char c : text) Char(c);
    }
    void Encoded(std::string_view text) {
        static const char kHex[] = "0123456789ABCDEF";
        for (char c : text) {
            if (Unreserved(c)) {
                Char(c);
                continue;
            }
            const auto byte = static_cast<unsigned char>(c);
            Char('%');
            Char(kHex[byte >> 4]);
            Char(kHex[byte & 15]);
        }
    }
    // Terminates; the length, or 0 when something did not fit.
    size_t Finish() {
        if (failed_ || used_ >= size_) {
            if (size_) std::memset(out_, 0, size_);
            return 0;
        }
        out_[used_] = '\0';
        return used_;
    }

private:
    void Char(char c) {
        if (used_ + 1 >= size_) {
            failed_ = true;
            return;
        }
        out_[used_++] = c;
    }
    char* out_;
    size_t size_;
    size_t used_ = 0;
    bool failed_ = false;
};

// Where the authority (after the scheme) ends.
size_t AuthorityEnd(std::string_view url) {
    const size_t end = url.find_first_of("/?#", kScheme.size());
    return end == std::string_view::npos ? url.size() : end;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (Lower(text[i]) != Lower(start[i])) return false;
    return true;
}

// The authority of an RTSP address (after the scheme, before the path) and
// the part of it after any account.
std::string_view Authority(std::string_view url) {
    return url.substr(kScheme.size(), AuthorityEnd(url) - kScheme.size());
}
std::string_view AfterAccount(std::string_view authority) {
    const size_t at = authority.rfind('@');
    return at == std::string_view::npos ? authority : authority.substr(at + 1);
}

bool HasRtspScheme(std::string_view url) {
    if (url.size() < kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return false;
    }
    return true;
}

}  // namespace

bool RtspUrlHost(std::string_view url, std::string_view* host) {
    if (!HasRtspScheme(url)) return false;
    std::string_view authority = url.substr(kScheme.size(), AuthorityEnd(url) - kScheme.size());
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) authority = authority.substr(0, colon);
    if (authority.empty()) return false;
    *host = authority;
    return true;
}

size_t BuildRtspOpenUrl(std::string_view url, std::string_view address, std::string_view user,
                        std::string_view password, char* out, size_t outSize) {
    std::string_view host;
    if (!out || outSize == 0) return 0;
    if (!RtspUrlHost(url, &host) || address.empty()) {
        out[0] = '\0';
        return 0;
    }
    const size_t hostStart = static_cast<size_t>(host.data() - url.data());
    const size_t hostEnd = hostStart + host.size();
    Writer w(out, outSize);
    w.Text(kScheme);
    if (!user.empty()) {
        w.Encoded(user);
        w.Text(":");
        w.Encoded(password);
        w.Text("@");
    } else {
        // An account written into the camera's address stays.
        w.Text(url.substr(kScheme.size(), hostStart - kScheme.size()));
    }
    w.Text(address);
    w.Text(url.substr(hostEnd));
    return w.Finish();
}

bool RtspUrlHasAccount(std::string_view url) {
    return HasRtspScheme(url) && Authority(url).find('@') != std::string_view::npos;
}

bool RtspUrlAuthority(std::string_view url, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!HasRtspScheme(url)) return false;
    const std::string_view hostAndPort = AfterAccount(Authority(url));
    const size_t colon = hostAndPort.rfind(':');
    // "[::1]" holds colons of its own.
    const bool hasPort = colon != std::string_view::npos && hostAndPort.find(']', colon) == std::string_view::npos;
    if (hostAndPort.empty() || (hasPort && colon == 0)) return false;
    Writer w(out, outSize);
    w.Text(hostAndPort);
    if (!hasPort) w.Text(":554");
    if (w.Finish() == 0) return false;
    for (char* c = out; *c; ++c) *c = Lower(*c);
    return true;
}

bool RtspUrlWithoutAccount(std::string_view url, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!HasRtspScheme(url)) return false;
    const std::string_view authority = Authority(url);
    const std::string_view kept = AfterAccount(authority);
    Writer w(out, outSize);
    w.Text(kScheme);
    w.Text(kept);
    w.Text(url.substr(kScheme.size() + authority.size()));
    return w.Finish() != 0;
}

RtspReplyLine ParseRtspReplyLine(std::string_view line) {
    RtspReplyLine r;
    constexpr std::string_view kLength = "Content-Length:";
    auto digits = [](std::string_view text, uint64_t limit, bool* any) {
        uint64_t value = 0;
        *any = false;
        for (char c : text) {
            if (c < '0' || c > '9') break;
            *any = true;
            const uint64_t digit = static_cast<uint64_t>(c - '0');
            value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
        }
        return value;
    };
    if (StartsWithNoCase(line, "RTSP/")) {
        // "RTSP/1.0 NNN phrase"
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return r;
        const std::string_view code = line.substr(space + 1);
        if (code.size() < 3 || (code.size() > 3 && code[3] != ' ')) return r;
        for (size_t i = 0; i < 3; ++i)
            if (code[i] < '0' || code[i] > '9') return r;
        r.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        return r;
    }
    if (StartsWithNoCase(line, kLength)) {
        std::string_view number = line.substr(kLength.size());
        while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) number.remove_prefix(1);
        bool any = false;
        r.contentLength = digits(number, UINT64_MAX, &any);
        r.hasLength = any;
    }
    return r;
}
