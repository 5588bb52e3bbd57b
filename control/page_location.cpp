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

// "file:///C:/dir/x", "file://C:\dir\x", "file://server/share/x",
// "file:/C:/dir/x", "file:C:/dir/x".
bool ParseFile(std::string_view rest, Url* url) {
    std::string text(rest);
    std::replace(text.begin(), text.end(), '\\', '/');
    url->scheme = Scheme::File;
    std::string_view view = text;
    if (view.substr(0, 3) == "///") {
        view.remove_prefix(2);
    } else if (view.substr(0, 2) == "//") {
        view.remove_prefix(2);
        if (!IsDriveSegment(view.substr(0, 2))) {
            const size_t end = view.find('/');
            url->authority.assign(view.substr(0, end));
            if (url->authority.empty() || end == std::string_view::npos) return false;
            view.remove_prefix(end);
        }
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

bool ParseIPv4(std::string_view host, uint8_t bytes[4]) {
    int part = 0;
    size_t i = 0;
    while (part < 4) {
        int value = 0;
        size_t digits = 0;
        while (i < host.size() && IsDigit(host[i]) && digits < 4) {
            value = value * 10 + (host[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        bytes[part++] = static_cast<uint8_t>(value);
        if (part < 4) {
            if (i >= host.size() || host[i] != '.') return false;
            ++i;
        }
    }
    return i == host.size();
}

bool IsPrivateIPv4(const uint8_t b[4]) {
    return b[0] == 127 || b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254);
}

bool IsLocalIPv6(const std::string& host) {
    // host is lower case, without brackets.
    if (host == "::1") return true;
    if (host.rfind("fe8", 0) == 0 || host.rfind("fe9", 0) == 0 || host.rfind("fea", 0) == 0 ||
        host.rfind("feb", 0) == 0)
        return host.size() > 4 && host.find(':') == 4;
    if ((host.rfind("fc", 0) == 0 || host.rfind("fd", 0) == 0) && host.find(':') <= 4) return true;
    return false;
}

bool MatchesAllowList(const std::string& host, const std::vector<std::string>& allowList) {
    for (const std::string& entry : allowList) {
        std::string e = LowerText(entry);
        while (!e.empty() && (e.back() == '.' || e.back() == ' ')) e.pop_back();
        while (!e.empty() && e.front() == ' ') e.erase(e.begin());
        if (e.empty()) continue;
        if (e.rfind("*.", 0) == 0) {
            const std::string domain = e.substr(1);  // ".example.com"
            if (host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0)
                return true;
        } else if (host == e) {
            return true;
        }
    }
    return false;
}

bool ParsePage(std::string_view pageUrl, Url* page) {
    if (pageUrl.size() <= 7 || pageUrl.size() > kMaxUrlLength || HasControlCharacter(pageUrl)) return false;
    return ParseAbsolute(pageUrl, page);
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

std::string PageHost(std::string_view pageUrl) {
    Url page;
    if (!ParsePage(pageUrl, &page) || (page.scheme != Scheme::Http && page.scheme != Scheme::Https)) return {};
    std::string_view authority = page.authority;
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return {};
        host.assign(authority.substr(1, close - 1));
    } else {
        host.assign(authority.substr(0, authority.find(':')));
    }
    host = LowerText(host);
    while (!host.empty() && host.back() == '.') host.pop_back();
    return host;
}

PageTrust ClassifyPage(std::string_view pageUrl, const std::vector<std::string>& allowList) {
    Url page;
    if (!ParsePage(pageUrl, &page)) return PageTrust::Invalid;
    if (page.scheme == Scheme::File) return page.authority.empty() ? PageTrust::Local : PageTrust::Intranet;
    const std::string host = PageHost(pageUrl);
    if (host.empty()) return PageTrust::Invalid;
    uint8_t ip[4];
    if (host == "localhost" || (ParseIPv4(host, ip) && IsPrivateIPv4(ip)) || IsLocalIPv6(host))
        return PageTrust::Intranet;
    if (host.find('.') == std::string::npos && host.find(':') == std::string::npos) return PageTrust::Intranet;
    if (MatchesAllowList(host, allowList)) return PageTrust::AllowListed;
    return PageTrust::Internet;
}
