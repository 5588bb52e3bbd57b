// Doubles for the recorder's outside world: a clock the test moves, a file
// layer that fails a chosen call, fake drives and a fake folder listing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_format.h"
#include "core/dvr/dvr_io.h"
#include "core/dvr/dvr_list.h"

namespace dvrtest {

struct ShownText {
    ViewContext* view;
    std::string text;  // fixed text, or "#<id>" for a language-library text
    int line;
};

// A failure told with its file and what the system said of it.
struct ToldFailure {
    int textId;
    std::string path;
    uint32_t error;
    bool reported;  // told at once (a message box), not on the status lines
};

// Clock and ticks that move only when the test says so; real files; every
// status text kept.
class FakeSystem : public DvrSystem {
public:
    RecordTime time{2024, 3, 1, 15, 10, 20, 30, 400};
    uint32_t ticks = 1000;

    void Now(RecordTime* out) override {
        std::lock_guard<std::mutex> hold(lock_);
        *out = time;
    }
    uint32_t Ticks() override { return ticks; }
    // A file looked for under this name is not found, whether it is there
    // or not (another writer makes it right after the look).
    std::string madeAfterTheLook;
    bool PathExists(const char* path) override {
        return madeAfterTheLook != path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }
    bool Rename(const char* from, const char* to) override { return MoveFileA(from, to) != 0; }
    bool RemoveFile(const char* path) override { return DeleteFileA(path) != 0; }
    void ShowText(ViewContext* view, const char* text, int line) override {
        std::lock_guard<std::mutex> hold(lock_);
        shown.push_back({view, text, line});
    }
    void ShowTextId(ViewContext* view, int id, int line) override {
        std::lock_guard<std::mutex> hold(lock_);
        shown.push_back({view, "#" + std::to_string(id), line});
    }
    // The recorder's failure text (kept as "#<id>" through ShowTextId), with
    // its file and reason, and its going.
    void ShowRecorderText(ViewContext* view, int textId, const char* path, uint32_t error) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            told.push_back({textId, path ? path : "", error, false});
        }
        ShowTextId(view, textId, 0);
    }
    void ClearRecorderText(ViewContext*) override { ++cleared; }
    void ReportFileFailure(ViewContext*, int textId, const char* path, uint32_t error) override {
        std::lock_guard<std::mutex> hold(lock_);
        told.push_back({textId, path ? path : "", error, true});
    }
    int cleared = 0;
    std::vector<ToldFailure> told;
    void Set(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute = 0) {
        std::lock_guard<std::mutex> hold(lock_);
        time = RecordTime{year, month, 0, day, hour, minute, 0, 0};
    }
    std::vector<ShownText> shown;

private:
    std::mutex lock_;
};

// The real file library, with a chosen call (counted from 1 over all eight
// operations) that fails, and counts of what was done.
class FailingFileIO : public DvrFileIO {
public:
    explicit FailingFileIO(DvrFileIO* inner) : inner_(inner) {}
    int failAt = 0;        // 0: nothing fails
    int calls = 0;
    int opens = 0;
    std::vector<std::string> modes;

    // Every write fails while set (a full disk).
    bool failWrites = false;
    // What the system says of a call failed here (0: nothing).
    uint32_t failError = 0;

