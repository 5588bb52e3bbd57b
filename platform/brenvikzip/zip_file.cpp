/*
 * Writes a zip archive from a list of files and reads entries back out of one, working on Windows
 * file handles. WriteZipArchive first checks every stored name. For each file it then writes a
 * provisional local header, streams the data through CopyEntryData, and rewrites the header in
 * place once the CRC and sizes are known; the central directory and end records follow the last
 * entry. ZipReader::Open finds and parses the central directory from the archive's last bytes, and
 * Extract then reads one entry through ReadAt, inflating it when deflated and checking its size
 * and CRC. All file data passes through buffers of kChunk bytes, so memory use does not grow with
 * file size.
 */
#include "platform/brenvikzip/zip_file.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

// Buffer size for every read, write and compression step: 1 MiB, which fits both a DWORD and a
// zlib uInt, so the casts on these lengths do not truncate.
constexpr size_t kChunk = 1 << 20;
// A central directory larger than this is not read (a damaged or hostile
// size field would otherwise ask for any amount of memory).
constexpr uint64_t kMaxDirectory = 64ull << 20;

// Owns one Windows handle and closes it on destruction; copying is deleted so that two owners
// never close the same handle.
class File {
public:
    explicit File(HANDLE h) : h_(h) {}
    ~File() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    // Closes early and marks the handle invalid so the destructor does nothing more.
    // WriteZipArchive opens the archive with no sharing, so it closes the handle before
    // DeleteFileA tries to remove the file.
    void Close() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

// A short write (a drive filling up) is followed by another for the rest,
// whose failure says why.
bool WriteAll(HANDLE h, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(std::min<size_t>(size, kChunk));
        DWORD written = 0;
        // A call that succeeds but writes zero bytes counts as a failure; otherwise the loop would
        // spin on it forever.
        if (!WriteFile(h, p, part, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

bool Seek(HANDLE h, uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

// Reads the current file pointer by moving it zero bytes from where it stands.
bool Position(HANDLE h, uint64_t* out) {
    LARGE_INTEGER zero{}, at{};
    if (!SetFilePointerEx(h, zero, &at, FILE_CURRENT)) return false;
    *out = static_cast<uint64_t>(at.QuadPart);
    return true;
}

// Deflates (or stores) one file into the archive at its current position;
// fills crc and the two sizes.
bool CopyEntryData(HANDLE in, HANDLE out, zipfmt::Entry* e, int level, std::string* message) {
    // Both buffers are allocated without throwing, so a failed allocation becomes a message and a
    // false result instead of an exception.
    std::unique_ptr<unsigned char[]> input(new (std::nothrow) unsigned char[kChunk]);
    std::unique_ptr<unsigned char[]> output(new (std::nothrow) unsigned char[kChunk]);
    if (!input || !output) {
        *message = "out of memory";
        return false;
    }
    uLong crc = crc32(0, nullptr, 0);
    uint64_t read = 0, written = 0;
    z_stream z{};
    const bool deflating = e->method == zipfmt::kMethodDeflated;
    // Negative window bits ask zlib for raw deflate data with no zlib header or trailer, which is
    // the form a zip entry holds; WriteZipArchive has already clamped level to 1..9.
    if (deflating && deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        *message = "deflate cannot start";
        return false;
    }
    bool ok = true;
    // Reads until ReadFile reports zero bytes, and that last empty read still goes through deflate
    // so it gets Z_FINISH. For a 2.5 MiB file the reads return 1 MiB, 1 MiB, 0.5 MiB and 0, and
    // only the fourth call finishes the stream.
    for (bool end = false; ok && !end;) {
        DWORD got = 0;
        if (!ReadFile(in, input.get(), static_cast<DWORD>(kChunk), &got, nullptr)) {
            *message = "read error";
            ok = false;
            break;
        }
        end = got == 0;
        // The CRC and the size are taken over the uncompressed bytes, whichever method is used.
        crc = crc32(crc, input.get(), got);
        read += got;
        // Stored entries copy the input unchanged, so their compressed size equals their size.
        if (!deflating) {
            ok = WriteAll(out, input.get(), got);
            written += got;
            continue;
        }
        z.next_in = input.get();
        z.avail_in = got;
        // Keeps calling deflate while it fills the whole output buffer. A call that leaves room
        // has taken all input for this step or, with Z_FINISH, has written the end of the stream.
        do {
            z.next_out = output.get();
            z.avail_out = static_cast<uInt>(kChunk);
            const int rc = deflate(&z, end ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            const size_t produced = kChunk - z.avail_out;
            if (!WriteAll(out, output.get(), produced)) ok = false;
            written += produced;
        } while (ok && z.avail_out == 0);
        if (!ok) *message = "write error";
    }
    if (deflating) deflateEnd(&z);
    // The results are filled in even when the copy failed; WriteZipArchive then stops without
    // keeping the entry.
    e->crc = static_cast<uint32_t>(crc);
    e->size = read;
    e->compressedSize = written;
    return ok;
}

// Stamps the entry with the file's last-write time, converted to local time and packed into the
// two 16-bit DOS fields that zip headers carry.
void DosTimeOf(HANDLE file, zipfmt::Entry* e) {
    FILETIME written, local;
    WORD date = 0x21, time = 0;  // 1980-01-01 when unknown
    if (GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local))
        FileTimeToDosDateTime(&local, &date, &time);
    e->dosDate = date;
    e->dosTime = time;
}

// The later of two names that are one file on Windows (equal in the
// system's upper-casing), or null.
const std::string* CaseTwin(const std::vector<std::string>& names) {
    // Upper-cases copies with the system's own mapping, so letters beyond ASCII fold too; the
    // caller's names are left untouched.
    std::vector<std::string> upper = names;
    for (std::string& u : upper)
        if (!u.empty()) CharUpperBuffA(u.data(), static_cast<DWORD>(u.size()));
    // Sorting indices instead of strings lets the reported name come from the original list. Equal
    // names become neighbours, and of such a pair the one with the larger index (later in names)
    // is returned. Example: {"a.txt", "b", "A.TXT"} returns "A.TXT".
    std::vector<size_t> order(upper.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return upper[a] < upper[b]; });
    for (size_t i = 1; i < order.size(); ++i)
        if (upper[order[i]] == upper[order[i - 1]]) return &names[std::max(order[i], order[i - 1])];
    return nullptr;
}

// Names that keep their folders ('/' between the parts): every part a
// plain name, no two whole names one file.
bool NamesWithFoldersFit(const std::vector<std::string>& names, std::string* bad) {
    for (const std::string& name : names) {
        // Splits each name at '/' and checks every part, so "docs/readme.txt" checks "docs" and
        // then "readme.txt". An empty part, as in "a//b" or after a trailing '/', fails because an
        // empty name is not plain.
        for (size_t start = 0;;) {
            const size_t slash = name.find('/', start);
            // When no slash follows, npos as the length takes the rest of the name.
            if (!zipfmt::IsPlainFileName(name.substr(start, slash == std::string::npos ? slash : slash - start))) {
                *bad = name;
                return false;
            }
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    }
    // Whole paths are compared, so "Docs/A.txt" and "docs/a.TXT" are refused as one file.
    if (const std::string* twin = CaseTwin(names)) {
        *bad = *twin;
        return false;
    }
    return true;
}

}  // namespace

bool ArchiveNamesFitOnWindows(const std::vector<std::string>& names, std::string* bad) {
    // The ASCII-only checks of zipfmt run first; the system's case mapping then catches duplicates
    // beyond ASCII.
    if (!zipfmt::ArchiveNamesFit(names, bad)) return false;
    if (const std::string* twin = CaseTwin(names)) {
        if (bad) *bad = *twin;
        return false;
    }
    return true;
}

// Linear search returning the first entry whose name matches in an invariant-locale comparison
// that ignores case.
const zipfmt::Entry* FindArchiveEntry(const std::vector<zipfmt::Entry>& entries, const std::string& name) {
    for (const zipfmt::Entry& e : entries)
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, e.name.c_str(), -1, name.c_str(), -1) == CSTR_EQUAL)
            return &e;
    return nullptr;
}

// Backslashes become '/' first, so both separators are handled alike. Example: "C:\data\a.txt"
// gives "a.txt" with junkPaths and "data/a.txt" without.
std::string ZipEntryName(const std::string& path, bool junkPaths) {
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (junkPaths) {
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) name.erase(0, slash + 1);
        return name;
    }
    // A drive is dropped only in the form "X:" at the very start. Leading separators are stripped
    // afterwards, so "\\host\share\f" becomes "host/share/f".
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    while (!name.empty() && name[0] == '/') name.erase(0, 1);
    return name;
}

int WriteZipArchive(const std::string& archivePath, const std::vector<std::string>& files,
                    const ZipWriteOptions& options, std::string* message) {
    if (files.empty()) {
        *message = "nothing to do";
        return kZipNothingToDo;
    }
    // Names are checked before any file is opened: a device name would
    // open the device.
    std::vector<std::string> names;
    for (const std::string& path : files) names.push_back(ZipEntryName(path, options.junkPaths));
    std::string bad;
    // With junkPaths every name must be one plain file name; otherwise folder parts are allowed
    // and each is checked on its own.
    const bool fit = options.junkPaths ? ArchiveNamesFitOnWindows(names, &bad) : NamesWithFoldersFit(names, &bad);
    if (!fit) {
        *message = "first full name: " + bad + " (a name twice, a device or no name)";
        return kZipBadParameters;
    }

    // Created with no sharing and always truncated, so an existing file of that name is replaced.
    File out(CreateFileA(archivePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.ok()) {
        *message = "could not create " + archivePath;
        return kZipCannotWrite;
    }
    int result = kZipOk;
    std::vector<zipfmt::Entry> entries;
    for (const std::string& path : files) {
        // Opened with read and write sharing, so another process may change the file during the
        // copy; the size check after the copy catches a file that grew past what its header can
        // hold.
        File in(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        LARGE_INTEGER size{};
        if (!in.ok() || !GetFileSizeEx(in.get(), &size)) {
            *message = "could not open " + path;
            result = kZipCannotRead;
            break;
        }
        zipfmt::Entry e;
        e.name = ZipEntryName(path, options.junkPaths);
        // Level 0 stores; any other level deflates, with the level clamped to 1..9 when deflate
        // starts.
        e.method = options.level == 0 ? zipfmt::kMethodStored : zipfmt::kMethodDeflated;
        // The ZIP64 choice is made from the size before reading, because it decides the local
        // header's length and that header is written before the data.
        e.localZip64 = static_cast<uint64_t>(size.QuadPart) >= options.zip64From;
        DosTimeOf(in.get(), &e);
        if (!Position(out.get(), &e.localOffset)) {
            result = kZipCannotWrite;
            break;
        }
        // This first header is provisional, with CRC and sizes still zero. Its length depends only
        // on the name and localZip64, so the final header has the same length and can overwrite it
        // in place.
        std::vector<uint8_t> header = zipfmt::LocalHeader(e);
        if (!WriteAll(out.get(), header.data(), header.size())) {
            *message = "write error";
            result = kZipCannotWrite;
            break;
        }
        if (!CopyEntryData(in.get(), out.get(), &e, std::clamp(options.level, 1, 9), message)) {
            // The failure is classed by its message text: "read error" maps to a read failure, and
            // every other message from CopyEntryData maps to a write failure.
            result = message->find("read") != std::string::npos ? kZipCannotRead : kZipCannotWrite;
            break;
        }
        if (!e.localZip64 && (e.size >= 0xFFFFFFFFull || e.compressedSize >= 0xFFFFFFFFull)) {
            // The file grew while it was read past what its header can say.
            *message = path + " changed size while it was read";
            result = kZipCannotRead;
            break;
        }
        uint64_t end = 0;
        // Rewrites the header at the entry's start with the real CRC and sizes, then returns to
        // the end of the data so the next entry follows it.
        header = zipfmt::LocalHeader(e);
        if (!Position(out.get(), &end) || !Seek(out.get(), e.localOffset) ||
            !WriteAll(out.get(), header.data(), header.size()) || !Seek(out.get(), end)) {
            result = kZipCannotWrite;
            break;
        }
        entries.push_back(e);
    }
    if (result == kZipOk) {
        // The central directory is built in memory from all entries and written in one piece right
        // after the last entry's data, so its offset is the current position.
        uint64_t directoryOffset = 0;
        std::vector<uint8_t> directory;
        for (const zipfmt::Entry& e : entries) {
            const std::vector<uint8_t> central = zipfmt::CentralHeader(e);
            directory.insert(directory.end(), central.begin(), central.end());
        }
        if (!Position(out.get(), &directoryOffset) || !WriteAll(out.get(), directory.data(), directory.size())) {
            result = kZipCannotWrite;
        } else {
            const std::vector<uint8_t> records = zipfmt::EndRecords(entries.size(), directoryOffset, directory.size());
            // The archive is flushed before success is reported, so a failing disk shows up here
            // as a write error.
            if (!WriteAll(out.get(), records.data(), records.size()) || !FlushFileBuffers(out.get()))
                result = kZipCannotWrite;
        }
        if (result != kZipOk) *message = "write error";
    }
    // A failure at any step removes the partly written archive.
    if (result != kZipOk) {
        out.Close();
        DeleteFileA(archivePath.c_str());
    }
    return result;
}

// Offsets are relative to the archive's start inside the file. The bounds test cannot overflow:
// with size_ 100, offset 90 and size 20, the test 20 > 100 - 90 refuses the read. A short read
// also fails.
bool ZipReader::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    if (offset > size_ || size > size_ - offset) return false;
    if (!Seek(file_, start_ + offset)) return false;
    char* p = static_cast<char*>(buffer);
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(std::min<size_t>(size, kChunk));
        DWORD got = 0;
        if (!ReadFile(file_, p, part, &got, nullptr) || got != part) return false;
        p += part;
        size -= part;
    }
    return true;
}

bool ZipReader::Open(HANDLE file, uint64_t start, uint64_t size) {
    file_ = file;
    start_ = start;
    size_ = size;
    entries_.clear();
    // Reads at most the end record, the largest comment, the ZIP64 locator and the ZIP64 end
    // record, 22 + 65535 + 20 + 56 = 65633 bytes, or the whole archive when it is smaller.
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, zipfmt::kMaxTail + zipfmt::kEnd64Size));
    std::vector<uint8_t> tail(tailSize);
    // An archive shorter than an end record yields a tail that FindDirectory rejects.
    if (!ReadAt(size - tailSize, tail.data(), tail.size())) return false;
    zipfmt::Directory directory;
    if (!zipfmt::FindDirectory(tail.data(), tail.size(), size - tailSize, size, &directory)) return false;
    if (directory.size > kMaxDirectory) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(directory.size));
    if (!ReadAt(directory.offset, bytes.data(), bytes.size())) return false;
    // ParseDirectory also requires every entry's data range to lie inside the archive's size.
    return zipfmt::ParseDirectory(bytes.data(), bytes.size(), directory.entryCount, size, &entries_);
}

