/*
 * Turns a save path into the names of a published page and its ".cctv" file, checks that those
 * names and the cabinet's name are three files, and builds the page's text. MakeWebPageNames fixes
 * the page path, base name, ".cctv" path and folder in one pass. WebPageNamesDistinct compares
 * FileKey forms of the three file names. BuildWebPageText writes fixed lines, then the object tag,
 * whose "Config" value comes from CctvParameterValue. Nothing is shared between calls: each
 * function works only on its arguments.
 */
#include "core/publish/web_page.h"

#include <cstdio>

namespace {

constexpr char kCrLf[] = "\r\n";

// A file name as the file system tells files apart: without the dots and
// blanks Windows drops from its end, in ASCII lower case.
std::string FileKey(std::string_view name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// With no backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
// file name.
std::string_view FileNameOf(std::string_view path) { return path.substr(path.rfind('\\') + 1); }

}  // namespace

bool MakeWebPageNames(std::string_view chosenPath, WebPageNames* out) {
    const size_t slash = chosenPath.rfind('\\');
    // Refuses "Lobby.html", which has no backslash, and "C:\web\", which has nothing after its
    // last backslash.
    if (slash == std::string_view::npos || slash + 1 >= chosenPath.size()) return false;
    WebPageNames names;
    names.pagePath.assign(chosenPath);
    names.folder.assign(chosenPath.substr(0, slash));
    const size_t nameStart = slash + 1;
    // The dot is searched in the whole path, so one found before nameStart belongs to a folder
    // ("C:\my.site\page"). That case is treated as no extension: ".html" is appended, and dot
    // becomes the old end, so the base is the whole file name.
    size_t dot = names.pagePath.rfind('.');
    if (dot == std::string::npos || dot < nameStart) {
        dot = names.pagePath.size();
        names.pagePath += ".html";
    }
    // For "C:\web\cam.north.gate.htm", dot stands before "htm", giving base "cam.north.gate" and
    // ".cctv" path "C:\web\cam.north.gate.cctv".
    names.baseName = names.pagePath.substr(nameStart, dot - nameStart);
    names.cctvPath = names.pagePath.substr(0, dot) + ".cctv";
    *out = names;
    return true;
}

bool WebPageNamesDistinct(const WebPageNames& names) {
    const std::string_view page = FileNameOf(names.pagePath);
    // A ":" in the page's file name is refused before any comparing.
    if (page.find(':') != std::string_view::npos) return false;
    const std::string pageKey = FileKey(page);
    // For "C:\web\Lobby.cctv" the page and the ".cctv" file both key to "lobby.cctv" and are
    // refused. "Lobby.cctv." keys to "lobby.cctv" against "lobby.cctv.cctv" and passes. "..." keys
    // to "" and is refused.
    return !pageKey.empty() && pageKey != FileKey(FileNameOf(names.cctvPath)) && pageKey != FileKey(kControlCabinet);
}

std::string CctvParameterValue(std::string_view baseName) {
    std::string value;
    const std::string name = std::string(baseName) + ".cctv";
    // Reading unsigned bytes keeps bytes above 127 in the default branch unchanged and makes
    // "%02X" print 0 to 255 as two digits, so "%XX" plus NUL fits escaped[4].
    for (unsigned char c : name) {
        switch (c) {
            case ' ': case '%': case '#': case '?': case '"': case '\'': case '<': case '>': {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                value += escaped;
                break;
            }
            // Inside the HTML attribute, "&" is written as an entity rather than percent-escaped;
            // the other listed characters become %XX.
            case '&': value += "&amp;"; break;
            default: value += static_cast<char>(c);
        }
    }
    return value;
}

std::string BuildWebPageText(int width, int height, std::string_view baseName) {
    std::string page;
    // Every line, the last included, gets CR LF appended, so the page never ends without a line
    // end.
    const auto line = [&page](const std::string& text) { page += text + kCrLf; };
    line("<!-- This page was generated to show a Zentri360 camera on this PC. -->");
    line("<! To publish the camera on a web server, copy Zentri360_003906.cab, this HTML file and its .cctv file to "
         "the server. >");
    line("<!-- Put the cabinet file on a suitable path of the web site and give its full address in codeBase, for "
         "example codeBase=\"http://www.example.com/zentri360/Zentri360_003906.cab#version=3,0,0,97\" -->");
    line("<!-- Then give the \"Config\" parameter the absolute address of the .cctv file, for example "
         "value=\"http://www.example.com/cameras/Entrance.cctv\" -->");
    line("<!-- The .cctv file holds the camera's address and, only when chosen at publishing, its password. -->");
    line("<html>");
    line("<body>");
    line("<p>");
    line(std::string("<object classid=\"clsid:") + kControlClassId + "\" id=\"Zentri360 Activex Control\" ");
    line(std::string("codeBase=\"") + kControlCabinet + "#version=" + kControlVersion + "\"");
    // Width and height are printed as given; no range check is made here.
    line(" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\">");
    // The base name reaches the page only through CctvParameterValue, so a quote in it is escaped
    // and cannot end the attribute.
    line("  <param name=\"Config\" value=\"" + CctvParameterValue(baseName) + "\">");
    line("</object>");
    line("</p>");
    line("</body>");
    line("</html>");
    return page;
}
