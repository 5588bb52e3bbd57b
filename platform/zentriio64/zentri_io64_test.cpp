// The file library as its callers use it: whole-item counts, 64-bit offsets
// past 4 GB, one writer beside concurrent readers.
#include "platform/zentriio64/zentri_io64.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

class ZentriIO64Test : public ::testing::Test {
protected:
    zentri_test::TempFolder folder_;
    const std::string path_ = folder_.File("stream.bin");
};

TEST_F(ZentriIO64Test, ModesOpenCreateOrRefuse) {
    struct Case {
        const char* mode;
        bool fileExists;
        bool opens;
    } const cases[] = {
        {"rb", false, false},  {"rb+", false, false}, {"wb+", false, true}, {"wb", false, true},
        {"rb", true, true},    {"rb+", true, true},   {"r", true, true},    {"ab", true, false},
        {"rt", true, false},   {"", true, false},     {"rb++", true, false}, {"wb+x", false, true},
        {"wbx", false, true},  {"wb+x", true, false}, {"wx", true, false},   {"rbx", true, false},
        {"rb+x", true, false}, {"wb+xx", false, false},
    };
    for (const Case& c : cases) {
        DeleteFileA(path_.c_str());
        if (c.fileExists) {
            ZentriIOStream* s = ZentriIO64.fopen(path_.c_str(), "wb");
            ASSERT_NE(s, nullptr);
            ZentriIO64.fclose(s);
        }
        ZentriIOStream* s = ZentriIO64.fopen(path_.c_str(), c.mode);
        EXPECT_EQ(s != nullptr, c.opens) << c.mode << " exists=" << c.fileExists;
        if (s) ZentriIO64.fclose(s);
    }
    EXPECT_EQ(ZentriIO64.fopen(path_.c_str(), nullptr), nullptr);
}

