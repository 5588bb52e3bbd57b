// Files read and written whole: the suite's own small files (the camera
// store "Config.ure", "User.dat", motion masks) and the files it writes for
// others (exports, pictures, snapshots). Shared by the core, the image
// libraries, the configuration library and the programs.
//
// A file written here reaches its name whole or not at all: its bytes go
// into a part beside the destination (part_files.h), every write checked,
// then flushed and closed through Win32 (a C library's fclose may report
// success after its last flush failed on a full drive), and the part takes
// the destination's name in one step. Anything that fails removes the part
// and leaves a file of that name as it was; a read-only file or a folder at
// the name is never replaced, nor any file the caller did not say may be.
// Parts that writers killed meanwhile left in the folder are removed by the
// next writer of the same kind of file there.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/storage/part_files.h"

// A file's handle, closed when it goes; Close() closes it before and says
// what the system said of the close (0: closed).
struct FileHandle {
    HANDLE h;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    ~FileHandle() {
        if (ok()) CloseHandle(h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    DWORD Close() {
        const HANDLE held = h;
        h = INVALID_HANDLE_VALUE;
        return CloseHandle(held) ? 0 : GetLastError();
    }
};

// Which file a read or write failed on and what the system said of it; no
// error when nothing failed.
struct FileFailure {
    DWORD error = 0;
    std::string file;
    bool failed() const { return error != 0; }
};

// The full path of a name (a bare name is one in the current directory);
// the name as it is when it has none.
std::string FullPathOf(const char* path);

// "what\n\nfile\nreason" (DescribeFileError), as a failure's message says
// it; just what when nothing failed.
std::wstring DescribeFailure(const std::wstring& what, const FileFailure& failure);

// Missing is a file that does not exist, nothing else: a file that exists
// but cannot be read (locked, no access, a folder) is Failed, with the
// system's error code in *systemError when given.
enum class WholeRead { Ok, Missing, Failed, TooLarge };
// Reads the whole file (at most maxBytes).
WholeRead ReadFileWhole(const char* path, std::vector<uint8_t>* out, size_t maxBytes, DWORD* systemError = nullptr);

// What becomes of a file that is at the name when the part takes it.
enum class WholeFilePlace {
    kNewName,  // it stays; the write fails with ERROR_ALREADY_EXISTS (no one was asked about it)
    kReplace,  // it is replaced (the operator said so, or it is the suite's own file)
};

// The first failure sticks: later calls do nothing and Finish returns it,
// so a writer reads as a plain sequence of calls.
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
    // beforeMove, when given, runs once the part is whole, right before it
    // takes the name: an error it returns ends the write there. 0, or the
    // first failure of this writer in the system's words.
    DWORD Finish(WholeFilePlace place, const std::function<DWORD()>& beforeMove = nullptr);
    // Removes the part (also done when the writer goes unfinished).
    void Abandon();

    DWORD error() const { return error_; }
    // The destination's full path.
    const std::string& destination() const { return destination_; }

private:
    DWORD Fail(DWORD error);

    PartBeside part_;
    std::string destination_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    DWORD error_ = 0;
};

// Writes the bytes as the whole content of the file at path.
FileFailure WriteFileWhole(const char* path, const void* data, size_t size, WholeFilePlace place,
                           const std::function<DWORD()>& beforeMove = nullptr);
inline FileFailure WriteFileWhole(const char* path, const std::vector<uint8_t>& bytes, WholeFilePlace place,
                                  const std::function<DWORD()>& beforeMove = nullptr) {
    return WriteFileWhole(path, bytes.data(), bytes.size(), place, beforeMove);
}

// The suite's own small files (motion masks): replaced (or created) whole.
// 0, or what the system said of the step that failed.
inline DWORD ReplaceWholeFile(const char* path, const uint8_t* data, size_t size) {
    return WriteFileWhole(path, data, size, WholeFilePlace::kReplace).error;
}

// True for the system's words that a name is taken.
inline bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }
