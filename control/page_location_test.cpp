// Where the control looks for its data, for the page URLs browsers give,
// and which pages may drive it.
#include "control/page_location.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

TEST(PageLocation, ResolvesNamesAgainstThePage) {
    for (const ResolveCase& c : kResolve) {
        DataLocation location;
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

TEST(PageLocation, LongUrlsAndNamesFail) {
    const std::string folder(3000, 'a');
    DataLocation location;
    EXPECT_FALSE(ResolveDataUrl("http://h/" + folder + "/p.html", "c.cctv", &location));
    EXPECT_FALSE(ResolveDataUrl("http://h/p.html", folder + ".cctv", &location));
    EXPECT_FALSE(ResolveDataUrl("file:///C:/" + std::string(1100, 'b') + "/p.html", "c.cctv", &location));
    // Just within the limit.
    const std::string page = "http://h/" + std::string(kMaxUrlLength - 20, 'x') + "/p.html";
    EXPECT_TRUE(ResolveDataUrl(page, "c.cctv", &location));
    EXPECT_FALSE(ResolveDataUrl(page, "longer-than-the-rest.cctv", &location));
    EXPECT_FALSE(ResolveDataUrl("http:/", "c.cctv", &location));
    EXPECT_FALSE(ResolveDataUrl("", "c.cctv", &location));
}

TEST(PageLocation, UnescapeTable) {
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
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(UnescapeUrl(text), c.ok) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(PageLocation, TrustOfPages) {
    const std::vector<std::string> allow = {"cams.example.com", "*.brenvik.example", " Mixed.Case.Example. "};
    const struct {
        const char* page;
        PageTrust trust;
    } cases[] = {
        {"file:///C:/Web/page.html", PageTrust::Local},
        {"file://C:\\Web\\page.html", PageTrust::Local},
        {"file://server/share/page.html", PageTrust::Intranet},
        {"http://localhost/p.html", PageTrust::Intranet},
        {"http://127.0.0.1:8080/p.html", PageTrust::Intranet},
        {"http://127.45.3.2/p.html", PageTrust::Intranet},
        {"http://10.1.2.3/p.html", PageTrust::Intranet},
        {"http://172.16.0.1/p.html", PageTrust::Intranet},
        {"http://172.31.255.255/p.html", PageTrust::Intranet},
        {"http://172.32.0.1/p.html", PageTrust::Internet},
        {"http://192.168.1.20/p.html", PageTrust::Intranet},
        {"http://169.254.10.10/p.html", PageTrust::Intranet},
        {"http://[::1]:8080/p.html", PageTrust::Intranet},
        {"http://[fe80::1]/p.html", PageTrust::Intranet},
        {"http://[fd12:3456::1]/p.html", PageTrust::Intranet},
        {"http://[2001:db8::1]/p.html", PageTrust::Internet},
        {"http://nvr/p.html", PageTrust::Intranet},
        {"http://NVR.:81/p.html", PageTrust::Intranet},
        {"http://8.8.8.8/p.html", PageTrust::Internet},
        {"http://192.168.1.20.evil.example/p.html", PageTrust::Internet},
        {"http://user:pw@10.0.0.1@evil.example/p.html", PageTrust::Internet},
        {"http://evil.example@192.168.0.9/p.html", PageTrust::Intranet},
        {"http://www.example.com/p.html", PageTrust::Internet},
        {"https://cams.example.com/p.html", PageTrust::AllowListed},
        {"http://CAMS.example.com:8080/p.html", PageTrust::AllowListed},
        {"http://x.cams.example.com/p.html", PageTrust::Internet},
        {"http://lobby.brenvik.example/p.html", PageTrust::AllowListed},
        {"http://brenvik.example/p.html", PageTrust::Internet},
        {"http://notbrenvik.example/p.html", PageTrust::Internet},
        {"http://mixed.case.example/p.html", PageTrust::AllowListed},
        {"about:blank", PageTrust::Invalid},
        {"javascript:x", PageTrust::Invalid},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyPage(c.page, allow), c.trust) << c.page;
    EXPECT_EQ(ClassifyPage("https://cams.example.com/p.html", {}), PageTrust::Internet);
    EXPECT_TRUE(IsTrustedPage(PageTrust::Local));
    EXPECT_TRUE(IsTrustedPage(PageTrust::AllowListed));
    EXPECT_FALSE(IsTrustedPage(PageTrust::Internet));
    EXPECT_FALSE(IsTrustedPage(PageTrust::Invalid));
}

TEST(PageLocation, ChildWidthRoundsToFour) {
    const std::pair<int, int> cases[] = {{641, 640}, {642, 644}, {640, 640}, {643, 644}, {1, 0}, {2, 4}, {0, 0}};
    for (const auto& [client, child] : cases) EXPECT_EQ(ChildWindowWidth(client), child) << client;
}

}  // namespace
