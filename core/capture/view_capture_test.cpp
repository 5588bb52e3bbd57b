// Live views on the loopback camera: real view windows start their capture
// threads, frames reach the view and are dewarped and painted, stopping a
// view ends its thread and frees everything wherever the thread waits, and
// the watchdog cancels and reloads a stalled camera.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/capture/camera_window_table.h"
#include "core/capture/capture_threads.h"
#include "core/capture/view_capture_sink.h"
#include "core/capture/view_capture_test_support.h"
#include "core/rtsp/rtsp_capture.h"
#include "core/startup/core_state.h"
#include "core/view/owner_view.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "core/view/watchdog.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/core_in_process.h"
#include "tests/support/on_screen.h"
#include "tests/support/recording_folder.h"
#include "tests/support/status_line_screen.h"
#include "tests/support/system_text.h"
#include "core/startup/text_loaders.h"
#include "core/dvr/dvr_drives.h"

namespace {

using zentri_test::CoreInProcessTest;
using namespace capture_test;

class ViewCaptureTest : public CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        parent_ = MakeHost(40, 40, 700, 560);
    }

    HWND MakeView(const CameraRecord& record, int id) {
        return Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 640, 480,
                                    parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_moduleHandle,
                                    const_cast<CameraRecord*>(&record)));
    }

    // The view's capture thread, as a handle of the test's own.
    static HANDLE ThreadOf(HWND window) {
        HANDLE copy = nullptr;
        ViewContext* view = ViewOf(window);
        if (view && view->threadHandle)
            DuplicateHandle(GetCurrentProcess(), view->threadHandle, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
        return copy;
    }

    HWND parent_ = nullptr;
    zentri_test::RecordingFolder recordings_;  // the views record their cameras
};

// A camera that sends half a picture and then nothing: the thread waits in
// a receive when the view goes. Destroying the view ends the thread before
// it returns, closes the connection, frees the context and leaves no thread
// behind.
TEST_F(ViewCaptureTest, StoppingAViewMidFrameEndsItsThreadAndFreesEverything) {
    const int threadsBefore = ThreadsOfThisProcess();
    const loopback::Camera camera = loopback::NewCamera("frames=0&stall_mid=3");
    ASSERT_NE(camera.id, 0);
    const CameraRecord record = LoopbackRecord(5, "Hall", camera.port);
    HWND window = MakeView(record, 0);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window) && loopback::Stats(camera).stalled == 1; }))
        << "pictures arrived and the camera stalled mid-picture";
    EXPECT_EQ(loopback::Stats(camera).open, 1);

    const uint32_t owner = ViewOf(window)->record.ownerView;
    HANDLE thread = ThreadOf(window);
    ASSERT_TRUE(thread);
    DestroyWindow(window);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the thread ended before the stop returned";
    CloseHandle(thread);
    EXPECT_EQ(OwnerViewContext(owner), nullptr) << "the context is freed";
    EXPECT_TRUE(PumpUntil([&] { return loopback::Stats(camera).open == 0; })) << "the connection is closed";
    EXPECT_TRUE(PumpUntil([&] { return ThreadsOfThisProcess() <= threadsBefore; })) << "no thread is left";
}

// A stop while the thread resolves a name that never resolves, connects, or
// waits on a camera that never answers: each ends the thread before the
// stop returns.
TEST_F(ViewCaptureTest, StoppingWhileResolvingConnectingOrWaitingEndsTheThread) {
    const loopback::Camera silent = loopback::NewCamera("silent=1");
    ASSERT_NE(silent.id, 0);
    struct Case {
        const char* name;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"name resolution", "zentri-no-such-camera.invalid", 80},
        {"silent camera", "127.0.0.1", silent.port},
        // An address of the documentation range: nothing answers the connect.
        {"connect", "192.0.2.1", 80},
    };
    for (const Case& c : cases) {
        CameraRecord record = LoopbackRecord(6, "Yard", c.port);
        std::memset(record.host, 0, sizeof record.host);
        std::strcpy(record.host, c.host);
        HWND window = MakeView(record, 0);
        ASSERT_TRUE(window) << c.name;
        PumpMessages(300);
        const uint32_t owner = ViewOf(window)->record.ownerView;
        HANDLE thread = ThreadOf(window);
        ASSERT_TRUE(thread) << c.name;
        DestroyWindow(window);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << c.name;
        CloseHandle(thread);
        EXPECT_EQ(OwnerViewContext(owner), nullptr) << c.name;
    }
    EXPECT_GE(loopback::Stats(silent).connections, 1) << "the silent camera was reached";
}

