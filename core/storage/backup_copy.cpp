#include "core/storage/backup_copy.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/dvr/dvr_io.h"

namespace {

struct FreeBuffer {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

class Stream {
public:
    Stream(DvrFileIO* io, const char* path, const char* mode) : io_(io), s_(io->Open(path, mode)) {}
    ~Stream() { Close(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ZentriIOStream* get() const { return s_; }
    int Close() {
        const int r = s_ ? io_->Close(s_) : 0;
        s_ = nullptr;
        return r;
    }

private:
    DvrFileIO* io_;
    ZentriIOStream* s_;
};

int64_t SizeOf(DvrFileIO* io, ZentriIOStream* s) {
    if (io->Seek64(s, 0, 2) != 0) return -1;
    const int64_t size = io->Tell64(s);
    if (io->Seek64(s, 0, 0) != 0) return -1;
    return size;
}

bool IdentityOf(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

}  // namespace

bool SameFile(const char* a, const char* b) {
    char fullA[MAX_PATH], fullB[MAX_PATH];
    if (GetFullPathNameA(a, MAX_PATH, fullA, nullptr) && GetFullPathNameA(b, MAX_PATH, fullB, nullptr) &&
        lstrcmpiA(fullA, fullB) == 0)
        return true;
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!IdentityOf(a, &ia) || !IdentityOf(b, &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

BackupCopyResult CopyRecordingFile(const char* source, const char* destination,
                                   const std::function<void(int64_t)>& progress, DvrFileIO* io, bool mayReplace) {
    if (!io) io = DefaultDvrFileIO();
    if (!source || !destination || !*source || !*destination) return BackupCopyResult::kSourceFailed;
    if (SameFile(source, destination)) return BackupCopyResult::kSameFile;
    Buffer buffer(static_cast<uint8_t*>(std::calloc(kBackupChunkBytes, 1)));
    if (!buffer) return BackupCopyResult::kNoMemory;
    Stream in(io, source, "rb");
    if (!in.get()) return BackupCopyResult::kSourceFailed;
    const int64_t size = SizeOf(io, in.get());
    if (size < 0) return BackupCopyResult::kSourceFailed;

    char temporary[MAX_PATH + 16];
    const int n = std::snprintf(temporary, sizeof temporary, "%s.part", destination);
    if (n <= 0 || n >= MAX_PATH) return BackupCopyResult::kDestinationFailed;
    BackupCopyResult result = BackupCopyResult::kCopied;
    {
        Stream out(io, temporary, "wb+");
        if (!out.get()) return BackupCopyResult::kDestinationFailed;
        int64_t copied = 0;
        while (result == BackupCopyResult::kCopied && copied < size) {
            const size_t piece = static_cast<size_t>(size - copied < kBackupChunkBytes ? size - copied : kBackupChunkBytes);
            if (io->Read(buffer.get(), piece, 1, in.get()) != 1) {
                result = BackupCopyResult::kReadFailed;
            } else if (io->Write(buffer.get(), piece, 1, out.get()) != 1) {
                result = BackupCopyResult::kDestinationFailed;
            } else {
                copied += static_cast<int64_t>(piece);
                if (progress) progress(copied);
            }
        }
        if (size == 0 && progress) progress(0);
        if (result == BackupCopyResult::kCopied && io->Flush(out.get()) != 0) result = BackupCopyResult::kDestinationFailed;
        if (out.Close() != 0 && result == BackupCopyResult::kCopied) result = BackupCopyResult::kDestinationFailed;
    }
    if (result == BackupCopyResult::kCopied &&
        !MoveFileExA(temporary, destination, (mayReplace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH))
        result = BackupCopyResult::kDestinationFailed;
    if (result != BackupCopyResult::kCopied) DeleteFileA(temporary);
    return result;
}

bool FilesEqual(const char* a, const char* b, DvrFileIO* io) {
    if (!io) io = DefaultDvrFileIO();
    Stream sa(io, a, "rb");
    Stream sb(io, b, "rb");
    if (!sa.get() || !sb.get()) return false;
    const int64_t size = SizeOf(io, sa.get());
    if (size < 0 || size != SizeOf(io, sb.get())) return false;
    Buffer ba(static_cast<uint8_t*>(std::malloc(kBackupChunkBytes)));
    Buffer bb(static_cast<uint8_t*>(std::malloc(kBackupChunkBytes)));
    if (!ba || !bb) return false;
    for (int64_t done = 0; done < size;) {
        const size_t piece = static_cast<size_t>(size - done < kBackupChunkBytes ? size - done : kBackupChunkBytes);
        if (io->Read(ba.get(), piece, 1, sa.get()) != 1 || io->Read(bb.get(), piece, 1, sb.get()) != 1) return false;
        if (std::memcmp(ba.get(), bb.get(), piece) != 0) return false;
        done += static_cast<int64_t>(piece);
    }
    return true;
}

namespace {

// "name (n).ext": the number before the extension (the part from the last
// dot), so that the copy keeps the recording's stamp and extension.
std::string NumberedName(const std::string& name, int number) {
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return stem + " (" + std::to_string(number) + ")" + extension;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool PlanBackupTarget(const std::string& folder, const std::string& name, const std::string& source,
                      const std::vector<std::string>& taken, BackupTarget* out, DvrFileIO* io) {
    constexpr int kMostCopies = 1000;
    for (int number = 1; number <= kMostCopies; ++number) {
        const std::string path = folder + (number == 1 ? name : NumberedName(name, number));
        if (path.size() >= MAX_PATH) return false;
        bool used = SameFile(path.c_str(), source.c_str());
        for (const std::string& t : taken) used = used || lstrcmpiA(t.c_str(), path.c_str()) == 0;
        if (used) continue;
        if (!Exists(path)) {
            *out = BackupTarget{path, false};
            return true;
        }
        if (FilesEqual(source.c_str(), path.c_str(), io)) {
            *out = BackupTarget{path, true};
            return true;
        }
    }
    return false;
}

void FormatBackupText(const char* name, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    const size_t length = name ? std::strlen(name) : 0;
    if (length < 12) {
        std::snprintf(out, outSize, "%s", name ? name : "");
        return;
    }
    const char* rest = name + 12;
    const char* dot = std::strrchr(rest, '.');
    const int restLength = static_cast<int>(dot ? dot - rest : std::strlen(rest));
    std::snprintf(out, outSize, "%.4s/%.2s/%.2s %.2s:%.2s -- %.*s", name, name + 4, name + 6, name + 8, name + 10,
                  restLength, rest);
}
