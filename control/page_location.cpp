#include "control/page_location.h"

#include <algorithm>
#include <cstdint>

namespace {

enum class Scheme { None, Http, Https, File, Other };

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The scheme of a URL or reference: letters, digits, "+", "-", "." after a
// first letter, then ":". A single letter is a drive, not a scheme.
Scheme SchemeOf(std::string_view text, size_t* length) {
    size_t i = 0;
    if (text.empty() || !IsAlpha(text[0])) return Scheme::None;
    while (i < text.size() && (IsAlpha(text[i]) || IsDigit(text[i]) || text[i] == '+' || text[i] == '-' ||
                               text[i] == '.'))
        ++i;
    if (i >= text.size() || text[i] != ':' || i < 2) return Scheme::None;
    *length = i + 1;
    const std::string name = LowerText(text.substr(0, i));
    if (name == "http") return Scheme::Http;
    if (name == "https") return Scheme::Https;
    if (name == "file") return Scheme::File;
    return Scheme::Other;
}

bool IsDriveSegment(std::string_view segment) {
    return segment.size() == 2 && IsAlpha(segment[0]) && (segment[1] == ':' || segment[1] == '|');
}

// A URL taken apart: scheme, authority (host and port, or the share
// server of a file URL), path (always starting with "/"), query.
struct Url {
    Scheme scheme = Scheme::None;
    std::string authority;
    std::string path;
    std::string query;
};

void SplitPathQuery(std::string_view rest, Url* url) {
    const size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    const size_t question = rest.find('?');
    url->path.assign(rest.substr(0, question));
    if (question != std::string_view::npos) url->query.assign(rest.substr(question + 1));
}

bool ParseHttp(std::string_view rest, Scheme scheme, Url* url) {
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    const size_t end = rest.find_first_of("/?#");
    url->scheme = scheme;
    url->authority.assign(rest.substr(0, end));
    if (url->authority.empty()) return false;
    SplitPathQuery(end == std::string_view::npos ? std::string_view() : rest.substr(end), url);
    if (url->path.empty()) url->path = "/";
    return true;
}

// "file:///C:/dir/x", "file://C:\dir\x", "file:/C:/dir/x", "file:C:/dir/x"
// (this PC), "file://server/share/x", "file:////server/share/x" (a share;
// five slashes as some browsers write them), "file://localhost/C:/dir/x".
// Any other form ("file:///server/x" among them) is refused rather than
// guessed at.
bool ParseFile(std::string_view rest, Url* url) {
    std::string text(rest);
    std::replace(text.begin(), text.end(), '\\', '/');
    url->scheme = Scheme::File;
    url->authority.clear();
    std::string_view view = text;
    size_t slashes = 0;
    while (slashes < view.size() && view[slashes] == '/') ++slashes;
    view.remove_prefix(slashes);
    const bool drive = IsDriveSegment(view.substr(0, 2));
    if (slashes == 2 || slashes == 4 || slashes == 5) {
        if (!drive) {
            if (slashes == 2 && LowerText(view.substr(0, 10)) == "localhost/" && IsDriveSegment(view.substr(10, 2))) {
                view.remove_prefix(9);
            } else {
                const size_t end = view.find('/');
                url->authority.assign(view.substr(0, end));
                if (url->authority.empty() || end == std::string_view::npos) return false;
                view.remove_prefix(end);
            }
        } else if (slashes != 2) {
            return false;
        }
    } else if (slashes > 5 || !drive) {
        return false;
    }
    std::string path(view);
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    url->query.clear();
    const size_t cut = path.find_first_of("?#");
    url->path = path.substr(0, cut);
    return true;
}

bool ParseAbsolute(std::string_view text, Url* url) {
    size_t schemeLength = 0;
    const Scheme scheme = SchemeOf(text, &schemeLength);
    const std::string_view rest = text.substr(schemeLength);
    switch (scheme) {
        case Scheme::Http:
        case Scheme::Https: return ParseHttp(rest, scheme, url);
        case Scheme::File: return ParseFile(rest, url);
        default: return false;
    }
}

// RFC 3986 dot-segment removal. For a file path whose first segment is a
// drive ("/C:/..."), or any path of a share, climbing above the first
// segment fails rather than stopping there.
bool RemoveDotSegments(std::string* path, bool keepFirstSegment) {
    std::vector<std::string> segments;
    size_t start = 1;  // past the leading "/"
    bool endsInFolder = false;
    const std::string& p = *path;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string segment = p.substr(start, end - start);
        const bool last = end == p.size();
        if (segment == ".") {
            endsInFolder = last;
        } else if (segment == "..") {
            if (segments.size() <= (keepFirstSegment ? 1u : 0u)) {
                if (keepFirstSegment) return false;
            } else {
                segments.pop_back();
            }
            endsInFolder = last;
        } else {
            segments.push_back(segment);
            endsInFolder = false;
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& s : segments) out += "/" + s;
    if (out.empty() || endsInFolder) out += "/";
    *path = out;
    return true;
}

bool Resolve(const Url& base, std::string_view reference, Url* out) {
    std::string ref(reference);
    std::replace(ref.begin(), ref.end(), '\\', '/');
    const size_t fragment = ref.find('#');
    if (fragment != std::string::npos) ref.resize(fragment);
    if (ref.empty()) return false;

    const bool filePage = base.scheme == Scheme::File;
    size_t schemeLength = 0;
    const Scheme scheme = SchemeOf(ref, &schemeLength);
    Url target;
    if (scheme != Scheme::None) {
        if (!ParseAbsolute(ref, &target)) return false;
        // A web page never reaches the PC's files.
        if (target.scheme == Scheme::File && !filePage) return false;
    } else if (IsDriveSegment(std::string_view(ref).substr(0, 2))) {
        if (!filePage) return false;  // "C:/..." names a local path
        target.scheme = Scheme::File;
        SplitPathQuery("/" + ref, &target);
        target.query.clear();
    } else if (ref.substr(0, 2) == "//") {
        if (filePage) return false;
        if (!ParseHttp(ref, base.scheme, &target)) return false;
    } else if (ref[0] == '/') {
        if (filePage) return false;
        target.scheme = base.scheme;
        target.authority = base.authority;
        SplitPathQuery(ref, &target);
    } else {
        target.scheme = base.scheme;
        target.authority = base.authority;
        const std::string folder = base.path.substr(0, base.path.rfind('/') + 1);
        SplitPathQuery(folder + ref, &target);
        if (filePage) target.query.clear();
    }
    const bool firstSegmentFixed =
        target.scheme == Scheme::File &&
        (!target.authority.empty() || IsDriveSegment(std::string_view(target.path).substr(1, 2)));
    if (!RemoveDotSegments(&target.path, firstSegmentFixed)) return false;
    *out = target;
    return true;
}

std::string UrlText(const Url& url) {
    std::string text = url.scheme == Scheme::Https ? "https://" : "http://";
    text += url.authority + url.path;
    if (!url.query.empty()) text += "?" + url.query;
    return text;
}

// The local path of a file URL, unescaped, with backslashes.
bool LocalPath(const Url& url, std::string* out) {
    std::string path;
    if (!url.authority.empty()) {
        path = "//" + url.authority + url.path;
    } else {
        path = url.path.substr(1);  // "C:/dir/x"
        if (!IsDriveSegment(std::string_view(path).substr(0, 2))) return false;
        if (path[1] == '|') path[1] = ':';
    }
    if (!UnescapeUrl(path)) return false;
    std::replace(path.begin(), path.end(), '/', '\\');
    // Dot segments were resolved before unescaping; any left were escaped.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view segment = std::string_view(path).substr(start, end - start);
        if (segment == "." || segment == "..") return false;
        start = end + 1;
    }
    if (path.size() > kMaxLocalPathBytes) return false;
    *out = path;
    return true;
}

