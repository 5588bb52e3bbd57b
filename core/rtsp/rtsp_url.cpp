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
