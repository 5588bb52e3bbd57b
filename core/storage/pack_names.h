// What a pack holds and the command lines that build it: the file tables
// of the two kinds of pack, the names derived from the name chosen in the
// save dialog, and the zip and self-extractor commands. Plain text, no
// file access.
#pragma once

#include <string>
#include <vector>

// The list file each pack's player reads: the packed file's name, as plain
// text without a line end.
constexpr char kDVRListFile[] = "ZentriDVR.dvr";
constexpr char kSnapListFile[] = "ZentriSnap.snap";
// The programs the self-extractor starts.
constexpr char kDVRPackPlayer[] = "DVRZentri.exe";
constexpr char kSnapPackPlayer[] = "Kelpview.exe";
constexpr char kPackIcon[] = "360.ico";
// The two tools, in the module folder.
constexpr char kZipTool[] = "BRENVIKZIP";
constexpr char kSfxTool[] = "makesfx";
// Where a pack extracts to.
constexpr char kPackDefaultPath[] = "$targetdir$\\ZentriDVR";

// One row of a pack's file table.
enum class PackItem {
    kModuleFile,  // copied by name from the module folder when it is there
    kPlayer,      // the same, but a pack without it cannot work
    kPackedFile,  // the recording or picture
    kListFile,    // the list file naming it
};
struct PackFileRow {
    PackItem item;
    const char* name;  // null for the packed file and the list file
};

// The rows of a DVR pack or a snapshot pack, in archive order. A snapshot
// pack of a picture file (not a ".360" snapshot) carries the picture
// loader library too.
std::vector<PackFileRow> PackFileTable(bool snapshot, bool pictureLoader);

// Names from the chosen path: the program keeps the chosen folder, with its
// last extension (a dot after the last backslash) replaced by ".exe" or
// ".exe" appended; the base name is the chosen file name without folder
// and extension; the zip and the program are first built under the base
// name in the pack's work folder.
struct PackNames {
    std::string programPath;  // where the finished pack goes
    std::string baseName;
    std::string zipPath;      // work folder + base + ".zip"
    std::string buildPath;    // work folder + base + ".exe"
};
PackNames MakePackNames(const std::string& chosenPath, const std::string& workFolder);

// The file name of a path (after its last '\' or '/').
std::string PackFileName(const std::string& path);

// "BRENVIKZIP -9 -q -v -j "zip" "entry" "entry" ... "
std::string BuildZipCommand(const std::string& zipPath, const std::vector<std::string>& entries);
// makesfx /zip="..." /sfx="..." /exec="..." /title="..." /intro="..."
//   /website="..." /icon="360.ico" /overwrite /autoextract
//   /defaultpath="$targetdir$\ZentriDVR"
std::string BuildSfxCommand(const std::string& zipPath, const std::string& programPath, bool snapshot,
                            const std::string& title, const std::string& intro, const std::string& website);

// A value that goes between double quotes on a command line: a quote inside
// would end it early, so it becomes an apostrophe.
std::string QuotableText(const std::string& text);
