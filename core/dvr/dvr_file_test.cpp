// The recorder and the readers on real files: the stored layout, the index
// around block boundaries, hours and clocks, a writer beside a reader,
// failing file calls, cut and hostile files.
#include "core/dvr/dvr_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_list.h"
#include "core/view/view_context.h"
#include "platform/zentriio64/zentri_io64.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/temp_folder.h"

namespace {

using dvrtest::FailingFileIO;
using dvrtest::FakeDrives;
using dvrtest::FakeSystem;
using zentri_test::TempFolder;

uint32_t Fnv(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// A frame that proves its own integrity: index, size, pattern, checksum.
std::vector<uint8_t> Frame(uint32_t index, uint32_t size) {
    std::vector<uint8_t> f(size < 12 ? 12 : size);
    std::memcpy(f.data(), &index, 4);
    const uint32_t n = static_cast<uint32_t>(f.size());
    std::memcpy(f.data() + 4, &n, 4);
    for (size_t j = 8; j + 4 < f.size(); ++j) f[j] = static_cast<uint8_t>(index * 131 + j * 7);
    const uint32_t sum = Fnv(f.data(), f.size() - 4);
    std::memcpy(f.data() + f.size() - 4, &sum, 4);
    return f;
}

// The index a verified frame carries, or -1 when it is torn or altered.
int64_t CheckedFrameIndex(const uint8_t* p, int32_t size) {
    if (size < 12) return -1;
    uint32_t index, n, sum;
    std::memcpy(&index, p, 4);
    std::memcpy(&n, p + 4, 4);
    std::memcpy(&sum, p + size - 4, 4);
    if (n != static_cast<uint32_t>(size) || Fnv(p, size - 4) != sum) return -1;
    return index;
}

// Reads a file that a writer may still hold open.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    if (!bytes.empty() && std::fread(bytes.data(), bytes.size(), 1, f) != 1) bytes.clear();
    std::fclose(f);
    return bytes;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(zentri_test::WriteWholeFile(path, bytes.data(), bytes.size())) << path;
}

template <typename T>
T At(const std::vector<uint8_t>& b, size_t offset) {
    T v{};
    if (offset + sizeof v <= b.size()) std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}
template <typename T>
void Put(std::vector<uint8_t>* b, size_t offset, T v) {
    std::memcpy(b->data() + offset, &v, sizeof v);
}

struct ViewFree {
    void operator()(ViewContext* v) const { std::free(v); }
};
using ViewPtr = std::unique_ptr<ViewContext, ViewFree>;

ViewPtr NewView(const char* location) {
    ViewPtr v(static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext))));
    std::strcpy(v->record.location, location);
    std::strcpy(v->record.user, "dXNlcg==");
    std::strcpy(v->record.password, "cGFzc3dvcmQ=");
    v->record.lensType = 2;
    v->record.sourceWidth = 1280;
    return v;
}

// Another process (this program, running only the test below) holds a
// file open for reading, sharing it with readers only, as a copy or scan
// tool does, until the object goes.
constexpr char kHoldFileVariable[] = "ZENTRI_TEST_HOLD_FILE";
constexpr char kHoldReadyVariable[] = "ZENTRI_TEST_HOLD_READY";
constexpr char kHoldReleaseVariable[] = "ZENTRI_TEST_HOLD_RELEASE";

