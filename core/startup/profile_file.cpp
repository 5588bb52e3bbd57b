#include "core/startup/profile_file.h"

#include <cstring>

#include "core/startup/profile_text.h"
#include "core/storage/part_files.h"

namespace {

// Larger files are not profile files of this suite.
constexpr DWORD kMostBytes = 4u << 20;
// How long a writer waits for another to finish, and how long a file held
// open by a reader keeps its name from being taken.
constexpr DWORD kTurnWaitMs = 10000;
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplaceRetryMs = 50;

bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

bool ValidName(const char* name) {
    if (!name || HasLineBreak(name)) return false;
    for (const char* c = name; *c; ++c)
        if (*c != ' ' && *c != '\t') return true;
    return false;
}

// One writer at a time, in every process of the suite: each reads the
// file, changes it and puts it back, and must not lose another's change.
class WriterTurn {
public:
    WriterTurn() : mutex_(CreateMutexA(nullptr, FALSE, "ZentriProfileFileWriter")) {
        if (!mutex_) {
            error_ = GetLastError();
            return;
        }
        const DWORD got = WaitForSingleObject(mutex_, kTurnWaitMs);
        if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) error_ = got == WAIT_TIMEOUT ? ERROR_TIMEOUT : GetLastError();
    }
    ~WriterTurn() {
        if (mutex_ && !error_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;
    DWORD error() const { return error_; }

private:
    HANDLE mutex_;
    DWORD error_ = 0;
};

// The whole file and its write time; a missing file reads as empty.
DWORD ReadWhole(const std::string& path, std::string* text, FILETIME* written) {
    text->clear();
    *written = FILETIME{};
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    DWORD error = 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f, &size) || !GetFileTime(f, nullptr, nullptr, written)) {
        error = GetLastError();
    } else if (size.QuadPart > kMostBytes) {
        error = ERROR_FILE_TOO_LARGE;
    } else {
        text->resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!text->empty() && !ReadFile(f, text->data(), static_cast<DWORD>(text->size()), &got, nullptr))
            error = GetLastError();
        else
            text->resize(got);
    }
    CloseHandle(f);
    // A file of wide characters is not written as bytes.
    if (!error && text->size() >= 2 &&
        ((text->at(0) == '\xFF' && text->at(1) == '\xFE') || (text->at(0) == '\xFE' && text->at(1) == '\xFF')))
        error = ERROR_UNSUPPORTED_TYPE;
    return error;
}

// Writes text to the new file f: every byte, then to the disk, with a
// write time later than earlier. Closes f.
DWORD FillPart(HANDLE f, const std::string& text, const FILETIME& earlier) {
    DWORD error = 0;
    for (size_t done = 0; !error && done < text.size();) {
        DWORD wrote = 0;
        if (!WriteFile(f, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr))
            error = GetLastError();
        else if (wrote == 0)
            error = ERROR_WRITE_FAULT;
        done += wrote;
    }
    if (!error && !FlushFileBuffers(f)) error = GetLastError();
    // The profile functions keep what they read of a file while its write
    // time stays the one they saw (Wine's look at nothing else once the time
    // is two seconds old), and two writes within one tick of the file
    // system's clock (two seconds on FAT) would get the same.
    FILETIME now{};
    if (!error && !GetFileTime(f, nullptr, nullptr, &now)) error = GetLastError();
    if (!error && CompareFileTime(&now, &earlier) <= 0) {
        ULARGE_INTEGER later{{earlier.dwLowDateTime, earlier.dwHighDateTime}};
        ++later.QuadPart;
        now = FILETIME{later.LowPart, later.HighPart};
        if (!SetFileTime(f, nullptr, nullptr, &now)) error = GetLastError();
    }
    if (!CloseHandle(f) && !error) error = GetLastError();
    return error;
}

// The file at path replaced whole by text.
DWORD ReplaceWhole(const std::string& path, const std::string& text, const FILETIME& earlier) {
    PartBeside part;
    if (const DWORD error = part.Reserve(path)) return error;
    HANDLE f = CreateFileA(part.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return GetLastError();
    if (const DWORD error = FillPart(f, text, earlier)) return error;
    // A reader of the file may hold it for a moment.
    DWORD error = 0;
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        if (attempt) Sleep(kReplaceRetryMs);
        if (MoveFileExA(part.path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
        error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
    }
    return error;
}

}  // namespace

std::string WindowsFolderFile(const char* name) {
    char folder[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) return {};
    std::string path(folder, n);
    if (path.back() != '\\') path += '\\';
    return path + name;
}

DWORD WriteProfileKey(const std::string& path, const char* section, const char* key, const char* value) {
    if (path.empty() || !ValidName(section) || !ValidName(key) || std::strchr(key, '=') ||
        (value && HasLineBreak(value)))
        return ERROR_INVALID_PARAMETER;
    const WriterTurn turn;
    if (const DWORD error = turn.error()) return error;
    std::string text;
    FILETIME written{};
    if (const DWORD error = ReadWhole(path, &text, &written)) return error;
    if (!SetProfileKey(&text, section, key, value)) return 0;
    return ReplaceWhole(path, text, written);
}
