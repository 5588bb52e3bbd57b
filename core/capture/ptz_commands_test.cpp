// PTZ commands: the exact bytes each camera type receives for each command,
// sent to the loopback camera; the steps of types 198 and 199; nothing sent
// for other types, modes and codes; a camera that never answers or refuses
// costs the window's thread a bounded wait.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/capture/ptz_commands.h"
#include "core/view/base64.h"
#include "core/view/view_context.h"
#include "tests/loopback_camera/loopback_client.h"

namespace {

constexpr char kSetPtzTail[] = "\r\nAuthorization: Basic \r\n\r\n";
constexpr char kControlTail[] =
    "\r\nUser-Agent: Halvornik\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nAuthorization: Basic \r\n\r\n";

struct PtzView {
    ViewContext* view = new ViewContext();
    PtzView(int type, int port) {
        view->record.cameraType = type;
        std::strcpy(view->record.host, "127.0.0.1");
        view->record.httpPort = port;
        view->ptzMode = 3;
    }
    ~PtzView() { delete view; }
    void SetAccount(const char* user, const char* password) {
        EncodeBase64Text(user, std::strlen(user), view->record.user, sizeof view->record.user);
        EncodeBase64Text(password, std::strlen(password), view->record.password, sizeof view->record.password);
    }
};

// A drag's distance is the argument: a long drag moves the camera further
// than a key press (400 and 300), up to a whole turn and half a turn.
TEST(PtzSteps, PanAndTiltStepsFollowTheDistanceNeverBelowOneNorPastATurn) {
    struct Case {
        int argument, pan, tilt;
    };
    const Case cases[] = {
        {0, 400, 300},  {20, 40, 30},     {11, 4, 3},       {100, 360, 270},
        {10, 1, 1},     // the formula gives 0: the camera would not move
        {5, 1, 1},      // ... or below 0: it would move the other way
        {-7, 1, 1},     {110, 400, 300},  {111, 404, 303},  {200, 760, 570},
        {6010, 24000, 18000},             {9010, 36000, 18000},
        {INT_MAX, 36000, 18000},          {INT_MIN, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PtzPanStep(c.argument), c.pan) << c.argument;
        EXPECT_EQ(PtzTiltStep(c.argument), c.tilt) << c.argument;
    }
}

// Every command of every PTZ type, sent to the loopback camera: it receives
// exactly these bytes, answers, and the command counts as sent.
TEST(PtzCommands, EachTypeAndCommandSendsItsRequest) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    const loopback::Camera camera = loopback::NewCamera("mode=single");
    ASSERT_NE(camera.id, 0);
    struct Case {
        int type, code, argument;
        std::string line;
        const char* tail;
    };
    const Case cases[] = {
        {131, 5, 0, "Get /SetPTZ.cgi?Dir=ZoomIn HTTP/1.1", kSetPtzTail},
        {131, 6, 0, "Get /SetPTZ.cgi?Dir=ZoomOut HTTP/1.1", kSetPtzTail},
        {131, 7, 0, "Get /SetPTZ.cgi?Dir=Left HTTP/1.1", kSetPtzTail},
        {131, 8, 0, "Get /SetPTZ.cgi?Dir=Right HTTP/1.1", kSetPtzTail},
        {131, 9, 0, "Get /SetPTZ.cgi?Dir=Up HTTP/1.1", kSetPtzTail},
        {131, 10, 0, "Get /SetPTZ.cgi?Dir=Down HTTP/1.1", kSetPtzTail},
        {131, 11, 3, "Get /SetPTZ.cgi?Dir=Point3 HTTP/1.1", kSetPtzTail},
        {131, 12, 4, "Get /SetPTZ.cgi?Dir=Preset4 HTTP/1.1", kSetPtzTail},
        {131, 13, 0, "Get /SetPTZ.cgi?Dir=IRISLarge HTTP/1.1", kSetPtzTail},
        {131, 14, 0, "Get /SetPTZ.cgi?Dir=IRISSmall HTTP/1.1", kSetPtzTail},
        {131, 15, 0, "Get /SetPTZ.cgi?Dir=FocusFar HTTP/1.1", kSetPtzTail},
        {131, 16, 0, "Get /SetPTZ.cgi?Dir=FocusNesr HTTP/1.1", kSetPtzTail},
        {131, 17, 7, "Get /SetPTZ.cgi?PTZSpeed=7 HTTP/1.1", kSetPtzTail},
        {131, 18, 0, "Get /SetPTZ.cgi?Dir=PanStart HTTP/1.1", kSetPtzTail},
        {131, 19, 0, "Get /SetPTZ.cgi?Dir=PanStop HTTP/1.1", kSetPtzTail},
        {131, 20, 0, "Get /SetPTZ.cgi?Dir=PatroStart HTTP/1.1", kSetPtzTail},
        {131, 21, 0, "Get /SetPTZ.cgi?Dir=PatroStop HTTP/1.1", kSetPtzTail},
        {198, 5, 0, "GET /-wvhttp-01-/control.cgi?zoom=v+85 HTTP/1.1", kControlTail},
        {198, 6, 0, "GET /-wvhttp-01-/control.cgi?zoom=v+115 HTTP/1.1", kControlTail},
        {198, 7, 0, "GET /-wvhttp-01-/control.cgi?pan=d+400 HTTP/1.1", kControlTail},
        {198, 8, 0, "GET /-wvhttp-01-/control.cgi?pan=d-400 HTTP/1.1", kControlTail},
        {198, 9, 0, "GET /-wvhttp-01-/control.cgi?tilt=d-300 HTTP/1.1", kControlTail},
        {198, 10, 0, "GET /-wvhttp-01-/control.cgi?tilt=d+300 HTTP/1.1", kControlTail},
        {199, 7, 20, "GET /-wvhttp-01-/control.cgi?pan=d+40 HTTP/1.1", kControlTail},
        {199, 9, 20, "GET /-wvhttp-01-/control.cgi?tilt=d-30 HTTP/1.1", kControlTail},
        {199, 8, 5, "GET /-wvhttp-01-/control.cgi?pan=d-1 HTTP/1.1", kControlTail},
        {198, 7, 300, "GET /-wvhttp-01-/control.cgi?pan=d+1160 HTTP/1.1", kControlTail},
        {199, 10, 250, "GET /-wvhttp-01-/control.cgi?tilt=d+720 HTTP/1.1", kControlTail},
        {198, 11, 2, "Get /SetPTZ.cgi?Dir=Point2 HTTP/1.1", kSetPtzTail},
        {199, 16, 0, "Get /SetPTZ.cgi?Dir=FocusNesr HTTP/1.1", kSetPtzTail},
        {199, 17, 9, "Get /SetPTZ.cgi?PTZSpeed=9 HTTP/1.1", kSetPtzTail},
        {198, 21, 0, "Get /SetPTZ.cgi?Dir=PatroStop HTTP/1.1", kSetPtzTail},
    };
    size_t expectedRequests = 0;
    for (const Case& c : cases) {
        PtzView v(c.type, camera.port);
        EXPECT_EQ(SendPTZCommand(v.view, c.code, c.argument), 1) << c.line;
        const loopback::CameraStats stats = loopback::Stats(camera);
        ASSERT_EQ(stats.requests.size(), ++expectedRequests) << c.line;
        EXPECT_EQ(stats.requests.back(), c.line + c.tail);
    }
}

