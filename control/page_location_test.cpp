// Where the control looks for its data, for the page URLs browsers give,
// and which pages may drive it.
#include "control/page_location.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row per call to ResolveDataUrl: the page URL, the name given to the control, and the
// expected result. When ok is false, the other fields are never compared, so the isLocal,
// hostOrFolder and data values of failing rows carry nothing.
struct ResolveCase {
    const char* page;
    const char* name;
    bool ok;
    bool isLocal;
    const char* hostOrFolder;
    const char* data;  // the URL, or the local path
};

const ResolveCase kResolve[] = {
    // A host with a port, two folder levels and a page name: the camera
    // file comes from the page's folder on the same host and port.
    {"http://cams.example:8080/site/lobby/index.html", "Lobby.cctv", true, false, "cams.example:8080",
     "http://cams.example:8080/site/lobby/Lobby.cctv"},
    {"HTTP://10.0.0.5/a/b.htm", "cam.cctv", true, false, "10.0.0.5", "http://10.0.0.5/a/cam.cctv"},
    {"https://nvr/live/view.html", "c1.cctv", true, false, "nvr", "https://nvr/live/c1.cctv"},
    // Query and fragment of the page take no part; the name's query stays.
    {"http://h/a/page.html?x=1/2#frag/3", "cam.cctv", true, false, "h", "http://h/a/cam.cctv"},
    {"http://h/a/page.html", "cam.cctv?v=2#top", true, false, "h", "http://h/a/cam.cctv?v=2"},
    // Dot segments, sub-folders, backslashes and absolute paths.
    {"http://h/a/b/page.html", "../cams/c.cctv", true, false, "h", "http://h/a/cams/c.cctv"},
    {"http://h/a/b/page.html", "../../../../c.cctv", true, false, "h", "http://h/c.cctv"},
    {"http://h/a/b/page.html", "./sub\\c.cctv", true, false, "h", "http://h/a/b/sub/c.cctv"},
    {"http://h/a/b/page.html", "/root.cctv", true, false, "h", "http://h/root.cctv"},
    // No folder after the host: the site's root.
    {"http://h", "c.cctv", true, false, "h", "http://h/c.cctv"},
    {"http://h:81?q", "c.cctv", true, false, "h:81", "http://h:81/c.cctv"},
    // Absolute addresses, as the page's comment advises for a web server.
    {"http://h/p.html", "http://other.example/cams/c.cctv", true, false, "h", "http://other.example/cams/c.cctv"},
    {"http://h/p.html", "//cdn.example/c.cctv", true, false, "h", "http://cdn.example/c.cctv"},
    {"https://h/p.html", "//cdn.example/c.cctv", true, false, "h", "https://cdn.example/c.cctv"},
    // A web page never reaches the PC's files, nor other schemes.
    {"http://h/p.html", "file:///C:/secret.360", false, false, "", ""},
    {"http://h/p.html", "C:\\secret.360", false, false, "", ""},
    {"http://h/p.html", "javascript:alert(1)", false, false, "", ""},
    {"http://h/p.html", "ftp://h/c.cctv", false, false, "", ""},
    // Pages from files, in the forms browsers give.
    {"file:///C:/Web/Pages/page.html", "cam.cctv", true, true, "C:\\Web\\Pages\\", "C:\\Web\\Pages\\cam.cctv"},
    {"file://C:\\Web\\Pages\\page.html", "cam.cctv", true, true, "C:\\Web\\Pages\\", "C:\\Web\\Pages\\cam.cctv"},
    {"FILE:///c:/Web/page.html", "sub\\snap.360", true, true, "c:\\Web\\", "c:\\Web\\sub\\snap.360"},
    // An escaped blank in the folder: the folder with a real blank.
    {"file:///C:/My%20Pages/page.html", "snap.360", true, true, "C:\\My Pages\\", "C:\\My Pages\\snap.360"},
    {"file:///C:/a%2Bb/page.html", "x%20y.360", true, true, "C:\\a+b\\", "C:\\a+b\\x y.360"},
    {"file:///C:/a+b/page.html", "c.cctv", true, true, "C:\\a+b\\", "C:\\a+b\\c.cctv"},
    {"file:///C:/caf%C3%A9/page.html", "c.cctv", true, true, "C:\\caf\xC3\xA9\\", "C:\\caf\xC3\xA9\\c.cctv"},
    {"file://server/share/web/page.html", "c.cctv", true, true, "\\\\server\\share\\web\\",
     "\\\\server\\share\\web\\c.cctv"},
    {"file:///C:/Web/page.html", "../up.cctv", true, true, "C:\\Web\\", "C:\\up.cctv"},
    {"file:///C:/Web/page.html", "D:\\cams\\c.cctv", true, true, "C:\\Web\\", "D:\\cams\\c.cctv"},
    {"file:///C:/Web/page.html", "http://h/c.cctv", true, false, "C:\\Web\\", "http://h/c.cctv"},
    // Climbing above the drive or the share, escaped dots and control
    // characters, a NUL in disguise, names from nowhere.
    {"file:///C:/Web/page.html", "../../c.cctv", false, true, "", ""},
    {"file://server/share/page.html", "../../c.cctv", false, true, "", ""},
    {"file:///C:/Web/page.html", "%2E%2E/c.cctv", false, true, "", ""},
    {"file:///C:/Web/page.html", "c%00.cctv", false, true, "", ""},
    {"file:///C:/Web/page.html", "c%0d%0a.cctv", false, true, "", ""},
    {"file:///C:/Web/page.html", "//server/share/c.cctv", false, true, "", ""},
    {"file:///C:/Web/page.html", "/c.cctv", false, true, "", ""},
    {"file:///C:/Web/page.html", "", false, true, "", ""},
    {"http://h/p.html", "c\r\n.cctv", false, false, "", ""},
    // Pages whose URL cannot be used.
    {"http://", "c.cctv", false, false, "", ""},
    {"http:/", "c.cctv", false, false, "", ""},
    {"mk:@MSITStore:x.chm::/p.htm", "c.cctv", false, false, "", ""},
    {"about:blank", "c.cctv", false, false, "", ""},
    {"https:///path/p.html", "c.cctv", false, false, "", ""},
};