// ---- Hosts as the network stack uses them ---------------------------------

bool IsHexDigit(char c) { return HexValue(c) >= 0; }

// One part of a numeric IPv4 host as the resolver reads it: "0x" and hex
// digits, "0" and octal digits, or decimal digits. False on anything else
// and on values past 32 bits.
bool ParseIPv4Part(std::string_view part, uint64_t* value) {
    unsigned base = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    if (part.empty()) return false;
    uint64_t v = 0;
    for (char c : part) {
        const int digit = HexValue(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) return false;
        v = v * base + static_cast<unsigned>(digit);
        if (v > 0xFFFFFFFFull) return false;
    }
    *value = v;
    return true;
}

// A numeric IPv4 host in the forms the resolver and WinINet take: one to
// four parts ("a", "a.b" with b of 24 bits, "a.b.c" with c of 16 bits,
// "a.b.c.d"), each decimal, octal or hexadecimal. The trailing dot, if
// any, is already gone.
bool ParseIPv4(std::string_view host, uint32_t* address) {
    uint64_t parts[4];
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find('.', start);
        const std::string_view part =
            host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (count == 4 || !ParseIPv4Part(part, &parts[count])) return false;
        ++count;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    uint64_t value = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 255) return false;
        value |= parts[i] << (24 - 8 * i);
    }
    const uint64_t last = parts[count - 1];
    if (last > (0xFFFFFFFFull >> (8 * (count - 1)))) return false;
    *address = static_cast<uint32_t>(value | last);
    return true;
}