// Two pictures, then silence on an open connection. The watchdog counts the
// seconds without data: at 15 it only cancels, above 30 it reloads the view
// with a copy of its record; the new thread connects again and shows
// pictures (the camera stalls only on its first connection).
TEST_F(ViewCaptureTest, AStalledCameraIsCancelledAndReloadedByTheWatchdog) {
    const loopback::Camera camera = loopback::NewCamera("frames=1&stall_after=2&fault_once=1");
    ASSERT_NE(camera.id, 0);
    const CameraRecord record = LoopbackRecord(8, "Dock", camera.port);
    HWND window = MakeView(record, 0);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window) && loopback::Stats(camera).stalled == 1; }));
    ViewContext* first = ViewOf(window);
    const uint32_t firstOwner = first->record.ownerView;
    HANDLE firstThread = ThreadOf(window);
    ASSERT_TRUE(firstThread);

    for (int i = 0; i < 16; ++i) SendMessageA(window, WM_TIMER, kWatchdogTimer, 0);
    EXPECT_EQ(ViewOf(window), first) << "15 seconds without data only cancel";
    EXPECT_EQ(loopback::Stats(camera).connections, 1);
    for (int i = 16; i < 31; ++i) SendMessageA(window, WM_TIMER, kWatchdogTimer, 0);

    ViewContext* second = ViewOf(window);
    ASSERT_TRUE(second);
    EXPECT_NE(second->record.ownerView, firstOwner) << "reloaded into a new context";
    EXPECT_EQ(WaitForSingleObject(firstThread, 0), WAIT_OBJECT_0) << "the stalled thread has ended";
    CloseHandle(firstThread);
    EXPECT_EQ(OwnerViewContext(firstOwner), nullptr) << "and its context is freed";
    EXPECT_EQ(second->record.httpPort, camera.port) << "with a copy of its record";
    EXPECT_TRUE(PumpUntil([&] { return HasFrame(window) && loopback::Stats(camera).connections >= 2; }))
        << "the new thread shows pictures again";
}

// A camera whose every frame fails to decode (data keeps coming): the
// view's watchdog reloads it as it reloads a silent camera, while a camera
// whose pictures are shown has its seconds cleared by every picture.
TEST_F(ViewCaptureTest, ACameraWhoseFramesAllFailIsReloadedByTheWatchdog) {
    const loopback::Camera good = loopback::NewCamera("frames=0&interval=10");
    const loopback::Camera corrupt = loopback::NewCamera("frames=0&interval=10&corrupt=1");
    ASSERT_NE(good.id, 0);
    ASSERT_NE(corrupt.id, 0);

    HWND window = MakeView(LoopbackRecord(10, "Lobby", good.port), 0);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window); }));
    ViewContext* view = ViewOf(window);
    for (int i = 0; i < 40; ++i) {
        SendMessageA(window, WM_TIMER, kWatchdogTimer, 0);
        ASSERT_TRUE(PumpUntil([&] { return *static_cast<volatile int*>(&view->idleSeconds) == 0; }))
            << "pictures clear the count";
    }
    EXPECT_EQ(ViewOf(window), view) << "never reloaded";
    DestroyWindow(window);

    window = MakeView(LoopbackRecord(11, "Stairs", corrupt.port), 0);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return loopback::Stats(corrupt).parts >= 10; })) << "frames arrive";
    ViewContext* first = ViewOf(window);
    const uint32_t firstOwner = first->record.ownerView;
    EXPECT_FALSE(HasFrame(window)) << "none could be shown";
    for (int i = 0; i < 31 && ViewOf(window) == first; ++i) {
        SendMessageA(window, WM_TIMER, kWatchdogTimer, 0);
        PumpMessages(5);
    }
    // The reload ends the old capture thread first: on a loaded machine that
    // takes longer than the last tick's messages.
    PumpUntil([&] {
        const ViewContext* now = ViewOf(window);
        return now && now->record.ownerView != firstOwner;
    });
    ViewContext* second = ViewOf(window);
    ASSERT_TRUE(second);
    EXPECT_NE(second->record.ownerView, firstOwner) << "reloaded into a new context";
    EXPECT_TRUE(PumpUntil([&] { return loopback::Stats(corrupt).connections >= 2; })) << "and connected again";
}

