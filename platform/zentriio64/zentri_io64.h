// ZentriIO64: the file library that DVR recordings and backup copies go
// through. One global object, `ZentriIO64`, offers the C stream functions
// with 64-bit offsets on both architectures.
//
// Streams: a stream is used by one thread at a time. Any number of streams
// may read a file while one stream writes it: a stream opened for writing
// ("r+", "w", "w+") lets others read but not write, a read-only stream ("r")
// lets others read and write. Streams are unbuffered, so whatever a writer
// has written is visible to every reader as soon as the call returns;
// fflush has the system write the file's bytes to the disk and reports
// whether they got there (a full or vanished drive fails it).
//
// The methods are inline and call through the table the library fills in:
// the core imports the object alone, and no C++ member name (which differs
// between the two architectures) crosses the library boundary.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(ZENTRIIO64_BUILD)
#define ZENTRIIO64_DATA
#else
#define ZENTRIIO64_DATA __declspec(dllimport)
#endif

// Opaque stream of the library; only its methods look inside.
struct ZentriIOStream;

struct ZentriIO64Table {
    ZentriIOStream* (*open)(const char* path, const char* mode);
    size_t (*read)(void* buffer, size_t size, size_t count, ZentriIOStream* stream);
    size_t (*write)(const void* buffer, size_t size, size_t count, ZentriIOStream* stream);
    int (*seek)(ZentriIOStream* stream, long offset, int origin);
    int (*seek64)(ZentriIOStream* stream, int64_t offset, int origin);
    int64_t (*tell64)(ZentriIOStream* stream);
    int (*flush)(ZentriIOStream* stream);
    int (*close)(ZentriIOStream* stream);
};

class CZentriIO64 {
public:
    explicit constexpr CZentriIO64(const ZentriIO64Table* table) : table_(table) {}

    // mode: "rb", "rb+", "wb" or "wb+" ('b' optional; "wbx", "wb+x": only
    // when no file has the name); null on failure, with the system's error.
    ZentriIOStream* fopen(const char* path, const char* mode) const { return table_->open(path, mode); }
    // Number of whole items transferred.
    size_t fread(void* buffer, size_t size, size_t count, ZentriIOStream* stream) const {
        return table_->read(buffer, size, count, stream);
    }
    size_t fwrite(const void* buffer, size_t size, size_t count, ZentriIOStream* stream) const {
        return table_->write(buffer, size, count, stream);
    }
    // origin: 0 start, 1 current position, 2 end; 0 on success.
    int fseek(ZentriIOStream* stream, long offset, int origin) const { return table_->seek(stream, offset, origin); }
    int _fseeki64(ZentriIOStream* stream, int64_t offset, int origin) const {
        return table_->seek64(stream, offset, origin);
    }
    // Position, or -1 for a null stream.
    int64_t _ftelli64(ZentriIOStream* stream) const { return table_->tell64(stream); }
    int fflush(ZentriIOStream* stream) const { return table_->flush(stream); }
    int fclose(ZentriIOStream* stream) const { return table_->close(stream); }

private:
    const ZentriIO64Table* table_;
};

extern "C" ZENTRIIO64_DATA const CZentriIO64 ZentriIO64;
