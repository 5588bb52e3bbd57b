/*
 * Reads files whole into memory and writes them so that the destination changes in one step or not
 * at all. ReadFileWhole opens, sizes and reads a file in capped calls. WholeFileWriter runs Begin,
 * then any number of Write or CopyFrom, then Finish. They share one sticky error: the first
 * failure is kept and every later step skips its work and returns it. WriteFileWhole chains the
 * steps without checking them in between, and only reads the result of Finish.
 */
#include "core/storage/whole_file.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/storage/file_errors.h"

namespace {

// Both values are DWORD byte counts: 1 MiB per write or copy chunk, and 1 GiB at most per ReadFile
// call.
constexpr DWORD kIoChunk = 1u << 20;
constexpr DWORD kMostPerCall = 1u << 30;

// The folder a path names its file in (".\\" for a bare name), and the
// file's extension with its dot ("" for none).
void SplitPath(const std::string& path, std::string* folder, std::string* extension) {
    // For "C:\\cams\\Config.ure" this gives folder "C:\\cams\\" and extension ".ure". For
    // "C:\\a.b\\name" the dot lies before the slash, and for "name." nothing follows the dot, so
    // both get "".
    const size_t slash = path.find_last_of("\\/");
    *folder = slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
    const size_t dot = path.find_last_of('.');
    *extension = dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()
                     ? std::string()
                     : path.substr(dot);
}

}  // namespace

std::string FullPathOf(const char* path) {
    if (!path) return {};
    char full[MAX_PATH];
    // When the buffer is too small, GetFullPathNameA returns the size it needs, which is at least
    // MAX_PATH. So only 0 < n < MAX_PATH means full holds the result.
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return n && n < sizeof full ? std::string(full) : std::string(path);
}

std::wstring DescribeFailure(const std::wstring& what, const FileFailure& failure) {
    if (!failure.failed()) return what;
    // For example, "Not saved." with a disk-full failure gives "Not saved.\n\n", followed by
    // DescribeFileError's text for the file.
    const std::wstring why = DescribeFileError(failure.error, failure.file.c_str());
    return what.empty() ? why : what + L"\n\n" + why;
}

WholeRead ReadFileWhole(const char* path, std::vector<uint8_t>* out, size_t maxBytes, DWORD* systemError) {
    out->clear();
    DWORD ignored = 0;
    // This alias lets the rest of the function set error with no null checks when the caller
    // passed no systemError.
    DWORD& error = systemError ? *systemError : ignored;
    error = ERROR_SUCCESS;
    if (!path || !path[0]) {
        error = ERROR_INVALID_NAME;
        return WholeRead::Failed;
    }
    FileHandle f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) {
        error = GetLastError();
        // Only "file not found" and "path not found" count as Missing. Access denied, sharing
        // violations and folders fall through to Failed.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? WholeRead::Missing : WholeRead::Failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.h, &size) || size.QuadPart < 0) {
        error = GetLastError();
        return WholeRead::Failed;
    }
    // TooLarge sets no error code, and out stays empty because it was cleared above.
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) return WholeRead::TooLarge;
    out->resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < out->size()) {
        DWORD got = 0;
        const size_t left = out->size() - done;
        // The cap keeps each request within ReadFile's DWORD count. A 3 GiB file takes three
        // calls.
        const DWORD want = left > kMostPerCall ? kMostPerCall : static_cast<DWORD>(left);
        if (!ReadFile(f.h, out->data() + done, want, &got, nullptr)) {
            error = GetLastError();
            out->clear();
            return WholeRead::Failed;
        }
        if (got == 0) break;  // the file shrank meanwhile: keep what is there
        done += got;
    }
    // This trims the buffer when the file shrank. A file that grew is read only up to its size at
    // open.
    out->resize(done);
    return WholeRead::Ok;
}

DWORD WholeFileWriter::Fail(DWORD error) {
    // A zero code still marks the writer as failed, as ERROR_WRITE_FAULT, so a failure that
    // reports no system error cannot read as success.
    if (error_ == 0) error_ = error ? error : ERROR_WRITE_FAULT;
    return error_;
}

DWORD WholeFileWriter::Begin(const char* destination) {
    if (error_) return error_;
    if (!destination || !*destination) return Fail(ERROR_INVALID_NAME);
    destination_ = FullPathOf(destination);
    std::string folder, extension;
    SplitPath(destination_, &folder, &extension);
    // Parts of this kind of file that a killed writer left here go now.
    if (!extension.empty()) ClearLeftParts(folder, extension.c_str());
    if (const DWORD error = part_.Reserve(destination_)) return Fail(error);
    // CREATE_NEW fails rather than overwrite a file already at the part's name. Sharing 0 keeps
    // others out of the part while it is written.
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
    // The copy always starts at offset 0, whatever the source's file pointer was before.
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

DWORD WholeFileWriter::Finish(WholeFilePlace place, const std::function<DWORD()>& beforeMove) {
    if (!error_ && file_ == INVALID_HANDLE_VALUE) Fail(ERROR_INVALID_HANDLE);
    // A failed flush, for example on a full drive, becomes the error here, before the close can
    // hide it.
    if (!error_ && !FlushFileBuffers(file_)) Fail(GetLastError());
    if (file_ != INVALID_HANDLE_VALUE) {
        // The part was opened without sharing, so it is closed before MoveFileExA tries to rename
        // it.
        const BOOL closed = CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (!closed) Fail(GetLastError());
    }
    // A read-only file or a folder at the name is never replaced.
    const DWORD attributes = error_ ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(destination_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        Fail(ERROR_ACCESS_DENIED);
    if (!error_ && beforeMove) {
        if (const DWORD error = beforeMove()) Fail(error);
    }
    // Without MOVEFILE_REPLACE_EXISTING, an existing destination makes the move fail with the
    // system's "already exists" error, and the file stays as it was.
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

FileFailure WriteFileWhole(const char* path, const void* data, size_t size, WholeFilePlace place,
                           const std::function<DWORD()>& beforeMove) {
    if (!path || !path[0]) return {ERROR_INVALID_NAME, path ? path : ""};
    WholeFileWriter out;
    // Begin's and Write's results are not checked: a failure in either sticks, so Finish skips its
    // steps and returns it.
    out.Begin(path);
    out.Write(data, size);
    // The failure names destination(), the full path, so a bare name is reported as the file in
    // the current directory.
    if (const DWORD error = out.Finish(place, beforeMove)) return {error, out.destination()};
    return {};
}