// A file made only where there is none leaves one that is there as it was,
// and says so as the system does.
TEST_F(ZentriIO64Test, AnExclusiveCreationLeavesAFileThatIsThere) {
    ZentriIOStream* s = ZentriIO64.fopen(path_.c_str(), "wb+x");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(ZentriIO64.fwrite("first", 5, 1, s), 1u);
    ZentriIO64.fclose(s);
    SetLastError(0);
    EXPECT_EQ(ZentriIO64.fopen(path_.c_str(), "wb+x"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    ZentriIOStream* r = ZentriIO64.fopen(path_.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    char back[8] = {};
    EXPECT_EQ(ZentriIO64.fread(back, 1, sizeof back, r), 5u);
    EXPECT_STREQ(back, "first");
    ZentriIO64.fclose(r);
}

// fflush holds nothing back: what was written is what another reader of
// the file reads at once, before the writer closes it (the player reads a
// recording while it is written). A read-only stream has nothing to flush.
TEST_F(ZentriIO64Test, FlushedBytesAreReadByAnotherReaderAtOnce) {
    ZentriIOStream* w = ZentriIO64.fopen(path_.c_str(), "wb");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(ZentriIO64.fwrite("0123456789", 10, 1, w), 1u);
    EXPECT_EQ(ZentriIO64.fflush(w), 0);
    ZentriIOStream* r = ZentriIO64.fopen(path_.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    char back[10] = {};
    EXPECT_EQ(ZentriIO64.fread(back, 1, sizeof back, r), sizeof back);
    EXPECT_EQ(std::string(back, sizeof back), "0123456789");
    EXPECT_EQ(ZentriIO64.fflush(r), 0);
    ZentriIO64.fclose(r);
    ZentriIO64.fclose(w);
}

TEST_F(ZentriIO64Test, WholeItemsAndShortReads) {
    ZentriIOStream* s = ZentriIO64.fopen(path_.c_str(), "wb+");
    ASSERT_NE(s, nullptr);
    const char data[] = "0123456789";  // 10 bytes
    EXPECT_EQ(ZentriIO64.fwrite(data, 10, 1, s), 1u);
    EXPECT_EQ(ZentriIO64._ftelli64(s), 10);
    ASSERT_EQ(ZentriIO64.fseek(s, 0, 0), 0);
    char buf[16] = {};
    EXPECT_EQ(ZentriIO64.fread(buf, 4, 3, s), 2u);  // 10 bytes hold two whole 4-byte items
    EXPECT_EQ(std::memcmp(buf, data, 10), 0);
    ASSERT_EQ(ZentriIO64.fseek(s, 7, 0), 0);
    EXPECT_EQ(ZentriIO64.fread(buf, 1, 16, s), 3u);
    EXPECT_EQ(ZentriIO64.fread(buf, 1, 1, s), 0u);  // at the end
    ASSERT_EQ(ZentriIO64.fseek(s, -3, 2), 0);
    EXPECT_EQ(ZentriIO64._ftelli64(s), 7);
    EXPECT_NE(ZentriIO64.fseek(s, -11, 2), 0);       // before the start
    EXPECT_EQ(ZentriIO64._ftelli64(s), 7);           // unchanged by the failed seek
    EXPECT_NE(ZentriIO64.fseek(s, 0, 3), 0);         // no such origin
    EXPECT_EQ(ZentriIO64.fflush(s), 0);
    ZentriIO64.fclose(s);

    ZentriIOStream* r = ZentriIO64.fopen(path_.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ZentriIO64.fwrite(data, 1, 1, r), 0u);  // read-only stream
    ZentriIO64.fclose(r);
}

TEST_F(ZentriIO64Test, OffsetsBeyondFourGigabytes) {
    ZentriIOStream* s = ZentriIO64.fopen(path_.c_str(), "wb+");
    ASSERT_NE(s, nullptr);
    const int64_t farOffset = (int64_t{5} << 30) + 12345;
    const uint64_t marker = 0x1122334455667788ull;
    ASSERT_EQ(ZentriIO64._fseeki64(s, farOffset, 0), 0);
    ASSERT_EQ(ZentriIO64.fwrite(&marker, sizeof marker, 1, s), 1u);
    EXPECT_EQ(ZentriIO64._ftelli64(s), farOffset + 8);
    ZentriIO64.fclose(s);

    ZentriIOStream* r = ZentriIO64.fopen(path_.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(ZentriIO64._fseeki64(r, 0, 2), 0);
    EXPECT_EQ(ZentriIO64._ftelli64(r), farOffset + 8);
    ASSERT_EQ(ZentriIO64._fseeki64(r, farOffset, 0), 0);
    uint64_t back = 0;
    ASSERT_EQ(ZentriIO64.fread(&back, sizeof back, 1, r), 1u);
    EXPECT_EQ(back, marker);
    ZentriIO64.fclose(r);
}

TEST_F(ZentriIO64Test, OneWriterBesideReaders) {
    ZentriIOStream* w = ZentriIO64.fopen(path_.c_str(), "wb+");
    ASSERT_NE(w, nullptr);
    ZentriIOStream* r1 = ZentriIO64.fopen(path_.c_str(), "rb");
    ZentriIOStream* r2 = ZentriIO64.fopen(path_.c_str(), "rb");
    ASSERT_NE(r1, nullptr);
    ASSERT_NE(r2, nullptr);
    // A second writer on the same file is refused, in either mode.
    EXPECT_EQ(ZentriIO64.fopen(path_.c_str(), "rb+"), nullptr);
    EXPECT_EQ(ZentriIO64.fopen(path_.c_str(), "wb+"), nullptr);

    // What the writer wrote is there for a reader at once, without a flush.
    for (int32_t i = 1; i <= 100; ++i) {
        ASSERT_EQ(ZentriIO64.fseek(w, 16, 0), 0);
        ASSERT_EQ(ZentriIO64.fwrite(&i, 4, 1, w), 1u);
        int32_t seen = 0;
        ASSERT_EQ(ZentriIO64.fseek(r1, 16, 0), 0);
        ASSERT_EQ(ZentriIO64.fread(&seen, 4, 1, r1), 1u);
        ASSERT_EQ(seen, i);
    }
    ZentriIO64.fclose(w);
    // With the writer gone a reader can be joined by a new writer.
    ZentriIOStream* w2 = ZentriIO64.fopen(path_.c_str(), "rb+");
    EXPECT_NE(w2, nullptr);
    if (w2) ZentriIO64.fclose(w2);
    ZentriIO64.fclose(r1);
    ZentriIO64.fclose(r2);
}

TEST_F(ZentriIO64Test, NullStreamsFail) {
    char b[4];
    EXPECT_EQ(ZentriIO64.fread(b, 1, 4, nullptr), 0u);
    EXPECT_EQ(ZentriIO64.fwrite(b, 1, 4, nullptr), 0u);
    EXPECT_NE(ZentriIO64.fseek(nullptr, 0, 0), 0);
    EXPECT_NE(ZentriIO64._fseeki64(nullptr, 0, 0), 0);
    EXPECT_EQ(ZentriIO64._ftelli64(nullptr), -1);
    EXPECT_NE(ZentriIO64.fflush(nullptr), 0);
    EXPECT_NE(ZentriIO64.fclose(nullptr), 0);
}

}  // namespace
