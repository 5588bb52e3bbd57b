// The names and command lines a pack is built from: the path chosen in the
// save dialog and the title, introduction and web site typed by the user.
// Properties: the program stays in the chosen folder and is named after the
// chosen file; the work files are the base name in the work folder; a typed
// text cannot end its quoted value early, so the self-extractor and zip
// commands keep their parameters whatever the texts hold; every pack
// carries its player, its packed file and its list file.
#include <algorithm>
#include <string>
#include <vector>

#include "core/storage/pack_names.h"
#include "fuzz/support/fuzz_check.h"

namespace {

size_t Quotes(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '"')); }

std::string Unquoted(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool snapshot = in.ConsumeBool();
    const bool pictureLoader = in.ConsumeBool();
    const std::string chosen = in.ConsumeRandomLengthString(300);
    const std::string work = in.ConsumeRandomLengthString(100);
    const std::string title = in.ConsumeRandomLengthString(100);
    const std::string intro = in.ConsumeRandomLengthString(200);
    const std::string website = in.ConsumeRandomLengthString(100);
    std::vector<std::string> entries;
    while (entries.size() < 12 && in.remaining_bytes() > 0) entries.push_back(in.ConsumeRandomLengthString(40));

    const PackNames names = MakePackNames(chosen, work);
    const size_t slash = chosen.find_last_of("\\/");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    FUZZ_CHECK(EndsWith(names.programPath, ".exe"));
    const std::string stem = names.programPath.substr(0, names.programPath.size() - 4);
    FUZZ_CHECK(chosen.compare(0, stem.size(), stem) == 0 && stem.size() >= nameStart);
    // Only the last extension of the file name goes.
    const std::string dropped = chosen.substr(stem.size());
    FUZZ_CHECK(dropped.empty() || (dropped[0] == '.' && dropped.find_first_of(".\\/", 1) == std::string::npos));
    FUZZ_CHECK(names.baseName == stem.substr(nameStart) && names.baseName == PackFileName(stem));
    FUZZ_CHECK(names.baseName.find_first_of("\\/") == std::string::npos);
    FUZZ_CHECK(names.zipPath == work + "\\" + names.baseName + ".zip");
    FUZZ_CHECK(names.buildPath == work + "\\" + names.baseName + ".exe");

    const std::string file = PackFileName(chosen);
    FUZZ_CHECK(file.find_first_of("\\/") == std::string::npos && EndsWith(chosen, file));

    const std::string quotable = QuotableText(title);
    FUZZ_CHECK(quotable.size() == title.size() && quotable.find('"') == std::string::npos);

    // Paths from the file system hold no quote; the typed texts may.
    const std::string zipPath = Unquoted(names.zipPath);
    const std::string programPath = Unquoted(names.programPath);
    const std::string sfx = BuildSfxCommand(zipPath, programPath, snapshot, title, intro, website);
    FUZZ_CHECK(Quotes(sfx) == 16);
    FUZZ_CHECK(sfx.find(" /title=\"" + QuotableText(title) + "\" /intro=\"") != std::string::npos);
    FUZZ_CHECK(EndsWith(sfx, " /overwrite /autoextract /defaultpath=\"$targetdir$\\ZentriDVR\""));

    size_t used = 0;
    for (std::string& entry : entries) {
        entry = Unquoted(entry);
        if (!entry.empty()) ++used;
    }
    const std::string zip = BuildZipCommand(zipPath, entries);
    FUZZ_CHECK(Quotes(zip) == 2 + 2 * used);
    FUZZ_CHECK(zip.rfind("BRENVIKZIP -9 -q -v -j \"" + zipPath + "\" ", 0) == 0);

    const std::vector<PackFileRow> rows = PackFileTable(snapshot, pictureLoader);
    int players = 0, packed = 0, lists = 0;
    for (const PackFileRow& row : rows) {
        players += row.item == PackItem::kPlayer;
        packed += row.item == PackItem::kPackedFile;
        lists += row.item == PackItem::kListFile;
        FUZZ_CHECK((row.name == nullptr) == (row.item == PackItem::kPackedFile));
    }
    FUZZ_CHECK(players == 1 && packed == 1 && lists == 1);
    return 0;
}