// The last label decides whether a host is meant as a number: all digits,
// or "0x" and hex digits. Such a host that is no address is refused, as
// the resolvers' readings of it differ.
bool EndsInNumber(std::string_view host) {
    const size_t dot = host.rfind('.');
    std::string_view label = dot == std::string_view::npos ? host : host.substr(dot + 1);
    if (label.empty()) return false;
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X'))
        return std::all_of(label.begin() + 2, label.end(), IsHexDigit);
    return std::all_of(label.begin(), label.end(), IsDigit);
}

bool IsLocalIPv4(uint32_t a) {
    const unsigned b0 = a >> 24, b1 = (a >> 16) & 0xFF;
    return b0 == 127 || b0 == 10 || (b0 == 172 && b1 >= 16 && b1 <= 31) || (b0 == 192 && b1 == 168) ||
           (b0 == 169 && b1 == 254);
}

std::string DottedIPv4(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
           "." + std::to_string(a & 0xFF);
}

// "a.b.c.d" inside an IPv6 literal: four decimal parts, no leading zeros.
bool ParseStrictIPv4(std::string_view text, uint8_t out[4]) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = text.find('.', start);
        if ((i < 3) == (dot == std::string_view::npos)) return false;
        const std::string_view part = text.substr(start, i < 3 ? dot - start : std::string_view::npos);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
            !std::all_of(part.begin(), part.end(), IsDigit))
            return false;
        const int value = std::stoi(std::string(part));
        if (value > 255) return false;
        out[i] = static_cast<uint8_t>(value);
        start = dot + 1;
    }
    return true;
}

// An IPv6 address in its text forms: eight groups, "::" once for a run of
// zero groups, an IPv4 address in the last 32 bits.
bool ParseIPv6(std::string_view text, uint8_t out[16]) {
    uint16_t groups[8] = {};
    size_t count = 0;
    int gap = -1;
    size_t i = 0;
    if (text.substr(0, 2) == "::") {
        gap = 0;
        i = 2;
    } else if (!text.empty() && text[0] == ':') {
        return false;
    }
    while (i < text.size()) {
        const size_t colon = text.find(':', i);
        const std::string_view group =
            text.substr(i, colon == std::string_view::npos ? std::string_view::npos : colon - i);
        if (group.find('.') != std::string_view::npos) {
            uint8_t v4[4];
            if (colon != std::string_view::npos || count > 6 || !ParseStrictIPv4(group, v4)) return false;
            groups[count++] = static_cast<uint16_t>(v4[0] << 8 | v4[1]);
            groups[count++] = static_cast<uint16_t>(v4[2] << 8 | v4[3]);
            break;
        }
        if (group.empty() || group.size() > 4 || count == 8 || !std::all_of(group.begin(), group.end(), IsHexDigit))
            return false;
        groups[count++] = static_cast<uint16_t>(std::stoul(std::string(group), nullptr, 16));
        if (colon == std::string_view::npos) break;
        i = colon + 1;
        if (i < text.size() && text[i] == ':') {
            if (gap >= 0) return false;
            gap = static_cast<int>(count);
            ++i;
        } else if (i == text.size()) {
            return false;  // a single trailing ":"
        }
    }
    if (gap < 0 ? count != 8 : count > 7) return false;
    uint16_t full[8] = {};
    if (gap < 0) {
        std::copy(groups, groups + 8, full);
    } else {
        std::copy(groups, groups + gap, full);
        const size_t tail = count - static_cast<size_t>(gap);
        std::copy(groups + gap, groups + count, full + 8 - tail);
    }
    for (int g = 0; g < 8; ++g) {
        out[2 * g] = static_cast<uint8_t>(full[g] >> 8);
        out[2 * g + 1] = static_cast<uint8_t>(full[g] & 0xFF);
    }
    return true;
}