class FileHolder {
public:
    explicit FileHolder(const std::string& path) {
        const std::string tag = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
        const std::string readyName = "ZentriHoldReady_" + tag, releaseName = "ZentriHoldRelease_" + tag;
        ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
        release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string command = std::string("\"") + self + "\" --gtest_filter=DvrFileHolder.HoldsTheFileNamedInTheEnvironment";
        SetEnvironmentVariableA(kHoldFileVariable, path.c_str());
        SetEnvironmentVariableA(kHoldReadyVariable, readyName.c_str());
        SetEnvironmentVariableA(kHoldReleaseVariable, releaseName.c_str());
        STARTUPINFOA start{};
        start.cb = sizeof start;
        PROCESS_INFORMATION process{};
        if (ready_ && release_ &&
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
            process_ = process.hProcess;
            CloseHandle(process.hThread);
            HANDLE either[] = {ready_, process_};
            holding_ = WaitForMultipleObjects(2, either, FALSE, 60000) == WAIT_OBJECT_0;
        }
        SetEnvironmentVariableA(kHoldFileVariable, nullptr);
        SetEnvironmentVariableA(kHoldReadyVariable, nullptr);
        SetEnvironmentVariableA(kHoldReleaseVariable, nullptr);
    }
    ~FileHolder() {
        if (release_) SetEvent(release_);
        if (process_) {
            if (WaitForSingleObject(process_, 60000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
        if (ready_) CloseHandle(ready_);
        if (release_) CloseHandle(release_);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    bool holding() const { return holding_; }

private:
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    HANDLE process_ = nullptr;
    bool holding_ = false;
};

// The holding side, run by FileHolder in a process of its own; it does
// nothing in a normal run.
TEST(DvrFileHolder, HoldsTheFileNamedInTheEnvironment) {
    char path[MAX_PATH] = "", ready[128] = "", release[128] = "";
    if (!GetEnvironmentVariableA(kHoldFileVariable, path, sizeof path) ||
        !GetEnvironmentVariableA(kHoldReadyVariable, ready, sizeof ready) ||
        !GetEnvironmentVariableA(kHoldReleaseVariable, release, sizeof release))
        GTEST_SKIP() << "run by the tests of a held hour's file";
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE readyEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
    HANDLE releaseEvent = OpenEventA(SYNCHRONIZE, FALSE, release);
    ASSERT_TRUE(readyEvent && releaseEvent);
    SetEvent(readyEvent);
    EXPECT_EQ(WaitForSingleObject(releaseEvent, 120000), WAIT_OBJECT_0);
    CloseHandle(file);
    CloseHandle(readyEvent);
    CloseHandle(releaseEvent);
}

class DvrFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<TempFolder>();
        dir_ = folder_->path() + "\\";
        ASSERT_GT(folder_->path().size(), 3u) << "recordings must stay in the test's own folder";
        dvrtest::UseFolderAsOnlySlot(&drives_, dir_);
        io_ = std::make_unique<FailingFileIO>(DefaultDvrFileIO());
        view_ = NewView("Gate");
        view_->dvrFile = CreateDVRFileObject(view_.get(), io_.get(), &clock_);
        clock_.Set(2024, 3, 1, 15, 10);
    }
    void TearDown() override {
        ReleaseDVRFileObject(view_->dvrFile);
        view_->dvrFile = nullptr;
        // An empty table, from drives that do not exist: the real drives
        // are never scanned by a test.
        SetDVRNetworkStorage(0, "");
        FakeDrives none;
        SetDvrDriveSystem(&none);
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
        folder_.reset();
    }

    std::string HourPath(const char* stamp, const char* location = "Gate") const {
        return dir_ + stamp + location + ".Z360";
    }
    int Record(uint32_t index, uint32_t size) {
        const std::vector<uint8_t> f = Frame(index, size);
        return RecordDVRFrame(view_.get(), f.data(), static_cast<int>(f.size()));
    }
    // Starts the view's capture anew: a fresh object, as a restarted
    // capture thread makes it.
    void Restart() {
        ReleaseDVRFileObject(view_->dvrFile);
        view_->dvrFile = CreateDVRFileObject(view_.get(), io_.get(), &clock_);
    }
    // Every frame of a file read back through the player's reader: the
    // frame indices they carry, -1 for a frame that failed.
    std::vector<int64_t> ReadBack(const std::string& path, FakeSystem* texts = nullptr) {
        FakeSystem local;
        ViewPtr player = NewView("");
        DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, texts ? texts : &local);
        std::vector<int64_t> frames;
        if (OpenDVRFileForReading(reader, path.c_str(), player.get())) {
            for (int32_t n = 0; n < reader->frameCount; ++n) {
                DVRFrameRead* r = ReadDVRFrameAt(reader, n);
                frames.push_back(r ? CheckedFrameIndex(r->lastFrameData, r->lastFrameSize) : -1);
            }
        }
        ReleaseDVRFileObject(reader);
        return frames;
    }

    std::unique_ptr<TempFolder> folder_;
    std::string dir_;  // the folder with its final backslash
    FakeDrives drives_;
    FakeSystem clock_;
    std::unique_ptr<FailingFileIO> io_;
    ViewPtr view_;
};

TEST_F(DvrFileTest, GoldenFileAfterThreeFrames) {
    clock_.time = RecordTime{2024, 3, 5, 1, 15, 10, 20, 300};
    const uint32_t sizes[] = {100, 200, 300};
    for (uint32_t i = 0; i < 3; ++i) {
        clock_.time.milliseconds = static_cast<uint16_t>(300 + i);
        ASSERT_EQ(Record(i, sizes[i]), 1);
    }
    const std::vector<uint8_t> file = ReadAll(HourPath("2024030115" "00"));

    // The expected bytes, field by field.
    std::vector<uint8_t> want(15316, 0);
    std::memcpy(want.data(), "HALVORNIK", 9);
    Put<int32_t>(&want, 12, 256);
    Put<int32_t>(&want, 16, 3);
    std::memcpy(want.data() + 20, "MJPG", 4);
    const RecordTime start{2024, 3, 5, 1, 15, 10, 20, 300};
    std::memcpy(want.data() + 28, &start, 16);
    CameraRecord stored = view_->record;
    std::memset(stored.user, 0, 20);
    std::memset(stored.password, 0, 20);
    std::memcpy(want.data() + 44, &stored, sizeof stored);
    Put<int64_t>(&want, 3028, 7124);
    int64_t offset = 15316;
    for (uint32_t i = 0; i < 3; ++i) {
        Put<int64_t>(&want, 7124 + 8 * i, offset);
        offset += 24 + sizes[i];
    }
    Put<int64_t>(&want, 7124 + 8 * 3, offset);
    for (uint32_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> header(24, 0);
        Put<int32_t>(&header, 0, static_cast<int32_t>(sizes[i]));
        RecordTime t = start;
        t.milliseconds = static_cast<uint16_t>(300 + i);
        std::memcpy(header.data() + 8, &t, 16);
        want.insert(want.end(), header.begin(), header.end());
        const std::vector<uint8_t> f = Frame(i, sizes[i]);
        want.insert(want.end(), f.begin(), f.end());
    }
    ASSERT_EQ(file.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(file[i], want[i]) << "byte " << i;
    // The credentials are zero in the file, and still there in the view.
    EXPECT_STREQ(view_->record.user, "dXNlcg==");
}

TEST_F(DvrFileTest, IndexAroundBlockBoundaries) {
    const int total = 2049;
    for (int i = 0; i < total; ++i) ASSERT_EQ(Record(i, 20 + i % 7), 1) << i;
    const std::vector<uint8_t> file = ReadAll(HourPath("2024030115" "00"));
    EXPECT_EQ(At<int32_t>(file, 16), total);

    // Walk the frames as the writer laid them out.
    std::vector<int64_t> frameAt(total + 1);
    std::vector<int64_t> blockAt = {7124};
    int64_t r = 15316;
    for (int n = 0; n < total; ++n) {
        frameAt[n] = r;
        r += 24 + 20 + n % 7;
        if ((n + 1) % 1024 == 0) {
            blockAt.push_back(r);
            r += 8192;
        }
    }
    frameAt[total] = r;
    EXPECT_EQ(static_cast<int64_t>(file.size()), r);
    ASSERT_EQ(blockAt.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(At<int64_t>(file, 3028 + 8 * k), blockAt[k]) << "levelOne " << k;
    EXPECT_EQ(At<int64_t>(file, 3028 + 8 * 3), 0);
    // A new block begins right behind frame 1023 and its entry 0 holds the
    // offset 8192 bytes on, where frame 1024 begins.
    EXPECT_EQ(blockAt[1], frameAt[1023] + 24 + 20 + 1023 % 7);
    EXPECT_EQ(frameAt[1024], blockAt[1] + 8192);
    for (int n : {0, 1, 1023, 1024, 1025, 2047, 2048, 2049}) {
        const int64_t entry = At<int64_t>(file, blockAt[n >> 10] + 8 * (n & 1023));
        EXPECT_EQ(entry, frameAt[n]) << "entry of frame " << n;
        if (n < total) {
            EXPECT_EQ(At<int32_t>(file, frameAt[n]), 20 + n % 7) << n;
        }
    }
    EXPECT_EQ(At<int64_t>(file, blockAt[2] + 16), 0);  // frame 2050's entry not yet written

    FakeSystem texts;
    ViewPtr player = NewView("");
    DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, &texts);
    ASSERT_EQ(OpenDVRFileForReading(reader, HourPath("2024030115" "00").c_str(), player.get()), 1);
    for (int n : {0, 1, 1023, 1024, 1025, 2048}) {
        DVRFrameRead* read = ReadDVRFrameAt(reader, n);
        ASSERT_NE(read, nullptr) << n;
        EXPECT_EQ(CheckedFrameIndex(read->lastFrameData, read->lastFrameSize), n);
    }
    EXPECT_EQ(ReadDVRFrameAt(reader, 2049), nullptr);
    EXPECT_EQ(reader->position, 2048);
    ReleaseDVRFileObject(reader);
}

TEST_F(DvrFileTest, ReopeningTheHourContinuesTheFile) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Record(i, 500 + i), 1);
    const std::string path = HourPath("2024030115" "00");
    const std::vector<uint8_t> before = ReadAll(path);
    Restart();
    clock_.Set(2024, 3, 1, 15, 40);
    for (int i = 5; i < 8; ++i) ASSERT_EQ(Record(i, 500 + i), 1);
    const std::vector<uint8_t> after = ReadAll(path);

    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(At<int32_t>(after, 16), 8);
    // Everything that was there is unchanged but the count and the entries
    // of the new frames.
    for (size_t i = 0; i < before.size(); ++i) {
        if (i >= 16 && i < 20) continue;
        if (i >= 7124 + 8 * 6 && i < 7124 + 8 * 9) continue;
        ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
    EXPECT_EQ(ReadBack(path), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The file was continued, never created again.
    EXPECT_EQ(std::count(io_->modes.begin(), io_->modes.end(), "wb+x"), 1);
}

TEST_F(DvrFileTest, HourDayAndYearChangesStartNewFiles) {
    struct Step {
        RecordTime time;
        const char* file;
    };
    const Step steps[] = {
        {{2024, 12, 0, 31, 22, 59, 59, 0}, "2024123122" "00"},
        {{2024, 12, 0, 31, 22, 0, 1, 0}, "2024123122" "00"},   // same hour, earlier minute
        {{2024, 12, 0, 31, 23, 0, 0, 0}, "2024123123" "00"},   // hour
        {{2025, 1, 0, 1, 0, 0, 0, 0}, "2025010100" "00"},      // day, month and year
        {{2025, 1, 0, 2, 0, 30, 0, 0}, "2025010200" "00"},     // day, same hour
        {{2026, 1, 0, 2, 0, 30, 0, 0}, "2026010200" "00"},     // year alone
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(steps); ++i) {
        clock_.time = steps[i].time;
        ASSERT_EQ(Record(static_cast<uint32_t>(i), 64), 1) << i;
        if (files.empty() || files.back() != steps[i].file) files.push_back(steps[i].file);
        EXPECT_EQ(std::string(view_->dvrFile->path), HourPath(steps[i].file)) << i;
    }
    EXPECT_EQ(ReadBack(HourPath("2024123122" "00")), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(ReadBack(HourPath("2024123123" "00")), (std::vector<int64_t>{2}));
    EXPECT_EQ(ReadBack(HourPath("2025010100" "00")), (std::vector<int64_t>{3}));
    EXPECT_EQ(ReadBack(HourPath("2025010200" "00")), (std::vector<int64_t>{4}));
    EXPECT_EQ(ReadBack(HourPath("2026010200" "00")), (std::vector<int64_t>{5}));
    EXPECT_EQ(files.size(), 5u);
}

TEST_F(DvrFileTest, ClockSetBackNeverTruncates) {
    clock_.Set(2024, 3, 1, 9, 10);
    ASSERT_EQ(Record(0, 300), 1);
    clock_.Set(2024, 3, 1, 10, 30);
    ASSERT_EQ(Record(1, 300), 1);
    ASSERT_EQ(Record(2, 300), 1);
    const size_t size09 = ReadAll(HourPath("2024030109" "00")).size();
    const size_t size10 = ReadAll(HourPath("2024030110" "00")).size();
    clock_.Set(2024, 3, 1, 9, 20);  // back into an hour that has a file
    ASSERT_EQ(Record(3, 300), 1);
    clock_.Set(2024, 3, 1, 8, 0);   // back into an hour without one
    ASSERT_EQ(Record(4, 300), 1);
    clock_.Set(2024, 3, 1, 10, 45);
    ASSERT_EQ(Record(5, 300), 1);

    EXPECT_GT(ReadAll(HourPath("2024030109" "00")).size(), size09);
    EXPECT_GT(ReadAll(HourPath("2024030110" "00")).size(), size10);
    EXPECT_EQ(ReadBack(HourPath("2024030109" "00")), (std::vector<int64_t>{0, 3}));
    EXPECT_EQ(ReadBack(HourPath("2024030108" "00")), (std::vector<int64_t>{4}));
    EXPECT_EQ(ReadBack(HourPath("2024030110" "00")), (std::vector<int64_t>{1, 2, 5}));
}

TEST_F(DvrFileTest, ReaderBesideWriterNeverSeesATornFrame) {
    const int total = 3000;
    // The writer goes through the real library on its own thread, as a
    // capture thread does.
    DVRFileObject* writer = CreateDVRFileObject(view_.get(), nullptr, &clock_);
    ReleaseDVRFileObject(view_->dvrFile);
    view_->dvrFile = writer;
    ASSERT_EQ(Record(0, 1000), 1);
    const std::string path = writer->path;

    std::atomic<bool> writing{true};
    std::atomic<int> written{1};
    std::thread producer([&] {
        for (int i = 1; i < total; ++i) {
            if (Record(i, 200 + (i * 7919) % 9000) == 1) written = i + 1;
        }
        writing = false;
    });

    FakeSystem readerTexts;
    ViewPtr player = NewView("");
    DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, &readerTexts);
    ASSERT_EQ(OpenDVRFileForReading(reader, path.c_str(), player.get()), 1);
    int verified = 0;
    int torn = 0;
    int rereads = 0;
    int lastCount = 0;
    while (true) {
        const bool done = !writing.load();
        const int32_t count = ReadDVRFrameCount(reader);
        EXPECT_GE(count, lastCount);  // the stored count only grows
        if (count < lastCount) break;
        lastCount = count;
        for (; verified < count; ++verified) {
            DVRFrameRead* r = ReadDVRFrameAt(reader, verified);
            if (!r || CheckedFrameIndex(r->lastFrameData, r->lastFrameSize) != verified) ++torn;
            // Now and then an older frame again, while the file grows.
            if (verified > 10 && verified % 97 == 0) {
                const int old = (verified * 31) % verified;
                DVRFrameRead* o = ReadDVRFrameAt(reader, old);
                if (!o || CheckedFrameIndex(o->lastFrameData, o->lastFrameSize) != old) ++torn;
                ++rereads;
            }
        }
        if (done && verified == count) break;
    }
    producer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(verified, total);
    EXPECT_EQ(written.load(), total);
    EXPECT_GT(rereads, 0);
    ReleaseDVRFileObject(reader);
}

// Fails each file call of one recording in turn: the frame is dropped with
// its status text (or, when the reopening failed, the file is set aside
// whole and the frame starts a fresh one), recording resumes with the next
// frame, and every frame below the stored counts reads back whole.
TEST_F(DvrFileTest, FailingFileCallDropsOnlyThatFrame) {
    struct Phase {
        const char* name;
        int framesBefore;  // frames recorded before the failing one
    } const phases[] = {
        {"first frame of a new file", 0},
        {"an ordinary frame", 3},
        {"the frame that closes block 0", 1023},
    };
    const std::string name = "2024030115" "00Gate.Z360";
    for (const Phase& phase : phases) {
        TempFolder base;
        const std::string baseDir = base.path() + "\\";
        dvrtest::UseFolderAsOnlySlot(&drives_, baseDir);
        Restart();
        for (int i = 0; i < phase.framesBefore; ++i) ASSERT_EQ(Record(i, 40), 1);
        // Each run starts from a copy of that file with a restarted capture,
        // so the failing frame also reopens the file.
        auto prepare = [&](const TempFolder& f) {
            dvrtest::UseFolderAsOnlySlot(&drives_, f.path() + "\\");
            Restart();
            if (phase.framesBefore > 0) {
                ASSERT_TRUE(CopyFileA((baseDir + name).c_str(), f.File(name).c_str(), FALSE));
            }
            clock_.shown.clear();
            io_->calls = 0;
            io_->failedOp.clear();
        };
        int callsPerFrame = 0;
        {
            TempFolder f;
            prepare(f);
            ASSERT_EQ(Record(phase.framesBefore, 40), 1);
            callsPerFrame = io_->calls;
            Restart();  // closes the file before its folder goes
        }
        ASSERT_GT(callsPerFrame, 5) << phase.name;
        // Reopening a full block reads it frame by frame, the same call
        // two thousand times over: each call at the start and at the end
        // fails in turn, and the run of alike calls between them is sampled.
        const int edge = 64;
        for (int k = 1; k <= callsPerFrame; k += (k > edge && k <= callsPerFrame - edge) ? 37 : 1) {
            TempFolder f;
            prepare(f);
            io_->failAt = k;
            const int failed = Record(phase.framesBefore, 40);
            io_->failAt = 0;
            // A dropped frame is shown; a frame that got through despite the
            // failure did so into a fresh file (below).
            if (failed == 0) {
                EXPECT_FALSE(clock_.shown.empty()) << phase.name << " call " << k << ": the failure was silent";
            }
            clock_.ticks += kDVRRetryMs;  // past any retry pause
            ASSERT_EQ(Record(phase.framesBefore + 1, 41), 1) << phase.name << " call " << k;
            ASSERT_EQ(Record(phase.framesBefore + 2, 42), 1) << phase.name << " call " << k;

            std::vector<int64_t> want;
            for (int i = 0; i < phase.framesBefore; ++i) want.push_back(i);
            // The flush that ends the frame (its last call) comes after the
            // count: that frame is stored even though it is reported lost. A
            // new file's header flush comes before the frame.
            if (failed == 1 || (io_->failedOp == "flush" && k == callsPerFrame)) want.push_back(phase.framesBefore);
            want.push_back(phase.framesBefore + 1);
            want.push_back(phase.framesBefore + 2);
            // A reopening that failed may have set the file aside whole and
            // started the hour anew: the frames are then in the two files.
            // A reopening whose opening failed takes the file for held by
            // another program: the hour then goes on in another file of it.
            std::vector<int64_t> got = ReadBack(f.File("2024030115" "00Gate..1.Z360"));
            const std::vector<int64_t> current = ReadBack(f.File(name));
            got.insert(got.end(), current.begin(), current.end());
            const std::vector<int64_t> other = ReadBack(f.File("2024030115" "00Gate..alt2.Z360"));
            got.insert(got.end(), other.begin(), other.end());
            EXPECT_EQ(got, want) << phase.name << " call " << k << " (" << io_->failedOp << ")";
            Restart();
        }
        Restart();
    }
}

TEST_F(DvrFileTest, CutAndHostileFilesFailCleanly) {
    for (int i = 0; i < 1100; ++i) ASSERT_EQ(Record(i, 100 + i % 5), 1);
    const std::string good = HourPath("2024030115" "00");
    ReleaseDVRFileObject(view_->dvrFile);
    view_->dvrFile = nullptr;
    const std::vector<uint8_t> original = ReadAll(good);
    const int64_t block1 = At<int64_t>(original, 3036);
    const int64_t frame0 = At<int64_t>(original, 7124);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
        const char* message;            // extra status text of the open, or null
        std::vector<int> readable;      // frames that must read back
        std::vector<int> unreadable;    // frames whose read must fail
    };
    auto edit = [&](auto change) {
        std::vector<uint8_t> b = original;
        change(&b);
        return b;
    };
    auto cut = [&](size_t size) {
        std::vector<uint8_t> b = original;
        b.resize(size);
        return b;
    };
    const size_t lastFrameAt = static_cast<size_t>(At<int64_t>(original, block1 + 8 * (1099 - 1024)));
    std::vector<Case> cases = {
        {"whole", original, true, nullptr, {0, 1023, 1024, 1099}, {}},
        {"cut inside the last frame", cut(lastFrameAt + 30), true, nullptr, {0, 1098}, {1099}},
        {"cut inside block 1", cut(static_cast<size_t>(block1 + 4000)), true, nullptr, {0, 1023}, {1024, 1099}},
        {"cut inside the index", cut(5000), false, nullptr, {}, {}},
        {"cut inside the record", cut(1000), false, nullptr, {}, {}},
        {"cut inside the tag", cut(6), false, nullptr, {}, {}},
        {"empty file", {}, false, nullptr, {}, {}},
        {"bad tag", edit([](auto* b) { (*b)[0] = 'X'; }), false, "Bad DVR File !   ", {}, {}},
        {"tag without terminator", edit([](auto* b) { (*b)[9] = 'S'; }), false, "Bad DVR File !   ", {}, {}},
        {"padding after the tag", edit([](auto* b) { (*b)[10] = 1; (*b)[11] = 2; }), true, nullptr, {0}, {}},
        {"version", edit([](auto* b) { Put<int32_t>(b, 12, 257); }), false, "Unsupport DVR Version", {}, {}},
        {"no frames", edit([](auto* b) { Put<int32_t>(b, 16, 0); }), false, "DVR content is empty !", {}, {}},
        {"negative count", edit([](auto* b) { Put<int32_t>(b, 16, -5); }), false, "DVR content is empty !", {}, {}},
        {"count past the format", edit([](auto* b) { Put<int32_t>(b, 16, 0x7fffffff); }), false, nullptr, {}, {}},
        {"count past the file", edit([](auto* b) { Put<int32_t>(b, 16, 500000); }), false, nullptr, {}, {}},
        {"codec", edit([](auto* b) { std::memcpy(b->data() + 20, "XVID", 4); }), false,
         "Unknown Compression Type !", {}, {}},
        {"level one negative", edit([](auto* b) { Put<int64_t>(b, 3028, -1); }), true, nullptr, {1024}, {0, 5}},
        {"level one past the end", edit([&](auto* b) { Put<int64_t>(b, 3036, int64_t(b->size()) - 100); }), true,
         nullptr, {0}, {1024}},
        {"entry past the end", edit([](auto* b) { Put<int64_t>(b, 7124 + 8, int64_t(1) << 40); }), true, nullptr,
         {0, 2}, {1}},
        {"entry into the header", edit([](auto* b) { Put<int64_t>(b, 7124 + 8, 100); }), true, nullptr, {0}, {1}},
        {"frame size past the end", edit([&](auto* b) { Put<int32_t>(b, frame0, 0x7fffffff); }), true, nullptr,
         {1}, {0}},
        {"negative frame size", edit([&](auto* b) { Put<int32_t>(b, frame0, -24); }), true, nullptr, {1}, {0}},
        {"huge extra bytes", edit([&](auto* b) { Put<int32_t>(b, frame0 + 4, 0x40000000); }), true, nullptr, {1},
         {0}},
    };
    const std::string path = dir_ + "case.Z360";
    for (const Case& c : cases) {
        WriteAll(path, c.bytes);
        FakeSystem texts;
        ViewPtr player = NewView("Before");
        DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, &texts);
        const int opened = OpenDVRFileForReading(reader, path.c_str(), player.get());
        EXPECT_EQ(opened, c.opens ? 1 : 0) << c.name;
        std::vector<std::string> wantTexts;
        if (c.message) wantTexts.push_back(c.message);
        if (!c.opens) wantTexts.push_back("DVR file open failed, and closed !");
        std::vector<std::string> shown;
        for (const auto& s : texts.shown) {
            shown.push_back(s.text);
            EXPECT_EQ(s.line, -2) << c.name;
        }
        EXPECT_EQ(shown, wantTexts) << c.name;
        if (!c.opens) {
            EXPECT_EQ(reader->file, nullptr) << c.name;
            EXPECT_STREQ(player->record.location, "Before") << c.name << ": record replaced by a failed open";
        }
        for (int n : c.readable) {
            reader->currentIndex = -1;
            DVRFrameRead* r = ReadDVRFrameAt(reader, n);
            ASSERT_NE(r, nullptr) << c.name << " frame " << n;
            EXPECT_EQ(CheckedFrameIndex(r->lastFrameData, r->lastFrameSize), n) << c.name;
        }
        for (int n : c.unreadable) {
            reader->currentIndex = -1;
            EXPECT_EQ(ReadDVRFrameAt(reader, n), nullptr) << c.name << " frame " << n;
        }
        // No read asked for more room than a frame may take.
        EXPECT_LE(reader->frameBufferSize, 200000) << c.name;
        EXPECT_LE(reader->extraBufferSize, 10000) << c.name;
        ReleaseDVRFileObject(reader);
        EXPECT_EQ(ReadAll(path), c.bytes) << c.name << ": reading changed the file";
    }
}

