// Backup copies on real files (sizes around the chunk, a sparse file over
// 4 GB, a copy onto itself, failing file calls), the texts of backup copies
// and the rules of the network-storage log-in.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/dvr/dvr_io.h"
#include "core/storage/backup_copy.h"
#include "core/storage/part_files.h"
#include "core/storage/storage.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/temp_folder.h"

namespace {

using dvrtest::FailingFileIO;
using zentri_test::TempFolder;

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return zentri_test::WriteWholeFile(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!bytes.empty()) ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(BackupCopy, CopiesEverySizeAroundTheChunkWithProgress) {
    const size_t chunk = static_cast<size_t>(kBackupChunkBytes);
    struct Case {
        size_t size;
        std::vector<int64_t> progress;
    } cases[] = {
        {0, {0}},
        {1, {1}},
        {chunk - 1, {int64_t(chunk) - 1}},
        {chunk, {int64_t(chunk)}},
        {chunk + 1, {int64_t(chunk), int64_t(chunk) + 1}},
        {2 * chunk + 5, {int64_t(chunk), 2 * int64_t(chunk), 2 * int64_t(chunk) + 5}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string source = folder.File("source.Z360");
        const std::string copy = folder.File("copy.Z360");
        const std::vector<uint8_t> bytes = Pattern(c.size);
        ASSERT_TRUE(WriteBytes(source, bytes));
        std::vector<int64_t> progress;
        EXPECT_EQ(CopyRecordingFile(source.c_str(), copy.c_str(), [&](int64_t n) { progress.push_back(n); }),
                  BackupCopyResult::kCopied)
            << c.size;
        EXPECT_EQ(ReadBytes(copy), bytes) << c.size;
        EXPECT_EQ(progress, c.progress) << c.size;
        EXPECT_EQ(folder.FileCount(), 2) << c.size << ": no part or lock stays";
        EXPECT_TRUE(FilesEqual(source.c_str(), copy.c_str()));
        DeleteFileA(copy.c_str());
    }
}

// A copy onto the recording itself is refused, and says which file and
// why: the name is taken, by the recording.
TEST(BackupCopy, ACopyOntoItselfIsRefusedAndTheFileStays) {
    TempFolder folder;
    const std::string source = folder.File("same.Z360");
    const std::vector<uint8_t> bytes = Pattern(12345);
    ASSERT_TRUE(WriteBytes(source, bytes));
    // The same file by another spelling of its path.
    const std::string other = folder.path() + "\\.\\SAME.z360";
    for (const std::string& destination : {source, other}) {
        uint32_t error = 0;
        std::string failed;
        EXPECT_EQ(CopyRecordingFile(source.c_str(), destination.c_str(), nullptr, nullptr, true, &error, &failed),
                  BackupCopyResult::kSameFile);
        EXPECT_EQ(error, static_cast<uint32_t>(ERROR_FILE_EXISTS)) << destination;
        EXPECT_EQ(failed, destination);
    }
    EXPECT_EQ(ReadBytes(source), bytes);
    EXPECT_EQ(folder.FileCount(), 1);
}

// A recording as the recorder leaves it after `frames` frames; frame n's
// bytes depend on n (and on `changed`, for the frame to alter).
bool WriteRecording(const std::string& path, int32_t frames, const char* location, int32_t changed = -1) {
    CameraRecord record{};
    std::snprintf(record.location, sizeof record.location, "%s", location);
    record.lensType = 1;
    return dvrtest::MakeHourFile(path, frames, RecordTime{2026, 12, 3, 16, 21, 0, 0, 0}, record, [changed](uint32_t n) {
        std::vector<uint8_t> frame(200 + n % 5, static_cast<uint8_t>(n * 7));
        if (static_cast<int32_t>(n) == changed) frame[3] ^= 0x5a;
        return frame;
    });
}

TEST(BackupCopy, AFailedCopyLeavesTheOldCopyAndNoPartialFile) {
    TempFolder folder;
    const std::string source = folder.File("source.Z360");
    const std::string copy = folder.File("copy.Z360");
    // A recording of a few chunks, and the copy an earlier backup made of
    // it before it grew: the copy to replace.
    ASSERT_TRUE(WriteRecording(source, 15000, "Demo"));
    ASSERT_TRUE(WriteRecording(copy, 4000, "Demo"));
    const std::vector<uint8_t> bytes = ReadBytes(source), old = ReadBytes(copy);
    ASSERT_GT(bytes.size(), 3 * static_cast<size_t>(kBackupChunkBytes));
    // Every call of a copy fails once in turn: open, seeks, reads, writes,
    // the flush, the judgement of the earlier copy. The copy fails, the
    // source and the earlier copy stay whole; with nothing failed the copy
    // takes the earlier one's place.
    int failures = 0;
    bool copied = false;
    for (int failAt = 1; failAt < 1000 && !copied; ++failAt) {
        ASSERT_TRUE(WriteBytes(copy, old));
        FailingFileIO io(DefaultDvrFileIO());
        io.failAt = failAt;
        const BackupCopyResult result = CopyRecordingFile(source.c_str(), copy.c_str(), nullptr, &io);
        if (io.failedOp.empty()) {
            EXPECT_EQ(result, BackupCopyResult::kCopied);
            EXPECT_TRUE(ReadBytes(copy) == bytes);
            copied = true;
            break;
        }
        ++failures;
        EXPECT_NE(result, BackupCopyResult::kCopied) << io.failedOp;
        EXPECT_TRUE(ReadBytes(copy) == old) << "after a failed " << io.failedOp << " (call " << failAt << ")";
        EXPECT_TRUE(ReadBytes(source) == bytes);
        EXPECT_EQ(folder.FileCount(), 2) << "after a failed " << io.failedOp << ": no part or lock stays";
    }
    EXPECT_TRUE(copied);
    EXPECT_GT(failures, 8);
    EXPECT_EQ(CopyRecordingFile(folder.File("missing.Z360").c_str(), copy.c_str(), nullptr),
              BackupCopyResult::kSourceFailed);
}

// The file library, with something done to the folder once the copy is
// written, right before it takes its name.
class OnceWrittenFileIO : public DvrFileIO {
public:
    explicit OnceWrittenFileIO(std::function<void()> then) : then_(std::move(then)) {}
    ZentriIOStream* Open(const char* path, const char* mode) override { return io_->Open(path, mode); }
    size_t Read(void* b, size_t size, size_t count, ZentriIOStream* s) override { return io_->Read(b, size, count, s); }
    size_t Write(const void* b, size_t size, size_t count, ZentriIOStream* s) override {
        return io_->Write(b, size, count, s);
    }
    int Seek(ZentriIOStream* s, long o, int w) override { return io_->Seek(s, o, w); }
    int Seek64(ZentriIOStream* s, int64_t o, int w) override { return io_->Seek64(s, o, w); }
    int64_t Tell64(ZentriIOStream* s) override { return io_->Tell64(s); }
    int Flush(ZentriIOStream* s) override {
        const int flushed = io_->Flush(s);
        if (then_) std::exchange(then_, nullptr)();
        return flushed;
    }
    int Close(ZentriIOStream* s) override { return io_->Close(s); }

private:
    DvrFileIO* io_ = DefaultDvrFileIO();
    std::function<void()> then_;
};

// The earlier copy of a recording that grew, judged before the copy was
// made, is replaced only when it is still one once the new copy is whole:
// whatever came to its name meanwhile stays, and the backup says which
// file and why.
TEST(BackupCopy, AnEarlierCopyIsReplacedOnlyWhenItStillIsOneOnceTheCopyIsWhole) {
    struct Case {
        const char* what;
        int32_t frames;  // of the recording that comes to the name meanwhile (0: none)
        const char* location;
        bool goes;       // the earlier copy is deleted meanwhile
        bool replaced;
    } cases[] = {
        {"the earlier copy stays as it was", 0, "Demo", false, true},
        {"the earlier copy goes", 0, "Demo", true, true},
        {"another recording's copy comes", 300, "Yard", false, false},
        {"a later state of the recording comes", 2500, "Demo", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder drive, backup;
        const std::string source = drive.File("202612031600Demo.Z360"), copy = backup.File("202612031600Demo.Z360");
        const std::string comes = drive.File("comes.Z360");
        ASSERT_TRUE(WriteRecording(source, 2000, "Demo"));
        ASSERT_TRUE(WriteRecording(copy, 700, "Demo"));
        if (c.frames > 0) {
            ASSERT_TRUE(WriteRecording(comes, c.frames, c.location));
        }
        BackupTarget target{};
        ASSERT_TRUE(PlanBackupTarget(backup.path() + "\\", "202612031600Demo.Z360", source, {}, &target));
        ASSERT_EQ(target.path, copy);
        ASSERT_TRUE(target.replaces);
        OnceWrittenFileIO io([&] {
            if (c.goes) DeleteFileA(copy.c_str());
            if (c.frames > 0) CopyFileA(comes.c_str(), copy.c_str(), FALSE);
        });
        uint32_t error = 0;
        std::string failed;
        const BackupCopyResult result =
            CopyRecordingFile(source.c_str(), copy.c_str(), nullptr, &io, target.replaces, &error, &failed);
        if (c.replaced) {
            EXPECT_EQ(result, BackupCopyResult::kCopied);
            EXPECT_TRUE(ReadBytes(copy) == ReadBytes(source));
        } else {
            EXPECT_EQ(result, BackupCopyResult::kDestinationFailed);
            EXPECT_TRUE(ReadBytes(copy) == ReadBytes(comes)) << "what came there was replaced";
            EXPECT_TRUE(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) << error;
            EXPECT_EQ(failed, copy);
        }
        EXPECT_EQ(backup.FileCount(), 1) << "no part or lock stays";
    }
}

TEST(BackupCopy, ASparseFileOver4GBIsCopiedWhole) {
    TempFolder folder;
    const std::string source = folder.File("big.Z360");
    const std::string copy = folder.File("big copy.Z360");
    const int64_t size = (int64_t(1) << 32) + 4096 + 123;
    {
        HANDLE h = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        LARGE_INTEGER at;
        // A mark at the start and one past 4 GB, holes between.
        ::WriteFile(h, "HEAD", 4, &written, nullptr);
        at.QuadPart = (int64_t(1) << 32) + 7;
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        ::WriteFile(h, "TAIL", 4, &written, nullptr);
        at.QuadPart = size;
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        ASSERT_TRUE(SetEndOfFile(h));
        CloseHandle(h);
    }
    int64_t last = 0;
    ASSERT_EQ(CopyRecordingFile(source.c_str(), copy.c_str(), [&](int64_t n) { last = n; }), BackupCopyResult::kCopied);
    EXPECT_EQ(last, size);
    HANDLE h = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER copied;
    GetFileSizeEx(h, &copied);
    EXPECT_EQ(copied.QuadPart, size);
    char mark[5] = {};
    DWORD got = 0;
    ::ReadFile(h, mark, 4, &got, nullptr);
    EXPECT_STREQ(mark, "HEAD");
    LARGE_INTEGER at;
    at.QuadPart = (int64_t(1) << 32) + 7;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    ::ReadFile(h, mark, 4, &got, nullptr);
    EXPECT_STREQ(mark, "TAIL") << "the bytes past 4 GB are where they were";
    CloseHandle(h);
}

// Where a recording's copy goes when the backup folder holds files of its
// name already: never onto another recording's copy, never onto the
// recording itself, never twice in one run.
TEST(BackupCopy, ACopyNeverTakesTheNameOfAnotherRecordingsCopy) {
    const std::string name = "2024030115" "00Gate.Z360";
    const std::vector<uint8_t> ours = Pattern(5000), other = Pattern(4000);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> present;  // file in the folder, true: our bytes
        std::vector<const char*> taken;                      // copies made earlier in the run
        bool sourceInFolder;                                 // the recording lies in the backup folder
        const char* expected;
        bool alreadyCopied;
    } cases[] = {
        {"a free name", {}, {}, false, "2024030115" "00Gate.Z360", false},
        {"our copy is there", {{"2024030115" "00Gate.Z360", true}}, {}, false, "2024030115" "00Gate.Z360", true},
        {"another's copy is there", {{"2024030115" "00Gate.Z360", false}}, {}, false, "2024030115" "00Gate (2).Z360", false},
        {"two others' copies", {{"2024030115" "00Gate.Z360", false}, {"2024030115" "00Gate (2).Z360", false}}, {},
         false, "2024030115" "00Gate (3).Z360", false},
        {"ours after another's", {{"2024030115" "00Gate.Z360", false}, {"2024030115" "00Gate (2).Z360", true}}, {},
         false, "2024030115" "00Gate (2).Z360", true},
        {"equal bytes copied for another recording of this run", {{"2024030115" "00Gate.Z360", true}},
         {"2024030115" "00GATE.z360"}, false, "2024030115" "00Gate (2).Z360", false},
        {"the recording itself lies there", {}, {}, true, "2024030115" "00Gate (2).Z360", false},
    };
    for (const Case& c : cases) {
        TempFolder backup, drive;
        const std::string folder = backup.path() + "\\";
        std::string source = drive.File(name);
        if (c.sourceInFolder) source = backup.File(name);
        ASSERT_TRUE(WriteBytes(source, ours));
        for (const auto& [file, same] : c.present) ASSERT_TRUE(WriteBytes(backup.File(file), same ? ours : other));
        std::vector<std::string> taken;
        for (const char* t : c.taken) taken.push_back(folder + t);
        BackupTarget target{};
        ASSERT_TRUE(PlanBackupTarget(folder, name, source, taken, &target)) << c.what;
        EXPECT_EQ(target.path, folder + c.expected) << c.what;
        EXPECT_EQ(target.alreadyCopied, c.alreadyCopied) << c.what;
        // Nothing was written while choosing.
        EXPECT_EQ(backup.FileCount(), static_cast<int>(c.present.size()) + (c.sourceInFolder ? 1 : 0)) << c.what;
    }
}

TEST(BackupCopy, WithoutLeaveToReplaceACopyKeepsAFileThatAppeared) {
    TempFolder folder;
    const std::string source = folder.File("source.Z360");
    const std::string copy = folder.File("copy.Z360");
    ASSERT_TRUE(WriteBytes(source, Pattern(3000)));
    ASSERT_TRUE(WriteBytes(copy, Pattern(10)));
    EXPECT_EQ(CopyRecordingFile(source.c_str(), copy.c_str(), nullptr, nullptr, false),
              BackupCopyResult::kDestinationFailed);
    EXPECT_EQ(ReadBytes(copy), Pattern(10));
    EXPECT_EQ(folder.FileCount(), 2) << "no part or lock stays";
}

// The file library, with each copy's first write held (a few seconds at
// most) until the other copy has written too: two copies write at once.
class MeetingFileIO : public DvrFileIO {
public:
    ZentriIOStream* Open(const char* path, const char* mode) override {
        ZentriIOStream* s = io_->Open(path, mode);
        if (s && std::strchr(mode, 'w')) {
            std::lock_guard<std::mutex> hold(lock_);
            written.push_back(path);
        }
        return s;
    }
    size_t Write(const void* b, size_t size, size_t count, ZentriIOStream* s) override {
        const size_t n = io_->Write(b, size, count, s);
        bool first;
        {
            std::lock_guard<std::mutex> hold(lock_);
            first = met_.insert(s).second;
        }
        if (first) {
            ++arrived_;
            for (int waited = 0; waited < 10000 && arrived_.load() < 2; waited += 10) Sleep(10);
        }
        return n;
    }
    size_t Read(void* b, size_t size, size_t count, ZentriIOStream* s) override { return io_->Read(b, size, count, s); }
    int Seek(ZentriIOStream* s, long o, int w) override { return io_->Seek(s, o, w); }
    int Seek64(ZentriIOStream* s, int64_t o, int w) override { return io_->Seek64(s, o, w); }
    int64_t Tell64(ZentriIOStream* s) override { return io_->Tell64(s); }
    int Flush(ZentriIOStream* s) override { return io_->Flush(s); }
    int Close(ZentriIOStream* s) override { return io_->Close(s); }

    std::vector<std::string> written;  // the files opened for writing

private:
    DvrFileIO* io_ = DefaultDvrFileIO();
    std::mutex lock_;
    std::set<ZentriIOStream*> met_;
    std::atomic<int> arrived_{0};
};

// Two backups of one recording into one folder at once (two operators, two
// programs): each writes a part of its own, and one whole copy is left.
TEST(BackupCopy, TwoBackupsOfOneRecordingAtOnceWriteTwoPartsAndLeaveOneCopy) {
    TempFolder drive, backup;
    const std::string source = drive.File("202612162000Demo.Z360");
    const std::vector<uint8_t> bytes = Pattern(3 * static_cast<size_t>(kBackupChunkBytes) + 11);
    ASSERT_TRUE(WriteBytes(source, bytes));
    const std::string copy = backup.File("202612162000Demo.Z360");
    MeetingFileIO io;
    BackupCopyResult results[2] = {BackupCopyResult::kSourceFailed, BackupCopyResult::kSourceFailed};
    std::thread other([&] { results[1] = CopyRecordingFile(source.c_str(), copy.c_str(), nullptr, &io, false); });
    results[0] = CopyRecordingFile(source.c_str(), copy.c_str(), nullptr, &io, false);
    other.join();
    EXPECT_EQ(results[0], BackupCopyResult::kCopied);
    EXPECT_EQ(results[1], BackupCopyResult::kCopied);
    ASSERT_EQ(io.written.size(), 2u);
    EXPECT_NE(io.written[0], io.written[1]) << "both wrote into one part";
    EXPECT_EQ(ReadBytes(copy), bytes);
    EXPECT_EQ(backup.FileCount(), 1) << "no part or lock stays";
}

// What the next backup or pack into a folder removes: the parts of jobs that
// have gone (their lock gone, or left unheld by a power cut), never the part
// of a job still running, nor a file that is no part of ours.
TEST(BackupCopy, TheNextJobRemovesThePartsOfJobsThatHaveGoneOnly) {
    TempFolder folder;
    struct Case {
        const char* name;
        bool lockLeft;  // an unheld lock beside it
        bool removed;
    } cases[] = {
        {"202612162000Demo.Z360.0123abcd.part", false, true},
        {"202612162000Demo.Z360.89ABCDEF.part", true, true},
        {"202612162000Yard.Z360.part", false, true},  // named as every copy's part was before
        {"202612162000Demo (2).Z360.00ff00ff.part", false, true},
        {"notes.part", false, false},
        {"movie.mp4.part", false, false},
        {"gate pack.exe.0123abcd.part", false, false},  // another kind of file's
        {"202612162000Demo.Z360.0123abc.part", false, false},
        {"202612162000Demo.Z360.0123abcg.part", false, false},
        {"202612162000Demo.Z360", false, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(folder.File(c.name), Pattern(100)));
        if (c.lockLeft) {
            const std::string name = c.name;
            ASSERT_TRUE(WriteBytes(folder.File(name.substr(0, name.size() - 5) + ".lock"), {}));
        }
    }
    // A backup still writing its copy.
    PartBeside live;
    ASSERT_EQ(live.Reserve(folder.File("202612162100Gate.Z360")), 0u);
    ASSERT_TRUE(WriteBytes(live.path(), Pattern(200)));
    ClearLeftParts(folder.path(), ".z360", true);
    for (const Case& c : cases) EXPECT_EQ(Exists(folder.File(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(Exists(live.path())) << "the part of a backup still running";
    EXPECT_EQ(ReadBytes(live.path()), Pattern(200));
    int kept = 0;
    for (const Case& c : cases) kept += c.removed ? 0 : 1;
    EXPECT_EQ(folder.FileCount(), kept + 2) << "left locks go, the running backup's stays";
    // A backup that ends without its copy taking the name removes its part.
    live.Release();
    EXPECT_EQ(folder.FileCount(), kept);
}

// A copy whose name cannot be had says which name and why.
TEST(BackupCopy, ANameThatCannotBeHadSaysWhichAndWhy) {
    TempFolder drive, backup;
    const std::string name = "202612162000Demo.Z360";
    const std::string source = drive.File(name);
    ASSERT_TRUE(WriteBytes(source, Pattern(5000)));
    // A folder whose copies' parts would pass the system's path length.
    const std::string deep = "C:\\" + std::string(230, 'f') + "\\";
    BackupTarget target{};
    uint32_t error = 0;
    EXPECT_FALSE(PlanBackupTarget(deep, name, source, {}, &target, nullptr, &error));
    EXPECT_EQ(error, static_cast<uint32_t>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(target.path, deep + name);
    // Every numbered name held by other recordings' copies.
    const std::string folder = backup.path() + "\\";
    ASSERT_TRUE(WriteBytes(folder + name, Pattern(10)));
    for (int n = 2; n <= 1000; ++n)
        ASSERT_TRUE(WriteBytes(folder + "202612162000Demo (" + std::to_string(n) + ").Z360", Pattern(10)));
    error = 0;
    EXPECT_FALSE(PlanBackupTarget(folder, name, source, {}, &target, nullptr, &error));
    EXPECT_EQ(error, static_cast<uint32_t>(ERROR_FILE_EXISTS));
    EXPECT_EQ(target.path, folder + "202612162000Demo (1000).Z360");
}

// Which file in the backup folder is an earlier state of the recording
// being backed up, and so the copy to replace.
TEST(BackupCopy, AnEarlierStateOfTheSameRecordingIsItsCopyToReplace) {
    struct Case {
        const char* what;
        int32_t copyFrames;
        const char* copyLocation;
        int32_t changedFrame;  // a frame of the copy that differs, or -1
        bool earlier;
    } cases[] = {
        {"the recording before it grew", 700, "Demo", -1, true},
        {"before it grew past an index block", 1000, "Demo", -1, true},
        {"a header alone, before the first frame", 0, "Demo", -1, true},
        {"the same state", 2100, "Demo", -1, true},
        {"more frames than the recording", 2200, "Demo", -1, false},
        {"another camera's recording", 700, "Yard", -1, false},
        {"a frame that differs", 1500, "Demo", 1200, false},
        {"the first frame differs", 700, "Demo", 0, false},
    };
    TempFolder folder;
    const std::string source = folder.File("202612162100Demo.Z360");
    ASSERT_TRUE(WriteRecording(source, 2100, "Demo"));
    for (const Case& c : cases) {
        const std::string copy = folder.File("copy.Z360");
        ASSERT_TRUE(WriteRecording(copy, c.copyFrames, c.copyLocation, c.changedFrame)) << c.what;
        EXPECT_EQ(IsEarlierStateOf(copy.c_str(), source.c_str()), c.earlier) << c.what;
        // The backup plan replaces it, or takes another name.
        std::vector<uint8_t> bytes = ReadBytes(copy);
        TempFolder backup;
        ASSERT_TRUE(WriteBytes(backup.File("202612162100Demo.Z360"), bytes));
        BackupTarget target{};
        ASSERT_TRUE(PlanBackupTarget(backup.path() + "\\", "202612162100Demo.Z360", source, {}, &target)) << c.what;
        const bool same = bytes == ReadBytes(source);
        EXPECT_EQ(target.path, backup.File(c.earlier ? "202612162100Demo.Z360" : "202612162100Demo (2).Z360")) << c.what;
        EXPECT_EQ(target.alreadyCopied, same) << c.what;
        EXPECT_EQ(target.replaces, c.earlier && !same) << c.what;
    }
    // Not recordings at all.
    const std::string text = folder.File("notes.Z360");
    ASSERT_TRUE(WriteBytes(text, Pattern(20000)));
    EXPECT_FALSE(IsEarlierStateOf(text.c_str(), source.c_str()));
    EXPECT_FALSE(IsEarlierStateOf(source.c_str(), text.c_str()));
}

TEST(BackupTexts, StampAndPositionOfACopysName) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"2024030115" "00Gate.Z360", "2024/03/01 15:00 -- Gate"},
        {"2024123123" "00Back door.v2.Z360", "2024/12/31 23:00 -- Back door.v2"},
        {"2024030115" "00.Z360", "2024/03/01 15:00 -- "},
        {"2024030115" "00Gate", "2024/03/01 15:00 -- Gate"},
        {"short.Z360", "short.Z360"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char text[200];
        FormatBackupText(c.name, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.name;
    }
    char tiny[8];
    FormatBackupText("2024030115" "00Gate.Z360", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "2024/03");
}

TEST(NetworkStorage, WhenTheConnectCommandRuns) {
    struct Case {
        bool ran;
        int on, launch;
        const char* command;
        bool folderExists;
        NASLogin expected;
    } cases[] = {
        {true, 1, 1, "net use", false, NASLogin::kAlreadyRan},
        {false, 0, 1, "net use", false, NASLogin::kNotNeeded},
        {false, 1, 0, "net use", false, NASLogin::kNotNeeded},
        {false, 1, 1, "net use", true, NASLogin::kNotNeeded},
        {false, 1, 1, "", false, NASLogin::kNotNeeded},
        {false, 1, 1, "net use", false, NASLogin::kRun},
    };
    for (const Case& c : cases) {
        NASSettings s{};
        s.on = c.on;
        s.launch = c.launch;
        std::strcpy(s.command, c.command);
        EXPECT_EQ(DecideNASLogin(c.ran, s, c.folderExists), c.expected)
            << c.ran << c.on << c.launch << "'" << c.command << "'" << c.folderExists;
    }
}

std::vector<std::string> g_runs;
int g_runResult = 1;
int RecordRun(const char* line, bool visible, bool highPriority, DWORD waitMs) {
    g_runs.push_back(std::string(line) + (visible ? " visible" : " hidden") + (highPriority ? " high" : "") + " " +
                     std::to_string(waitMs));
    return g_runResult;
}

TEST(NetworkStorage, LogIntoNASRunsTheCommandOnceHiddenAndBounded) {
    const NASSettings saved = g_nas;
    SetNASCommandRunner(RecordRun);
    ResetNASLogin();
    g_runs.clear();
    g_nas.on = 1;
    g_nas.launch = 1;
    std::strcpy(g_nas.folder, "Q:\\no such share\\");
    std::strcpy(g_nas.command, "net use Q: \\\\nas\\share");

    g_runResult = 0;  // cannot be started: nothing remembered, next call tries again
    EXPECT_EQ(LogIntoNAS(), 0);
    g_runResult = 2;  // still running after the wait: start-up goes on
    EXPECT_EQ(LogIntoNAS(), 1);
    EXPECT_EQ(LogIntoNAS(), 1);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[1], "net use Q: \\\\nas\\share hidden high " + std::to_string(kNASConnectWaitMs));

    SetNASCommandRunner(nullptr);
    ResetNASLogin();
    g_nas = saved;
}

TEST(NetworkStorage, ACommandThatDoesNotEndIsWaitedForOnlyUpToTheLimit) {
    // cmd's "ping" to itself takes about 10 s; the wait ends after 300 ms.
    const DWORD start = GetTickCount();
    const int result = RunCommandLine("cmd.exe /c ping -n 10 127.0.0.1 >nul", false, false, 300);
    const DWORD took = GetTickCount() - start;
    if (result == 0) GTEST_SKIP() << "no command interpreter here";
    if (result == 1) GTEST_SKIP() << "the command ended at once here";
    EXPECT_EQ(result, 2);
    EXPECT_LT(took, 8000u);
    EXPECT_EQ(RunCommandLine("cmd.exe /c exit 0", false, false, 20000), 1);
    EXPECT_EQ(RunCommandLine("", false, false, 100), 0);
    EXPECT_EQ(RunCommandLine("no-such-program-zentri.exe", false, false, 100), 0);
}

}  // namespace
