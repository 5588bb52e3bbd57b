// Small stdio helpers for the picture files: whole-file reads with a size
// cap, and 64-bit sizes and seeks (pictures and snapshots may pass 2 GiB).
#pragma once

#include <cstdint>
#include <cstdio>

// The bytes of one file, read whole; freed with the object.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // False when the file cannot be opened or read, or is empty or larger
    // than maxBytes.
    bool Read(const char* path, uint64_t maxBytes);

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Size of an open file (its position is left at the end); false on error.
bool FileSizeOf(FILE* f, uint64_t* size);

bool SeekTo(FILE* f, uint64_t offset);
