// The address an RTSP stream is opened with, and the trace's masking of
// accounts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/capture/camera_requests.h"
#include "core/rtsp/debug_trace.h"
#include "core/rtsp/rtsp_url.h"
#include "core/view/camera_record.h"

namespace {

std::string OpenUrl(const char* url, const char* address, const char* user, const char* password,
                    size_t size = 256) {
    char out[256] = {};
    const size_t n = BuildRtspOpenUrl(url, address, user, password, out, size);
    EXPECT_EQ(n, std::strlen(out)) << url;
    return out;
}

TEST(RtspOpenUrl, TheHostBecomesItsAddressAndTheAccountIsPercentEncoded) {
    struct Case {
        const char* url;
        const char* address;
        const char* user;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        {"rtsp://cam.local:554/h264", "10.0.0.5", "", "", "rtsp://10.0.0.5:554/h264"},
        {"rtsp://cam.local/live.sdp", "10.0.0.5", "", "", "rtsp://10.0.0.5/live.sdp"},
        {"rtsp://cam.local", "10.0.0.5", "", "", "rtsp://10.0.0.5"},
        {"rtsp://127.0.0.1:8554/jpeg", "127.0.0.1", "admin", "p@ss:w/rd", "rtsp://admin:p%40ss%3Aw%2Frd@127.0.0.1:8554/jpeg"},
        {"rtsp://cam:554/a?b=c", "1.2.3.4", "u s", "%", "rtsp://u%20s:%25@1.2.3.4:554/a?b=c"},
        {"rtsp://cam", "1.2.3.4", "viewer", "", "rtsp://viewer:@1.2.3.4"},
        // An account written into the address stays, unless the record has one.
        {"RTSP://old:secret@cam/x", "1.2.3.4", "", "", "rtsp://old:secret@1.2.3.4/x"},
        {"rtsp://old:secret@cam/x", "1.2.3.4", "new", "pw", "rtsp://new:pw@1.2.3.4/x"},
        // Not an RTSP address, or none with a host: nothing to open.
        {"http://cam/x", "1.2.3.4", "", "", ""},
        {"rtsp:///x", "1.2.3.4", "", "", ""},
        {"rtsp://:554/x", "1.2.3.4", "", "", ""},
        {"rtsp://cam/x", "", "", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenUrl(c.url, c.address, c.user, c.password), c.expected) << c.url;
    // Too small for the result: nothing, not a part.
    EXPECT_EQ(OpenUrl("rtsp://cam.local:554/h264", "10.0.0.5", "", "", 20), "");
    EXPECT_EQ(OpenUrl("rtsp://cam.local:554/h264", "10.0.0.5", "", "", 25), "rtsp://10.0.0.5:554/h264");
}

// The types whose address carries the record's host with port and path
// ("rtsp://%s") and one with a port of its own.
TEST(RtspOpenUrl, TheRecordsAddressNamesItsHost) {
    CameraRecord r{};
    r.cameraType = 300;
    std::strcpy(r.host, "127.0.0.1:8554/h264");
    char url[512] = {};
    ASSERT_TRUE(BuildRtspUrlText(r, url, sizeof url));
    std::string_view host;
    ASSERT_TRUE(RtspUrlHost(url, &host));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(OpenUrl(url, "127.0.0.1", "", ""), "rtsp://127.0.0.1:8554/h264");

    r.cameraType = 255;
    std::memset(r.host, 0, sizeof r.host);
    std::strcpy(r.host, "gate.example");
    r.videoPort = 8555;
    ASSERT_TRUE(BuildRtspUrlText(r, url, sizeof url));
    ASSERT_TRUE(RtspUrlHost(url, &host));
    EXPECT_EQ(host, "gate.example");
    EXPECT_EQ(OpenUrl(url, "192.168.1.9", "", ""), "rtsp://192.168.1.9:8555/h264");
}

TEST(DebugTrace, AccountsInAddressesAreMasked) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"open rtsp://a:b@1.2.3.4/x failed", "open rtsp://***@1.2.3.4/x failed"},
        {"rtsp://u@h rtsp://h2/p rtsp://x:y:z@h3", "rtsp://***@h rtsp://h2/p rtsp://***@h3"},
        {"rtsp://host/path@x", "rtsp://host/path@x"},
        {"no address here @ all", "no address here @ all"},
        {"://@", "://***@"},
    };
    for (const Case& c : cases) {
        char out[128] = {};
        EXPECT_EQ(MaskTraceAccounts(c.text, out, sizeof out), std::strlen(c.expected)) << c.text;
        EXPECT_STREQ(out, c.expected);
    }
    char small[8] = {};
    MaskTraceAccounts("rtsp://a:b@h", small, sizeof small);
    EXPECT_STREQ(small, "rtsp://");
}

}  // namespace