bool ZipReader::Extract(const zipfmt::Entry& e, HANDLE out, DWORD* writeError) const {
    if (writeError) *writeError = 0;
    // A write that fails says why; the system's word, or a fault of the
    // device when it said nothing (a short write).
    const auto write = [&](const void* data, size_t size) {
        SetLastError(0);
        if (WriteAll(out, data, size)) return true;
        const DWORD said = GetLastError();
        if (writeError) *writeError = said ? said : ERROR_WRITE_FAULT;
        return false;
    };
    if (e.flags & 1) return false;  // encrypted
    // Only stored and deflated data are understood; anything else is refused before any data is
    // read.
    if (e.method != zipfmt::kMethodStored && e.method != zipfmt::kMethodDeflated) return false;
    uint8_t local[zipfmt::kLocalHeaderSize];
    // The local header's name and extra lengths can differ from the central record's, so the
    // data's start is computed from the local header itself.
    if (!ReadAt(e.localOffset, local, sizeof local)) return false;
    const size_t headerLength = zipfmt::LocalHeaderLength(local, sizeof local);
    if (headerLength == 0) return false;
    uint64_t at = e.localOffset + headerLength;
    // Refuses data that would run past the archive's end, again without overflowing the sum.
    if (at > size_ || e.compressedSize > size_ - at) return false;

    std::unique_ptr<unsigned char[]> input(new (std::nothrow) unsigned char[kChunk]);
    std::unique_ptr<unsigned char[]> output(new (std::nothrow) unsigned char[kChunk]);
    if (!input || !output) return false;
    z_stream z{};
    const bool inflating = e.method == zipfmt::kMethodDeflated;
    if (inflating && inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    uLong crc = crc32(0, nullptr, 0);
    uint64_t left = e.compressedSize, produced = 0;
    // A stored entry of zero bytes is complete before any read; every other entry must reach its
    // end inside the loop.
    bool ok = true, finished = !inflating && left == 0;
    while (ok && left > 0) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
        if (!ReadAt(at, input.get(), part)) {
            ok = false;
            break;
        }
        at += part;
        left -= part;
        if (!inflating) {
            crc = crc32(crc, input.get(), static_cast<uInt>(part));
            produced += part;
            ok = write(input.get(), part);
            finished = left == 0;
            continue;
        }
        z.next_in = input.get();
        z.avail_in = static_cast<uInt>(part);
        // Runs inflate until this chunk is used up or the stream ends; compressed bytes after the
        // stream's end are still read but not inflated.
        while (ok && z.avail_in > 0 && !finished) {
            z.next_out = output.get();
            z.avail_out = static_cast<uInt>(kChunk);
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                ok = false;
                break;
            }
            const size_t made = kChunk - z.avail_out;
            produced += made;
            // Never write more than the directory promised.
            if (produced > e.size) {
                ok = false;
                break;
            }
            crc = crc32(crc, output.get(), static_cast<uInt>(made));
            ok = write(output.get(), made);
            if (rc == Z_STREAM_END) finished = true;
            // No output and no input left means inflate needs the next chunk.
            if (rc == Z_OK && made == 0 && z.avail_in == 0) break;
        }
    }
    if (inflating) inflateEnd(&z);
    // Success needs the stream to have ended, exactly the promised size and a matching CRC; a
    // failed write has already made ok false.
    return ok && finished && produced == e.size && static_cast<uint32_t>(crc) == e.crc;
}
