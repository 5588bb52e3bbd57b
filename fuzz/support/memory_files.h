// Files in memory behind the recorder's and player's interfaces
// (core/dvr/dvr_io.h): the eight stream operations, a clock the test sets,
// renames and removals. Paths are plain keys; nothing touches the disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/dvr/dvr_io.h"

namespace fuzz {

class MemoryFiles : public DvrFileIO, public DvrSystem {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    RecordTime now{2024, 3, 5, 7, 14, 0, 0, 0};
    uint32_t ticks = 1000;
    // Write number failWriteAt (counted in writes, from 1; 0: none) fails
    // after putting down the first half of its bytes, as a disk that fills
    // up in the middle of it.
    int failWriteAt = 0;
    int writes = 0;

    ZentriIOStream* Open(const char* path, const char* mode) override;
    size_t Read(void* buffer, size_t size, size_t count, ZentriIOStream* stream) override;
    size_t Write(const void* buffer, size_t size, size_t count, ZentriIOStream* stream) override;
    int Seek(ZentriIOStream* stream, long offset, int origin) override;
    int Seek64(ZentriIOStream* stream, int64_t offset, int origin) override;
    int64_t Tell64(ZentriIOStream* stream) override;
    int Flush(ZentriIOStream* stream) override { return 0; }
    int Close(ZentriIOStream* stream) override;

    void Now(RecordTime* out) override { *out = now; }
    uint32_t Ticks() override { return ticks; }
    bool PathExists(const char* path) override { return files.count(path) != 0; }
    bool Rename(const char* from, const char* to) override;
    bool RemoveFile(const char* path) override { return files.erase(path) != 0; }
    void ShowText(ViewContext*, const char*, int) override {}
    void ShowTextId(ViewContext*, int, int) override {}
};

}  // namespace fuzz