// ASSERT stops the test at the first row whose success differs, because comparing the fields of a
// result that should not exist would only add noise.
TEST(PageLocation, ResolvesNamesAgainstThePage) {
    for (const ResolveCase& c : kResolve) {
        DataLocation location;
        // The sentinel proves that a failed call leaves the output alone. Only dataUrl is checked,
        // so a failure that wrote the other fields would pass unnoticed.
        location.dataUrl = "untouched";
        const bool ok = ResolveDataUrl(c.page, c.name, &location);
        ASSERT_EQ(ok, c.ok) << c.page << " + " << c.name;
        if (!ok) {
            EXPECT_EQ(location.dataUrl, "untouched") << "a failure changes nothing";
            continue;
        }
        EXPECT_EQ(location.isLocal, c.isLocal) << c.page << " + " << c.name;
        EXPECT_EQ(location.hostOrFolder, c.hostOrFolder) << c.page << " + " << c.name;
        EXPECT_EQ(c.isLocal ? location.dataPath : location.dataUrl, c.data) << c.page << " + " << c.name;
    }
}

// Each limit is tested on its own: an over-long page URL, an over-long name, an over-long local
// path, and then the edge just inside and just outside kMaxUrlLength.
TEST(PageLocation, LongUrlsAndNamesFail) {
    const std::string folder(3000, 'a');
    DataLocation location;
    // 3000 characters of folder alone exceed the 2083-character URL limit.
    EXPECT_FALSE(ResolveDataUrl("http://h/" + folder + "/p.html", "c.cctv", &location));
    // The name alone is over the limit, even though the page URL is short.
    EXPECT_FALSE(ResolveDataUrl("http://h/p.html", folder + ".cctv", &location));
    // The URL here is 11 + 1100 + 7 = 1118 characters, well under 2083. It fails because the
    // unescaped path exceeds kMaxLocalPathBytes (1024), not the URL limit.
    EXPECT_FALSE(ResolveDataUrl("file:///C:/" + std::string(1100, 'b') + "/p.html", "c.cctv", &location));
    // Just within the limit.
    const std::string page = "http://h/" + std::string(kMaxUrlLength - 20, 'x') + "/p.html";
    EXPECT_TRUE(ResolveDataUrl(page, "c.cctv", &location));
    // The same page with a 25-character name resolves to 9 + 2063 + 1 + 25 = 2098 characters, past
    // the limit, so the limit is applied to the resolved URL and not only to the inputs.
    EXPECT_FALSE(ResolveDataUrl(page, "longer-than-the-rest.cctv", &location));
    // A scheme with a single slash and no host fails, and so does an empty page URL.
    EXPECT_FALSE(ResolveDataUrl("http:/", "c.cctv", &location));
    EXPECT_FALSE(ResolveDataUrl("", "c.cctv", &location));
}

