// The options of the makesfx command:
//
//   makesfx /zip="archive" /sfx="program" [/exec="file"] [/title="text"]
//           [/intro="text"] [/website="address"] [/icon="file.ico"]
//           [/overwrite] [/autoextract] [/defaultpath="folder"]
//
// Values stand in double quotes (or run to the next blank); names are
// matched ignoring case.
#pragma once

#include <string>

struct SfxOptions {
    std::string zip;
    std::string sfx;
    std::string exec;
    std::string title;
    std::string intro;
    std::string website;
    std::string icon;
    std::string defaultPath = "$targetdir$";
    bool overwrite = false;
    bool autoExtract = false;
};

// Parses a whole command line, the program's own name first. False with a
// message on an unknown option, a value missing or given where none is
// taken, an unclosed quote, or /zip or /sfx missing, or an /exec that is
// not a plain file name.
bool ParseSfxOptions(const char* commandLine, SfxOptions* out, std::string* message);
