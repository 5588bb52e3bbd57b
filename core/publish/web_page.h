// The web page that shows one camera through the browser control: its
// bytes and its file names. Plain text work, no windows.h.
//
// The page and its ".cctv" file share one name: the page's file name up to
// its last dot. The page's "Config" parameter names that base followed by
// ".cctv", and the ".cctv" file is the page path with its last extension
// replaced, so the two always agree, whatever dots the name holds.
#pragma once

#include <string>
#include <string_view>

// The browser control the page embeds and its cabinet file.
constexpr char kControlClassId[] = "3F7C2D58-A461-4E9B-8C25-61D0B7E4F93A";
constexpr char kControlCabinet[] = "Zentri360_003906.cab";
constexpr char kControlVersion[] = "3,0,0,97";

// The page size the dialog offers: multiples of 4 from 120 to 2048.
constexpr int kWebPageMinSide = 120;
constexpr int kWebPageMaxSide = 2048;
constexpr int kWebPageDefaultWidth = 640;
constexpr int kWebPageDefaultHeight = 480;

struct WebPageNames {
    std::string pagePath;  // the chosen path, ".html" appended when its file name has no dot
    std::string baseName;  // the page's file name up to its last dot
    std::string cctvPath;  // the page path with its last extension replaced by ".cctv"
    std::string folder;    // the page's folder, without the trailing backslash
};

// False when the path holds no backslash or names no file.
bool MakeWebPageNames(std::string_view chosenPath, WebPageNames* out);

// True when the page, its ".cctv" file and the cabinet copy beside them
// ("Zentri360_003906.cab") are three files by name: names that differ only
// in case or in the dots and blanks Windows drops from the end of a name
// are one file, and a page name holding ":" names a stream of another
// file. Names that are not distinct would have one file overwrite another.
bool WebPageNamesDistinct(const WebPageNames& names);

// The "Config" value for a ".cctv" file name: a relative URL, with the
// characters that URLs or HTML give a meaning (blank, "%", "#", "?", "&",
// "<", ">", quotes) escaped, so the control finds the file whatever its
// name holds.
std::string CctvParameterValue(std::string_view baseName);

// The whole page, CR LF line ends.
std::string BuildWebPageText(int width, int height, std::string_view baseName);