// A zone after an IPv6 address: "%25" (the escaped "%") or "%", then an
// interface name or number.
bool ValidZone(std::string_view zone) {
    if (zone.substr(0, 2) == "25" && zone.size() > 2) zone.remove_prefix(2);
    return !zone.empty() && std::all_of(zone.begin(), zone.end(), [](char c) {
        return IsAlpha(c) || IsDigit(c) || c == '.' || c == '_' || c == '~' || c == '-';
    });
}

// Decodes UTF-8 into code points; false on any malformed or overlong
// sequence, surrogates and values past U+10FFFF.
bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* out) {
    out->clear();
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            length = 1;
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out->push_back(cp);
        i += length;
    }
    return true;
}

void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | cp >> 6);
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | cp >> 12);
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | cp >> 18);
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A host name as IDN processing hands it to the resolver, as far as the
// trust decision needs: escapes decoded, the full stops U+3002, U+FF0E and
// U+FF61 turned into dots, ASCII letters lower case. False for an escape
// that is no escape, control characters and text that is not UTF-8.
bool MapHostName(std::string_view host, std::string* out) {
    std::string decoded;
    for (size_t i = 0; i < host.size(); ++i) {
        if (host[i] != '%') {
            decoded += host[i];
            continue;
        }
        if (i + 2 >= host.size() || !IsHexDigit(host[i + 1]) || !IsHexDigit(host[i + 2])) return false;
        decoded += static_cast<char>(HexValue(host[i + 1]) * 16 + HexValue(host[i + 2]));
        i += 2;
    }
    std::vector<uint32_t> points;
    if (HasControlCharacter(decoded) || !DecodeUtf8(decoded, &points)) return false;
    out->clear();
    for (uint32_t cp : points) {
        if (cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61) cp = '.';
        if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
        AppendUtf8(cp, out);
    }
    return true;
}

// An allow-list entry in the form hosts are compared in; empty when it
// names nothing.
std::string AllowListForm(std::string_view entry) {
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    std::string mapped;
    if (!MapHostName(entry, &mapped)) return {};
    if (mapped.size() >= 2 && mapped.front() == '[' && mapped.back() == ']')
        mapped = mapped.substr(1, mapped.size() - 2);
    while (!mapped.empty() && mapped.back() == '.') mapped.pop_back();
    return mapped;
}

// host: mapped, without a trailing dot. An entry "*.domain" admits every
// host below domain, and only those: "x.domain" but neither "domain" nor
// "xdomain".
bool MatchesAllowList(const std::string& host, const std::vector<std::string>& allowList) {
    if (host.empty()) return false;
    for (const std::string& entry : allowList) {
        const std::string e = AllowListForm(entry);
        if (e.empty()) continue;
        if (e.rfind("*.", 0) == 0) {
            const std::string domain = e.substr(1);  // ".example.com"
            if (domain.size() > 1 && host.size() > domain.size() &&
                host.compare(host.size() - domain.size(), domain.size(), domain) == 0)
                return true;
        } else if (host == e) {
            return true;
        }
    }
    return false;
}

PageTrust ClassifyIPv6(std::string_view literal, const std::vector<std::string>& allowList) {
    const size_t percent = literal.find('%');
    const std::string_view address = literal.substr(0, percent);
    if (percent != std::string_view::npos && !ValidZone(literal.substr(percent + 1))) return PageTrust::Invalid;
    uint8_t a[16];
    if (!ParseIPv6(address, a)) return PageTrust::Invalid;
    static const uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::equal(a, a + 16, kLoopback)) return PageTrust::Intranet;
    if (std::equal(a, a + 12, kMappedPrefix)) {
        const uint32_t v4 = static_cast<uint32_t>(a[12]) << 24 | a[13] << 16 | a[14] << 8 | a[15];
        if (IsLocalIPv4(v4)) return PageTrust::Intranet;
        return MatchesAllowList(DottedIPv4(v4), allowList) ? PageTrust::AllowListed : PageTrust::Internet;
    }
    // Link-local fe80::/10, site-local fec0::/10, unique local fc00::/7.
    if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return PageTrust::Intranet;
    if (a[0] == 0xFE && (a[1] & 0xC0) == 0xC0) return PageTrust::Intranet;
    if ((a[0] & 0xFE) == 0xFC) return PageTrust::Intranet;
    return MatchesAllowList(LowerText(address), allowList) ? PageTrust::AllowListed : PageTrust::Internet;
}