TEST_F(DvrFileTest, OpeningAMissingFileKeepsTheOpenOne) {
    ASSERT_EQ(Record(0, 100), 1);
    const std::string good = view_->dvrFile->path;
    FakeSystem texts;
    ViewPtr player = NewView("");
    DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, &texts);
    ASSERT_EQ(OpenDVRFileForReading(reader, good.c_str(), player.get()), 1);
    EXPECT_STREQ(player->record.location, "Gate");
    EXPECT_EQ(player->record.user[0], 0);
    EXPECT_EQ(reader->now.hour, 15);
    EXPECT_EQ(OpenDVRFileForReading(reader, (dir_ + "missing.Z360").c_str(), player.get()), 0);
    ASSERT_EQ(texts.shown.size(), 1u);
    EXPECT_EQ(texts.shown[0].text, "DVR file open failed !");
    EXPECT_EQ(texts.shown[0].line, -1);
    EXPECT_NE(reader->file, nullptr);
    EXPECT_NE(ReadDVRFrameAt(reader, 0), nullptr);
    ReleaseDVRFileObject(reader);
}

TEST_F(DvrFileTest, RecordTextsFromAFileAreTerminated) {
    std::memset(view_->record.alias, 'A', sizeof view_->record.alias);
    std::memset(view_->record.eventLibrary, 'L', sizeof view_->record.eventLibrary);
    ASSERT_EQ(Record(0, 100), 1);
    std::vector<uint8_t> bytes = ReadAll(view_->dvrFile->path);
    std::memset(bytes.data() + 44 + offsetof(CameraRecord, location), 'X', 80);
    std::memset(bytes.data() + 44 + offsetof(CameraRecord, user), 'U', 20);
    const std::string path = dir_ + "texts.Z360";
    WriteAll(path, bytes);
    FakeSystem texts;
    ViewPtr player = NewView("");
    DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, &texts);
    ASSERT_EQ(OpenDVRFileForReading(reader, path.c_str(), player.get()), 1);
    EXPECT_EQ(std::strlen(player->record.location), 79u);
    EXPECT_EQ(std::strlen(player->record.alias), 79u);
    EXPECT_EQ(std::strlen(player->record.eventLibrary), 31u);
    EXPECT_EQ(player->record.user[0], 0);
    ReleaseDVRFileObject(reader);
}