// Each row gives the input, whether UnescapeUrl succeeds, and the text afterwards. On failure the
// text must be exactly the input.
TEST(PageLocation, UnescapeTable) {
    // In "%%41", the first "%" is followed by "%4", which is not two hex digits, so it stays and
    // the following "%41" decodes, giving "%A". An escaped slash and backslash decode like any
    // other byte. "%00", "%0A" and "%7f" are refused because each would yield a control character.
    const struct {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"a%20b", true, "a b"},
        {"%41%62%7e%7E", true, "Ab~~"},
        {"a+b", true, "a+b"},
        {"100%", true, "100%"},
        {"%4", true, "%4"},
        {"%zz%4g", true, "%zz%4g"},
        {"%%41", true, "%A"},
        {"%C3%A9", true, "\xC3\xA9"},
        {"%2F%5C", true, "/\\"},
        {"a%00b", false, "a%00b"},
        {"a%0Ab", false, "a%0Ab"},
        {"%7f", false, "%7f"},
    };
    // A fresh copy per row, because UnescapeUrl edits its argument in place and the same string is
    // then compared with the expected text.
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(UnescapeUrl(text), c.ok) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

const std::vector<std::string> kAllow = {"cams.example.com", "*.brenvik.example", " Mixed.Case.Example. ",
                                         "203.0.113.7", "kamera.b\xC3\xBC" "ro.example"};

// Verdicts are compared as names so that a failing EXPECT_STREQ prints a readable word. The
// default arm reports Invalid for Invalid and for any value outside the enum.
const char* TrustName(PageTrust t) {
    switch (t) {
        case PageTrust::Local: return "Local";
        case PageTrust::Intranet: return "Intranet";
        case PageTrust::AllowListed: return "AllowListed";
        case PageTrust::Internet: return "Internet";
        default: return "Invalid";
    }
}

// One address and the verdict that both ClassifyPage and ClassifyAddress must give for it.
struct TrustCase {
    const char* address;
    PageTrust trust;
};