    // The drive is pulled: every stream open until now is dead for good,
    // and nothing opens until the drive is back.
    void PullDrive() {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& s : streams_) s.second = true;
        gone_ = true;
    }
    void ReturnDrive() {
        std::lock_guard<std::mutex> hold(lock_);
        gone_ = false;
    }

    ZentriIOStream* Open(const char* path, const char* mode) override {
        ++opens;
        modes.push_back(mode);
        if (Fail("open") || Gone()) return nullptr;
        ZentriIOStream* s = inner_->Open(path, mode);
        std::lock_guard<std::mutex> hold(lock_);
        if (s) streams_[s] = false;
        return s;
    }
    size_t Read(void* b, size_t s, size_t c, ZentriIOStream* f) override {
        return Fail("read") || Dead(f) ? 0 : inner_->Read(b, s, c, f);
    }
    size_t Write(const void* b, size_t s, size_t c, ZentriIOStream* f) override {
        if (Fail("write")) return 0;
        if (failWrites) {
            if (failError) SetLastError(failError);
            return 0;
        }
        return Dead(f) ? 0 : inner_->Write(b, s, c, f);
    }
    int Seek(ZentriIOStream* f, long o, int w) override { return Fail("seek") || Dead(f) ? -1 : inner_->Seek(f, o, w); }
    int Seek64(ZentriIOStream* f, int64_t o, int w) override {
        return Fail("seek64") || Dead(f) ? -1 : inner_->Seek64(f, o, w);
    }
    int64_t Tell64(ZentriIOStream* f) override { return Fail("tell64") || Dead(f) ? -1 : inner_->Tell64(f); }
    int Flush(ZentriIOStream* f) override { return Fail("flush") || Dead(f) ? -1 : inner_->Flush(f); }
    uint32_t LastError() override { return inner_->LastError(); }
    void ClearError() override { inner_->ClearError(); }
    // Not counted and never failed: a stream always goes.
    int Close(ZentriIOStream* f) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            streams_.erase(f);
        }
        return inner_->Close(f);
    }
    std::string failedOp;  // name of the operation that was failed

private:
    bool Fail(const char* op) {
        if (++calls != failAt) return false;
        failedOp = op;
        if (failError) SetLastError(failError);
        return true;
    }
    bool Gone() {
        std::lock_guard<std::mutex> hold(lock_);
        return gone_;
    }
    bool Dead(ZentriIOStream* f) {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = streams_.find(f);
        return it != streams_.end() && it->second;
    }
    DvrFileIO* inner_;
    std::mutex lock_;
    std::map<ZentriIOStream*, bool> streams_;  // open streams: dead or not
    bool gone_ = false;
};

// Writes a genuine hour's recording of `frames` frames straight to disk,
// laid out as the recorder lays it out (frames, a block behind every
// 1024th frame, the next frame's entry, the count): an hour of recording
// made in a moment. frame(n) gives frame n's bytes.
inline bool MakeHourFile(const std::string& path, int32_t frames, const RecordTime& start, const CameraRecord& record,
                         const std::function<std::vector<uint8_t>(uint32_t)>& frame) {
    if (frames < 0 || frames >= kDVRMaxFrames) return false;
    std::vector<uint8_t> file(sizeof(DVRFileHeader));
    DVRFileHeader* header = reinterpret_cast<DVRFileHeader*>(file.data());
    BuildDVRFileHeader(start, record, header);
    header->frameCount = frames;
    std::vector<int64_t> blocks(kDVRLevelOneEntries, 0);
    blocks[0] = kDVRBlockZeroOffset;
    auto put = [&file](int64_t at, int64_t value) { std::memcpy(file.data() + at, &value, sizeof value); };
    int64_t r = kDVRFirstFrameOffset;
    for (int32_t n = 0;; ++n) {
        put(blocks[n >> 10] + 8 * (n & 1023), r);
        if (n == frames) break;
        const std::vector<uint8_t> bytes = frame(static_cast<uint32_t>(n));
        const DVRFrameHeader h{static_cast<int32_t>(bytes.size()), 0, start};
        file.resize(size_t(r) + sizeof h + bytes.size());
        std::memcpy(file.data() + r, &h, sizeof h);
        std::memcpy(file.data() + r + sizeof h, bytes.data(), bytes.size());
        r += int64_t(sizeof h + bytes.size());
        if ((n + 1) % kDVRBlockEntries == 0) {
            blocks[(n + 1) >> 10] = r;
            put(kDVRLevelOneOffset + 8 * ((n + 1) >> 10), r);
            file.resize(size_t(r + kDVRBlockBytes), 0);
            r += kDVRBlockBytes;
        }
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr) &&
                    written == file.size();
    CloseHandle(h);
    return ok;
}

