// The self-extractor: the program at the head of every pack. It reads the
// trailer at its own end, unpacks the archive into the default folder
// ("$targetdir$" is the folder this program lies in), asking first unless
// told to extract at once, and starts the program named to run, in that
// folder. Names in the archive that are not plain file names, that Windows
// takes for devices or that name one file twice are refused before
// anything is written, so nothing lands outside the folder and no entry
// replaces another; the program started is always one just extracted.
//
// Each file is written beside its place under a name of its own
// (core/storage/part_files.h), flushed and closed, every step checked, and
// takes its name only when whole: a file that cannot be extracted (a full
// drive) leaves any earlier file of its name as it was, and the message
// names the file and what the system said.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "core/storage/file_errors.h"
#include "core/storage/part_files.h"
#include "platform/brenvikzip/zip_file.h"
#include "platform/makesfx/sfx_layout.h"

namespace {

std::string g_title = "Self-extractor";

int Fail(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), WidenAnsi(g_title.c_str()).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 2;
}

int Fail(const std::string& text) { return Fail(WidenAnsi(text.c_str())); }

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

// Creates folder and the folders above it.
bool MakeFolders(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    const size_t slash = folder.find_last_of('\\');
    if (slash != std::string::npos && slash > 2 && !MakeFolders(folder.substr(0, slash))) return false;
    return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    bool Close() {
        const bool closed = h_ == INVALID_HANDLE_VALUE || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE h_;
};

// What the system said of the call that failed just now, or `otherwise`.
DWORD Said(DWORD otherwise) {
    const DWORD error = GetLastError();
    return error ? error : otherwise;
}

enum class Extracted { kWhole, kKept, kDamaged, kFailed };

// Writes the entry into a part beside path and moves it there once it is
// whole, over a file of the name only with overwrite (kKept: a file came
// there meanwhile and stays). kFailed with *error what the system said;
// any earlier file at path is left as it was.
Extracted ExtractEntry(const ZipReader& reader, const zipfmt::Entry& e, const std::string& path, bool overwrite,
                       DWORD* error) {
    PartBeside part;
    if ((*error = part.Reserve(path)) != 0) return Extracted::kFailed;
    {
        SetLastError(0);
        Handle out(CreateFileA(part.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.ok()) {
            *error = Said(ERROR_OPEN_FAILED);
            return Extracted::kFailed;
        }
        if (!reader.Extract(e, out.get(), error)) return *error ? Extracted::kFailed : Extracted::kDamaged;
        SetLastError(0);
        if (!FlushFileBuffers(out.get()) || !out.Close()) {
            *error = Said(ERROR_WRITE_FAULT);
            return Extracted::kFailed;
        }
    }
    if (MoveFileExA(part.path().c_str(), path.c_str(), (overwrite ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH))
        return Extracted::kWhole;
    *error = Said(ERROR_WRITE_FAULT);
    return !overwrite && (*error == ERROR_ALREADY_EXISTS || *error == ERROR_FILE_EXISTS) ? Extracted::kKept
                                                                                         : Extracted::kFailed;
}

// The extensions of the archive's names (".exe", ".Z360"), whose parts
// left in the folder by an extraction that was ended go before this one.
void ClearLeftEntryParts(const std::string& folder, const std::vector<std::string>& names) {
    std::set<std::string> extensions;
    for (const std::string& name : names) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) extensions.insert(name.substr(dot));
    }
    for (const std::string& extension : extensions) ClearLeftParts(folder, extension.c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return Fail("The program's own path is too long.");
    std::string folder(self);
    folder.erase(folder.find_last_of('\\'));

    Handle file(CreateFileA(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file.ok() || !GetFileSizeEx(file.get(), &size)) return Fail("The program cannot read itself.");
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
    uint8_t trailerBytes[sizeof(sfx::Trailer)];
    sfx::Trailer trailer;
    if (fileSize < sizeof trailerBytes || !ReadAt(file.get(), fileSize - sizeof trailerBytes, trailerBytes, sizeof trailerBytes) ||
        !sfx::DecodeTrailer(trailerBytes, sizeof trailerBytes, fileSize, &trailer))
        return Fail("This program carries no archive, or it is damaged.");
    std::vector<uint8_t> settingsBytes(trailer.settingsSize);
    sfx::Settings settings;
    if ((trailer.settingsSize && !ReadAt(file.get(), trailer.settingsOffset, settingsBytes.data(), trailer.settingsSize)) ||
        !sfx::DecodeSettings(settingsBytes.data(), settingsBytes.size(), &settings))
        return Fail("The archive's settings are damaged.");
    if (!settings["title"].empty()) g_title = settings["title"];
    const bool overwrite = settings["overwrite"] == "1";
    const bool autoExtract = settings["autoextract"] == "1";
    const std::string exec = settings["exec"];

    std::string target = sfx::ExpandTargetDir(settings["defaultpath"].empty() ? "$targetdir$" : settings["defaultpath"], folder);
    char full[MAX_PATH];
    const DWORD fullLength = GetFullPathNameA(target.c_str(), sizeof full, full, nullptr);
    if (fullLength == 0 || fullLength >= sizeof full) return Fail("The folder to extract into is not valid.");
    target = full;
    while (target.size() > 3 && target.back() == '\\') target.pop_back();

    if (!autoExtract) {
        std::string question = settings["intro"];
        if (!question.empty()) question += "\n\n";
        question += "The files will be extracted into " + target + ".";
        if (MessageBoxA(nullptr, question.c_str(), g_title.c_str(), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return 1;
    }

    ZipReader reader;
    if (!reader.Open(file.get(), trailer.zipOffset, trailer.zipSize)) return Fail("The archive is damaged.");
    // Every name is checked before anything is written: one that Windows
    // would take for a device or for another entry's file stops the whole
    // extraction, never half of it.
    std::vector<std::string> names;
    for (const zipfmt::Entry& e : reader.Entries()) names.push_back(e.name);
    std::string bad;
    if (!ArchiveNamesFitOnWindows(names, &bad)) return Fail("The archive holds a file name that is not allowed: " + bad);
    // The program started afterwards is one this archive brings.
    const zipfmt::Entry* program = exec.empty() ? nullptr : FindArchiveEntry(reader.Entries(), exec);
    if (!exec.empty() && !program) return Fail("The program " + exec + " is not in this archive.");
    if (!MakeFolders(target)) return Fail("The folder " + target + " cannot be made.");
    ClearLeftEntryParts(target, names);
    bool programWritten = false;
    for (const zipfmt::Entry& e : reader.Entries()) {
        const std::string path = target + "\\" + e.name;
        if (!overwrite && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        DWORD error = 0;
        const Extracted extracted = ExtractEntry(reader, e, path, overwrite, &error);
        if (extracted == Extracted::kDamaged) return Fail("The file " + e.name + " cannot be extracted: the archive is damaged.");
        if (extracted == Extracted::kFailed)
            return Fail(WidenAnsi(("The file " + e.name + " cannot be extracted.").c_str()) + L"\n\n" +
                        DescribeFileError(error, path.c_str()));
        if (&e == program && extracted == Extracted::kWhole) programWritten = true;
    }

    if (program) {
        // A file of that name that was there before and kept is not this
        // archive's program: it is not started.
        if (!programWritten) return Fail("The program " + exec + " was not extracted: a file of its name is in the way.");
        const std::string path = target + "\\" + program->name;
        std::string commandLine = "\"" + path + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, target.c_str(), &si, &pi))
            return Fail("The program " + exec + " cannot be started.");
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    return 0;
}