TEST_F(DvrFileTest, ReadingSteps) {
    for (int i = 0; i < 10; ++i) {
        clock_.time = RecordTime{2024, 3, 5, 1, 15, 10, static_cast<uint16_t>(i), 0};
        ASSERT_EQ(Record(i, 50), 1);
    }
    FakeSystem texts;
    ViewPtr player = NewView("");
    DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, &texts);
    ASSERT_EQ(OpenDVRFileForReading(reader, view_->dvrFile->path, player.get()), 1);
    EXPECT_EQ(reader->currentIndex, -1);
    DVRFrameRead* r = ReadDVRFrameAt(reader, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lastFrameSize, 50);
    EXPECT_EQ(r->lastExtraSize, 0);
    EXPECT_EQ(r->lastFrameTime.second, 4);
    EXPECT_STREQ(player->dvrTimeText, "2024/03/01 15:10:04");
    EXPECT_EQ(reader->position, 5);
    // The frame already read: at once, nothing new.
    r = ReadDVRFrameAt(reader, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lastFrameSize, -1);
    reader->step = -5;
    ASSERT_NE(ReadDVRFrameAt(reader, 2), nullptr);
    EXPECT_EQ(reader->position, 0);
    reader->step = 5;
    ASSERT_NE(ReadDVRFrameAt(reader, 8), nullptr);
    EXPECT_EQ(reader->position, 9);
    EXPECT_EQ(ReadDVRFrameAt(reader, 10), nullptr);
    EXPECT_EQ(reader->position, 9);
    EXPECT_EQ(ReadDVRFrameAt(reader, -1), nullptr);
    EXPECT_EQ(ReadDVRFrameCount(reader), 10);
    ReleaseDVRFileObject(reader);
}