// An http(s) authority taken apart: the host (an IPv6 literal keeps its
// brackets) after an account, if any, and before a port. An account with
// a second "@" or a backslash anywhere is refused: stacks disagree about
// where such a host starts.
bool AuthorityHost(std::string_view authority, std::string_view* host) {
    if (authority.find('\\') != std::string_view::npos) return false;
    const size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        if (authority.find('@', at + 1) != std::string_view::npos) return false;
        authority.remove_prefix(at + 1);
    }
    std::string_view port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        *host = authority.substr(0, close + 1);
        port = authority.substr(close + 1);
    } else {
        const size_t colon = authority.find(':');
        *host = authority.substr(0, colon);
        port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (!port.empty()) {
        port.remove_prefix(1);  // ":"
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit) ||
            (!port.empty() && std::stoi(std::string(port)) > 65535))
            return false;
    }
    return !host->empty();
}

// The server of a share: "host", or a WebDAV server "host@SSL",
// "host@SSL@port" or "host@port".
bool ShareHost(std::string_view server, std::string_view* host) {
    const size_t at = server.find('@');
    *host = server.substr(0, at);
    if (at == std::string_view::npos) return !host->empty();
    std::string_view rest = server.substr(at + 1);
    if (LowerText(rest.substr(0, 3)) == "ssl" && (rest.size() == 3 || rest[3] == '@'))
        rest.remove_prefix(rest.size() == 3 ? 3 : 4);
    return !host->empty() && rest.size() <= 5 && std::all_of(rest.begin(), rest.end(), IsDigit);
}

bool ParsePage(std::string_view pageUrl, Url* page) {
    if (pageUrl.size() <= 7 || pageUrl.size() > kMaxUrlLength || HasControlCharacter(pageUrl)) return false;
    return ParseAbsolute(pageUrl, page);
}

PageTrust ClassifyShare(std::string_view server, const std::vector<std::string>& allowList) {
    std::string_view host;
    return ShareHost(server, &host) ? ClassifyHost(host, allowList) : PageTrust::Invalid;
}

// A Windows path: "C:\..." on this PC, "\\?\C:\..." likewise,
// "\\server\share\..." and "\\?\UNC\server\share\..." on a share; device
// paths ("\\.\...") and anything else are refused.
PageTrust ClassifyPath(std::string_view address, const std::vector<std::string>& allowList) {
    std::string path(address);
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string_view p = path;
    const auto isDrivePath = [](std::string_view q) {
        return q.size() >= 3 && IsDriveSegment(q.substr(0, 2)) && q[2] == '\\';
    };
    if (isDrivePath(p)) return PageTrust::Local;
    if (p.substr(0, 4) == "\\\\?\\") {
        p.remove_prefix(4);
        if (isDrivePath(p)) return PageTrust::Local;
        if (LowerText(p.substr(0, 4)) != "unc\\") return PageTrust::Invalid;
        p.remove_prefix(4);
    } else if (p.substr(0, 2) == "\\\\" && p.substr(0, 4) != "\\\\.\\") {
        p.remove_prefix(2);
    } else {
        return PageTrust::Invalid;
    }
    const size_t end = p.find('\\');
    if (end == std::string_view::npos || end == 0) return PageTrust::Invalid;
    return ClassifyShare(p.substr(0, end), allowList);
}

// Local is more trusted than the network, which is more trusted than the
// internet; the less trusted of the two verdicts (the second on a tie).
PageTrust LessTrusted(PageTrust a, PageTrust b) {
    const auto rank = [](PageTrust t) {
        switch (t) {
            case PageTrust::Local: return 3;
            case PageTrust::Intranet:
            case PageTrust::AllowListed: return 2;
            case PageTrust::Internet: return 1;
            default: return 0;
        }
    };
    return rank(b) <= rank(a) ? b : a;
}

