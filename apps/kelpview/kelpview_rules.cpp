/*
 * Pure text rules with no Windows calls. They check a marker file's bytes for a plain name, pick
 * the picture path from the command line or the marker, parse a stored window placement against
 * the screen size, and build the restart command line and the desktop shortcut's path.
 */
#include "apps/kelpview/kelpview_rules.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
    return name.back() != '.' && name.back() != ' ';
}

}  // namespace

std::string MarkerFileName(const char* bytes, size_t size) {
    if (!bytes) return std::string();
    // With no zero byte, at most 259 bytes are taken: 400 bytes of 'n' give a 259-character name.
    const size_t limit = size < kViewerPathChars - 1 ? size : kViewerPathChars - 1;
    size_t length = 0;
    while (length < limit && bytes[length] != '\0') ++length;
    std::string name(bytes, length);
    // Trailing CR, LF, blanks and tabs are dropped before the check, so "a.360\r\n" saved by a
    // text editor still gives "a.360".
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return IsPlainName(name) ? name : std::string();
}

std::string ViewerPicturePath(const char* commandLine, bool markerFound, const char* markerBytes, size_t markerSize) {
    std::string path;
    if (!commandLine || !commandLine[0]) {
        if (markerFound) path = MarkerFileName(markerBytes, markerSize);
    } else if (commandLine[0] == '"') {
        const char* end = std::strchr(commandLine + 1, '"');
        path = end ? std::string(commandLine + 1, end) : std::string(commandLine + 1);
    } else {
        path = commandLine;
    }
    // This cut applies whatever the source, so a 600-character command line also becomes 259
    // characters.
    if (path.size() > kViewerPathChars - 1) path.resize(kViewerPathChars - 1);
    return path;
}

ViewerPlacement ViewerWindowPlacement(const char* stored, int screenWidth, int screenHeight) {
    int values[5];
    int count = 0;
    // Reads up to five integers split by blanks or commas; a number followed by any other
    // character stops the loop early.
    for (const char* p = stored ? stored : ""; count < 5;) {
        while (*p == ' ' || *p == ',') ++p;
        if (!*p) break;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        values[count++] = static_cast<int>(v);
        p = end;
        if (*p && *p != ' ' && *p != ',') break;
    }
    // Only the first four values are checked and returned.
    if (count == 5) {
        const int x = values[0], y = values[1], w = values[2], h = values[3];
        if (x >= -1 && x <= screenWidth - 30 && y >= -1 && y <= screenHeight - 30 && w >= 400 && w <= screenWidth &&
            h >= 350 && h <= screenHeight)
            return {x, y, w, h};
    }
    // On a 1600x1200 screen this gives 100, 75, 1200, 960.
    return {screenWidth / 16, screenHeight / 16, 3 * screenWidth / 4, 4 * screenHeight / 5};
}

std::string RestartCommandLine(const std::string& programPath, const std::string& argument) {
    std::string line = "\"" + programPath + "\"";
    if (!argument.empty()) line += " " + argument;
    return line;
}

std::string ShortcutPath(const std::string& desktopFolder, const std::string& programPath) {
    const size_t slash = programPath.find_last_of('\\');
    std::string base = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    // This is the first dot, so "Kelp.view.exe" gives "Kelp".
    const size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot);
    std::string path = desktopFolder;
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + base + ".lnk";
}