TEST_F(DvrFileTest, TheFrameThatWouldOverflowTheIndexIsNotWritten) {
    // A file one frame short of the limit, laid out as the writer lays it
    // out (empty frames, each only its header, so that it stays small): a
    // writer continues it only when its whole index leads to its end.
    const std::string path = HourPath("2024030115" "00");
    auto header = std::make_unique<DVRFileHeader>();
    BuildDVRFileHeader(clock_.time, view_->record, header.get());
    header->frameCount = kDVRMaxFrames - 1;
    const int64_t block511 = kDVRFirstFrameOffset + int64_t(511 * 1024) * 24 + 510 * kDVRBlockBytes;
    const int64_t next = block511 + kDVRBlockBytes + 1023 * 24;
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(header.get()),
                               reinterpret_cast<uint8_t*>(header.get()) + sizeof(DVRFileHeader));
    bytes.resize(size_t(next), 0);
    int64_t block = kDVRBlockZeroOffset, r = kDVRFirstFrameOffset;
    for (int32_t n = 0; n <= kDVRMaxFrames - 1; ++n) {
        Put<int64_t>(&bytes, size_t(block + 8 * (n & 1023)), r);  // the entry of frame n
        if (n == kDVRMaxFrames - 1) break;
        r += 24;  // frame n: a header of a frame of 0 bytes
        if ((n + 1) % 1024 == 0) {
            block = r;
            Put<int64_t>(&bytes, size_t(3028 + 8 * ((n + 1) >> 10)), block);
            r += kDVRBlockBytes;
        }
    }
    ASSERT_EQ(block, block511);
    ASSERT_EQ(r, next);
    WriteAll(path, bytes);

    ASSERT_EQ(Record(7, 64), 1);  // frame 524,287, the last one
    std::vector<uint8_t> file = ReadAll(path);
    EXPECT_EQ(At<int32_t>(file, 16), kDVRMaxFrames);
    EXPECT_EQ(At<int64_t>(file, 7124), 15316) << "frame 0's entry";
    EXPECT_EQ(At<int64_t>(file, 3028), 7124);
    EXPECT_EQ(static_cast<int64_t>(file.size()), next + 24 + 64);
    // The file is full: nothing more this hour, not after a restart either.
    EXPECT_EQ(Record(8, 64), 0);
    Restart();
    EXPECT_EQ(Record(9, 64), 0);
    EXPECT_EQ(ReadAll(path), file);
    // The next hour has a file of its own.
    clock_.Set(2024, 3, 1, 16, 0);
    EXPECT_EQ(Record(10, 64), 1);
    EXPECT_EQ(ReadBack(HourPath("2024030116" "00")), (std::vector<int64_t>{10}));

    FakeSystem texts;
    ViewPtr player = NewView("");
    DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, &texts);
    ASSERT_EQ(OpenDVRFileForReading(reader, path.c_str(), player.get()), 1);
    DVRFrameRead* last = ReadDVRFrameAt(reader, kDVRMaxFrames - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(CheckedFrameIndex(last->lastFrameData, last->lastFrameSize), 7);
    ReleaseDVRFileObject(reader);
}

TEST_F(DvrFileTest, DamagedFileOfTheHourIsSetAsideNotOverwritten) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> junk(20000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> cutHeader(9000, 0);
    std::memcpy(cutHeader.data(), "HALVORNIK\0\0\0\0\x01\0\0\x05\0\0\0MJPG", 24);
    std::vector<uint8_t> badIndex = cutHeader;
    badIndex.resize(16000);
    Put<int64_t>(&badIndex, 3028, 7124);
    Put<int64_t>(&badIndex, 7124 + 8 * 5, int64_t(1) << 40);  // next frame far outside
    const Case cases[] = {{"junk", junk}, {"cut header", cutHeader}, {"next entry outside", badIndex}, {"empty", {}}};
    const std::string path = HourPath("2024030115" "00");
    const std::string aside1 = HourPath("2024030115" "00", "Gate..1");
    const std::string aside2 = HourPath("2024030115" "00", "Gate..2");
    for (const Case& c : cases) {
        Restart();  // the previous file is closed
        for (const std::string& p : {path, aside1, aside2}) DeleteFileA(p.c_str());
        WriteAll(path, c.bytes);
        ASSERT_EQ(Record(1, 80), 1) << c.name;
        EXPECT_EQ(ReadAll(aside1), c.bytes) << c.name;
        EXPECT_EQ(ReadBack(path), (std::vector<int64_t>{1})) << c.name;
    }
    // A second damaged file of the same hour does not replace the first.
    const std::vector<uint8_t> first = ReadAll(aside1);
    Restart();
    WriteAll(path, junk);
    ASSERT_EQ(Record(2, 80), 1);
    EXPECT_EQ(ReadAll(aside1), first);
    EXPECT_EQ(ReadAll(aside2), junk);
}

// A restart continues a file whose index crosses block boundaries, with
// the count on a boundary and past it.
TEST_F(DvrFileTest, ReopeningContinuesAcrossBlockBoundaries) {
    const std::string path = HourPath("2024030115" "00");
    for (int total : {1024, 1030}) {
        SCOPED_TRACE(total);
        Restart();
        DeleteFileA(path.c_str());
        for (int i = 0; i < total; ++i) ASSERT_EQ(Record(i, 20 + i % 5), 1) << i;
        Restart();
        for (int i = total; i < total + 3; ++i) ASSERT_EQ(Record(i, 30), 1) << i;
        const std::vector<int64_t> frames = ReadBack(path);
        ASSERT_EQ(frames.size(), size_t(total + 3));
        for (int i = 0; i < total + 3; ++i) ASSERT_EQ(frames[i], i);
    }
    EXPECT_EQ(std::count(io_->modes.begin(), io_->modes.end(), "wb+x"), 2) << "one file per round, continued";
}