// A 12-megapixel camera's pictures (several megabytes each) are shown.
TEST_F(ViewCaptureTest, ATwelveMegapixelCameraIsShown) {
    const loopback::Camera camera = loopback::NewCamera("frames=6&interval=100");
    ASSERT_NE(camera.id, 0);
    ASSERT_GT(loopback::Picture(6).size(), 2000000u);
    HWND window = MakeView(LoopbackRecord(12, "Roof", camera.port), 0);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] {
        ViewContext* view = ViewOf(window);
        return HasFrame(window) && view->frameWidth == 4000 && view->frameHeight == 3000;
    }));
    EXPECT_EQ(loopback::Stats(camera).connections, 1) << "never reconnected";
}

// The recording folder cannot take the view's file (a network folder that
// is not there): the view says so on its status line, with the file below
// it and what the system said of it, for as long as that lasts, over a live
// picture that keeps moving, and the text goes once the folder is there and
// recording resumes.
TEST_F(ViewCaptureTest, ARecordingFailureStaysOnTheViewUntilRecordingResumes) {
    const std::string late = folder_.path() + "\\late\\";
    SetDVRNetworkStorage(1, late.c_str());
    ScanDVRDrives();
    const loopback::Camera camera = loopback::NewCamera("");
    ASSERT_NE(camera.id, 0);
    const CameraRecord record = LoopbackRecord(6, "Yard", camera.port);
    HWND window = MakeView(record, 0);
    ASSERT_TRUE(window);
    const std::wstring text = LoadResString(2553);
    ASSERT_FALSE(text.empty());
    auto shows = [&] {
        return zentri_test::StatusLineShows(window, 0, text, g_interfaceFont, [](int ms) { PumpMessages(ms); });
    };
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window) && shows(); })) << "the failure is shown";
    // The hour's file, named by the clock of its attempt.
    auto showsFileAndWhy = [&] {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s%04d%02d%02d%02d00Yard.Z360", late.c_str(), now.wYear, now.wMonth, now.wDay,
                      now.wHour);
        const auto pump = [](int ms) { PumpMessages(ms); };
        return zentri_test::StatusLineShows(window, 1, zentri_test::Widen(file), g_interfaceFont, pump) &&
               zentri_test::StatusLineShows(window, 2, zentri_test::SystemText(ERROR_PATH_NOT_FOUND), g_interfaceFont,
                                            pump);
    };
    EXPECT_TRUE(PumpUntil(showsFileAndWhy)) << "the file and the system's reason are not shown below the text";
    // While the failure lasts the text is read on the screen, and the
    // picture behind it keeps changing.
    const int partsBefore = loopback::Stats(camera).parts;
    int readings = 0;
    for (int i = 0; i < 12; ++i) {
        PumpMessages(120);
        readings += shows() ? 1 : 0;
    }
    EXPECT_EQ(readings, 12);
    EXPECT_GT(loopback::Stats(camera).parts, partsBefore + 3) << "the live picture went on";

    ASSERT_TRUE(CreateDirectoryA(late.c_str(), nullptr));
    auto recorded = [&] {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((late + "*Yard.Z360").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return false;
        FindClose(h);
        return true;
    };
    EXPECT_TRUE(PumpUntil([&] { return recorded() && !shows() && !showsFileAndWhy(); }))
        << "recording resumed and the text went";
    DestroyWindow(window);
}

