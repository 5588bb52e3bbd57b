/*
 * Copies one recording into a backup folder and decides whether a file already at the chosen name
 * can stand for the copy or be replaced by it. CopyRecordingFile reads the source through a
 * DvrFileIO in chunks into a reserved part file beside the destination. It then flushes and closes
 * that part, puts it on disk, and only then renames it onto the destination name, asking
 * IsEarlierStateOf and FilesEqual about any file already there. PlanBackupTarget walks the plain
 * name and then numbered names, using SameFile, FilesEqual and IsEarlierStateOf, to pick a name
 * that is free, identical to the source or replaceable. A small Stream owner and a free-based
 * Buffer close streams and release chunks on every early return.
 */
#include "core/storage/backup_copy.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dvr/dvr_format.h"
#include "core/dvr/dvr_io.h"
#include "core/storage/file_errors.h"
#include "core/storage/part_files.h"

namespace {

// Deleter so that Buffer releases memory from calloc or malloc with free rather than delete.
struct FreeBuffer {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

// Owns one stream opened through the file library, and the destructor closes it, so every early
// return closes both streams. Close may be called first to get the result of closing, after which
// the destructor does nothing.
class Stream {
public:
    Stream(DvrFileIO* io, const char* path, const char* mode) : io_(io), s_(io->Open(path, mode)) {}
    ~Stream() { Close(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ZentriIOStream* get() const { return s_; }
    int Close() {
        // A stream that failed to open (null) counts as closed with result 0. s_ is cleared so
        // that a later Close or the destructor does not close the same stream twice.
        const int r = s_ ? io_->Close(s_) : 0;
        s_ = nullptr;
        return r;
    }

private:
    DvrFileIO* io_;
    ZentriIOStream* s_;
};

// Takes the size by seeking to origin 2 (the end, as in fseek) and reading the position, then
// seeks back to origin 0 so that later sequential reads begin at byte 0. It returns -1 when either
// seek fails.
int64_t SizeOf(DvrFileIO* io, ZentriIOStream* s) {
    if (io->Seek64(s, 0, 2) != 0) return -1;
    const int64_t size = io->Tell64(s);
    if (io->Seek64(s, 0, 0) != 0) return -1;
    return size;
}

// Opens with no access rights and full sharing only to read the volume serial and file index. It
// returns false when the file cannot be opened or queried.
bool IdentityOf(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

}  // namespace

// Equal full paths, compared ignoring case, count as one file even when the file does not exist.
// Otherwise both files must open and match on volume serial and file index, which also catches
// other spellings of one path and hard links.
bool SameFile(const char* a, const char* b) {
    char fullA[MAX_PATH], fullB[MAX_PATH];
    if (GetFullPathNameA(a, MAX_PATH, fullA, nullptr) && GetFullPathNameA(b, MAX_PATH, fullB, nullptr) &&
        lstrcmpiA(fullA, fullB) == 0)
        return true;
    BY_HANDLE_FILE_INFORMATION ia, ib;
    // Either file missing or unreadable means the two are not the same file.
    if (!IdentityOf(a, &ia) || !IdentityOf(b, &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

namespace {

// The error a failed write of `bytes` into path's folder had: what the
// system said, or, when it said nothing, a full disk when there is no room
// for them.
DWORD WriteError(DWORD said, const char* path, int64_t bytes) {
    if (said != 0) return said;
    // Example: a write of 1000000 bytes with no system error and 500000 bytes free gives
    // ERROR_DISK_FULL. With 2000000 bytes free, or free space unknown (negative), it gives 0,
    // which fail turns into ERROR_WRITE_FAULT.
    const int64_t free = FreeBytesFor(path);
    return free >= 0 && free < bytes ? ERROR_DISK_FULL : 0;
}

// Puts what the system holds of a closed file on the disk: 0, or what the
// system said.
DWORD PutOnDisk(const char* path) {
    // Reopens the closed copy with write access, because FlushFileBuffers needs a handle with
    // write rights. An open that fails without a reason becomes ERROR_WRITE_FAULT.
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    DWORD error = FlushFileBuffers(h) ? 0 : (GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    // A failing close is reported only when the flush succeeded, so the first error wins.
    if (!CloseHandle(h) && !error) error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    return error;
}

}  // namespace

// Steps: check the arguments and file identity, open and size the source, reserve a part, copy
// chunk by chunk, flush and close, put the part on disk, then rename it. The result is kCopied, or
// a failure whose code and file go out through fail.
BackupCopyResult CopyRecordingFile(const char* source, const char* destination,
                                   const std::function<void(int64_t)>& progress, DvrFileIO* io,
                                   bool replacesEarlierState, uint32_t* error, std::string* failedFile) {
    if (!io) io = DefaultDvrFileIO();
    // Every failure leaves through here. It fills *error and *failedFile when they are given and
    // returns result unchanged.
    auto fail = [&](BackupCopyResult result, DWORD said, const char* file) {
        // When the system said nothing: what failed, in its words.
        if (said == 0)
            said = result == BackupCopyResult::kNoMemory          ? ERROR_NOT_ENOUGH_MEMORY
                   : result == BackupCopyResult::kDestinationFailed ? ERROR_WRITE_FAULT
                                                                    : ERROR_READ_FAULT;
        if (error) *error = said;
        if (failedFile) *failedFile = file ? file : "";
        return result;
    };
    // Null or empty paths are a source failure with no system error, so fail reports
    // ERROR_READ_FAULT.
    if (!source || !destination || !*source || !*destination) return fail(BackupCopyResult::kSourceFailed, 0, source);
    // The destination's name is the recording's own.
    if (SameFile(source, destination)) return fail(BackupCopyResult::kSameFile, ERROR_FILE_EXISTS, destination);
    // One chunk buffer serves every read and write of the copy.
    Buffer buffer(static_cast<uint8_t*>(std::calloc(kBackupChunkBytes, 1)));
    if (!buffer) return fail(BackupCopyResult::kNoMemory, ERROR_NOT_ENOUGH_MEMORY, source);
    Stream in(io, source, "rb");
    // An open failure carries whatever GetLastError held, and zero becomes ERROR_READ_FAULT in
    // fail.
    if (!in.get()) return fail(BackupCopyResult::kSourceFailed, GetLastError(), source);
    const int64_t size = SizeOf(io, in.get());
    if (size < 0) return fail(BackupCopyResult::kSourceFailed, GetLastError(), source);

    // A part of this copy's own beside the destination, marked in use while
    // it is written: the next backup into the folder removes it if this
    // one is killed meanwhile.
    PartBeside part;
    // A non-zero result from Reserve is the system's error for creating the part.
    if (const DWORD error = part.Reserve(destination)) return fail(BackupCopyResult::kDestinationFailed, error, destination);
    // Points into part's string, which stays valid while part lives and so covers every use below.
    const char* temporary = part.path().c_str();
    BackupCopyResult result = BackupCopyResult::kCopied;
    DWORD said = 0;
    // Failures blame the destination unless a read fails, which switches this to the source.
    const char* failed = destination;
    {
        // Cleared before each library call so that a call failing without setting an error leaves
        // 0, which WriteError and fail then turn into a chosen code.
        SetLastError(0);
        Stream out(io, temporary, "wb+x");
        if (!out.get()) return fail(BackupCopyResult::kDestinationFailed, GetLastError(), destination);
        int64_t copied = 0;
        // Ends at the first failing read or write, and result records which of the two failed.
        while (result == BackupCopyResult::kCopied && copied < size) {
            // Example: a size of 2500000 gives pieces of 1000000, 1000000 and 500000 bytes.
            const size_t piece = static_cast<size_t>(size - copied < kBackupChunkBytes ? size - copied : kBackupChunkBytes);
            SetLastError(0);
            // Asks for exactly one item of piece bytes, so a short read, for example from a source
            // shrunk since it was sized, counts as a failure.
            if (io->Read(buffer.get(), piece, 1, in.get()) != 1) {
                said = GetLastError();
                failed = source;
                result = BackupCopyResult::kReadFailed;
            } else if (SetLastError(0), io->Write(buffer.get(), piece, 1, out.get()) != 1) {
                // The comma operator clears the error just before the write. A write with no
                // system error is judged against the free space for this piece.
                said = WriteError(GetLastError(), destination, int64_t(piece));
                result = BackupCopyResult::kDestinationFailed;
            } else {
                copied += static_cast<int64_t>(piece);
                // progress receives the running total, not the size of the piece.
                if (progress) progress(copied);
            }
        }
        // An empty source runs no loop pass, so progress is told 0 once here.
        if (size == 0 && progress) progress(0);
        SetLastError(0);
        // The flush runs only after a clean copy. Its failure is judged against 1 byte, so a disk
        // with no free bytes shows as ERROR_DISK_FULL.
        if (result == BackupCopyResult::kCopied && io->Flush(out.get()) != 0) {
            said = WriteError(GetLastError(), destination, 1);
            result = BackupCopyResult::kDestinationFailed;
        }
        SetLastError(0);
        // Close always runs, here or in the destructor, but its failure counts only when nothing
        // failed earlier, which keeps the first reason.
        if (out.Close() != 0 && result == BackupCopyResult::kCopied) {
            said = WriteError(GetLastError(), destination, 1);
            result = BackupCopyResult::kDestinationFailed;
        }
    }
    // What the system still holds of the copy reaches the disk, or says why
    // not, before the copy takes any name.
    if (result == BackupCopyResult::kCopied) {
        // Runs after the stream is closed because PutOnDisk opens the part again by name.
        if (const DWORD error = PutOnDisk(temporary)) {
            said = error;
            result = BackupCopyResult::kDestinationFailed;
        }
    }
    if (result == BackupCopyResult::kCopied) {
        // A long copy leaves time for anything to come to the destination:
        // what is there is judged now, against the whole copy, and replaced
        // only when it is an earlier state of it.
        const bool replace = replacesEarlierState && IsEarlierStateOf(destination, temporary, io);
        // Without MOVEFILE_REPLACE_EXISTING the move fails when the destination exists, and
        // MOVEFILE_WRITE_THROUGH makes it return only once the move is on disk.
        if (!MoveFileExA(temporary, destination, (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
            said = GetLastError();
            // Another backup of the same recording took the name first: its
            // copy, whole, holds these bytes.
            const bool taken = said == ERROR_ALREADY_EXISTS || said == ERROR_FILE_EXISTS;
            // A taken name whose file equals the copy byte for byte leaves result as kCopied.
            if (!(taken && FilesEqual(temporary, destination, io))) result = BackupCopyResult::kDestinationFailed;
        }
    }
    // Reached whether or not the rename happened.
    part.Release();
    // said and failed come from the step that failed, and fail fills in a code when the system
    // gave none.
    if (result != BackupCopyResult::kCopied) return fail(result, said, failed);
    return result;
}

namespace {

// Reads 8 bytes in host byte order, and memcpy allows any alignment of the source bytes.
int64_t Int64At(const uint8_t* bytes) {
    int64_t v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

// Seeks to an absolute position (origin 0), then reads exactly size bytes; false on either
// failure.
bool ReadAt(DvrFileIO* io, ZentriIOStream* s, int64_t at, uint8_t* out, size_t size) {
    return io->Seek64(s, at, 0) == 0 && io->Read(out, size, 1, s) == 1;
}

}  // namespace

// Compares in three stages: the headers, the index blocks, and the frame bytes up to where the
// copy's next frame goes, always reading both files at the same offsets. Any failure to open,
// size, read or check answers false.
bool IsEarlierStateOf(const char* copy, const char* source, DvrFileIO* io) {
    if (!io) io = DefaultDvrFileIO();
    Stream sc(io, copy, "rb");
    Stream ss(io, source, "rb");
    if (!sc.get() || !ss.get()) return false;
    const int64_t copySize = SizeOf(io, sc.get()), sourceSize = SizeOf(io, ss.get());
    // Both files must hold at least the whole header area that comes before the first frame.
    if (copySize < kDVRFirstFrameOffset || sourceSize < kDVRFirstFrameOffset) return false;
    std::vector<uint8_t> hc(kDVRFirstFrameOffset), hs(kDVRFirstFrameOffset);
    if (!ReadAt(io, sc.get(), 0, hc.data(), hc.size()) || !ReadAt(io, ss.get(), 0, hs.data(), hs.size())) return false;
    DVRHead headC{}, headS{};
    // Both headers must pass the format check, and headC and headS then supply the frame counts.
    if (CheckDVRHead(hc.data(), hc.size(), true, &headC) != DVRHeadCheck::kOk ||
        CheckDVRHead(hs.data(), hs.size(), true, &headS) != DVRHeadCheck::kOk)
        return false;
    // One recording: everything of the header but the count and the index.
    if (std::memcmp(hc.data(), hs.data(), kDVRCountOffset) != 0 ||
        std::memcmp(hc.data() + kDVRCountOffset + 4, hs.data() + kDVRCountOffset + 4,
                    kDVRLevelOneOffset - kDVRCountOffset - 4) != 0)
        return false;
    const int32_t count = headC.frameCount;
    // The copy may have as many frames as the source, or fewer, but never more.
    if (count < 0 || count > headS.frameCount || count >= kDVRMaxFrames) return false;
    // The copy's frames (and where its next frame goes) sit at the same
    // places in both indexes; the blocks behind frames lie among them.
    std::vector<std::pair<int64_t, int64_t>> blocks;  // [from, to) of blocks k >= 1
    std::vector<uint8_t> bc(kDVRBlockBytes), bs(kDVRBlockBytes);
    int64_t end = -1;
    // There is one level-one entry per 1024 frames, and k runs over every block holding entries 0
    // through count. Example: a count of 2500 gives k = 0, 1 and 2.
    for (int32_t k = 0; k <= (count >> 10); ++k) {
        const int64_t at = Int64At(hc.data() + DVRLevelOneEntryOffset(k << 10));
        // Both indexes must place block k at the same offset.
        if (at != Int64At(hs.data() + DVRLevelOneEntryOffset(k << 10))) return false;
        if (k == 0) {
            // Block zero lies inside the header area already read, so it is taken from hc and hs
            // instead of being read again.
            if (at != kDVRBlockZeroOffset) return false;
            std::memcpy(bc.data(), hc.data() + at, kDVRBlockBytes);
            std::memcpy(bs.data(), hs.data() + at, kDVRBlockBytes);
        } else {
            // Every later block must lie after the header and wholly inside the copy.
            if (at < kDVRFirstFrameOffset || at > copySize - kDVRBlockBytes) return false;
            if (!ReadAt(io, sc.get(), at, bc.data(), bc.size()) || !ReadAt(io, ss.get(), at, bs.data(), bs.size()))
                return false;
            // Remembered so that the byte comparison below skips these blocks, which hold later
            // entries once the source has more frames.
            blocks.emplace_back(at, at + kDVRBlockBytes);
        }
        // The last entry compared in this block is either the block's final entry or the copy's
        // entry at count. Example: with a count of 2500 and k = 2, entries 2048 to 2500 give 453
        // entries, or 3624 bytes.
        const int32_t last = (k << 10) + 1023 < count ? (k << 10) + 1023 : count;
        const size_t entries = static_cast<size_t>(last - (k << 10) + 1) * 8;
        if (std::memcmp(bc.data(), bs.data(), entries) != 0) return false;
        // The entry numbered count gives the offset where the copy's next frame would go, and that
        // offset ends the byte comparison. Example: a count of 2500 reads entry 2500 & 1023 = 452.
        if (last == count) end = Int64At(bc.data() + 8 * (count & 1023));
    }
    // end must lie past the header and within both files.
    if (end < kDVRFirstFrameOffset || end > copySize || end > sourceSize) return false;
    // The frames' bytes, up to where the copy's next frame goes.
    Buffer ba(static_cast<uint8_t*>(std::malloc(kBackupChunkBytes)));
    Buffer bb(static_cast<uint8_t*>(std::malloc(kBackupChunkBytes)));
    if (!ba || !bb) return false;
    // Walks from the first frame to end in chunks, cutting each chunk at the next remembered block
    // and jumping over that block.
    int64_t at = kDVRFirstFrameOffset;
    size_t nextBlock = 0;
    while (at < end) {
        while (nextBlock < blocks.size() && blocks[nextBlock].second <= at) ++nextBlock;
        if (nextBlock < blocks.size() && blocks[nextBlock].first <= at) {
            at = blocks[nextBlock].second;
            continue;
        }
        int64_t to = end;
        if (nextBlock < blocks.size() && blocks[nextBlock].first < to) to = blocks[nextBlock].first;
        // Limits each comparison to one chunk buffer.
        if (to - at > kBackupChunkBytes) to = at + kBackupChunkBytes;
        const size_t piece = static_cast<size_t>(to - at);
        if (!ReadAt(io, sc.get(), at, ba.get(), piece) || !ReadAt(io, ss.get(), at, bb.get(), piece) ||
            std::memcmp(ba.get(), bb.get(), piece) != 0)
            return false;
        at = to;
    }
    return true;
}

// The sizes must match first. Both streams are then read from the start, where SizeOf left them,
// in equal chunks.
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
    // Example: "a.b.z360" numbered 2 gives "a.b (2).z360", and a name without a dot gets the
    // number at its end.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return stem + " (" + std::to_string(number) + ")" + extension;
}

// Any attribute result, whether file or folder, counts as existing.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Tries the plain name, then " (2)" up to " (1000)", in order. The first name that is neither the
// source nor taken and that is free, already equal to the source, or an earlier state of it wins.
bool PlanBackupTarget(const std::string& folder, const std::string& name, const std::string& source,
                      const std::vector<std::string>& taken, BackupTarget* out, DvrFileIO* io, uint32_t* error) {
    constexpr int kMostCopies = 1000;
    for (int number = 1; number <= kMostCopies; ++number) {
        const std::string path = folder + (number == 1 ? name : NumberedName(name, number));
        // The part it is written as must fit as well.
        if (path.size() + kPartNameExtraChars >= MAX_PATH) {
            *out = BackupTarget{path, false};
            if (error) *error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        // The source is skipped by identity and names from this run by a case-insensitive compare,
        // so two sources that share a name get different copies.
        bool used = SameFile(path.c_str(), source.c_str());
        for (const std::string& t : taken) used = used || lstrcmpiA(t.c_str(), path.c_str()) == 0;
        if (used) continue;
        if (!Exists(path)) {
            *out = BackupTarget{path, false};
            return true;
        }
        // A file with identical bytes needs no copy, and the caller leaves it as it is.
        if (FilesEqual(source.c_str(), path.c_str(), io)) {
            *out = BackupTarget{path, true};
            return true;
        }
        // replaces set to true lets the copy overwrite this file when it is renamed.
        if (IsEarlierStateOf(path.c_str(), source.c_str(), io)) {
            *out = BackupTarget{path, false, true};
            return true;
        }
    }
    // Every numbered name is another recording's copy.
    *out = BackupTarget{folder + NumberedName(name, kMostCopies), false};
    if (error) *error = ERROR_FILE_EXISTS;
    return false;
}

// A name of at least 12 characters is read as a 12-character stamp followed by the position.
// Example: "000011223344abc.z360" shows as "0000/11/22 33:44 -- abc".
void FormatBackupText(const char* name, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    const size_t length = name ? std::strlen(name) : 0;
    // A null name shows as empty text.
    if (length < 12) {
        std::snprintf(out, outSize, "%s", name ? name : "");
        return;
    }
    const char* rest = name + 12;
    const char* dot = std::strrchr(rest, '.');
    // Without a dot after the stamp, the whole rest of the name is shown.
    const int restLength = static_cast<int>(dot ? dot - rest : std::strlen(rest));
    std::snprintf(out, outSize, "%.4s/%.2s/%.2s %.2s:%.2s -- %.*s", name, name + 4, name + 6, name + 8, name + 10,
                  restLength, rest);
}