// Hosts are judged as the network stack will use them.
const TrustCase kHostForms[] = {
    // Dotted decimal, as before.
    {"http://127.0.0.1:8080/p.html", PageTrust::Intranet},
    {"http://127.45.3.2/p.html", PageTrust::Intranet},
    {"http://10.1.2.3/p.html", PageTrust::Intranet},
    {"http://172.16.0.1/p.html", PageTrust::Intranet},
    {"http://172.31.255.255/p.html", PageTrust::Intranet},
    {"http://172.32.0.1/p.html", PageTrust::Internet},
    {"http://192.168.1.20/p.html", PageTrust::Intranet},
    {"http://169.254.10.10/p.html", PageTrust::Intranet},
    {"http://8.8.8.8/p.html", PageTrust::Internet},
    {"http://0.0.0.0/p.html", PageTrust::Internet},
    // Every other numeric form, by its value: hexadecimal and octal parts,
    // one to three parts, a trailing dot.
    {"http://0x8080808/p.html", PageTrust::Internet},
    {"http://0x08080808/p.html", PageTrust::Internet},
    {"http://134744072/p.html", PageTrust::Internet},
    {"http://010.0.0.1/p.html", PageTrust::Internet},  // octal: 8.0.0.1
    {"http://0177.0.0.1/p.html", PageTrust::Intranet},
    {"http://0x7f.1/p.html", PageTrust::Intranet},
    {"http://0X7F000001/p.html", PageTrust::Intranet},
    {"http://2130706433/p.html", PageTrust::Intranet},
    {"http://10.1/p.html", PageTrust::Intranet},
    {"http://8.8.2056/p.html", PageTrust::Internet},
    {"http://192.168.257/p.html", PageTrust::Intranet},
    {"http://0xc0.0xa8.0x1.0x14/p.html", PageTrust::Intranet},
    {"http://8.8.8.8./p.html", PageTrust::Internet},
    {"http://10.1.2.3./p.html", PageTrust::Intranet},
    {"http://0x8080808./p.html", PageTrust::Internet},
    {"http://203.0.113.7/p.html", PageTrust::AllowListed},
    {"http://0xcb007107/p.html", PageTrust::AllowListed},
    // Numbers that are no address: the resolvers read them differently.
    {"http://08.8.8.8/p.html", PageTrust::Invalid},
    {"http://0x/p.html", PageTrust::Invalid},
    {"http://1.2.3.4.5/p.html", PageTrust::Invalid},
    {"http://256.1.1.1/p.html", PageTrust::Invalid},
    {"http://1.0x1000000/p.html", PageTrust::Invalid},
    {"http://4294967296/p.html", PageTrust::Invalid},
    {"http://99999999999999999999/p.html", PageTrust::Invalid},
    {"http://nvr.10/p.html", PageTrust::Invalid},
    {"http://10.0.0.1a/p.html", PageTrust::Internet},
    // IPv6 literals by their address; IPv4-mapped ones by the IPv4 address.
    {"http://[::1]:8080/p.html", PageTrust::Intranet},
    {"http://[0:0:0:0:0:0:0:1]/p.html", PageTrust::Intranet},
    {"http://[fe80::1]/p.html", PageTrust::Intranet},
    {"http://[FE80::1%25eth0]/p.html", PageTrust::Intranet},
    {"http://[fd12:3456::1]/p.html", PageTrust::Intranet},
    {"http://[fec0::1]/p.html", PageTrust::Intranet},
    {"http://[2001:db8::1]/p.html", PageTrust::Internet},
    {"http://[fe8::1]/p.html", PageTrust::Internet},
    {"http://[::]/p.html", PageTrust::Internet},
    {"http://[::ffff:8.8.8.8]/p.html", PageTrust::Internet},
    {"http://[::ffff:192.168.1.1]/p.html", PageTrust::Intranet},
    {"http://[::FFFF:c0a8:101]/p.html", PageTrust::Intranet},
    {"http://[::ffff:808:808]/p.html", PageTrust::Internet},
    {"http://[::ffff:203.0.113.7]/p.html", PageTrust::AllowListed},
    {"http://[::8.8.8.8]/p.html", PageTrust::Internet},
    {"http://[1::2::3]/p.html", PageTrust::Invalid},
    {"http://[1:2:3:4:5:6:7:8:9]/p.html", PageTrust::Invalid},
    {"http://[::ffff:192.168.01.1]/p.html", PageTrust::Invalid},
    {"http://[12345::]/p.html", PageTrust::Invalid},
    {"http://[fe80::1%]/p.html", PageTrust::Invalid},
    {"http://[::1/p.html", PageTrust::Invalid},
    // Names: single-label only without any dot, after IDN mapping.
    {"http://localhost/p.html", PageTrust::Intranet},
    {"http://localhost./p.html", PageTrust::Intranet},
    {"http://nvr/p.html", PageTrust::Intranet},
    {"http://NVR:81/p.html", PageTrust::Intranet},
    {"http://nvr./p.html", PageTrust::Internet},
    {"http://NVR.:81/p.html", PageTrust::Internet},
    {"http://xn--bcher-kva/p.html", PageTrust::Intranet},
    {"http://cam_1/p.html", PageTrust::Intranet},
    {"http://example\xE3\x80\x82" "com/p.html", PageTrust::Internet},  // U+3002
    {"http://example\xEF\xBC\x8E" "com/p.html", PageTrust::Internet},  // U+FF0E
    {"http://example\xEF\xBD\xA1" "com/p.html", PageTrust::Internet},  // U+FF61
    {"http://nvr\xE3\x80\x82/p.html", PageTrust::Internet},
    {"http://cams\xE3\x80\x82" "example\xEF\xBC\x8E" "com/p.html", PageTrust::AllowListed},
    {"http://lobby\xEF\xBD\xA1" "brenvik.example/p.html", PageTrust::AllowListed},
    {"http://b\xC3\xBC" "cher/p.html", PageTrust::Internet},
    {"http://kamera.b\xC3\xBC" "ro.example/p.html", PageTrust::AllowListed},
    {"http://\xEF\xBC\x98.8.8.8/p.html", PageTrust::Internet},  // a fullwidth digit
    {"http://8%2e8%2e8%2e8/p.html", PageTrust::Internet},
    {"http://nvr%2Ecom/p.html", PageTrust::Internet},
    {"http://%6Evr/p.html", PageTrust::Intranet},
    {"http://nvr%zz/p.html", PageTrust::Invalid},
    {"http://nvr%00/p.html", PageTrust::Invalid},
    {"http://nv%C3r/p.html", PageTrust::Invalid},
    {"http://n vr/p.html", PageTrust::Invalid},
    {"http://nvr$/p.html", PageTrust::Invalid},
    {"http://192.168.1.20.evil.example/p.html", PageTrust::Internet},
    // Accounts and ports.
    {"http://evil.example@192.168.0.9/p.html", PageTrust::Intranet},
    {"http://user:pw@10.0.0.1@evil.example/p.html", PageTrust::Invalid},
    {"http://evil.example\\@10.0.0.1/p.html", PageTrust::Invalid},
    {"http://nvr:/p.html", PageTrust::Intranet},
    {"http://nvr:65536/p.html", PageTrust::Invalid},
    {"http://nvr:8o/p.html", PageTrust::Invalid},
    // The allow-list.
    {"http://www.example.com/p.html", PageTrust::Internet},
    {"https://cams.example.com/p.html", PageTrust::AllowListed},
    {"http://CAMS.example.com:8080/p.html", PageTrust::AllowListed},
    {"http://cams.example.com./p.html", PageTrust::AllowListed},
    {"http://x.cams.example.com/p.html", PageTrust::Internet},
    {"http://lobby.brenvik.example/p.html", PageTrust::AllowListed},
    {"http://brenvik.example/p.html", PageTrust::Internet},
    {"http://notbrenvik.example/p.html", PageTrust::Internet},
    {"http://mixed.case.example/p.html", PageTrust::AllowListed},
    // Pages and files that are not this PC are judged by their host, as
    // are WebDAV servers ("host@SSL@port"); the forms URL monikers and
    // Windows give.
    {"file:///C:/Web/page.html", PageTrust::Local},
    {"file://C:\\Web\\page.html", PageTrust::Local},
    {"file://localhost/C:/Web/page.html", PageTrust::Local},
    {"C:\\Web\\page.html", PageTrust::Local},
    {"\\\\?\\C:\\Web\\page.html", PageTrust::Local},
    {"file://server/share/page.html", PageTrust::Intranet},
    {"file:////server/share/page.html", PageTrust::Intranet},
    {"file://///server/share/page.html", PageTrust::Intranet},
    {"file://www.example.com/share/page.html", PageTrust::Internet},
    {"file:////www.example.com/share/page.html", PageTrust::Internet},
    {"file://8.8.8.8/share/page.html", PageTrust::Internet},
    {"file://0x8080808/share/page.html", PageTrust::Internet},
    {"file://192.168.1.9/share/page.html", PageTrust::Intranet},
    {"file://server@ssl/DavWWWRoot/page.html", PageTrust::Intranet},
    {"file://dav.example.com@SSL@8443/DavWWWRoot/page.html", PageTrust::Internet},
    {"file://dav.example.com@443/DavWWWRoot/page.html", PageTrust::Internet},
    {"file://server@evil/share/page.html", PageTrust::Invalid},
    {"\\\\server\\share\\page.html", PageTrust::Intranet},
    {"//server/share/page.html", PageTrust::Intranet},
    {"\\\\www.example.com\\share\\page.html", PageTrust::Internet},
    {"\\\\8.8.8.8\\share\\page.html", PageTrust::Internet},
    {"\\\\example\xE3\x80\x82" "com\\share\\page.html", PageTrust::Internet},
    {"\\\\cams.example.com@SSL\\DavWWWRoot\\page.html", PageTrust::AllowListed},
    {"\\\\?\\UNC\\www.example.com\\share\\page.html", PageTrust::Internet},
    {"\\\\?\\UNC\\server\\share\\page.html", PageTrust::Intranet},
    {"\\\\.\\pipe\\page", PageTrust::Invalid},
    {"\\\\server", PageTrust::Invalid},
    {"file:///server/share/page.html", PageTrust::Invalid},
    {"file://server", PageTrust::Invalid},
    // Neither web nor file.
    {"about:blank", PageTrust::Invalid},
    {"javascript:x", PageTrust::Invalid},
    {"ftp://nvr/p.html", PageTrust::Invalid},
    {"page.html", PageTrust::Invalid},
    {"", PageTrust::Invalid},
};