TEST(PtzCommands, AnAccountIsSentAsBasicAuthorization) {
    ASSERT_NE(loopback::ControlPort(), 0);
    const loopback::Camera camera = loopback::NewCamera("mode=single&auth=admin:secret");
    ASSERT_NE(camera.id, 0);
    for (int type : {131, 198}) {
        PtzView v(type, camera.port);
        v.SetAccount("admin", "secret");
        EXPECT_EQ(SendPTZCommand(v.view, kPtzZoomIn, 0), 1) << type;
    }
    const loopback::CameraStats stats = loopback::Stats(camera);
    ASSERT_EQ(stats.requests.size(), 2u);
    EXPECT_EQ(stats.requests[0], "Get /SetPTZ.cgi?Dir=ZoomIn HTTP/1.1\r\nAuthorization: Basic YWRtaW46c2VjcmV0\r\n\r\n");
    EXPECT_EQ(stats.requests[1],
              "GET /-wvhttp-01-/control.cgi?zoom=v+85 HTTP/1.1\r\nUser-Agent: Halvornik\r\nHost: LocalHost\r\n"
              "Connection: Keep-Alive\r\nAuthorization: Basic YWRtaW46c2VjcmV0\r\n\r\n");
    EXPECT_EQ(stats.unauthorized, 0);
}

