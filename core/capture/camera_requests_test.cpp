// What goes on the wire for every camera type: stream requests with and
// without an account, set-up requests, RTSP addresses and the login block.
#include "core/capture/camera_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/capture/capture_kind.h"
#include "core/view/camera_record.h"

namespace {

// A host that IsSafeCameraHost accepts. It appears only in templates that print %s, such as the
// kSetB and kSetC rows.
constexpr char kHost[] = "camera.test";
// Has fewer than six digits, so "%06d" shows its padding as 004242 while "%d" prints 4242.
constexpr uint32_t kNumber = 4242;
constexpr char kToken[] = "cm9vdDpwYXNz";  // Base64 of "root:pass"

// One golden pair per group of types that share a template.
struct StreamCase {
    std::vector<int> types;
    // The empty-token result: the credential line is dropped and the empty line follows the last
    // fixed header.
    const char* withoutAccount;
    // The kToken result: the credential line is closed with the token and the empty line.
    const char* withAccount;
};

// Number 4242 and host "camera.test" wherever a template takes them.
const StreamCase kStreamCases[] = {
    {{1},
     "GET /axis-cgi/mjpg/video.cgi?resolution=704x480 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /axis-cgi/mjpg/video.cgi?resolution=704x480 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{2},
     "GET /axis-cgi/mjpg/video.cgi?resolution=640x480 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /axis-cgi/mjpg/video.cgi?resolution=640x480 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{3},
     "GET /axis-cgi/mjpg/video.cgi?resolution=1280x720 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /axis-cgi/mjpg/video.cgi?resolution=1280x720 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{4},
     "GET /axis-cgi/mjpg/video.cgi?resolution=1920x1080 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /axis-cgi/mjpg/video.cgi?resolution=1920x1080 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{6},
     "GET /axis-cgi/mjpg/video.cgi?resolution=1280x800 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /axis-cgi/mjpg/video.cgi?resolution=1280x800 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{7},
     "GET /axis-cgi/mjpg/video.cgi?resolution=800x600 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /axis-cgi/mjpg/video.cgi?resolution=800x600 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{10},
     "GET /mjpg/video.mjpg?resolution=640x480 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /mjpg/video.mjpg?resolution=640x480 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{11},
     "GET /axis-cgi/mjpg/video.cgi?resolution=704x576 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /axis-cgi/mjpg/video.cgi?resolution=704x576 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{12},
     "GET /mjpg/video.mjpg?resolution=1280x1024 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /mjpg/video.mjpg?resolution=1280x1024 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{13},
     "GET /mjpg/video.mjpg?resolution=1600x1200 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /mjpg/video.mjpg?resolution=1600x1200 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{16, 17, 19, 20, 61, 90, 91, 92},
     "GET /cgi-usr/image?ignore=0.4242 HTTP/1.1\r\nHost: camera.test\r\nConnection: Keep-Alive\r\n\r\n",
     "GET /cgi-usr/image?ignore=0.4242 HTTP/1.1\r\nHost: camera.test\r\nConnection: Keep-Alive\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{21},
     "GET /record/current.jpg?rand=004242 HTTP/1.1\r\nUser-Agent: Mozilla/4.0\r\nHost: camera.test\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /record/current.jpg?rand=004242 HTTP/1.1\r\nUser-Agent: Mozilla/4.0\r\nHost: camera.test\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{22, 26, 67, 68},
     "GET /cgi-bin/stream.jpg HTTP/1.1\r\nUser-Agent: Mozilla/4.0\r\nHost: camera.test\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /cgi-bin/stream.jpg HTTP/1.1\r\nUser-Agent: Mozilla/4.0\r\nHost: camera.test\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{27, 28, 29, 30},
     "GET /video.mjpg?cam=1&camera=1&size=4&quality=4 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /video.mjpg?cam=1&camera=1&size=4&quality=4 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{35, 55, 69, 70, 71, 130, 131, 132, 133},
     "GET /GetStream.cgi?Video=0 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /GetStream.cgi?Video=0 HTTP/1.1\r\nUser-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization:Basic cm9vdDpwYXNz\r\n\r\n"},
    {{36},
     "GET /now.jpg?snap=spush?ww=1280?wh=1024?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /now.jpg?snap=spush?ww=1280?wh=1024?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{37},
     "GET /now.jpg?snap=spush?ww=1600?wh=1200?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /now.jpg?snap=spush?ww=1600?wh=1200?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{38},
     "GET /now.jpg?snap=spush?ww=2048?wh=1536?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /now.jpg?snap=spush?ww=2048?wh=1536?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{39},
     "GET /now.jpg?snap=spush?ww=2560?wh=1920?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /now.jpg?snap=spush?ww=2560?wh=1920?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{41},
     "GET /now.jpg?snap=spush?ww=720?wh=480?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /now.jpg?snap=spush?ww=720?wh=480?wx=0?wy=0 HTTP/1.1\r\nUser-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{49},
     "GET /image?res=full&x0=0&y0=0&x1=2560&y1=1920&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=full&x0=0&y0=0&x1=2560&y1=1920&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{50},
     "GET /image?res=full&x0=0&y0=0&x1=2048&y1=1536&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=full&x0=0&y0=0&x1=2048&y1=1536&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{51},
     "GET /image?res=full&x0=0&y0=0&x1=1600&y1=1200&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=full&x0=0&y0=0&x1=1600&y1=1200&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{52},
     "GET /image?res=full&x0=0&y0=0&x1=1280&y1=1024&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=full&x0=0&y0=0&x1=1280&y1=1024&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{53},
     "GET /image?res=full&x0=0&y0=0&x1=100%&y1=100%&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=full&x0=0&y0=0&x1=100%&y1=100%&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{54},
     "GET /image?res=full&x0=0&y0=0&x1=3648&y1=2752&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=full&x0=0&y0=0&x1=3648&y1=2752&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{62},
     "GET /video.cgi?resolution=sxga HTTP/1.1\r\n\r\n",
     "GET /video.cgi?resolution=sxga HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{63},
     "GET /video.cgi?resolution=ntsc HTTP/1.1\r\n\r\n",
     "GET /video.cgi?resolution=ntsc HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{64},
     "GET /video.cgi?resolution=pal HTTP/1.1\r\n\r\n",
     "GET /video.cgi?resolution=pal HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{65},
     "GET /video.cgi?resolution=vga HTTP/1.1\r\n\r\n",
     "GET /video.cgi?resolution=vga HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{66},
     "GET /video.cgi HTTP/1.1\r\n\r\n",
     "GET /video.cgi HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{72, 73, 74, 75, 76, 77, 78, 79},
     "GET /jpeg.cgi HTTP/1.0\r\nUser-Agent: Halvornik\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /jpeg.cgi HTTP/1.0\r\nUser-Agent: Halvornik\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{85},
     "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=15&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{86},
     "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=7&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=7&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{87},
     "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=3&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\n\r\n",
     "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=3&doublescan=0 HTTP/1.1\r\nHost: LocalHost\r\nSerial=4242\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{110, 111},
     "GET /cgi-bin/mpeg4?USER=%s&PWD=%s&CHANNEL=1&MEDIA=1 HTTP/1.1\r\nUser-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\n\r\n",
     "GET /cgi-bin/mpeg4?USER=%s&PWD=%s&CHANNEL=1&MEDIA=1 HTTP/1.1\r\nUser-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\n\r\n"},
    {{150, 151, 152, 153, 154, 155},
     "GET /ipcam/mjpeg.cgi HTTP/1.1\r\n\r\n",
     "GET /ipcam/mjpeg.cgi HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{198},
     "GET /-wvhttp-01-/video.cgi?v=jpg:320x240:4:30000 HTTP/1.1\r\nUser-Agent: Halvornik\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\n\r\n",
     "GET /-wvhttp-01-/video.cgi?v=jpg:320x240:4:30000 HTTP/1.1\r\nUser-Agent: Halvornik\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{199},
     "GET /-wvhttp-01-/video.cgi?v=jpg:640x480:4:30000 HTTP/1.1\r\nUser-Agent: Halvornik\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\n\r\n",
     "GET /-wvhttp-01-/video.cgi?v=jpg:640x480:4:30000 HTTP/1.1\r\nUser-Agent: Halvornik\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{220, 221, 222, 223},
     "GET /cgi-bin/mjpg?stream=0 HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /cgi-bin/mjpg?stream=0 HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{250, 253},
     "GET / HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET / HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{280},
     "GET /record/current.jpg?rand=727644 HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /record/current.jpg?rand=727644 HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{320, 370, 371},
     "GET /ipcam/mjpeg.cgi?language=1 HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /ipcam/mjpeg.cgi?language=1 HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
    {{340},
     "GET /onvif/snapshot HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n",
     "GET /onvif/snapshot HTTP/1.1\r\nUser-Agent: HalvornikClient\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n"},
};

// Builds with the test host and number. The EXPECT checks that the returned length matches the
// terminated text, so a missing or misplaced terminator shows up. A failed build becomes ""
// because the string is cut to length 0.
std::string Request(int type, const char* token) {
    char out[kRequestBufferSize];
    const size_t n = BuildCameraRequest(type, kHost, kNumber, token, out, sizeof out);
    EXPECT_EQ(n, std::strlen(out));
    return std::string(out, n);
}

// Every type of every case is checked. SCOPED_TRACE names the failing type, since several types
// share one expected text.
TEST(CameraRequests, EveryStreamTemplateGoldenWithAndWithoutAccount) {
    for (const StreamCase& c : kStreamCases) {
        for (int type : c.types) {
            SCOPED_TRACE("type " + std::to_string(type));
            // With an empty token, CompleteRequestCredential cuts at "Authorization", so no
            // credential line is left.
            EXPECT_EQ(Request(type, ""), c.withoutAccount);
            EXPECT_EQ(Request(type, kToken), c.withAccount);
        }
    }
}

// Every type from -5 to 999 that kStreamCases does not list must give no stream text and no
// request.
TEST(CameraRequests, TypesWithoutTemplateBuildNothing) {
    std::vector<bool> listed(1000, false);
    for (const StreamCase& c : kStreamCases)
        for (int type : c.types) listed[type] = true;
    for (int type = -5; type < 1000; ++type) {
        // The && stops before listed[type] for negative types, so the vector is never indexed
        // below zero.
        if (type >= 0 && listed[type]) continue;
        // Starts non-empty so the STREQ below shows that the function really cleared it.
        char out[kRequestBufferSize] = "x";
        EXPECT_EQ(BuildStreamRequestText(type, out, sizeof out), 0u) << type;
        EXPECT_STREQ(out, "") << type;
        // Called with an accepted host and a token, so a 0 here can come only from the missing
        // template.
        EXPECT_EQ(BuildCameraRequest(type, kHost, kNumber, kToken, out, sizeof out), 0u) << type;
    }
}

// Type 53's template holds "%%". BuildStreamRequestText copies it unchanged, and
// BuildCameraRequest's formatting turns each pair into one "%".
TEST(CameraRequests, TemplateIsCopiedUnformatted) {
    char out[kRequestBufferSize];
    ASSERT_GT(BuildStreamRequestText(53, out, sizeof out), 0u);
    EXPECT_NE(std::string(out).find("x1=100%%&y1=100%%"), std::string::npos);
    // The expected position is the length of the prefix "GET /image?res=full&x0=0&y0=0&",
    // 4+7+9+5+5 = 30 bytes, so the match must sit right after it.
    EXPECT_EQ(Request(53, "").find("x1=100%&y1=100%&"), std::string("GET /image?res=full&x0=0&y0=0&").size());
}

// 100000 + 0xFFFFF is 1148575, seven digits, so "%06d" must print all of them rather than cut to
// six.
TEST(CameraRequests, SixDigitNumbersAndFixedRandomText) {
    char out[kRequestBufferSize];
    ASSERT_GT(BuildCameraRequest(21, kHost, 100000 + 0xFFFFF, "", out, sizeof out), 0u);
    // rfind(prefix, 0) == 0 is a starts-with test on the request line.
    EXPECT_EQ(std::string(out).rfind("GET /record/current.jpg?rand=1148575 HTTP/1.1\r\n", 0), 0u);
    // Type 280's line holds a fixed rand value and no conversion, so the number 123456 never
    // appears in it.
    ASSERT_GT(BuildCameraRequest(280, kHost, 123456, "", out, sizeof out), 0u);
    EXPECT_EQ(std::string(out).rfind("GET /record/current.jpg?rand=727644 HTTP/1.1\r\n", 0), 0u);
}

TEST(CameraRequests, UnsafeHostsAreRefused) {
    // Each host breaks the rule in one way: empty, a space, a CR/LF pair that would start a new
    // header line, a tab, DEL, a bare LF and a control byte.
    const char* unsafe[] = {"", "cam era", "cam\r\nX-Injected: 1", "cam\tera", "cam\x7f", "cam\nera", "cam\x01"};
    for (const char* host : unsafe) {
        SCOPED_TRACE(testing::PrintToString(std::string(host)));
        EXPECT_FALSE(IsSafeCameraHost(host));
        char out[kRequestBufferSize] = "x";
        // Type 16's header set prints the host, but the host check runs first, so the result is 0
        // and out ends empty.
        EXPECT_EQ(BuildCameraRequest(16, host, kNumber, kToken, out, sizeof out), 0u);
        EXPECT_STREQ(out, "");
    }
    // Dots, hyphens and digits are all above space, so ordinary addresses and names are accepted.
    EXPECT_TRUE(IsSafeCameraHost("192.0.2.7"));
    EXPECT_TRUE(IsSafeCameraHost("cam-01.example"));
}

TEST(CameraRequests, HostFieldWithoutTerminatorIsReadWithinTheField) {
    CameraRecord record{};
    // Fills the whole host field with 'h' and no NUL, so the text length must be exactly the field
    // size.
    std::memset(record.host, 'h', sizeof record.host);
    record.frameDelay = 0x41414141;  // the bytes after the field are not host text
    EXPECT_EQ(CameraHostText(record).size(), sizeof record.host);
    // Once a NUL is present, the text ends there.
    std::strcpy(record.host, "10.1.2.3");
    EXPECT_EQ(CameraHostText(record), "10.1.2.3");
}

TEST(CameraRequests, ResultsThatDoNotFitFail) {
    // Forty bytes cannot hold type 1's template, so the copy fails and out, seeded with "x", ends
    // empty.
    char small[40] = "x";
    EXPECT_EQ(BuildCameraRequest(1, kHost, kNumber, kToken, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
    // A 1024-byte token, with the request in front of it, exceeds the 1024-byte buffer, so
    // CompleteRequestCredential's up-front size check fails.
    const std::string longToken(kRequestBufferSize, 'A');
    char out[kRequestBufferSize];
    EXPECT_EQ(BuildCameraRequest(1, kHost, kNumber, longToken, out, sizeof out), 0u);
}

TEST(CameraRequests, FormatterTakesOnlyItsConversions) {
    char out[64];
    RequestArgs args;
    args.number = 7;
    args.text = "%d%s";  // an argument is never read as a format
    // Trace of "a%06db%sc%%d": a, then 000007, b, the argument text "%d%s" copied unread, c, then
    // "%%" gives one "%", and the final d is plain text.
    EXPECT_EQ(FormatRequestTemplate("a%06db%sc%%d", args, out, sizeof out), std::strlen("a000007b%d%sc%d"));
    EXPECT_STREQ(out, "a000007b%d%sc%d");
    // Each holds something the formatter does not take: %x, %n, a width other than 06, and a '%'
    // with nothing after it, alone or after plain text. Each must empty out.
    for (const char* bad : {"%x", "%n", "%5d", "%", "abc%"}) {
        EXPECT_EQ(FormatRequestTemplate(bad, args, out, sizeof out), 0u) << bad;
        EXPECT_STREQ(out, "");
    }
}

// Expected set-up output per type group, plus the extras and tries that SetupRequestFor must
// return.
struct SetupCase {
    std::vector<int> types;
    SetupSender sender;
    const char* withoutAccount;
    const char* withAccount;
    // Only non-empty extras are compared, in order.
    std::vector<std::string> extras;
    int tries;
};

// Without an account, each set-up request keeps "Authorization: Basic " with nothing after it,
// then the empty line. Stream requests instead drop the line entirely.
const SetupCase kSetupCases[] = {
    {{110}, SetupSender::EncoderCgi, "GET /cgi-bin/cmd/encoder?VIDEO_ENCODER=MJPEG&VIDEO_RESOLUTION=N1280x1024 HTTP/1.1\r\nUser-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\nAuthorization: Basic \r\n\r\n",
     "GET /cgi-bin/cmd/encoder?VIDEO_ENCODER=MJPEG&VIDEO_RESOLUTION=N1280x1024 HTTP/1.1\r\nUser-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{111}, SetupSender::EncoderCgi, "GET /cgi-bin/cmd/encoder?VIDEO_ENCODER=MJPEG&VIDEO_RESOLUTION=N1280x960 HTTP/1.1\r\nUser-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\nAuthorization: Basic \r\n\r\n",
     "GET /cgi-bin/cmd/encoder?VIDEO_ENCODER=MJPEG&VIDEO_RESOLUTION=N1280x960 HTTP/1.1\r\nUser-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{151, 152, 153, 154, 155}, SetupSender::VbHtmResolution, "GET /vb.htm?resolution=1&quality=1&imageformat=0 HTTP/1.1\r\nUser-Agent: Halvornik Connection\r\nHost: LocalHost\r\nCache-Control: no-cache\r\nAuthorization: Basic \r\n\r\n",
     "GET /vb.htm?resolution=1&quality=1&imageformat=0 HTTP/1.1\r\nUser-Agent: Halvornik Connection\r\nHost: LocalHost\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{35}, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Resolution=sxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic \r\n\r\n",
     "GET /SetMultimedia.cgi?Resolution=sxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{55}, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Video_Input_Size=1600x1200&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic \r\n\r\n",
     "GET /SetMultimedia.cgi?Video_Input_Size=1600x1200&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{69, 70}, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Resolution=d1&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic \r\n\r\n",
     "GET /SetMultimedia.cgi?Resolution=d1&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{71}, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Resolution=sxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic \r\n\r\n",
     "GET /SetMultimedia.cgi?Resolution=sxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{130}, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Resolution=vga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic \r\n\r\n",
     "GET /SetMultimedia.cgi?Resolution=vga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{131}, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic \r\n\r\n",
     "GET /SetMultimedia.cgi?Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{132}, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Resolution=qxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic \r\n\r\n",
     "GET /SetMultimedia.cgi?Resolution=qxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{133}, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Resolution=qsxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic \r\n\r\n",
     "GET /SetMultimedia.cgi?Resolution=qsxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 5},
    {{72, 73, 74, 75, 76, 77, 78, 79}, SetupSender::AdminImageCgi, "POST /admin.cgi?image HTTP/1.1\r\nHost: LocalHost\r\nUser-Agent: Halvornik\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic \r\n\r\n",
     "POST /admin.cgi?image HTTP/1.1\r\nHost: LocalHost\r\nUser-Agent: Halvornik\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {"resolution=10&quality=80&jpeg_size=0", "\r\n"}, 5},
    {{370}, SetupSender::VbHtmVideoCodec, "GET /vb.htm?videocodec=0&videocodeccombo=2&videocodecres=2&mirctrl=0 HTTP/1.1\r\nHost: LocalHost\r\nUser-Agent: Halvornik\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic \r\n\r\n",
     "GET /vb.htm?videocodec=0&videocodeccombo=2&videocodecres=2&mirctrl=0 HTTP/1.1\r\nHost: LocalHost\r\nUser-Agent: Halvornik\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic cm9vdDpwYXNz\r\n\r\n",
     {}, 1},
};

// Marks each listed type, checks its SetupRequest fields, then builds the text twice: once with
// the empty-token block and once with kToken's block.
TEST(CameraRequests, EverySetupRequestGoldenWithAndWithoutAccount) {
    std::vector<bool> listed(1000, false);
    for (const SetupCase& c : kSetupCases) {
        for (int type : c.types) {
            SCOPED_TRACE("type " + std::to_string(type));
            listed[type] = true;
            const SetupRequest setup = SetupRequestFor(type);
            EXPECT_EQ(setup.sender, c.sender);
            EXPECT_EQ(setup.tries, c.tries);
            std::vector<std::string> extras;
            for (std::string_view e : setup.extras)
                if (!e.empty()) extras.emplace_back(e);
            EXPECT_EQ(extras, c.extras);
            char out[kRequestBufferSize];
            // Holds kToken's 12 characters plus "\r\n\r\n" and the terminator.
            char block[64];
            // An empty token still yields a 4-byte block, so the length is above 0.
            ASSERT_GT(BuildAuthorizationBlock("", block, sizeof block), 0u);
            ASSERT_GT(BuildSetupRequestText(type, block, out, sizeof out), 0u);
            EXPECT_STREQ(out, c.withoutAccount);
            ASSERT_GT(BuildAuthorizationBlock(kToken, block, sizeof block), 0u);
            ASSERT_GT(BuildSetupRequestText(type, block, out, sizeof out), 0u);
            EXPECT_STREQ(out, c.withAccount);
        }
    }
    // Every other type from 0 to 999 has no set-up request, and even a well-formed block gives
    // length 0.
    for (int type = 0; type < 1000; ++type) {
        if (listed[type]) continue;
        EXPECT_EQ(SetupRequestFor(type).sender, SetupSender::None) << type;
        char out[kRequestBufferSize];
        EXPECT_EQ(BuildSetupRequestText(type, "\r\n\r\n", out, sizeof out), 0u) << type;
    }
}

// Each RTSP type is paired with a videoPort that shows whether the pattern uses it. Types 56 and
// 302/303 print 554 whatever videoPort holds, 252/254/255 print videoPort, and the rest print no
// port.
TEST(CameraRequests, RtspUrls) {
    struct Case {
        int type;
        int videoPort;
        const char* url;
    };
    const Case cases[] = {
        {33, 8554, "rtsp://camera.test/live.sdp"},
        {56, 8554, "rtsp://camera.test:554/"},
        {160, 8554, "rtsp://camera.test/mpeg4/1/media.amp"},
        {252, 8554, "rtsp://camera.test:8554/h264"},
        {254, 10554, "rtsp://camera.test:10554/h264"},
        {255, 8555, "rtsp://camera.test:8555/h264"},
        {300, 8554, "rtsp://camera.test"},
        {301, 8554, "rtsp://camera.test"},
        {302, 8554, "rtsp://camera.test:554/RTSP"},
        {303, 8554, "rtsp://camera.test:554/RTSP"},
    };
    for (const Case& c : cases) {
        CameraRecord record{};
        record.cameraType = c.type;
        record.videoPort = c.videoPort;
        std::strcpy(record.host, kHost);
        std::strcpy(record.user, "cm9vdA==");  // never part of an address
        std::strcpy(record.password, "cGFzcw==");
        // Seeded so the STREQ would catch a call that left url alone instead of writing the
        // address.
        char url[512] = "unchanged";
        EXPECT_TRUE(BuildRtspUrlText(record, url, sizeof url)) << c.type;
        EXPECT_STREQ(url, c.url) << c.type;
    }
    // Types with no pattern return false and leave url as it was. This includes 251, which
    // CaptureKindOf places in the RTSP kind.
    for (int type : {0, 1, 27, 251, 253, 304}) {
        CameraRecord record{};
        record.cameraType = type;
        std::strcpy(record.host, kHost);
        char url[512] = "unchanged";
        EXPECT_FALSE(BuildRtspUrlText(record, url, sizeof url)) << type;
        EXPECT_STREQ(url, "unchanged") << type;
    }
    // Type 33 has a pattern, so the host check is reached. The CR/LF host fails it, and this time
    // url is emptied.
    CameraRecord bad{};
    bad.cameraType = 33;
    std::strcpy(bad.host, "cam\r\nera");
    char url[512] = "unchanged";
    EXPECT_FALSE(BuildRtspUrlText(bad, url, sizeof url));
    EXPECT_STREQ(url, "");
}

// Short texts land at offsets 0 and 64 with zero padding. 100-byte texts are cut to 63, so bytes
// 62 and 126 hold text while bytes 63 and 127 stay zero.
TEST(CameraRequests, LoginBlockLayout) {
    uint8_t block[kLoginBlockSize];
    BuildLoginBlock("admin", "secret", block);
    uint8_t want[kLoginBlockSize] = {};
    std::memcpy(want, "admin", 5);
    std::memcpy(want + 64, "secret", 6);
    EXPECT_EQ(std::memcmp(block, want, sizeof want), 0);
    const std::string longText(100, 'z');
    BuildLoginBlock(longText, longText, block);
    EXPECT_EQ(block[62], 'z');
    EXPECT_EQ(block[63], 0);
    EXPECT_EQ(block[126], 'z');
    EXPECT_EQ(block[127], 0);
    EXPECT_TRUE(UsesLoginBlock(110));
    EXPECT_TRUE(UsesLoginBlock(111));
    // Only 110 and 111 are accepted; 112, the next code, is refused.
    EXPECT_FALSE(UsesLoginBlock(112));
}

// Kinds CaptureKindOf gives for sample types. Type 18 is a length-poll type with no stream
// template, and unlisted codes such as 400 and -1 come out as MjpegPush.
TEST(CaptureKinds, TableAndPlainPictureTypes) {
    for (int t : {16, 17, 18, 19, 20, 21, 61, 90, 91, 92, 280})
        EXPECT_EQ(CaptureKindOf(t), CaptureKind::JpegLengthPoll) << t;
    for (int t : {49, 50, 51, 52, 53, 54, 72, 75, 79, 85, 86, 87, 340})
        EXPECT_EQ(CaptureKindOf(t), CaptureKind::JpegClosePoll) << t;
    for (int t : {33, 56, 160, 251, 252, 254, 255, 300, 301, 302, 303}) EXPECT_EQ(CaptureKindOf(t), CaptureKind::Rtsp) << t;
    for (int t : {0, 1, 27, 71, 80, 131, 198, 253, 400, -1}) EXPECT_EQ(CaptureKindOf(t), CaptureKind::MjpegPush) << t;
    // 131 is a push type that ShowsPlainPicture accepts. Its neighbour 130 shares the GetStream
    // template but is not accepted.
    for (int t : {131, 198, 199}) EXPECT_TRUE(ShowsPlainPicture(t));
    EXPECT_FALSE(ShowsPlainPicture(130));
}

}  // namespace
