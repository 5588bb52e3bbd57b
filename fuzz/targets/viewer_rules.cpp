// The snapshot-pack viewer's rules on outside text: the marker file beside
// it, its command line and its stored window placement. Properties: a
// marker names a plain file beside the viewer (never a folder, drive or
// other place) taken from the marker's own bytes; the picture path fits a
// path buffer and comes from the command line or the marker only; the
// window lies on the screen and keeps its size on the next start.
#include <cstring>
#include <string>

#include "apps/kelpview/kelpview_rules.h"
#include "fuzz/support/fuzz_check.h"

namespace {

void CheckMarkerName(const std::string& name, const std::string& bytes) {
    if (name.empty()) return;
    FUZZ_CHECK(name.size() <= kViewerPathChars - 1);
    FUZZ_CHECK(name.find_first_of(std::string("\\/:*?\"<>|\0", 10)) == std::string::npos);
    FUZZ_CHECK(name != "." && name != ".." && name.back() != '.' && name.back() != ' ');
    for (unsigned char c : name) FUZZ_CHECK(c >= 0x20);
    FUZZ_CHECK(bytes.compare(0, name.size(), name) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int screenWidth = in.ConsumeIntegralInRange<int>(640, 7680);
    const int screenHeight = in.ConsumeIntegralInRange<int>(480, 4320);
    const std::string stored = in.ConsumeRandomLengthString(80).c_str();
    const std::string commandLine = in.ConsumeRandomLengthString(400).c_str();
    const bool markerFound = in.ConsumeBool();
    const std::string marker = in.ConsumeRemainingBytesAsString();

    const std::string name = MarkerFileName(marker.data(), marker.size());
    CheckMarkerName(name, marker);
    FUZZ_CHECK(MarkerFileName(nullptr, 12).empty());

    const std::string path = ViewerPicturePath(commandLine.c_str(), markerFound, marker.data(), marker.size());
    FUZZ_CHECK(path.size() <= kViewerPathChars - 1);
    if (commandLine.empty()) {
        FUZZ_CHECK(path == (markerFound ? name : std::string()));
    } else {
        FUZZ_CHECK(commandLine.find(path) != std::string::npos);
        FUZZ_CHECK(commandLine[0] != '"' || path.find('"') == std::string::npos);
    }

    const ViewerPlacement p = ViewerWindowPlacement(stored.c_str(), screenWidth, screenHeight);
    FUZZ_CHECK(p.x >= -1 && p.x <= screenWidth - 30 && p.y >= -1 && p.y <= screenHeight - 30);
    FUZZ_CHECK(p.width >= 400 && p.width <= screenWidth && p.height >= 350 && p.height <= screenHeight);
    char again[80];
    std::snprintf(again, sizeof again, "%d,%d,%d,%d,0", p.x, p.y, p.width, p.height);
    const ViewerPlacement q = ViewerWindowPlacement(again, screenWidth, screenHeight);
    FUZZ_CHECK(q.x == p.x && q.y == p.y && q.width == p.width && q.height == p.height);

    const std::string restart = RestartCommandLine(path, name);
    FUZZ_CHECK(restart.compare(0, path.size() + 2, "\"" + path + "\"") == 0);
    const std::string shortcut = ShortcutPath(stored, commandLine);
    FUZZ_CHECK(shortcut.size() >= 5 && shortcut.compare(shortcut.size() - 4, 4, ".lnk") == 0);
    const std::string base = shortcut.substr(0, shortcut.size() - 4);
    const size_t slash = base.find_last_of('\\');
    FUZZ_CHECK(slash != std::string::npos && base.compare(0, stored.size(), stored) == 0);
    FUZZ_CHECK(base.find('.', slash) == std::string::npos);
    return 0;
}
