// The page's bytes and the names of the page and its ".cctv" file.
#include "core/publish/web_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The page for a 640 x 480 camera "Lobby", byte for byte.
constexpr char kLobbyPage[] =
    "<!-- This page was generated to show a Zentri360 camera on this PC. -->\r\n"
    "<! To publish the camera on a web server, copy Zentri360_003906.cab, this HTML file and its .cctv file to the "
    "server. >\r\n"
    "<!-- Put the cabinet file on a suitable path of the web site and give its full address in codeBase, for example "
    "codeBase=\"http://www.example.com/zentri360/Zentri360_003906.cab#version=3,0,0,97\" -->\r\n"
    "<!-- Then give the \"Config\" parameter the absolute address of the .cctv file, for example "
    "value=\"http://www.example.com/cameras/Entrance.cctv\" -->\r\n"
    "<!-- The .cctv file holds the camera's address and, only when chosen at publishing, its password. -->\r\n"
    "<html>\r\n"
    "<body>\r\n"
    "<p>\r\n"
    "<object classid=\"clsid:3F7C2D58-A461-4E9B-8C25-61D0B7E4F93A\" id=\"Zentri360 Activex Control\" \r\n"
    "codeBase=\"Zentri360_003906.cab#version=3,0,0,97\"\r\n"
    " width=\"640\" height=\"480\">\r\n"
    "  <param name=\"Config\" value=\"Lobby.cctv\">\r\n"
    "</object>\r\n"
    "</p>\r\n"
    "</body>\r\n"
    "</html>\r\n";

// The whole output is compared, so a change to any line's text or line end fails this test.
TEST(WebPage, GoldenBytes) { EXPECT_EQ(BuildWebPageText(640, 480, "Lobby"), kLobbyPage); }

TEST(WebPage, SizeAndNameFilledIn) {
    // Uses both ends of the offered size range, and a name whose blank must be escaped as "%20".
    const std::string page = BuildWebPageText(2048, 120, "Gate 2");
    EXPECT_NE(page.find(" width=\"2048\" height=\"120\">\r\n"), std::string::npos);
    EXPECT_NE(page.find("  <param name=\"Config\" value=\"Gate%202.cctv\">\r\n"), std::string::npos);
    // Every line ends in CR LF, and no line feed stands alone.
    for (size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1))
        ASSERT_EQ(page[at - 1], '\r') << at;
}

// When ok is false, only the return value is checked and the path fields are ignored.
struct NamesCase {
    const char* chosen;
    bool ok;
    const char* page;
    const char* base;
    const char* cctv;
    const char* folder;
};

// One rule for page and file: the name up to its last dot.
const NamesCase kNames[] = {
    {"C:\\web\\Lobby.html", true, "C:\\web\\Lobby.html", "Lobby", "C:\\web\\Lobby.cctv", "C:\\web"},
    {"C:\\web\\Lobby", true, "C:\\web\\Lobby.html", "Lobby", "C:\\web\\Lobby.cctv", "C:\\web"},
    {"C:\\web\\cam.north.gate.htm", true, "C:\\web\\cam.north.gate.htm", "cam.north.gate",
     "C:\\web\\cam.north.gate.cctv", "C:\\web"},
    {"C:\\my.site\\page", true, "C:\\my.site\\page.html", "page", "C:\\my.site\\page.cctv", "C:\\my.site"},
    {"C:\\Lobby.html", true, "C:\\Lobby.html", "Lobby", "C:\\Lobby.cctv", "C:"},
    {"Lobby.html", false, "", "", "", ""},
    {"C:\\web\\", false, "", "", "", ""},
    {"", false, "", "", "", ""},
};

TEST(WebPage, NamesOfPageAndCctvFile) {
    for (const NamesCase& c : kNames) {
        WebPageNames names;
        ASSERT_EQ(MakeWebPageNames(c.chosen, &names), c.ok) << c.chosen;
        if (!c.ok) continue;
        EXPECT_EQ(names.pagePath, c.page) << c.chosen;
        EXPECT_EQ(names.baseName, c.base) << c.chosen;
        EXPECT_EQ(names.cctvPath, c.cctv) << c.chosen;
        EXPECT_EQ(names.folder, c.folder) << c.chosen;
        // The page names exactly the file written beside it.
        EXPECT_EQ(names.folder + "\\" + names.baseName + ".cctv", names.cctvPath) << c.chosen;
    }
}

// The page, its ".cctv" file and the cabinet copy must be three files.
TEST(WebPage, NamesThatWouldBeOneFile) {
    // "C:\web\..." trims to an empty key and is refused. "Lobby.cctv.html" keys to
    // "lobby.cctv.html", which differs from its ".cctv" file "lobby.cctv.cctv", so it passes.
    // Case, a trailing blank or a trailing dot on the cabinet's name still make the page that
    // file.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\web\\Lobby.html", true},
        {"C:\\web\\Lobby", true},
        {"C:\\web\\cam.north.htm", true},
        {"C:\\web\\Lobby.cctv.html", true},
        {"C:\\web\\Lobby.cctv", false},
        {"C:\\web\\LOBBY.CCTV", false},
        {"C:\\web\\Lobby.cctv ", false},
        // The page is "Lobby.cctv" on disk, its camera file "Lobby.cctv.cctv".
        {"C:\\web\\Lobby.cctv.", true},
        {"C:\\web\\Zentri360_003906.cab", false},
        {"C:\\web\\zentri360_003906.CAB", false},
        {"C:\\web\\Zentri360_003906.cab.", false},
        {"C:\\web\\Zentri360_003906.cab.html", true},
        {"C:\\web\\Lobby.html:stream", false},
        {"C:\\web\\...", false},
    };
    for (const auto& [chosen, distinct] : cases) {
        WebPageNames names;
        ASSERT_TRUE(MakeWebPageNames(chosen, &names)) << chosen;
        EXPECT_EQ(WebPageNamesDistinct(names), distinct) << chosen;
    }
}

// Escapes use upper-case hex: blank becomes %20, "%" %25, "#" %23, "?" %3F, "<" %3C, ">" %3E, and
// the apostrophe %27. "&" becomes "&amp;". Dots and the byte above 127 in "caf\xE9" pass
// unchanged.
TEST(WebPage, ParameterValueEscapesWhatUrlsAndHtmlMean) {
    const std::pair<const char*, const char*> cases[] = {
        {"Lobby", "Lobby.cctv"},
        {"cam.north", "cam.north.cctv"},
        {"Gate 2", "Gate%202.cctv"},
        {"100%", "100%25.cctv"},
        {"a#b?c", "a%23b%3Fc.cctv"},
        {"R&D <lab>", "R&amp;D%20%3Clab%3E.cctv"},
        {"it's", "it%27s.cctv"},
        {"caf\xE9", "caf\xE9.cctv"},
    };
    for (const auto& [base, value] : cases) EXPECT_EQ(CctvParameterValue(base), value) << base;
}

}  // namespace
