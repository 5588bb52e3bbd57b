/*
 * Reads a makesfx command line into SfxOptions, one /name or /name=value at a time, after skipping
 * the program's own name. Each name selects either a text field, which must have a value, or a
 * flag, which must not; anything else stops parsing with a message. The output is reset first, so
 * defaults hold for options not given.
 */
#include "platform/makesfx/sfx_options.h"

#include <cctype>

#include "platform/brenvikzip/zip_format.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool ParseSfxOptions(const char* commandLine, SfxOptions* out, std::string* message) {
    *out = SfxOptions{};
    // A null command line reads as empty and then fails for lack of /zip and /sfx.
    const char* p = commandLine ? commandLine : "";
    // The program's name: quoted, or up to the first blank.
    while (IsBlank(*p)) ++p;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        // A program name whose quote is never closed takes the rest of the line, leaving no
        // options.
        if (*p) ++p;
    } else {
        while (*p && !IsBlank(*p)) ++p;
    }
    bool seenZip = false, seenSfx = false;
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (!*p) break;
        if (*p != '/') {
            *message = std::string("unexpected text: ") + p;
            return false;
        }
        ++p;
        // The name ends at '=' or a blank. A bare "/" gives an empty name, reported as an unknown
        // option.
        std::string name;
        while (*p && *p != '=' && !IsBlank(*p)) name += *p++;
        name = Lower(name);
        bool hasValue = false;
        std::string value;
        if (*p == '=') {
            hasValue = true;
            ++p;
            // A quoted value keeps its blanks and has no escape for a quote. Text right after the
            // closing quote is not part of the value; the next round refuses it as unexpected.
            if (*p == '"') {
                ++p;
                while (*p && *p != '"') value += *p++;
                if (*p != '"') {
                    *message = "unclosed quote in /" + name;
                    return false;
                }
                ++p;
            } else {
                while (*p && !IsBlank(*p)) value += *p++;
            }
        }
        std::string* text = nullptr;
        bool* flag = nullptr;
        // The comma operator sets both the field and the seen mark under the one if. An option
        // given twice overwrites its earlier value.
        if (name == "zip") text = &out->zip, seenZip = true;
        else if (name == "sfx") text = &out->sfx, seenSfx = true;
        else if (name == "exec") text = &out->exec;
        else if (name == "title") text = &out->title;
        else if (name == "intro") text = &out->intro;
        else if (name == "website") text = &out->website;
        else if (name == "icon") text = &out->icon;
        else if (name == "defaultpath") text = &out->defaultPath;
        else if (name == "overwrite") flag = &out->overwrite;
        else if (name == "autoextract") flag = &out->autoExtract;
        if (!text && !flag) {
            *message = "unknown option /" + name;
            return false;
        }
        if (text && !hasValue) {
            *message = "/" + name + " needs a value";
            return false;
        }
        if (flag && hasValue) {
            *message = "/" + name + " takes no value";
            return false;
        }
        if (text) *text = value;
        if (flag) *flag = true;
    }
    // /zip="" sets seenZip but still counts as missing, because the value is empty.
    if (!seenZip || out->zip.empty() || !seenSfx || out->sfx.empty()) {
        *message = "/zip and /sfx are needed";
        return false;
    }
    if (!out->exec.empty() && !zipfmt::IsPlainFileName(out->exec)) {
        *message = "/exec must name a file of the archive";
        return false;
    }
    return true;
}
