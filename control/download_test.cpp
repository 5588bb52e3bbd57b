// Downloads from the loopback file server: the caps, the geometric growth,
// failed replies and silent servers.
#include "control/download.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/control_ids.h"
#include "tests/support/temp_folder.h"

namespace {

// The made-up bodies of the file server: byte i of every 64 KiB block.
unsigned char PatternByte(size_t i) {
    const size_t j = i % 65536;
    return static_cast<unsigned char>(j * 131 + (j >> 9));
}

std::string ServerUrl(const std::string& path) {
    const char* state = std::getenv("ZENTRI_FILE_SERVER");
    if (!state) return {};
    const auto bytes = zentri_test::ReadWholeFile(std::string(state) + "/port");
    const int port = std::atoi(std::string(bytes.begin(), bytes.end()).c_str());
    if (port <= 0) return {};
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

struct Download {
    int result = -1;
    unsigned char* data = nullptr;
    size_t length = 12345;
    ~Download() { delete[] data; }
};

void Fetch(const std::string& path, size_t cap, Download* d) {
    const std::string url = ServerUrl(path);
    ASSERT_FALSE(url.empty()) << "the file server is not running";
    d->result = DownloadToMemory(url.c_str(), 80, cap, &d->data, &d->length);
}

void ExpectPattern(const Download& d, size_t size) {
    ASSERT_EQ(d.result, 1);
    ASSERT_EQ(d.length, size);
    ASSERT_TRUE(d.data);
    for (size_t i = 0; i < size; ++i)
        if (d.data[i] != PatternByte(i)) FAIL() << "byte " << i;
}

void ExpectFailure(const Download& d) {
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.data, nullptr);
    EXPECT_EQ(d.length, 0u);
}

// A camera file is at most 4000 bytes; so is its body with or without a
// declared length.
TEST(Download, CameraFileCap) {
    for (const char* kind : {"/gen/", "/gen-nolength/"}) {
        for (size_t size : {size_t{0}, size_t{1}, size_t{2000}, size_t{2984}, size_t{4000}}) {
            Download d;
            Fetch(kind + std::to_string(size), kCameraFileCap, &d);
            SCOPED_TRACE(std::string(kind) + std::to_string(size));
            ExpectPattern(d, size);
        }
        Download over;
        Fetch(kind + std::string("4001"), kCameraFileCap, &over);
        ExpectFailure(over);
    }
}

// A body is taken as long as its declared length; one without a length is
// cut off at the cap.
TEST(Download, UnderstatedLengthStillCapped) {
    Download d;
    Fetch("/gen-lie/9000/100", kCameraFileCap, &d);
    ExpectPattern(d, 100);
    Download big;
    Fetch("/gen-nolength/300000", 100000, &big);
    ExpectFailure(big);
}

TEST(Download, LargeSnapshot) {
    Download d;
    Fetch("/gen/12000001", kSnapshotCap, &d);
    ExpectPattern(d, 12000001);
    Download exact;
    Fetch("/gen-nolength/3000000", 3000000, &exact);
    ExpectPattern(exact, 3000000);
    Download over;
    Fetch("/gen-nolength/3000001", 3000000, &over);
    ExpectFailure(over);
}

TEST(Download, FailedRepliesFail) {
    for (const char* path : {"/status/404", "/status/500", "/status/302", "/no/such/file.cctv"}) {
        Download d;
        Fetch(path, kCameraFileCap, &d);
        SCOPED_TRACE(path);
        ExpectFailure(d);
    }
    // Nobody listens on port 1 of the loopback.
    Download refused;
    refused.result = DownloadToMemory("http://127.0.0.1:1/c.cctv", 80, kCameraFileCap, &refused.data, &refused.length);
    ExpectFailure(refused);
    Download bad;
    bad.result = DownloadToMemory("not a url", 80, kCameraFileCap, &bad.data, &bad.length);
    ExpectFailure(bad);
}

// The buffer at least doubles and never passes the cap by more than a byte,
// so a 50 MB snapshot takes a handful of reallocations, not thousands.
TEST(Download, CapacityGrowsGeometrically) {
    EXPECT_EQ(NextDownloadCapacity(0, kCameraFileCap), 4001u);
    EXPECT_EQ(NextDownloadCapacity(0, kSnapshotCap), 4096u);
    EXPECT_EQ(NextDownloadCapacity(4096, kSnapshotCap), 8192u);
    EXPECT_EQ(NextDownloadCapacity(40000000, kSnapshotCap), kSnapshotCap + 1);
    EXPECT_EQ(NextDownloadCapacity(kSnapshotCap + 1, kSnapshotCap), kSnapshotCap + 1);
    EXPECT_EQ(NextDownloadCapacity(static_cast<size_t>(-1) / 2 + 1, static_cast<size_t>(-2)),
              static_cast<size_t>(-1));
    int steps = 0;
    for (size_t c = NextDownloadCapacity(0, kSnapshotCap); c <= kSnapshotCap; c = NextDownloadCapacity(c, kSnapshotCap))
        ++steps;
    EXPECT_LE(steps, 15);
}

}  // namespace
