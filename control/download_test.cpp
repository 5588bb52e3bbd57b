// Downloads from the loopback file server: the caps, the geometric growth,
// failed replies, silent servers and redirects.
#include "control/download.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/control_ids.h"
#include "control/page_location.h"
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
    DownloadFailure why = DownloadFailure::None;
    std::vector<std::string> judged;  // every address the judge was asked about
    ~Download() { delete[] data; }
};

void Fetch(const std::string& path, size_t cap, Download* d, bool judge = false) {
    const std::string url = ServerUrl(path);
    ASSERT_FALSE(url.empty()) << "the file server is not running";
    DownloadJudge trusted;
    if (judge)
        trusted = [d](const std::string& address) {
            d->judged.push_back(address);
            return IsTrustedPage(ClassifyAddress(address, {}));
        };
    d->result = DownloadToMemory(url.c_str(), 80, cap, &d->data, &d->length, trusted, &d->why);
}

// A URL as a query value.
std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

void ExpectPattern(const Download& d, size_t size) {
    ASSERT_EQ(d.result, 1) << "failure " << static_cast<int>(d.why);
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

// WinINet follows no redirect by itself: every status that redirects is
// followed here, relative or absolute, five times in a row at most, and
// never to another scheme.
TEST(Download, RedirectsFollowedAtMostFiveTimes) {
    for (int code : {301, 302, 303, 307, 308}) {
        Download d;
        Fetch("/redirect/" + std::to_string(code) + "?to=/gen/100", kCameraFileCap, &d);
        SCOPED_TRACE(code);
        ExpectPattern(d, 100);
    }
    Download absolute;
    Fetch("/redirect/302?to=" + Escaped(ServerUrl("/gen/50")), kCameraFileCap, &absolute);
    ExpectPattern(absolute, 50);
    Download five;
    Fetch("/hops/5", kCameraFileCap, &five);
    ExpectPattern(five, 16);
    Download six;
    Fetch("/hops/6", kCameraFileCap, &six);
    ExpectFailure(six);
    EXPECT_EQ(six.why, DownloadFailure::BadRedirect);
    for (const char* target : {"file:///C:/windows/win.ini", "file://server/share/c.cctv", "ftp://127.0.0.1/c.cctv",
                               "C:\\windows\\win.ini", ""}) {
        Download d;
        Fetch("/redirect/302?to=" + Escaped(target), kCameraFileCap, &d);
        SCOPED_TRACE(target);
        ExpectFailure(d);
        EXPECT_EQ(d.why, DownloadFailure::BadRedirect);
    }
}

// With a judge, every address is judged before it is asked for, the first
// as every redirect's target: a trusted address that redirects to an
// untrusted one gives nothing.
TEST(Download, RedirectTargetsJudgedByTheSameRules) {
    Download trusted;
    Fetch("/redirect/302?to=" + Escaped(ServerUrl("/gen/10")), kCameraFileCap, &trusted, true);
    ExpectPattern(trusted, 10);
    EXPECT_EQ(trusted.judged, (std::vector<std::string>{ServerUrl("/redirect/302?to=" + Escaped(ServerUrl("/gen/10"))),
                                                         ServerUrl("/gen/10")}));
    for (const char* target : {"http://0x8080808/c.cctv", "http://134744072/c.cctv", "http://8.8.8.8./c.cctv",
                               "http://nvr./c.cctv", "http://[::ffff:8.8.8.8]/c.cctv", "https://www.example.com/c.cctv",
                               "http://evil.example%2Ecom/c.cctv"}) {
        Download d;
        Fetch("/redirect/302?to=" + Escaped(target), kCameraFileCap, &d, true);
        SCOPED_TRACE(target);
        ExpectFailure(d);
        EXPECT_EQ(d.why, DownloadFailure::RedirectRefused);
        ASSERT_EQ(d.judged.size(), 2u);
        EXPECT_EQ(d.judged[1], target);
    }
    // An untrusted first address is never asked for.
    DownloadJudge never = [](const std::string&) { return false; };
    Download refused;
    refused.result = DownloadToMemory(ServerUrl("/gen/10").c_str(), 80, kCameraFileCap, &refused.data,
                                      &refused.length, never, &refused.why);
    ExpectFailure(refused);
    EXPECT_EQ(refused.why, DownloadFailure::Refused);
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