// Every address goes through both functions. The page head holds no Mark of the Web, so a file
// page keeps the verdict of its own place and the two functions must agree on every row, including
// bare Windows paths and UNC paths given as page URLs.
TEST(PageTrust, HostsAsTheNetworkUsesThem) {
    const std::string plainPage = "<html><body></body></html>\r\n";
    for (const TrustCase& c : kHostForms) {
        EXPECT_STREQ(TrustName(ClassifyPage(c.address, kAllow, &plainPage)), TrustName(c.trust)) << c.address;
        EXPECT_STREQ(TrustName(ClassifyAddress(c.address, kAllow)), TrustName(c.trust)) << c.address;
    }
    // With an empty allow-list, cams.example.com falls from AllowListed to Internet. The null head
    // has no effect here because only pages from files read a head.
    EXPECT_EQ(ClassifyPage("https://cams.example.com/p.html", {}, nullptr), PageTrust::Internet);
    // Only Local, Intranet and AllowListed let a page drive the control; Internet and Invalid do
    // not.
    EXPECT_TRUE(IsTrustedPage(PageTrust::Local));
    EXPECT_TRUE(IsTrustedPage(PageTrust::Intranet));
    EXPECT_TRUE(IsTrustedPage(PageTrust::AllowListed));
    EXPECT_FALSE(IsTrustedPage(PageTrust::Internet));
    EXPECT_FALSE(IsTrustedPage(PageTrust::Invalid));
}