// The URLs the Marks of the Web of a page's first bytes name, in order.
// A page saved as UTF-16 (with its byte order mark) is read as such; a mark
// must begin within the first kMarkOfTheWebWindow characters. False when a
// mark is there but cannot be parsed: "(NNNN)" with four digits, the URL,
// then "-->". NNNN counts the characters of the URL that name the place;
// a count past the URL's end takes the whole URL.
bool MarksOfTheWeb(std::string_view head, std::vector<std::string>* urls) {
    std::string text;
    const bool littleEndian = head.substr(0, 2) == "\xFF\xFE";
    if (littleEndian || head.substr(0, 2) == "\xFE\xFF") {
        // Only the ASCII characters matter; any other stands as 0x80.
        for (size_t i = 2; i + 1 < head.size(); i += 2) {
            const unsigned first = static_cast<unsigned char>(head[i]);
            const unsigned second = static_cast<unsigned char>(head[i + 1]);
            const unsigned unit = littleEndian ? first | second << 8 : first << 8 | second;
            text += unit < 0x80 ? static_cast<char>(unit) : '\x80';
        }
    } else {
        text.assign(head.substr(head.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
    }
    const std::string lower = LowerText(text);
    static constexpr std::string_view kMark = "<!-- saved from url=";
    for (size_t at = lower.find(kMark); at != std::string::npos && at < kMarkOfTheWebWindow;
         at = lower.find(kMark, at + 1)) {
        const size_t open = at + kMark.size();
        if (text.size() < open + 6 || text[open] != '(' || text[open + 5] != ')' ||
            !std::all_of(text.begin() + open + 1, text.begin() + open + 5, IsDigit))
            return false;
        const size_t count = static_cast<size_t>(std::stoi(text.substr(open + 1, 4)));
        const size_t begin = open + 6;
        const size_t close = text.find("-->", begin);
        if (close == std::string::npos) return false;
        std::string url = text.substr(begin, close - begin);
        while (!url.empty() && (url.back() == ' ' || url.back() == '\t' || url.back() == '\r' || url.back() == '\n'))
            url.pop_back();
        if (count < url.size()) url.resize(count);
        urls->push_back(url);
    }
    return true;
}

// The place a Mark of the Web names: "about:internet" is the internet; an
// http(s) or file URL is judged as an address (its own marks, if a file
// has any, do not count); anything else is refused.
PageTrust ClassifyMark(const std::string& url, const std::vector<std::string>& allowList) {
    if (LowerText(url) == "about:internet") return PageTrust::Internet;
    size_t schemeLength = 0;
    const Scheme scheme = SchemeOf(url, &schemeLength);
    if (scheme != Scheme::Http && scheme != Scheme::Https && scheme != Scheme::File) return PageTrust::Invalid;
    return ClassifyAddress(url, allowList);
}

}  // namespace

bool UnescapeUrl(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            const char c = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            out += c;
            i += 2;
        } else {
            out += text[i];
        }
    }
    if (HasControlCharacter(out)) return false;
    text = out;
    return true;
}

bool ResolveDataUrl(std::string_view pageUrl, std::string_view dataName, DataLocation* out) {
    Url page;
    if (!ParsePage(pageUrl, &page)) return false;
    if (dataName.empty() || dataName.size() > kMaxUrlLength || HasControlCharacter(dataName)) return false;
    Url data;
    if (!Resolve(page, dataName, &data)) return false;

    DataLocation location;
    location.isLocal = page.scheme == Scheme::File;
    if (location.isLocal) {
        Url folder = page;
        folder.path = page.path.substr(0, page.path.rfind('/') + 1);
        if (!LocalPath(folder, &location.hostOrFolder)) return false;
    } else {
        location.hostOrFolder = page.authority;
    }
    if (data.scheme == Scheme::File) {
        if (!LocalPath(data, &location.dataPath)) return false;
    } else {
        location.isLocal = false;
        location.dataUrl = UrlText(data);
        if (location.dataUrl.size() > kMaxUrlLength) return false;
    }
    *out = location;
    return true;
}