// The same-camera table: of two views of one position text only one
// records: the first registered at creation, the highest-numbered live one
// after a re-creation.
TEST(CameraWindowTable, OneViewPerLocationRecords) {
    const int savedLayout = g_layoutCount;
    g_layoutCount = 4;
    ClearCameraWindowTable();
    ViewContext views[5] = {};
    const char* locations[] = {"Gate", "Hall", "Gate", "Gate", "Gate"};
    for (int i = 0; i < 5; ++i) {
        views[i].viewId = i;
        std::strcpy(views[i].record.location, locations[i]);
    }
    for (int i = 0; i < 5; ++i) RegisterCameraWindow(&views[i]);
    EXPECT_TRUE(CameraWindowMayRecord(views[0]));
    EXPECT_TRUE(CameraWindowMayRecord(views[1]));
    EXPECT_FALSE(CameraWindowMayRecord(views[2]));
    EXPECT_FALSE(CameraWindowMayRecord(views[3]));
    EXPECT_FALSE(CameraWindowMayRecord(views[4])) << "control id 4 lies outside a grid of 4";
    EXPECT_EQ(views[4].cameraWindowEntry, nullptr);

    RefreshSameCameraFlags(&views[2]);
    EXPECT_FALSE(CameraWindowMayRecord(views[0]));
    EXPECT_FALSE(CameraWindowMayRecord(views[2]));
    EXPECT_TRUE(CameraWindowMayRecord(views[3])) << "the highest-numbered live view records";
    EXPECT_TRUE(CameraWindowMayRecord(views[1]));

    views[3].stopped = 1;
    RefreshSameCameraFlags(&views[0]);
    EXPECT_TRUE(CameraWindowMayRecord(views[2])) << "a stopped view does not count";
    EXPECT_FALSE(CameraWindowMayRecord(views[0]));

    // A freed context is never reached again by a recomputation.
    ForgetCameraWindow(&views[2]);
    EXPECT_EQ(CameraWindowAt(2)->view, nullptr);
    RefreshSameCameraFlags(&views[0]);
    EXPECT_TRUE(CameraWindowMayRecord(views[0]));

    ClearCameraWindowTable();
    EXPECT_EQ(CameraWindowAt(0)->view, nullptr);
    EXPECT_EQ(CameraWindowAt(0)->location[0], '\0');
    g_layoutCount = savedLayout;
}

TEST(CaptureThreads, KindsHaveTheirProcedures) {
    EXPECT_EQ(CaptureThreadProcFor(CaptureKindOf(27)), &MjpegPushThreadProc);
    EXPECT_EQ(CaptureThreadProcFor(CaptureKindOf(16)), &JpegLengthPollThreadProc);
    EXPECT_EQ(CaptureThreadProcFor(CaptureKindOf(49)), &JpegClosePollThreadProc);
    EXPECT_EQ(CaptureThreadProcFor(CaptureKindOf(33)), &RtspCameraThreadProc);
}

TEST(FrameSizes, GeneralAndPerTypeRules) {
    struct Case {
        CaptureKind kind;
        int type, width, height;
        bool allowed;
    };
    const Case cases[] = {
        {CaptureKind::MjpegPush, 27, 640, 480, true},
        {CaptureKind::MjpegPush, 27, 99, 480, false},
        {CaptureKind::MjpegPush, 27, 100, 100, true},
        {CaptureKind::MjpegPush, 27, 32000, 32001, false},
        {CaptureKind::JpegClosePoll, 16, 800, 600, true},  // the type rule is the Content-Length kind's
        {CaptureKind::JpegLengthPoll, 16, 800, 600, false},
        {CaptureKind::JpegLengthPoll, 16, 1280, 960, true},
        {CaptureKind::JpegLengthPoll, 16, 640, 1024, true},
        {CaptureKind::JpegLengthPoll, 17, 1600, 600, true},
        {CaptureKind::JpegLengthPoll, 18, 1024, 1536, true},
        {CaptureKind::JpegLengthPoll, 19, 720, 576, false},
        {CaptureKind::JpegLengthPoll, 90, 640, 480, true},
        {CaptureKind::JpegLengthPoll, 20, 1376, 1032, true},
        {CaptureKind::JpegLengthPoll, 61, 2560, 1920, true},
        {CaptureKind::JpegLengthPoll, 61, 2560, 1080, false},
        {CaptureKind::JpegLengthPoll, 21, 333, 222, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameSizeAllowed(c.kind, c.type, c.width, c.height), c.allowed)
            << c.type << " " << c.width << "x" << c.height;
}

}  // namespace
