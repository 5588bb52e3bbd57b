// The zip archive's records: local and central headers, the end records,
// ZIP64 where a size or an offset does not fit 32 bits. Plain bytes in and
// out, no file access, so the parser can be fed anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zipfmt {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint16_t kZip64ExtraId = 0x0001;

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kEnd64Size = 56;
constexpr size_t kEnd64LocatorSize = 20;
// Local extra field of an entry written as ZIP64: id, size, two 64-bit sizes.
constexpr size_t kLocalZip64ExtraSize = 20;
// Offset of the sizes inside the local header (patched once known).
constexpr size_t kLocalCrcOffset = 14;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// The version that ZIP64 needs to extract, and plain deflate's.
constexpr uint16_t kVersionZip64 = 45;
constexpr uint16_t kVersionDeflate = 20;

// An archive may have a comment of at most 65535 bytes after the end record.
constexpr size_t kMaxTail = kEndSize + 65535 + kEnd64LocatorSize;

struct Entry {
    std::string name;
    uint16_t method = kMethodDeflated;
    uint16_t flags = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localOffset = 0;
    bool localZip64 = false;  // the local header carries a ZIP64 extra field
};

// The local header of an entry; with localZip64 its 32-bit sizes read
// 0xFFFFFFFF and the real ones follow in the extra field.
std::vector<uint8_t> LocalHeader(const Entry& e);
// The central directory record of an entry.
std::vector<uint8_t> CentralHeader(const Entry& e);
// The records after the central directory (ZIP64 ones when needed).
std::vector<uint8_t> EndRecords(uint64_t entryCount, uint64_t directoryOffset, uint64_t directorySize);

// Where the central directory lies, from the archive's last bytes.
struct Directory {
    uint64_t entryCount = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};
// tail holds the archive's last bytes, starting at tailOffset (from the
// start of the archive); archiveSize is the archive's length. ZIP64 end
// records are read when present in the tail.
bool FindDirectory(const uint8_t* tail, size_t tailSize, uint64_t tailOffset, uint64_t archiveSize, Directory* out);
// Parses count central records; every entry must lie inside archiveSize.
bool ParseDirectory(const uint8_t* bytes, size_t size, uint64_t count, uint64_t archiveSize, std::vector<Entry>* out);
// The length of a local header with its name and extra field, from its
// first 30 bytes; 0 when they are no local header.
size_t LocalHeaderLength(const uint8_t* bytes, size_t size);

// A name that can be written into one folder: no folder part, no drive,
// not "." or "..", no characters that Windows refuses in file names, not a
// device ("CON", "NUL", "COM1" ..., with or without an extension), which
// Windows opens in place of a file, and not the short form of a longer name
// ("LONGNA~1.TXT"), which Windows may take for that other file.
bool IsPlainFileName(const std::string& name);
// True for names Windows takes for a device: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, CLOCK$, COM1 to COM9 and LPT1 to LPT9 (also with the digits
// written as superscripts), in any letter case, whatever follows a dot and
// with blanks before it.
bool IsDeviceName(const std::string& name);

// The names of one archive as they would be written into one folder: every
// one plain, and no two of them one file on Windows (equal but for the
// letter case). False with the first offending name in *bad.
bool ArchiveNamesFit(const std::vector<std::string>& names, std::string* bad);

}  // namespace zipfmt