PageTrust ClassifyHost(std::string_view host, const std::vector<std::string>& allowList) {
    if (host.empty()) return PageTrust::Invalid;
    if (host[0] == '[') {
        if (host.size() < 3 || host.back() != ']') return PageTrust::Invalid;
        return ClassifyIPv6(host.substr(1, host.size() - 2), allowList);
    }
    std::string mapped;
    if (!MapHostName(host, &mapped)) return PageTrust::Invalid;
    bool ascii = true;
    for (char c : mapped) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            ascii = false;
        } else if (!(IsDigit(c) || (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == '.')) {
            return PageTrust::Invalid;
        }
    }
    // A trailing dot makes a name absolute: "nvr." is looked up as it
    // stands, never as a name of the local network.
    const bool dotted = mapped.find('.') != std::string::npos;
    std::string name = mapped;
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (name.empty()) return PageTrust::Invalid;
    // Other characters than these are left to IDN processing, whose
    // mapping may make dots or digits of them: such a name is no single
    // label of the local network and never a number.
    if (!ascii) return MatchesAllowList(name, allowList) ? PageTrust::AllowListed : PageTrust::Internet;
    uint32_t v4 = 0;
    if (ParseIPv4(name, &v4)) {
        if (IsLocalIPv4(v4)) return PageTrust::Intranet;
        return MatchesAllowList(DottedIPv4(v4), allowList) ? PageTrust::AllowListed : PageTrust::Internet;
    }
    if (EndsInNumber(name)) return PageTrust::Invalid;
    if (name == "localhost" || !dotted) return PageTrust::Intranet;
    return MatchesAllowList(name, allowList) ? PageTrust::AllowListed : PageTrust::Internet;
}

PageTrust ClassifyAddress(std::string_view address, const std::vector<std::string>& allowList) {
    if (address.empty() || address.size() > kMaxUrlLength || HasControlCharacter(address)) return PageTrust::Invalid;
    size_t schemeLength = 0;
    const Scheme scheme = SchemeOf(address, &schemeLength);
    Url url;
    std::string_view host;
    switch (scheme) {
        case Scheme::Http:
        case Scheme::Https:
            if (!ParseHttp(address.substr(schemeLength), scheme, &url) || !AuthorityHost(url.authority, &host))
                return PageTrust::Invalid;
            return ClassifyHost(host, allowList);
        case Scheme::File:
            if (!ParseFile(address.substr(schemeLength), &url)) return PageTrust::Invalid;
            return url.authority.empty() ? PageTrust::Local : ClassifyShare(url.authority, allowList);
        case Scheme::None: return ClassifyPath(address, allowList);
        default: return PageTrust::Invalid;
    }
}

std::string PageFilePath(std::string_view pageUrl) {
    if (pageUrl.empty() || pageUrl.size() > kMaxUrlLength || HasControlCharacter(pageUrl)) return {};
    size_t schemeLength = 0;
    const Scheme scheme = SchemeOf(pageUrl, &schemeLength);
    if (scheme == Scheme::None) {
        if (ClassifyPath(pageUrl, {}) == PageTrust::Invalid) return {};
        std::string path(pageUrl);
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }
    Url url;
    std::string path;
    if (scheme != Scheme::File || !ParseFile(pageUrl.substr(schemeLength), &url) || !LocalPath(url, &path)) return {};
    return path;
}

PageTrust ClassifyPage(std::string_view pageUrl, const std::vector<std::string>& allowList,
                       const std::string* fileHead) {
    PageTrust trust = ClassifyAddress(pageUrl, allowList);
    size_t schemeLength = 0;
    const Scheme scheme = SchemeOf(pageUrl, &schemeLength);
    if (trust == PageTrust::Invalid || (scheme != Scheme::File && scheme != Scheme::None)) return trust;
    std::vector<std::string> marks;
    if (!fileHead || !MarksOfTheWeb(*fileHead, &marks)) return PageTrust::Invalid;
    for (const std::string& mark : marks) trust = LessTrusted(trust, ClassifyMark(mark, allowList));
    return trust;
}

std::string PageHost(std::string_view pageUrl) {
    Url page;
    std::string_view host;
    if (!ParsePage(pageUrl, &page) || (page.scheme != Scheme::Http && page.scheme != Scheme::Https) ||
        !AuthorityHost(page.authority, &host))
        return {};
    if (host[0] == '[') return LowerText(host.substr(1, host.size() - 2));
    std::string mapped;
    return MapHostName(host, &mapped) ? mapped : std::string();
}

bool ResolveRedirect(std::string_view from, std::string_view location, std::string* to) {
    if (location.empty() || location.size() > kMaxUrlLength) return false;
    for (char c : location) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F) return false;
    }
    Url base, target;
    if (!ParsePage(from, &base) || (base.scheme != Scheme::Http && base.scheme != Scheme::Https) ||
        !Resolve(base, location, &target) || (target.scheme != Scheme::Http && target.scheme != Scheme::Https))
        return false;
    const std::string text = UrlText(target);
    if (text.size() > kMaxUrlLength) return false;
    // What the target keeps of the URL that answered is checked too.
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    *to = text;
    return true;
}
