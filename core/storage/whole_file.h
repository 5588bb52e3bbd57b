// A file written whole or not at all: its bytes go into a part beside the
// destination (part_files.h), every write checked, then flushed and closed
// through Win32 (a C library's fclose may report success after its last
// flush failed on a full drive), and the part takes the destination's name
// in one step. Anything that fails removes the part and leaves a file of
// that name as it was. Parts that writers killed meanwhile left in the
// folder are removed by the next writer of the same kind of file there.
//
// The first failure sticks: later calls do nothing and Finish returns it,
// so a writer reads as a plain sequence of calls.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/storage/part_files.h"

enum class WholeFilePlace {
    kNewName,  // a file of that name by then stays; Finish says ERROR_ALREADY_EXISTS
    kReplace,  // takes the place of a file of that name, which its owner agreed to
};

class WholeFileWriter {
public:
    WholeFileWriter() = default;
    ~WholeFileWriter() { Abandon(); }
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Makes the part beside destination.
    DWORD Begin(const char* destination);
    // Appends bytes to the part.
    DWORD Write(const void* data, size_t size);
    // Appends the first `bytes` bytes of an open file, read from its start.
    DWORD CopyFrom(HANDLE source, uint64_t bytes);
    // Flushes and closes the part, then gives it the destination's name.
    // 0, or the first failure of this writer in the system's words.
    DWORD Finish(WholeFilePlace place);
    // Removes the part (also done when the writer goes unfinished).
    void Abandon();

    DWORD error() const { return error_; }

private:
    DWORD Fail(DWORD error);

    PartBeside part_;
    std::string destination_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    DWORD error_ = 0;
};

// Writes one run of bytes as the file at path (Begin, Write, Finish).
DWORD WriteFileWhole(const char* path, const void* data, size_t size, WholeFilePlace place);

// The suite's own small files (the camera store, motion masks): replaced
// (or created) whole with the bytes. 0 when done; otherwise what the system
// said of the step that failed (a read-only file or a folder at path:
// ERROR_ACCESS_DENIED), with the file at path untouched and no part left.
DWORD ReplaceWholeFile(const char* path, const uint8_t* data, size_t size);

// True for the system's words that a name is taken.
inline bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }
