#include "core/storage/whole_file.h"

#include <cstring>

#include "core/storage/file_errors.h"
#include "core/storage/part_files.h"

namespace {

constexpr DWORD kMostPerCall = 1u << 30;

// 0 when every byte was written; a write that takes fewer bytes than it
// was given without saying why has found the drive full.
DWORD WriteAll(HANDLE h, const uint8_t* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > kMostPerCall ? kMostPerCall : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr)) return GetLastError();
        if (written == 0) return ERROR_DISK_FULL;
        data += written;
        size -= written;
    }
    return 0;
}

// The folder of a full path, and the extension of its name ("" for none).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}
std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : path.substr(dot);
}

}  // namespace

std::string FullPathOf(const char* path) {
    if (!path) return {};
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return n && n < sizeof full ? std::string(full) : std::string(path);
}

std::wstring DescribeFailure(const std::wstring& what, const FileFailure& failure) {
    if (!failure.failed()) return what;
    const std::wstring why = DescribeFileError(failure.error, failure.file.c_str());
    return what.empty() ? why : what + L"\n\n" + why;
}

WholeRead ReadFileWhole(const char* path, std::vector<uint8_t>* out, size_t maxBytes, DWORD* systemError) {
    out->clear();
    DWORD ignored = 0;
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
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? WholeRead::Missing : WholeRead::Failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.h, &size) || size.QuadPart < 0) {
        error = GetLastError();
        return WholeRead::Failed;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) return WholeRead::TooLarge;
    out->resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < out->size()) {
        DWORD got = 0;
        const size_t left = out->size() - done;
        const DWORD want = left > kMostPerCall ? kMostPerCall : static_cast<DWORD>(left);
        if (!ReadFile(f.h, out->data() + done, want, &got, nullptr)) {
            error = GetLastError();
            out->clear();
            return WholeRead::Failed;
        }
        if (got == 0) break;  // the file shrank meanwhile: keep what is there
        done += got;
    }
    out->resize(done);
    return WholeRead::Ok;
}

FileFailure WriteFileWhole(const char* path, const void* data, size_t size, AtTheName atTheName,
                           const std::function<DWORD()>& beforeMove) {
    if (!path || !path[0]) return {ERROR_INVALID_NAME, path ? path : ""};
    const std::string target = FullPathOf(path);
    const auto fail = [&](DWORD error) { return FileFailure{error ? error : ERROR_WRITE_FAULT, target}; };
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return fail(ERROR_ACCESS_DENIED);
    // The parts of writers into this folder that were killed go first.
    ClearLeftParts(FolderOf(target), ExtensionOf(target).c_str());
    PartBeside part;
    if (const DWORD error = part.Reserve(target)) return fail(error);
    DWORD error = 0;
    {
        FileHandle out(CreateFileA(part.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (!out.ok()) return fail(GetLastError());
        error = WriteAll(out.h, static_cast<const uint8_t*>(data), size);
        if (!error && !FlushFileBuffers(out.h)) error = GetLastError();
        const DWORD closed = out.Close();
        if (!error) error = closed;
    }
    if (!error && beforeMove) error = beforeMove();
    if (!error &&
        !MoveFileExA(part.path().c_str(), target.c_str(),
                     (atTheName == AtTheName::Replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    part.Release();
    return error ? fail(error) : FileFailure{};
}