// PageHost returns the host after the same mapping ClassifyHost uses. For example, the ideographic
// full stop becomes "." and capitals are lowered. The account in "u@8%2e8.8.8" is dropped and
// "%2e" decodes to a dot. An IPv6 literal loses its brackets and port. Two "@" signs in "a@b@c"
// make the host unparsable, which gives an empty string.
TEST(PageTrust, PageHostIsTheMappedHost) {
    EXPECT_EQ(PageHost("http://CAMS\xE3\x80\x82" "Example.com:81/p.html"), "cams.example.com");
    EXPECT_EQ(PageHost("http://u@8%2e8.8.8/p.html"), "8.8.8.8");
    EXPECT_EQ(PageHost("http://[FE80::1]:81/"), "fe80::1");
    EXPECT_EQ(PageHost("file:///C:/p.html"), "");
    EXPECT_EQ(PageHost("http://a@b@c/"), "");
}

// A page from a file counts as coming from where its Mark of the Web says
// it was saved from, and never as more trusted than its own place.
TEST(PageTrust, MarkOfTheWeb) {
    // 2100 blanks push the mark past the first kMarkOfTheWebWindow (2048) characters, where it no
    // longer counts.
    const std::string longFill(2100, ' ');
    // A UTF-16 little-endian head: the byte order mark FF FE, then each ASCII character followed
    // by a zero byte. The 46-character mark becomes 94 bytes, and kPageHeadBytes (4098) holds 2048
    // such characters plus the two-byte mark.
    const std::string utf16Mark = [] {
        const std::string mark = "<!-- saved from url=(0014)about:internet -->\r\n";
        std::string bytes = "\xFF\xFE";
        for (char c : mark) bytes += std::string{c, '\0'};
        return bytes;
    }();
    // head is a std::string rather than a const char*, so the zero bytes of the UTF-16 row
    // survive; a C string would end at the first one.
    const struct {
        const char* page;
        std::string head;
        PageTrust trust;
    } cases[] = {
        {"file:///C:/Web/p.html", "<html>", PageTrust::Local},
        {"file:///C:/Web/p.html", "", PageTrust::Local},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0014)about:internet -->\r\n<html>", PageTrust::Internet},
        {"file:///C:/Web/p.html", "<!DOCTYPE html>\r\n<!-- saved from url=(0023)https://www.contoso.com/ -->\r\n",
         PageTrust::Internet},
        {"file:///C:/Web/p.html", "\xEF\xBB\xBF<!-- saved from url=(0014)about:internet -->\r\n", PageTrust::Internet},
        {"file:///C:/Web/p.html", utf16Mark, PageTrust::Internet},
        {"file:///C:/Web/p.html", "<!-- SAVED FROM URL=(0014)about:internet -->\n", PageTrust::Internet},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0016)http://localhost -->\r\n", PageTrust::Intranet},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0023)http://cams.example.com/ -->\r\n", PageTrust::AllowListed},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0022)http://0x8080808/x.htm -->\r\n", PageTrust::Internet},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0021)http://example\xE3\x80\x82" "com/ -->\r\n",
         PageTrust::Internet},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0028)file://www.example.com/s/p.htm -->\r\n",
         PageTrust::Internet},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0021)file:///C:/Web/p.html -->\r\n", PageTrust::Local},
        // The count names how much of the URL names the place.
        {"file:///C:/Web/p.html", "<!-- saved from url=(0010)http://nvr.example.com -->\r\n", PageTrust::Intranet},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0099)http://www.example.com -->\r\n", PageTrust::Internet},
        // Every mark counts.
        {"file:///C:/Web/p.html",
         "<!-- saved from url=(0016)http://localhost -->\r\n<!-- saved from url=(0014)about:internet -->\r\n",
         PageTrust::Internet},
        // A mark past the first 2048 characters does not count.
        {"file:///C:/Web/p.html", longFill + "<!-- saved from url=(0014)about:internet -->\r\n", PageTrust::Local},
        // Marks that cannot be parsed, and places that are neither.
        {"file:///C:/Web/p.html", "<!-- saved from url=(14)about:internet -->\r\n", PageTrust::Invalid},
        {"file:///C:/Web/p.html", "<!-- saved from url=(00x4)about:internet -->\r\n", PageTrust::Invalid},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0014)about:internet", PageTrust::Invalid},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0011)about:blank -->\r\n", PageTrust::Invalid},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0000) -->\r\n", PageTrust::Invalid},
        {"file:///C:/Web/p.html", "<!-- saved from url=(0013)C:\\Web\\p.html -->\r\n", PageTrust::Invalid},
        // The mark never raises a page above its own place.
        {"\\\\www.example.com\\s\\p.html", "<!-- saved from url=(0016)http://localhost -->\r\n", PageTrust::Internet},
        {"file://server/s/p.html", "<!-- saved from url=(0014)about:internet -->\r\n", PageTrust::Internet},
        {"file://server/s/p.html", "<html>", PageTrust::Intranet},
        // Web pages carry no mark.
        {"http://nvr/p.html", "<!-- saved from url=(0014)about:internet -->\r\n", PageTrust::Intranet},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TrustName(ClassifyPage(c.page, kAllow, &c.head)), TrustName(c.trust)) << c.page << " " << c.head;
    // A page from a file that cannot be read is not trusted; a web page
    // has nothing to read.
    EXPECT_EQ(ClassifyPage("file:///C:/Web/p.html", kAllow, nullptr), PageTrust::Invalid);
    // A page on a network share whose file could not be read is Invalid, not the Intranet its host
    // alone would give.
    EXPECT_EQ(ClassifyPage("\\\\server\\s\\p.html", kAllow, nullptr), PageTrust::Invalid);
    // A web page never reads a head, so a null head leaves its host's verdict in place.
    EXPECT_EQ(ClassifyPage("http://nvr/p.html", kAllow, nullptr), PageTrust::Intranet);
}

