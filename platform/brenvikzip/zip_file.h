// Writing and reading zip archives on files, deflating through zlib. Files
// of any size stream through fixed buffers; sizes and offsets beyond 32 bits
// are written and read as ZIP64.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/brenvikzip/zip_format.h"

// Exit codes of the zip command, as zip programs report them.
constexpr int kZipOk = 0;
constexpr int kZipBadArchive = 3;
constexpr int kZipNoMemory = 4;
constexpr int kZipNothingToDo = 12;
constexpr int kZipCannotWrite = 15;
constexpr int kZipBadParameters = 16;
constexpr int kZipCannotRead = 18;

struct ZipWriteOptions {
    int level = 6;            // 0 stores, 1..9 deflate
    bool junkPaths = false;   // store file names only
    // Entries from this size on are written with ZIP64 local headers (well
    // below 4 GiB, so that deflate's worst-case growth still fits).
    uint64_t zip64From = 0xFF000000ull;
};

// The archive's names as Windows will write them into one folder: those of
// zipfmt::ArchiveNamesFit, and no two equal but for the letter case in the
// system's own upper-casing (which reaches beyond ASCII). False with the
// first offending name in *bad.
bool ArchiveNamesFitOnWindows(const std::vector<std::string>& names, std::string* bad);
// The entry of the archive named `name` (equal ignoring case), or null.
const zipfmt::Entry* FindArchiveEntry(const std::vector<zipfmt::Entry>& entries, const std::string& name);

// Writes a new archive of files (paths as given, in this order). Returns
// kZipOk or an exit code with a message; on failure no archive is left. An
// archive whose names would not fit one folder (ArchiveNamesFitOnWindows)
// is refused before any file is opened.
int WriteZipArchive(const std::string& archivePath, const std::vector<std::string>& files,
                    const ZipWriteOptions& options, std::string* message);

// The stored name of a path: with junkPaths its file name, else the path
// with '/' separators and no drive or leading separator.
std::string ZipEntryName(const std::string& path, bool junkPaths);

// Reads an archive that lies at [start, start + size) of an open file (a
// self-extractor holds one after its program).
class ZipReader {
public:
    // False when the bytes hold no readable central directory.
    bool Open(HANDLE file, uint64_t start, uint64_t size);
    const std::vector<zipfmt::Entry>& Entries() const { return entries_; }
    // Writes the entry's bytes to out; false on a damaged entry (wrong size
    // or checksum, unknown method, encryption) or a write failure, for which
    // *writeError (when given; else 0) holds what the system said.
    bool Extract(const zipfmt::Entry& entry, HANDLE out, DWORD* writeError = nullptr) const;

private:
    bool ReadAt(uint64_t offset, void* buffer, size_t size) const;

    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint64_t start_ = 0;
    uint64_t size_ = 0;
    std::vector<zipfmt::Entry> entries_;
};