// Drives that exist only in the test: folders are kept in a set; the
// recording folder of a drive may be redirected to a real folder.
class FakeDrives : public DvrDriveSystem {
public:
    struct Drive {
        unsigned type;
        double freeBytes;
        double totalBytes;
        bool writable;
    };
    std::vector<std::string> listed;            // as the drive list shows them
    std::map<char, Drive> drives;               // by upper-case letter
    std::string windowsFolder = "C:\\WINDOWS";
    std::map<std::string, bool> folders;        // existing folders (with final backslash)
    std::vector<std::string> hidden;
    std::vector<std::string> removed;
    std::map<std::string, double> networkFree;  // by root

    void Add(const char* entry, unsigned type, double freeBytes, double totalBytes, bool writable = true) {
        listed.push_back(entry);
        char letter = 0;
        for (const char* p = entry; *p; ++p)
            if (isalpha(static_cast<unsigned char>(*p))) {
                letter = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
                break;
            }
        drives[letter] = Drive{type, freeBytes, totalBytes, writable};
    }
    std::vector<std::string> ListDrives() override { return listed; }
    std::string WindowsFolder() override { return windowsFolder; }
    unsigned DriveType(const char* root) override {
        auto it = drives.find(root[0]);
        return it == drives.end() ? 1 : it->second.type;
    }
    bool DiskSpace(const char* root, double* freeBytes, double* totalBytes) override {
        auto n = networkFree.find(root);
        if (n != networkFree.end()) {
            *freeBytes = n->second;
            *totalBytes = n->second * 2;
            return n->second > 0;
        }
        auto it = drives.find(root[0]);
        if (it == drives.end() || root[1] != ':') return false;
        *freeBytes = it->second.freeBytes;
        *totalBytes = it->second.totalBytes;
        return true;
    }
    bool FolderExists(const char* path) override { return folders.count(WithSlash(path)) > 0; }
    bool MakeFolder(const char* path) override {
        auto it = drives.find(path[0]);
        if (it == drives.end() || !it->second.writable) return false;
        folders[WithSlash(path)] = true;
        return true;
    }
    bool RemoveFolder(const char* path) override {
        removed.push_back(WithSlash(path));
        return folders.erase(WithSlash(path)) > 0;
    }
    bool ProbeFolder(const char* folder) override {
        auto it = drives.find(folder[0]);
        return it != drives.end() && it->second.writable;
    }
    void HideFolder(const char* path) override { hidden.push_back(path); }

private:
    static std::string WithSlash(const std::string& p) { return !p.empty() && p.back() == '\\' ? p : p + "\\"; }
};

// A drive table of one slot, a real folder, given as network storage: the
// writer's files land there. The folder ends in a backslash.
inline void UseFolderAsOnlySlot(FakeDrives* drives, const std::string& folder) {
    SetDvrDriveSystem(drives);
    SetDVRNetworkStorage(1, folder.c_str());
    ScanDVRDrives();
}

// A listing from memory: pattern folder -> names, in listing order.
class FakeLister : public DvrDirectoryLister {
public:
    std::map<std::string, std::vector<std::string>> byFolder;
    // Start times of recordings by full path; any other cannot be read.
    std::map<std::string, RecordTime> starts;
    bool StartTime(const char* path, RecordTime* out) override {
        auto it = starts.find(path);
        if (it == starts.end()) return false;
        *out = it->second;
        return true;
    }
    void List(const char* pattern, const std::function<bool(const char*)>& visit) override {
        std::string folder = pattern;
        folder.resize(folder.rfind('\\') + 1);
        auto it = byFolder.find(folder);
        if (it == byFolder.end()) return;
        for (const std::string& name : it->second)
            if (!visit(name.c_str())) return;
    }
};

}  // namespace dvrtest
