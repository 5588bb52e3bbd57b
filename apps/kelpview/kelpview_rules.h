// The snapshot-pack viewer's rules on plain text: which picture it opens,
// where its window goes and how it starts itself again. No Windows headers.
#pragma once

#include <cstddef>
#include <string>

constexpr char kViewerMarkerFile[] = "ZentriSnap.snap";
constexpr size_t kViewerPathChars = 260;

// The name in a marker file's bytes: at most a path's length (259
// characters) up to the first zero byte, line ends and blanks at its end
// dropped. Empty unless it is a plain file name (no folder, drive, "." or
// "..", or characters that file names cannot hold): the marker names a
// file beside it, never one elsewhere.
std::string MarkerFileName(const char* bytes, size_t size);

// The picture to open from the command line (the text after the program's
// name): empty command line -> the marker's name (markerFound, its bytes),
// else the text inside a leading pair of double quotes (a missing closing
// quote takes the rest), else the whole command line. At most 259
// characters.
std::string ViewerPicturePath(const char* commandLine, bool markerFound, const char* markerBytes, size_t markerSize);

// The placement of the viewer's owner window: the stored values when they
// parse and x lies in -1 .. screen width - 30, y in -1 .. screen height - 30,
// width in 400 .. screen width and height in 350 .. screen height; else
// 1/16 of the screen in from its top left corner, 3/4 of its width and
// 4/5 of its height.
struct ViewerPlacement {
    int x, y, width, height;
};
ViewerPlacement ViewerWindowPlacement(const char* stored, int screenWidth, int screenHeight);

// The command line that starts the viewer again: its own path in double
// quotes, then a blank and the argument when there is one.
std::string RestartCommandLine(const std::string& programPath, const std::string& argument);

// The desktop shortcut's name for the program: its file name up to the
// first '.', and ".lnk", after the desktop folder (with a '\' between).
std::string ShortcutPath(const std::string& desktopFolder, const std::string& programPath);
