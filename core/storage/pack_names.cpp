/*
 * Turns a chosen save path and a few texts into everything needed to build a self-extracting pack,
 * using only string work. PackFileTable lists the archive rows in order. MakePackNames derives the
 * finished program path and the work-folder zip and build paths. BuildZipCommand and
 * BuildSfxCommand turn those names into the two tool command lines.
 */
#include "core/storage/pack_names.h"

std::vector<PackFileRow> PackFileTable(bool snapshot, bool pictureLoader) {
    using enum PackItem;
    // The DVR table carries 360.ico as its third row, where the snapshot table carries
    // Trovebox_003906.r, and it never adds the picture loader.
    if (!snapshot) {
        return {{kModuleFile, "IJL15.DLL"},       {kModuleFile, "ZentriIO64.DLL"},
                {kModuleFile, "360.ico"},         {kModuleFile, "Halvornik_003906.DLL"},
                {kModuleFile, "Qv_Varo4.DLL"},    {kModuleFile, "QVDIB7.DLL"},
                {kPlayer, kDVRPackPlayer},        {kPackedFile, nullptr},
                {kListFile, kDVRListFile},        {kModuleFile, "Zentri360_003906.R"}};
    }
    std::vector<PackFileRow> rows = {{kModuleFile, "IJL15.DLL"},        {kModuleFile, "ZentriIO64.DLL"},
                                     {kModuleFile, "Trovebox_003906.r"}, {kModuleFile, "Halvornik_003906.DLL"},
                                     {kModuleFile, "Qv_Varo4.DLL"},      {kModuleFile, "QVDIB7.DLL"}};
    // Appended before the player row, so the loader still comes after the six module files in
    // archive order.
    if (pictureLoader) rows.push_back({kModuleFile, "QvLoad5.DLL"});
    rows.insert(rows.end(), {{kPlayer, kSnapPackPlayer},
                             {kPackedFile, nullptr},
                             {kListFile, kSnapListFile},
                             {kModuleFile, "Zentri360_003906.R"}});
    return rows;
}

std::string PackFileName(const std::string& path) {
    // With no separator the whole path is already the file name.
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

PackNames MakePackNames(const std::string& chosenPath, const std::string& workFolder) {
    PackNames names;
    const size_t slash = chosenPath.find_last_of("\\/");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Example: "C:\v1.2\clip" finds its last dot at index 5, before nameStart 8, so there is no
    // extension; the program becomes "C:\v1.2\clip.exe" and the base name "clip".
    const size_t dot = chosenPath.find_last_of('.');
    // A dot in a folder name is no extension.
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    const std::string stem = hasExtension ? chosenPath.substr(0, dot) : chosenPath;
    names.programPath = stem + ".exe";
    // The stem is a prefix of chosenPath, so nameStart still points at the file name inside it.
    names.baseName = stem.substr(nameStart);
    names.zipPath = workFolder + "\\" + names.baseName + ".zip";
    names.buildPath = workFolder + "\\" + names.baseName + ".exe";
    return names;
}

std::string QuotableText(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '"') c = '\'';
    return out;
}

std::string BuildZipCommand(const std::string& zipPath, const std::vector<std::string>& entries) {
    std::string command = std::string(kZipTool) + " -9 -q -v -j \"" + zipPath + "\" ";
    for (const std::string& entry : entries) {
        // Empty entries are skipped so no bare "" argument reaches the zip tool; every argument,
        // the last included, is followed by a space.
        if (entry.empty()) continue;
        command += "\"" + entry + "\" ";
    }
    return command;
}

std::string BuildSfxCommand(const std::string& zipPath, const std::string& programPath, bool snapshot,
                            const std::string& title, const std::string& intro, const std::string& website) {
    std::string command = kSfxTool;
    // Paths go in as they stand; only the three free texts pass through QuotableText.
    command += " /zip=\"" + zipPath + "\"";
    command += " /sfx=\"" + programPath + "\"";
    command += std::string(" /exec=\"") + (snapshot ? kSnapPackPlayer : kDVRPackPlayer) + "\"";
    command += " /title=\"" + QuotableText(title) + "\"";
    command += " /intro=\"" + QuotableText(intro) + "\"";
    command += " /website=\"" + QuotableText(website) + "\"";
    command += std::string(" /icon=\"") + kPackIcon + "\"";
    command += " /overwrite /autoextract";
    command += std::string(" /defaultpath=\"") + kPackDefaultPath + "\"";
    return command;
}