// Files whose header reads but whose index would make the writer overwrite
// frames, write index entries into frame data, or count frames that no
// player can show: set aside whole, and the hour starts a new file.
TEST_F(DvrFileTest, DamagedIndexOfTheHourIsSetAsideNotWrittenInto) {
    const std::string path = HourPath("2024030115" "00");
    const std::string aside = HourPath("2024030115" "00", "Gate..1");
    // A genuine file of `frames` frames, as bytes.
    auto genuine = [&](int frames) {
        Restart();
        DeleteFileA(path.c_str());
        for (int i = 0; i < frames; ++i) EXPECT_EQ(Record(i, 100 + i % 3), 1);
        Restart();
        return ReadAll(path);
    };
    struct Case {
        const char* name;
        int frames;
        void (*damage)(std::vector<uint8_t>*);
    };
    const Case cases[] = {
        {"next entry into frame 0", 5,
         [](std::vector<uint8_t>* b) { Put<int64_t>(b, 7124 + 8 * 5, 15316 + 40); }},
        {"next entry 16 bytes inside the last frame", 5,
         [](std::vector<uint8_t>* b) { Put<int64_t>(b, 7124 + 8 * 5, int64_t(b->size()) - 16); }},
        {"count beyond the frames", 5, [](std::vector<uint8_t>* b) { Put<int32_t>(b, 16, 9); }},
        {"a frame whose size runs over the frames after it", 5,
         [](std::vector<uint8_t>* b) {
             const int64_t frame2 = At<int64_t>(*b, 7124 + 8 * 2);
             Put<int32_t>(b, size_t(frame2), int32_t(int64_t(b->size()) - frame2 - 24));
         }},
        {"frame entry out of order", 5,
         [](std::vector<uint8_t>* b) { Put<int64_t>(b, 7124 + 8 * 3, At<int64_t>(*b, 7124 + 8 * 1)); }},
        {"block over the frame before it", 1030,
         [](std::vector<uint8_t>* b) { Put<int64_t>(b, 3028 + 8, At<int64_t>(*b, 3028 + 8) - 8); }},
        {"frame behind a block not right behind it", 1030, [](std::vector<uint8_t>* b) {
             const int64_t block = At<int64_t>(*b, 3028 + 8);
             Put<int64_t>(b, size_t(block), block + 8192 + 24);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = genuine(c.frames);
        ASSERT_FALSE(bytes.empty());
        c.damage(&bytes);
        DeleteFileA(aside.c_str());
        WriteAll(path, bytes);
        ASSERT_EQ(Record(7777, 90), 1);
        EXPECT_EQ(ReadAll(aside), bytes) << "set aside, unchanged";
        EXPECT_EQ(ReadBack(path), (std::vector<int64_t>{7777})) << "a new file for the hour";
        Restart();
    }
}

// Another view whose position text names the same file holds the hour's
// file: the second writer is not refused, it records into another file of
// that hour, and the first writer's file stays its own.
TEST_F(DvrFileTest, SecondWriterOfAFileRecordsIntoAnotherFileOfTheHour) {
    ASSERT_EQ(Record(0, 100), 1);
    FakeSystem otherClock;
    otherClock.time = clock_.time;
    ViewPtr other = NewView("Gate");
    other->dvrFile = CreateDVRFileObject(other.get(), nullptr, &otherClock);
    for (uint32_t i = 50; i < 53; ++i) {
        std::vector<uint8_t> f = Frame(i, 100);
        EXPECT_EQ(RecordDVRFrame(other.get(), f.data(), static_cast<int>(f.size())), 1) << i;
    }
    EXPECT_TRUE(otherClock.shown.empty()) << "nothing failed: " << otherClock.shown[0].text;
    ASSERT_EQ(Record(1, 100), 1);
    const std::string alt = HourPath("2024030115" "00", "Gate..alt2");
    EXPECT_EQ(std::string(other->dvrFile->path), alt);
    EXPECT_EQ(ReadBack(view_->dvrFile->path), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(ReadBack(alt), (std::vector<int64_t>{50, 51, 52}));
    ReleaseDVRFileObject(other->dvrFile);
}

// The hour's file held by another program: another process opened it for
// reading and shares it with readers only, as a copy or scan tool does.
// Frames keep reaching another file of that hour, which the recorded-file
// list holds and the player plays; the next hour has its usual name again,
// and the held file is left as it was. (A read-only file takes the same
// road, but Wine run by root lets such a file be opened for writing.)
TEST_F(DvrFileTest, HourFileHeldByAnotherProgramGoesOnInAnotherFileOfTheHour) {
    const std::string path = HourPath("2024030115" "00");
    const std::string alt = HourPath("2024030115" "00", "Gate..alt2");
    const std::string next = HourPath("2024030116" "00");
    ASSERT_EQ(Record(0, 100), 1);
    Restart();  // the capture starts again while the file is held
    const std::vector<uint8_t> held = ReadAll(path);
    auto holder = std::make_unique<FileHolder>(path);
    ASSERT_TRUE(holder->holding()) << "the holding process did not start";
    clock_.shown.clear();
    for (uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(Record(i, 100), 1) << i;
    EXPECT_EQ(std::string(view_->dvrFile->path), alt);
    EXPECT_TRUE(clock_.shown.empty());
    // Let go within the hour: the hour goes on where it went on.
    holder.reset();
    ASSERT_EQ(Record(4, 100), 1);
    clock_.Set(2024, 3, 1, 16, 0);
    ASSERT_EQ(Record(5, 100), 1);
    EXPECT_EQ(std::string(view_->dvrFile->path), next);
    Restart();

    EXPECT_EQ(ReadAll(path), held);
    EXPECT_EQ(ReadBack(path), (std::vector<int64_t>{0}));
    EXPECT_EQ(ReadBack(next), (std::vector<int64_t>{5}));
    // The list holds the other file of the hour; its path plays.
    GetDVRInfo();
    std::vector<std::string> names;
    std::vector<int64_t> played;
    for (DvrFileNode* n = DVRFileListHead()->next; n && n != DVRFileListTail(); n = n->next) {
        names.push_back(n->name);
        char full[MAX_PATH];
        if (std::string(n->name).find("..alt2") != std::string::npos && GetDVRFilePath(n, full, sizeof full))
            played = ReadBack(full);
    }
    FreeDVRInfo();
    EXPECT_EQ(names, (std::vector<std::string>{"202403011600Gate.Z360", "202403011500Gate.Z360",
                                               "202403011500Gate..alt2.Z360"}));
    EXPECT_EQ(played, (std::vector<int64_t>{1, 2, 3, 4}));
}

// Handles the test opens without sharing on files of the hour: no other
// opening of them works until the handles go.
class HeldByTheTest {
public:
    void Hold(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) handles_.push_back(h);
    }
    size_t count() const { return handles_.size(); }
    void LetGo() {
        for (HANDLE h : handles_) CloseHandle(h);
        handles_.clear();
    }
    ~HeldByTheTest() { LetGo(); }

private:
    std::vector<HANDLE> handles_;
};

// Every name of the hour held by other programs: the hour's own file by
// another process, "..alt2" to "..alt99" by handles opened without sharing.
// Recording stops with its text while they are held, and comes back with
// the first attempt after they are let go, into the hour's own file,
// which goes on from the frames it held; the other names' files are left
// as they are.
TEST_F(DvrFileTest, EveryNameOfTheHourHeldThenLetGoRecordingResumesInTheHoursOwnFile) {
    const std::string path = HourPath("2024030115" "00");
    ASSERT_EQ(Record(0, 100), 1);
    Restart();  // the capture starts again while every name is held
    auto holder = std::make_unique<FileHolder>(path);
    ASSERT_TRUE(holder->holding()) << "the holding process did not start";
    HeldByTheTest held;
    for (int n = 2; n <= kDVRMaxAltFiles; ++n) held.Hold(HourPath("2024030115" "00", ("Gate..alt" + std::to_string(n)).c_str()));
    ASSERT_EQ(held.count(), static_cast<size_t>(kDVRMaxAltFiles - 1));
    clock_.shown.clear();
    clock_.cleared = 0;
    for (uint32_t i = 1; i <= 3; ++i) {
        if (i > 1) clock_.ticks += kDVRRetryMs;
        EXPECT_EQ(Record(i, 100), 0) << i;
    }
    ASSERT_FALSE(clock_.shown.empty());
    EXPECT_EQ(clock_.shown[0].text, "#2553");
    EXPECT_EQ(clock_.shown.size(), 1u) << "the text is drawn once and stays";

    // Let go: the next attempt after the pause records into the hour's own
    // file.
    holder.reset();
    held.LetGo();
    EXPECT_EQ(Record(4, 100), 0) << "within the pause nothing is tried";
    clock_.ticks += kDVRRetryMs;
    ASSERT_EQ(Record(5, 100), 1);
    EXPECT_EQ(std::string(view_->dvrFile->path), path);
    EXPECT_EQ(clock_.cleared, 1) << "the text goes with the first recorded frame";
    ASSERT_EQ(Record(6, 100), 1);
    Restart();
    EXPECT_EQ(ReadBack(path), (std::vector<int64_t>{0, 5, 6}));
    for (int n : {2, 50, 99})
        EXPECT_EQ(ReadAll(HourPath("2024030115" "00", ("Gate..alt" + std::to_string(n)).c_str())).size(), 0u) << n;

    // The same with the hour's own file let go first and the other names
    // still held: it is tried again, not only the last name.
    for (int n = 2; n <= kDVRMaxAltFiles; ++n) held.Hold(HourPath("2024030115" "00", ("Gate..alt" + std::to_string(n)).c_str()));
    holder = std::make_unique<FileHolder>(path);
    ASSERT_TRUE(holder->holding());
    EXPECT_EQ(Record(7, 100), 0);
    clock_.ticks += kDVRRetryMs;
    holder.reset();
    ASSERT_EQ(Record(8, 100), 1);
    EXPECT_EQ(std::string(view_->dvrFile->path), path);
    held.LetGo();
    Restart();
    EXPECT_EQ(ReadBack(path), (std::vector<int64_t>{0, 5, 6, 8}));
}

// The hour's own file and "..alt2" to "..alt12" as the recorder makes them
// (each restart of the capture finds the names before held by other
// programs) are listed in the order of their frames, the hour's own file
// first and the others by number, never as text.
TEST_F(DvrFileTest, TheFilesOfAnHourAreListedInTheOrderOfTheirFrames) {
    ASSERT_EQ(Record(0, 100), 1);
    std::vector<std::string> names = {"202403011500Gate.Z360"};
    for (int k = 2; k <= 12; ++k) {
        Restart();  // the file recorded last is closed before it is held
        HeldByTheTest held;
        held.Hold(HourPath("2024030115" "00"));
        for (int n = 2; n < k; ++n) held.Hold(HourPath("2024030115" "00", ("Gate..alt" + std::to_string(n)).c_str()));
        ASSERT_EQ(held.count(), static_cast<size_t>(k - 1));
        clock_.Set(2024, 3, 1, 15, static_cast<uint16_t>(10 + k));
        ASSERT_EQ(Record(k, 100), 1) << k;
        names.push_back("202403011500Gate..alt" + std::to_string(k) + ".Z360");
        EXPECT_EQ(std::string(view_->dvrFile->path), dir_ + names.back());
        Restart();
    }
    clock_.Set(2024, 3, 1, 16, 5);
    ASSERT_EQ(Record(100, 100), 1);
    Restart();
    GetDVRInfo();
    std::vector<std::string> listed;
    for (DvrFileNode* n = DVRFileListHead()->next; n && n != DVRFileListTail(); n = n->next) listed.push_back(n->name);
    const DvrFileNode* first = DefaultDVRFileNode();
    const std::string shownFirst = first ? first->name : "";
    FreeDVRInfo();
    names.insert(names.begin(), "202403011600Gate.Z360");
    EXPECT_EQ(listed, names);
    EXPECT_EQ(shownFirst, "202403011600Gate.Z360");
    for (int k = 2; k <= 12; ++k)
        EXPECT_EQ(ReadBack(HourPath("2024030115" "00", ("Gate..alt" + std::to_string(k)).c_str())),
                  (std::vector<int64_t>{k}));
}

// After a failed frame the writer reopens the file it held with what it
// learnt of it: the same file calls at frame 90,000 as at frame 10, and no
// frame is lost but the failed one.
TEST_F(DvrFileTest, ReopeningAfterAFailedFrameCostsTheSameAtAnyLength) {
    const std::string path = HourPath("2024030115" "00");
    std::vector<int> reopenCalls;
    for (int32_t frames : {10, 90000}) {
        SCOPED_TRACE(frames);
        Restart();
        DeleteFileA(path.c_str());
        ASSERT_TRUE(dvrtest::MakeHourFile(path, frames, clock_.time, view_->record,
                                          [](uint32_t n) { return Frame(n, 16); }));
        ASSERT_EQ(Record(frames, 40), 1);  // a restart reads the whole index once
        io_->failWrites = true;
        EXPECT_EQ(Record(frames + 1, 40), 0);
        io_->failWrites = false;
        const int before = io_->calls;
        ASSERT_EQ(Record(frames + 2, 40), 1) << "the next frame reopens the file at once";
        reopenCalls.push_back(io_->calls - before);
        ASSERT_EQ(Record(frames + 3, 40), 1);
        Restart();

        FakeSystem quiet;
        ViewPtr player = NewView("");
        DVRFileObject* reader = CreateDVRFileObject(player.get(), nullptr, &quiet);
        ASSERT_EQ(OpenDVRFileForReading(reader, path.c_str(), player.get()), 1);
        EXPECT_EQ(reader->frameCount, frames + 3);
        std::vector<int64_t> tail;
        for (int32_t n = frames - 2; n < reader->frameCount; ++n) {
            DVRFrameRead* r = ReadDVRFrameAt(reader, n);
            tail.push_back(r ? CheckedFrameIndex(r->lastFrameData, r->lastFrameSize) : -1);
        }
        EXPECT_EQ(tail, (std::vector<int64_t>{frames - 2, frames - 1, frames, frames + 2, frames + 3}));
        ReleaseDVRFileObject(reader);
    }
    ASSERT_EQ(reopenCalls.size(), 2u);
    EXPECT_EQ(reopenCalls[1], reopenCalls[0]) << "reopening at frame 90,000 against frame 10";
    EXPECT_LT(reopenCalls[1], 40);
}

// A failure that lasts (a full disk): its text is shown once and stays
// until frames are recorded again; after two failed frames in a row the
// file is tried again only after the retry pause, so the capture thread
// spends nothing on it meanwhile.
TEST_F(DvrFileTest, ALastingWriteFailureIsShownOnceAndPaced) {
    ASSERT_EQ(Record(0, 100), 1);
    EXPECT_EQ(clock_.cleared, 1) << "a text an earlier capture left goes with the first frame";
    io_->failWrites = true;
    io_->failError = ERROR_DISK_FULL;
    EXPECT_EQ(Record(1, 100), 0);
    EXPECT_EQ(Record(2, 100), 0);  // reopened at once, and failed again
    const int calls = io_->calls;
    for (uint32_t i = 3; i < 40; ++i) EXPECT_EQ(Record(i, 100), 0);
    EXPECT_EQ(io_->calls, calls) << "within the pause no file call is made";
    clock_.ticks += kDVRRetryMs;
    EXPECT_EQ(Record(40, 100), 0);
    EXPECT_GT(io_->calls, calls);
    const auto texts = std::count_if(clock_.shown.begin(), clock_.shown.end(),
                                     [](const dvrtest::ShownText& t) { return t.text == "#2554" && t.line == 0; });
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(clock_.shown.size(), 1u);
    EXPECT_EQ(clock_.cleared, 1) << "the text stays while the failure lasts";
    // With the file and what the system said.
    ASSERT_EQ(clock_.told.size(), 1u);
    EXPECT_EQ(clock_.told[0].path, HourPath("2024030115" "00"));
    EXPECT_EQ(clock_.told[0].error, static_cast<uint32_t>(ERROR_DISK_FULL));
    EXPECT_FALSE(clock_.told[0].reported) << "a capture thread never waits on a message box";

    io_->failWrites = false;
    EXPECT_EQ(Record(41, 100), 0) << "still within the pause";
    clock_.ticks += kDVRRetryMs;
    ASSERT_EQ(Record(42, 100), 1);
    EXPECT_EQ(clock_.cleared, 2) << "recording resumed: the text goes";
    EXPECT_EQ(ReadBack(view_->dvrFile->path), (std::vector<int64_t>{0, 42}));
}

TEST_F(DvrFileTest, CreationFailureIsShownAndPaced) {
    SetDVRNetworkStorage(1, (dir_ + "missing\\").c_str());
    ScanDVRDrives();
    EXPECT_EQ(Record(0, 100), 0);
    ASSERT_EQ(clock_.shown.size(), 1u);
    EXPECT_EQ(clock_.shown[0].text, "#2553");
    // The file that could not be made, and what the system said of it.
    ASSERT_EQ(clock_.told.size(), 1u);
    EXPECT_EQ(clock_.told[0].path, dir_ + "missing\\2024030115" "00Gate.Z360");
    EXPECT_EQ(clock_.told[0].error, static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(clock_.told[0].reported) << "a capture thread never waits on a message box";
    const int opens = io_->opens;
    EXPECT_EQ(Record(1, 100), 0);  // within the pause: not tried again
    EXPECT_EQ(io_->opens, opens);
    clock_.ticks += kDVRRetryMs;
    EXPECT_EQ(Record(2, 100), 0);
    EXPECT_EQ(io_->opens, opens + 1);
    // The folder appears: recording starts with the next attempt.
    CreateDirectoryA((dir_ + "missing\\").c_str(), nullptr);
    clock_.ticks += kDVRRetryMs;
    EXPECT_EQ(Record(3, 100), 1);
    EXPECT_EQ(ReadBack(dir_ + "missing\\2024030115" "00Gate.Z360"), (std::vector<int64_t>{3}));
}

TEST_F(DvrFileTest, NoSlotMeansNoRecording) {
    SetDVRNetworkStorage(0, "");
    ScanDVRDrives();  // no drives at all
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    EXPECT_EQ(Record(0, 100), 0);
    ASSERT_EQ(clock_.shown.size(), 1u);
    EXPECT_EQ(clock_.shown[0].text, "#2553");
    EXPECT_EQ(GetFileAttributesA((std::string(cwd) + "\\2024030115" "00Gate.Z360").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DvrFileTest, PositionTextCannotLeaveTheFolder) {
    std::strcpy(view_->record.location, "..\\..\\evil/x:y");
    ASSERT_EQ(Record(0, 100), 1);
    EXPECT_EQ(std::string(view_->dvrFile->path), HourPath("2024030115" "00", "______evil_x_y"));
    EXPECT_EQ(ReadBack(view_->dvrFile->path), (std::vector<int64_t>{0}));
}

TEST_F(DvrFileTest, SettingsBlockCarriesTheLastRecordWithoutAccount) {
    ASSERT_EQ(Record(0, 100), 1);
    view_->record.lensType = 7;
    view_->record.viewMode360 = 4;
    SaveDVRSettingsBlock(view_.get());
    const std::vector<uint8_t> file = ReadAll(view_->dvrFile->path);
    CameraRecord stored;
    std::memcpy(&stored, file.data() + 44, sizeof stored);
    EXPECT_EQ(stored.lensType, 7);
    EXPECT_EQ(stored.viewMode360, 4);
    EXPECT_EQ(std::string(stored.user, 20), std::string(20, '\0'));
    EXPECT_EQ(std::string(stored.password, 20), std::string(20, '\0'));
    EXPECT_EQ(At<int32_t>(file, 16), 1);
    SaveDVRSettingsBlock(nullptr);  // nothing to do
}

// The hour's file made by another writer after this one looked for it (a
// second program recording the camera, a restart within the hour): it is
// continued from the frames it holds, never made anew and emptied.
TEST_F(DvrFileTest, AnHourFileMadeAfterTheWriterLookedIsContinuedNotEmptied) {
    const std::string path = HourPath("2024030115" "00");
    ASSERT_EQ(Record(0, 100), 1);
    ASSERT_EQ(Record(1, 100), 1);
    Restart();
    clock_.madeAfterTheLook = path;
    ASSERT_EQ(Record(2, 100), 1);
    Restart();
    EXPECT_EQ(ReadBack(path), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_TRUE(clock_.told.empty());
}

// A settings block that cannot be written (the seek, the write or the
// flush fails: a drive gone) is told at once, with the file and what the
// system said; one that is written is told nothing.
TEST_F(DvrFileTest, ASettingsBlockThatCannotBeWrittenIsToldWithItsFileAndWhy) {
    ASSERT_EQ(Record(0, 100), 1);
    const std::string path = view_->dvrFile->path;
    view_->record.lensType = 7;
    const struct {
        int call;  // counted from the block's first file call
        const char* op;
    } cases[] = {{1, "seek64"}, {2, "write"}, {3, "flush"}};
    io_->failError = ERROR_NOT_READY;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        clock_.told.clear();
        io_->failedOp.clear();
        io_->failAt = io_->calls + c.call;
        EXPECT_EQ(SaveDVRSettingsBlock(view_.get()), 0);
        EXPECT_EQ(io_->failedOp, c.op);
        ASSERT_EQ(clock_.told.size(), 1u);
        EXPECT_EQ(clock_.told[0].textId, kDVRTextCannotWrite);
        EXPECT_EQ(clock_.told[0].path, path);
        EXPECT_EQ(clock_.told[0].error, static_cast<uint32_t>(ERROR_NOT_READY));
        EXPECT_TRUE(clock_.told[0].reported);
    }
    io_->failAt = 0;
    clock_.told.clear();
    EXPECT_EQ(SaveDVRSettingsBlock(view_.get()), 1);
    EXPECT_TRUE(clock_.told.empty());
    CameraRecord stored;
    std::memcpy(&stored, ReadAll(path).data() + 44, sizeof stored);
    EXPECT_EQ(stored.lensType, 7);
}

TEST_F(DvrFileTest, NothingToRecord) {
    EXPECT_EQ(RecordDVRFrame(nullptr, nullptr, 0), 0);
    uint8_t b[4] = {};
    EXPECT_EQ(RecordDVRFrame(view_.get(), b, 0), 0);
    EXPECT_EQ(RecordDVRFrame(view_.get(), nullptr, 4), 0);
    DVRFileObject* keep = view_->dvrFile;
    view_->dvrFile = nullptr;
    EXPECT_EQ(RecordDVRFrame(view_.get(), b, 4), 0);
    view_->dvrFile = keep;
    EXPECT_EQ(io_->opens, 0);
}

}  // namespace
