#include "core/storage/whole_file.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr DWORD kIoChunk = 1u << 20;

// The folder a path names its file in (".\" for a bare name), and the
// file's extension with its dot ("" for none).
void SplitPath(const char* path, std::string* folder, std::string* extension) {
    const char* slash = std::strrchr(path, '\\');
    const char* other = std::strrchr(path, '/');
    if (other > slash) slash = other;
    *folder = slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : std::string(".\\");
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    *extension = dot && dot[1] ? std::string(dot) : std::string();
}

}  // namespace

DWORD WholeFileWriter::Fail(DWORD error) {
    if (error_ == 0) error_ = error ? error : ERROR_WRITE_FAULT;
    return error_;
}

DWORD WholeFileWriter::Begin(const char* destination) {
    if (error_) return error_;
    if (!destination || !*destination) return Fail(ERROR_INVALID_NAME);
    destination_ = destination;
    std::string folder, extension;
    SplitPath(destination, &folder, &extension);
    // Parts of this kind of file that a killed writer left here go now.
    if (!extension.empty()) ClearLeftParts(folder, extension.c_str());
    if (const DWORD error = part_.Reserve(destination_)) return Fail(error);
    file_ = CreateFileA(part_.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return Fail(GetLastError());
    return 0;
}

DWORD WholeFileWriter::Write(const void* data, size_t size) {
    if (error_) return error_;
    if (file_ == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
    const auto* from = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const DWORD want = size < kIoChunk ? static_cast<DWORD>(size) : kIoChunk;
        DWORD put = 0;
        if (!WriteFile(file_, from, want, &put, nullptr)) return Fail(GetLastError());
        // Nothing taken and nothing said: the drive is full.
        if (put == 0) return Fail(ERROR_DISK_FULL);
        from += put;
        size -= put;
    }
    return 0;
}

DWORD WholeFileWriter::CopyFrom(HANDLE source, uint64_t bytes) {
    if (error_) return error_;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) return Fail(GetLastError());
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kIoChunk]);
    if (!buffer) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    while (bytes > 0) {
        const DWORD want = bytes < kIoChunk ? static_cast<DWORD>(bytes) : kIoChunk;
        DWORD got = 0;
        if (!ReadFile(source, buffer.get(), want, &got, nullptr)) return Fail(GetLastError());
        // The file is shorter than it was a moment ago.
        if (got == 0) return Fail(ERROR_HANDLE_EOF);
        if (const DWORD error = Write(buffer.get(), got)) return error;
        bytes -= got;
    }
    return 0;
}

DWORD WholeFileWriter::Finish(WholeFilePlace place) {
    if (!error_ && file_ == INVALID_HANDLE_VALUE) Fail(ERROR_INVALID_HANDLE);
    if (!error_ && !FlushFileBuffers(file_)) Fail(GetLastError());
    if (file_ != INVALID_HANDLE_VALUE) {
        const BOOL closed = CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (!closed) Fail(GetLastError());
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (place == WholeFilePlace::kReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!error_ && !MoveFileExA(part_.path().c_str(), destination_.c_str(), flags)) Fail(GetLastError());
    // Moved, the part's name is free and only the lock goes.
    Abandon();
    return error_;
}

void WholeFileWriter::Abandon() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    part_.Release();
}

DWORD WriteFileWhole(const char* path, const void* data, size_t size, WholeFilePlace place) {
    WholeFileWriter out;
    out.Begin(path);
    out.Write(data, size);
    return out.Finish(place);
}

DWORD ReplaceWholeFile(const char* path, const uint8_t* data, size_t size) {
    if (!path || !path[0]) return ERROR_INVALID_NAME;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return ERROR_ACCESS_DENIED;
    return WriteFileWhole(path, data, size, WholeFilePlace::kReplace);
}
