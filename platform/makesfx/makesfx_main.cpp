// makesfx: turns a zip archive into a self-extracting program. The program
// is the extractor (kept in this program's resources) with the icon given,
// then the archive, the settings and the trailer of sfx_layout.h. Exit 0
// when the program was written; 2 bad options, 3 the archive is no zip, or
// holds names that cannot be extracted into one folder (a device name, two
// names equal but for the letter case) or not the program to start, 4 the
// icon cannot be used, 5 the program cannot be written (no partly
// written program is left).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/brenvikzip/zip_file.h"
#include "platform/makesfx/sfx_icon.h"
#include "platform/makesfx/sfx_layout.h"
#include "platform/makesfx/sfx_options.h"

namespace {

constexpr int kExtractorResource = 1;

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart < (64 << 20);
    if (ok) {
        out->resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = out->empty() || (ReadFile(f, out->data(), static_cast<DWORD>(out->size()), &got, nullptr) && got == out->size());
    }
    CloseHandle(f);
    return ok;
}

bool WriteAll(HANDLE h, const void* data, size_t size) {
    DWORD written = 0;
    return size == 0 || (WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size);
}

// Appends the archive (streamed), the settings and the trailer.
bool AppendPayload(const std::string& program, const std::string& zip, const sfx::Settings& settings) {
    HANDLE out = CreateFileA(program.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE in = CreateFileA(zip.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE;
    LARGE_INTEGER zero{}, end{};
    ok = ok && SetFilePointerEx(out, zero, &end, FILE_END);
    sfx::Trailer t{};
    std::memcpy(t.magic, sfx::kTrailerMagic, sizeof t.magic);
    t.version = sfx::kTrailerVersion;
    t.zipOffset = static_cast<uint64_t>(end.QuadPart);
    std::vector<char> buffer(1 << 20);
    while (ok) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) ok = false;
        if (!ok || got == 0) break;
        ok = WriteAll(out, buffer.data(), got);
        t.zipSize += got;
    }
    const std::vector<uint8_t> encoded = sfx::EncodeSettings(settings);
    t.settingsOffset = t.zipOffset + t.zipSize;
    t.settingsSize = static_cast<uint32_t>(encoded.size());
    const std::vector<uint8_t> trailer = sfx::EncodeTrailer(t);
    ok = ok && WriteAll(out, encoded.data(), encoded.size()) && WriteAll(out, trailer.data(), trailer.size()) &&
         FlushFileBuffers(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return ok;
}

int Fail(int code, const std::string& message, const std::string& program = std::string()) {
    std::fprintf(stderr, "makesfx: %s\n", message.c_str());
    if (!program.empty()) DeleteFileA(program.c_str());
    return code;
}

}  // namespace

int main() {
    SfxOptions options;
    std::string message;
    if (!ParseSfxOptions(GetCommandLineA(), &options, &message)) return Fail(2, message);

    // The archive must be one the extractor can read and write out whole:
    // names that fit one folder, and the program to start among them.
    {
        HANDLE zip = CreateFileA(options.zip.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER size{};
        ZipReader reader;
        const bool ok = zip != INVALID_HANDLE_VALUE && GetFileSizeEx(zip, &size) &&
                        reader.Open(zip, 0, static_cast<uint64_t>(size.QuadPart)) && !reader.Entries().empty();
        if (zip != INVALID_HANDLE_VALUE) CloseHandle(zip);
        if (!ok) return Fail(3, "no zip archive: " + options.zip);
        std::vector<std::string> names;
        for (const zipfmt::Entry& e : reader.Entries()) names.push_back(e.name);
        std::string bad;
        if (!ArchiveNamesFitOnWindows(names, &bad))
            return Fail(3, "the archive holds a name that cannot be extracted into one folder: " + bad);
        if (!options.exec.empty() && !FindArchiveEntry(reader.Entries(), options.exec))
            return Fail(3, "the program to start is not in the archive: " + options.exec);
    }
    std::vector<uint8_t> icon;
    if (!options.icon.empty() && !ReadFileBytes(options.icon, &icon)) return Fail(4, "cannot read the icon " + options.icon);

    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(kExtractorResource), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* extractor = loaded ? LockResource(loaded) : nullptr;
    const DWORD extractorSize = found ? SizeofResource(nullptr, found) : 0;
    if (!extractor || extractorSize == 0) return Fail(5, "the extractor is missing from makesfx");

    HANDLE out = CreateFileA(options.sfx.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return Fail(5, "cannot create " + options.sfx);
    const bool written = WriteAll(out, extractor, extractorSize);
    CloseHandle(out);
    if (!written) return Fail(5, "cannot write " + options.sfx, options.sfx);
    if (!icon.empty() && !SetProgramIcon(options.sfx, icon)) return Fail(4, "the icon cannot be used: " + options.icon, options.sfx);

    sfx::Settings settings;
    settings["exec"] = options.exec;
    settings["title"] = options.title;
    settings["intro"] = options.intro;
    settings["website"] = options.website;
    settings["defaultpath"] = options.defaultPath;
    settings["overwrite"] = options.overwrite ? "1" : "0";
    settings["autoextract"] = options.autoExtract ? "1" : "0";
    if (!AppendPayload(options.sfx, options.zip, settings)) return Fail(5, "cannot write " + options.sfx, options.sfx);
    return 0;
}
