/*
 * Reads a whole file into a malloc'd buffer owned by FileBytes, using 64-bit size and seek
 * helpers; any failed Read leaves the object empty.
 */
#include "core/picture/file_bytes.h"

#include <cstdlib>

FileBytes::~FileBytes() {
    free(data_);
}

bool FileSizeOf(FILE* f, uint64_t* size) {
    if (_fseeki64(f, 0, SEEK_END) != 0) return false;
    const int64_t end = _ftelli64(f);
    if (end < 0) return false;
    *size = static_cast<uint64_t>(end);
    return true;
}

bool SeekTo(FILE* f, uint64_t offset) {
    return offset <= static_cast<uint64_t>(INT64_MAX) && _fseeki64(f, static_cast<int64_t>(offset), SEEK_SET) == 0;
}

bool FileBytes::Read(const char* path, uint64_t maxBytes) {
    free(data_);
    data_ = nullptr;
    size_ = 0;
    if (!path) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint64_t size = 0;
    // FileSizeOf leaves the position at the end, so SeekTo(0) rewinds before reading; the SIZE_MAX
    // test keeps the size_t cast from truncating where size_t is 32 bits.
    bool ok = FileSizeOf(f, &size) && size > 0 && size <= maxBytes && size <= SIZE_MAX && SeekTo(f, 0);
    if (ok) {
        data_ = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
        ok = data_ && fread(data_, 1, static_cast<size_t>(size), f) == size;
    }
    fclose(f);
    if (!ok) {
        free(data_);
        data_ = nullptr;
        return false;
    }
    size_ = static_cast<size_t>(size);
    return true;
}
