// Where the browser control finds its data file, from the page's URL and the
// name it was given, how far it trusts the page (its host, its file's Mark
// of the Web) and where a redirect leads. Properties: results stay within
// the limits, hold no control characters, climb no folders ("..") and keep
// the page's kind (a web page never yields a file); URL unescaping that
// fails changes nothing; a web address is never this PC; a mark never
// raises a page's trust; a redirect leads only to http(s).
#include <string>
#include <vector>

#include "control/page_location.h"
#include "fuzz/support/fuzz_check.h"

namespace {

bool HasControl(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool ClimbsInPath(const std::string& path) {
    // ".." as a whole segment between backslashes.
    for (size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 1)) {
        const bool startsSegment = at == 0 || path[at - 1] == '\\' || path[at - 1] == '/';
        const bool endsSegment = at + 2 == path.size() || path[at + 2] == '\\' || path[at + 2] == '/';
        if (startsSegment && endsSegment) return true;
    }
    return false;
}

bool StartsWithCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

int Rank(PageTrust t) {
    switch (t) {
        case PageTrust::Local: return 3;
        case PageTrust::Intranet:
        case PageTrust::AllowListed: return 2;
        case PageTrust::Internet: return 1;
        default: return 0;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string page = in.ConsumeRandomLengthString(kMaxUrlLength + 64);
    const std::string name = in.ConsumeRandomLengthString(kMaxUrlLength + 64);
    const std::string head = in.ConsumeRandomLengthString(kPageHeadBytes + 64);
    const std::string location = in.ConsumeRandomLengthString(kMaxUrlLength + 64);
    std::vector<std::string> allow;
    while (in.remaining_bytes() > 0 && allow.size() < 4) allow.push_back(in.ConsumeRandomLengthString(40));

    DataLocation where;
    if (ResolveDataUrl(page, name, &where)) {
        const bool webPage = StartsWithCase(page, "http://") || StartsWithCase(page, "https://");
        if (webPage) FUZZ_CHECK(!where.isLocal);
        if (where.isLocal) {
            FUZZ_CHECK(!where.dataPath.empty() && where.dataPath.size() <= kMaxLocalPathBytes);
            FUZZ_CHECK(!HasControl(where.dataPath) && !ClimbsInPath(where.dataPath));
            FUZZ_CHECK(where.dataPath.find('/') == std::string::npos);
        } else {
            FUZZ_CHECK(StartsWithCase(where.dataUrl, "http://") || StartsWithCase(where.dataUrl, "https://"));
            FUZZ_CHECK(where.dataUrl.size() <= kMaxUrlLength && !HasControl(where.dataUrl));
            // Dot segments count in the path only: not in the host, a query
            // or a fragment.
            const size_t pathAt = where.dataUrl.find('/', where.dataUrl.find("//") + 2);
            if (pathAt != std::string::npos) {
                const std::string path = where.dataUrl.substr(pathAt);
                FUZZ_CHECK(!ClimbsInPath(path.substr(0, path.find_first_of("?#"))));
            }
        }
    }

    std::string text = name;
    if (UnescapeUrl(text)) {
        FUZZ_CHECK(text.size() <= name.size() && !(HasControl(text) && !HasControl(name)));
    } else {
        FUZZ_CHECK(text == name);
    }

    const std::string host = PageHost(page);
    FUZZ_CHECK(host.size() <= page.size());
    for (unsigned char c : host) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));

    const bool webPage = StartsWithCase(page, "http://") || StartsWithCase(page, "https://");
    const PageTrust address = ClassifyAddress(page, allow);
    const PageTrust trust = ClassifyPage(page, allow, &head);
    FUZZ_CHECK(Rank(trust) <= Rank(address));
    if (webPage) {
        FUZZ_CHECK(address != PageTrust::Local);
        FUZZ_CHECK(trust == address);
        FUZZ_CHECK(PageFilePath(page).empty());
    } else {
        FUZZ_CHECK(ClassifyPage(page, allow, nullptr) == PageTrust::Invalid);
    }
    const std::string file = PageFilePath(page);
    FUZZ_CHECK(file.find('/') == std::string::npos && !HasControl(file));

    std::string target = "untouched";
    if (ResolveRedirect(page, location, &target)) {
        FUZZ_CHECK(webPage);
        FUZZ_CHECK(StartsWithCase(target, "http://") || StartsWithCase(target, "https://"));
        FUZZ_CHECK(target.size() <= kMaxUrlLength);
        for (unsigned char c : target) FUZZ_CHECK(c > 0x20 && c != 0x7F);
        FUZZ_CHECK(ClassifyAddress(target, allow) != PageTrust::Local);
    } else {
        FUZZ_CHECK(target == "untouched");
    }
    return 0;
}
