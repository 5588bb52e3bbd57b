// Files read and written whole: the suite's own small files (the camera
// store "Config.ure", "User.dat") and the camera files it writes for others
// (exports). Shared by the core, the configuration library and the host.
//
// A file written here reaches its name whole or not at all: its bytes go
// to a part of their own beside it (part_files.h), every write, the flush
// and the close checked, and the part then takes the name in one move. A
// failure removes the part and leaves a file of that name as it was; a
// part left by a writer that was killed is removed by the next writer into
// that folder. Nothing replaces a file the caller did not say may be
// replaced.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// What becomes of a file that is at the name when the part is moved there:
// replaced (the operator said so, or it is the suite's own file), or kept,
// the write then failing (no one was asked about it).
enum class AtTheName { Replace, Keep };

// Writes the bytes as the whole content of the file at path (a bare name
// is one in the current directory). A file of that name that is read-only
// or a folder is never replaced. beforeMove, when given, runs once the
// part is whole, right before it takes the name: an error it returns ends
// the write there and is returned (the part goes, the file stays).
FileFailure WriteFileWhole(const char* path, const void* data, size_t size, AtTheName atTheName,
                           const std::function<DWORD()>& beforeMove = nullptr);
inline FileFailure WriteFileWhole(const char* path, const std::vector<uint8_t>& bytes, AtTheName atTheName,
                                  const std::function<DWORD()>& beforeMove = nullptr) {
    return WriteFileWhole(path, bytes.data(), bytes.size(), atTheName, beforeMove);
}