// PageFilePath drops the query and fragment, unescapes, and turns slashes into backslashes. A
// WebDAV host keeps its "@ssl" in the UNC form. A three-slash URL with no drive, a web page, and a
// path that would hold an escaped NUL all give an empty string.
TEST(PageTrust, PageFilePaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"file:///C:/My%20Pages/p.html", "C:\\My Pages\\p.html"},
        {"file:///C:/Web/p.html?x=1#top", "C:\\Web\\p.html"},
        {"file://C:\\Web\\p.html", "C:\\Web\\p.html"},
        {"file://server/share/p.html", "\\\\server\\share\\p.html"},
        {"file:////server/share/p.html", "\\\\server\\share\\p.html"},
        {"file://server@ssl/DavWWWRoot/p.html", "\\\\server@ssl\\DavWWWRoot\\p.html"},
        {"C:/Web/p.html", "C:\\Web\\p.html"},
        {"\\\\server\\share\\p.html", "\\\\server\\share\\p.html"},
        {"http://nvr/p.html", ""},
        {"file:///server/p.html", ""},
        {"file:///C:/%00.html", ""},
    };
    // Each expected path is compared as a whole string, so an empty result is checked like any
    // other.
    for (const auto& [page, path] : cases) EXPECT_EQ(PageFilePath(page), path) << page;
}

// Where a redirect leads, judged before it is followed.
TEST(PageTrust, RedirectTargets) {
    const struct {
        const char* location;
        const char* target;  // null: refused
    } cases[] = {
        {"/cams/c.cctv", "http://127.0.0.1:81/cams/c.cctv"},
        {"c2.cctv", "http://127.0.0.1:81/a/c2.cctv"},
        {"../b/c.cctv?x=1#f", "http://127.0.0.1:81/b/c.cctv?x=1"},
        {"http://0x8080808/c.cctv", "http://0x8080808/c.cctv"},
        {"//nvr:8080/c.cctv", "http://nvr:8080/c.cctv"},
        {"HTTPS://nvr/c.cctv", "https://nvr/c.cctv"},
        {"\\\\evil.example/c.cctv", "http://evil.example/c.cctv"},
        {"file:///C:/Windows/win.ini", nullptr},
        {"file://server/share/c.cctv", nullptr},
        {"C:\\secret.cctv", nullptr},
        {"ftp://nvr/c.cctv", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http://", nullptr},
        {"", nullptr},
        {"/a b.cctv", nullptr},
        {"/c.cctv\r\nX: y", nullptr},
        {"/caf\xC3\xA9.cctv", nullptr},
    };
    // The sentinel in to proves that a refused redirect writes nothing.
    for (const auto& c : cases) {
        std::string to = "untouched";
        const bool ok = ResolveRedirect("http://127.0.0.1:81/a/b.cctv", c.location, &to);
        EXPECT_EQ(ok, c.target != nullptr) << c.location;
        EXPECT_EQ(to, c.target ? c.target : "untouched") << c.location;
    }
    std::string to;
    // A file: base is refused even for a plain relative Location.
    EXPECT_FALSE(ResolveRedirect("file:///C:/p.html", "/c.cctv", &to));
    // The Location alone is 2084 characters, and the result would be 9 + 2084 = 2093, both over
    // kMaxUrlLength.
    EXPECT_FALSE(ResolveRedirect("http://h/p", "/" + std::string(kMaxUrlLength, 'a'), &to));
}

// Adding 2 and clearing the low two bits rounds to the nearest multiple of 4, with a remainder of
// 2 going up. For example, 641 + 2 = 643 becomes 640, while 642 + 2 = 644 stays 644. A client
// width of 1 gives 3, which becomes 0; 0 and below give 0 through the guard.
TEST(PageLocation, ChildWidthRoundsToFour) {
    const std::pair<int, int> cases[] = {{641, 640}, {642, 644}, {640, 640}, {643, 644}, {1, 0}, {2, 4}, {0, 0}};
    // Each pair is a client width and the child width expected for it.
    for (const auto& [client, child] : cases) EXPECT_EQ(ChildWindowWidth(client), child) << client;
}

}  // namespace