// Types without PTZ, the modes that steer the picture instead and codes
// outside the table send nothing at all.
TEST(PtzCommands, NothingIsSentForOtherTypesModesAndCodes) {
    ASSERT_NE(loopback::ControlPort(), 0);
    const loopback::Camera camera = loopback::NewCamera("mode=single");
    ASSERT_NE(camera.id, 0);
    struct Case {
        int type, mode, code;
    };
    const Case cases[] = {
        {1, 3, kPtzZoomIn}, {27, 3, kPtzPanLeft}, {300, 3, kPtzTiltUp}, {130, 3, kPtzZoomIn},
        {131, 0, kPtzZoomIn}, {131, 2, kPtzZoomIn}, {198, 4, kPtzPanLeft}, {199, 6, kPtzZoomOut},
        {131, 3, 4}, {198, 3, 22}, {199, 1, -1},
    };
    for (const Case& c : cases) {
        PtzView v(c.type, camera.port);
        v.view->ptzMode = c.mode;
        EXPECT_EQ(SendPTZCommand(v.view, c.code, 0), 0) << c.type << " mode " << c.mode << " code " << c.code;
    }
    EXPECT_EQ(SendPTZCommand(nullptr, kPtzZoomIn, 0), 0);
    EXPECT_EQ(loopback::Stats(camera).connections, 0);
    for (int mode : {1, 3, 5}) {
        PtzView v(131, camera.port);
        v.view->ptzMode = mode;
        EXPECT_EQ(SendPTZCommand(v.view, kPtzZoomIn, 0), 1) << "mode " << mode;
    }
    EXPECT_EQ(loopback::Stats(camera).connections, 3);
}

// A camera that takes the request and never answers, one that refuses, and
// a name that does not resolve: each command fails, and none holds the
// calling thread longer than the bounded wait.
TEST(PtzCommands, AnUnansweredOrRefusedCommandFailsWithinTheBoundedWait) {
    ASSERT_NE(loopback::ControlPort(), 0);
    const loopback::Camera silent = loopback::NewCamera("silent=1");
    const loopback::Camera refusing = loopback::NewCamera("refuse=1");
    ASSERT_NE(silent.id, 0);
    ASSERT_NE(refusing.id, 0);
    struct Case {
        const char* name;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"silent", "127.0.0.1", silent.port},
        {"refusing", "127.0.0.1", refusing.port},
        // An address of the documentation range: nothing answers the connect.
        {"unreachable", "192.0.2.1", 80},
        {"unresolved", "zentri-no-such-camera.invalid", 80},
    };
    for (const Case& c : cases) {
        PtzView v(131, c.port);
        std::memset(v.view->record.host, 0, sizeof v.view->record.host);
        std::strcpy(v.view->record.host, c.host);
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(SendPTZCommand(v.view, kPtzPanLeft, 0), 0) << c.name;
        EXPECT_LE(GetTickCount64() - start, static_cast<ULONGLONG>(kPtzWaitMs + 1000)) << c.name;
    }
    EXPECT_EQ(loopback::Stats(silent).requests.size(), 1u) << "the silent camera got the request";
}

}  // namespace
