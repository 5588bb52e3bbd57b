#include "core/storage/part_files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char kPartEnd[] = ".part";
constexpr char kLockEnd[] = ".lock";
// ".XXXXXXXX": the serial that makes a part's name its own.
constexpr size_t kSerialChars = 9;

std::atomic<uint32_t> g_reservations{0};

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What the system said of the call that failed; a fault of the write when
// it said nothing.
DWORD LastWriteError() {
    const DWORD error = GetLastError();
    return error ? error : ERROR_WRITE_FAULT;
}

bool EndsWithNoCase(const std::string& text, size_t end, const char* tail) {
    const size_t n = std::strlen(tail);
    return end >= n && _strnicmp(text.c_str() + end - n, tail, n) == 0;
}

// True for "<stem><extension>.XXXXXXXX<end>" (8 hex digits, a stem of at
// least one character).
bool IsNameOf(const std::string& name, const char* extension, const char* end) {
    const size_t endChars = std::strlen(end);
    if (name.size() < std::strlen(extension) + kSerialChars + endChars + 1) return false;
    if (!EndsWithNoCase(name, name.size(), end)) return false;
    const size_t serial = name.size() - endChars - kSerialChars;
    if (name[serial] != '.') return false;
    for (size_t i = serial + 1; i < serial + kSerialChars; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    return EndsWithNoCase(name, serial, extension) && serial > std::strlen(extension);
}

// The folder's files whose names pass `keep`.
template <class Keep>
std::vector<std::string> NamesIn(const std::string& folder, const char* pattern, Keep&& keep) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && keep(std::string(found.cFileName)))
            names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

}  // namespace

DWORD PartBeside::Reserve(const std::string& destination) {
    Release();
    uint32_t serial = (GetTickCount() ^ (GetCurrentProcessId() << 16)) + g_reservations.fetch_add(1) * 7919u;
    for (int attempt = 0; attempt < 100; ++attempt, ++serial) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08lx", static_cast<unsigned long>(serial));
        const std::string stem = destination + suffix;
        const std::string part = stem + kPartEnd, lock = stem + kLockEnd;
        if (part.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
        // Made new, or the name belongs to another job; gone with its handle.
        HANDLE h = CreateFileA(lock.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return error;
        }
        // A part of this name left by a job that has gone: another name.
        if (Exists(part)) {
            CloseHandle(h);
            continue;
        }
        lock_ = h;
        part_ = part;
        return 0;
    }
    return ERROR_FILE_EXISTS;
}

void PartBeside::Release() {
    if (!part_.empty()) DeleteFileA(part_.c_str());
    if (lock_ != INVALID_HANDLE_VALUE) {
        CloseHandle(lock_);
        lock_ = INVALID_HANDLE_VALUE;
        // Where the folder keeps no delete-on-close, the lock goes here.
        DeleteFileA((part_.substr(0, part_.size() - (sizeof kPartEnd - 1)) + kLockEnd).c_str());
    }
    part_.clear();
}

HANDLE CreatePart(const PartBeside& part) {
    if (part.path().empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(part.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD WriteBytes(HANDLE file, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, bytes, piece, &written, nullptr)) return LastWriteError();
        if (written != piece) return ERROR_DISK_FULL;
        bytes += piece;
        size -= piece;
    }
    return 0;
}

DWORD FinishWriting(HANDLE file, DWORD earlier) {
    DWORD error = earlier;
    if (!error && !FlushFileBuffers(file)) error = LastWriteError();
    if (!CloseHandle(file) && !error) error = LastWriteError();
    return error;
}

DWORD PutPartInPlace(const PartBeside& part, const std::string& destination, bool replace) {
    if (MoveFileExA(part.path().c_str(), destination.c_str(),
                    (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH))
        return 0;
    return LastWriteError();
}

void ClearLeftParts(const std::string& folder, const char* extension, bool unnumberedToo) {
    if (folder.empty() || !extension) return;
    const std::string dir = folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\";
    // A part whose lock is gone, or can be deleted (no job holds it),
    // belongs to a job that has gone. A running job made its lock before
    // its part and gives it up only once the part is gone.
    const auto parts = NamesIn(dir, "*.part", [&](const std::string& n) { return IsNameOf(n, extension, kPartEnd); });
    for (const std::string& name : parts) {
        const std::string lock = dir + name.substr(0, name.size() - (sizeof kPartEnd - 1)) + kLockEnd;
        if (Exists(lock) && !DeleteFileA(lock.c_str())) continue;
        SetFileAttributesA((dir + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((dir + name).c_str());
    }
    // Deleting fails while a writer holds such a part open.
    if (unnumberedToo) {
        const auto unnumbered = NamesIn(dir, "*.part", [&](const std::string& n) {
            return EndsWithNoCase(n, n.size() - std::min(n.size(), sizeof kPartEnd - 1), extension) &&
                   EndsWithNoCase(n, n.size(), kPartEnd) && n.size() > std::strlen(extension) + sizeof kPartEnd - 1;
        });
        for (const std::string& name : unnumbered) DeleteFileA((dir + name).c_str());
    }
    // Locks left without their part (a power cut); a held one stays.
    const auto locks = NamesIn(dir, "*.lock", [&](const std::string& n) { return IsNameOf(n, extension, kLockEnd); });
    for (const std::string& name : locks) DeleteFileA((dir + name).c_str());
}
