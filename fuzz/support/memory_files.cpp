/*
 * Keeps each file as a byte vector in the map, keyed by its path string. Open hands out a heap
 * stream that points at one vector and carries its own position and write flag. Read, Write,
 * Seek64 and Tell64 work on that position until Close deletes the stream. Write counts its calls,
 * so a test can make one chosen write fail partway.
 */
#include "fuzz/support/memory_files.h"

#include <cstring>

struct ZentriIOStream {
    std::vector<uint8_t>* bytes;
    int64_t at;
    bool write;
};

namespace fuzz {

ZentriIOStream* MemoryFiles::Open(const char* path, const char* mode) {
    const std::string m(mode);
    // 'w' makes or empties the file, 'a' starts at its end, and '+' allows writing; a plain "r"
    // stream refuses every Write.
    const bool create = m[0] == 'w', append = m[0] == 'a';
    const bool update = m.find('+') != std::string::npos;
    auto it = files.find(path);
    // "x": made only where no file has the name.
    if (it != files.end() && create && m.find('x') != std::string::npos) return nullptr;
    if (it == files.end()) {
        // Only 'w' and 'a' make a missing file, so "r" or "r+" on an unknown path returns nullptr.
        if (!create && !append) return nullptr;
        it = files.emplace(path, std::vector<uint8_t>()).first;
    }
    if (create) it->second.clear();
    return new ZentriIOStream{&it->second, append ? static_cast<int64_t>(it->second.size()) : 0,
                              create || append || update};
}

size_t MemoryFiles::Read(void* buffer, size_t size, size_t count, ZentriIOStream* s) {
    if (size == 0 || count == 0 || s->at < 0) return 0;
    const uint64_t available = s->at < static_cast<int64_t>(s->bytes->size()) ? s->bytes->size() - s->at : 0;
    // Only whole items are read: with size 4, count 5 and 10 bytes left, 2 items (8 bytes) are
    // copied, and the position stops before the 2 leftover bytes.
    const size_t whole = static_cast<size_t>(std::min<uint64_t>(count, available / size));
    if (whole) std::memcpy(buffer, s->bytes->data() + s->at, whole * size);
    s->at += static_cast<int64_t>(whole * size);
    return whole;
}

size_t MemoryFiles::Write(const void* buffer, size_t size, size_t count, ZentriIOStream* s) {
    if (!s->write || size == 0 || count == 0 || s->at < 0) return 0;
    uint64_t bytes = uint64_t{size} * count;
    // The counter grows only for writes that pass the checks above, including ones later refused
    // by the size limit.
    const bool failing = ++writes == failWriteAt;
    if (failing) bytes /= 2;
    // A file larger than any test makes stands for a full disk.
    if (s->at + bytes > (uint64_t{64} << 20)) return 0;
    // A write after a seek past the end fills the gap with zeros.
    if (s->bytes->size() < s->at + bytes) s->bytes->resize(s->at + bytes, 0);
    std::memcpy(s->bytes->data() + s->at, buffer, bytes);
    s->at += static_cast<int64_t>(bytes);
    // On the failing write, size 1 and count 10 store 5 bytes, move the position by 5 and report
    // 0.
    return failing ? 0 : count;
}

int MemoryFiles::Seek(ZentriIOStream* s, long offset, int origin) { return Seek64(s, offset, origin); }

int MemoryFiles::Seek64(ZentriIOStream* s, int64_t offset, int origin) {
    // Origin 0 counts from the start, 1 from the position, and anything else from the end;
    // positions past the end are accepted.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? s->at : static_cast<int64_t>(s->bytes->size());
    if (base + offset < 0) return -1;
    s->at = base + offset;
    return 0;
}

int64_t MemoryFiles::Tell64(ZentriIOStream* s) { return s->at; }

int MemoryFiles::Close(ZentriIOStream* s) {
    delete s;
    return 0;
}

bool MemoryFiles::Rename(const char* from, const char* to) {
    auto it = files.find(from);
    // An existing target is never overwritten.
    if (it == files.end() || files.count(to)) return false;
    files[to] = std::move(it->second);
    files.erase(from);
    return true;
}

}  // namespace fuzz

// The recorder's drive choice: one folder, always there.
bool PickDVRDriveFolder(int* slot, char* folder, size_t folderSize) {
    *slot = 0;
    std::snprintf(folder, folderSize, "R:\\ZENTRIDVR\\");
    return true;
}

// The process's defaults are never taken here: every object gets its files.
DvrFileIO* DefaultDvrFileIO() {
    // One object serves both interfaces; DefaultDvrSystem reaches it through the DvrSystem base.
    static fuzz::MemoryFiles unused;
    return &unused;
}
DvrSystem* DefaultDvrSystem() { return static_cast<fuzz::MemoryFiles*>(DefaultDvrFileIO()); }
