// RTSP views on loopback cameras made from GStreamer's RTSP server: H.264
// and RTP/JPEG over RTP-over-TCP and over UDP (after a refused TCP SETUP)
// are shown in real view windows, the right way up and dewarped; closing a
// view sends TEARDOWN, also while its thread is in a repaint; an account is
// sent, a missing one and a wrong path are shown; a camera that is killed
// mid-stream is reconnected when it returns.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/capture/view_capture_test_support.h"
#include "core/dewarp/view_dewarp.h"
#include "core/picture/dib_blocks.h"
#include "core/rtsp/debug_trace.h"
#include "core/rtsp/rtsp_capture.h"
#include "core/rtsp/video_decoder.h"
#include "core/startup/core_state.h"
#include "core/view/base64.h"
#include "core/view/owner_view.h"
#include "core/view/record_defaults.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_geometry.h"
#include "core/view/view_window.h"
#include "tests/rtsp_server/rtsp_server_client.h"
#include "tests/support/core_in_process.h"
#include "tests/support/start_process.h"

namespace {

using namespace capture_test;
using zentri_test::CoreInProcessTest;
using zentri_test::PumpMessages;

constexpr int kRtspType = 300;  // "rtsp://%s": the host field carries port and path
// H.264 pictures of a width whose rows need padding in a DIB (634 x 3 =
// 1902 bytes, stored in 1904); RTP/JPEG sizes are multiples of 8.
constexpr int kH264Width = 634, kH264Height = 476;
constexpr int kJpegWidth = 640, kJpegHeight = 480;
constexpr int kLongWaitMs = 40000;  // a UDP stream is given up after 8 s without a packet

bool PumpFor(int limitMs, const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > static_cast<DWORD>(limitMs)) return false;
        PumpMessages(10);
    }
    return true;
}

CameraRecord RtspRecord(int cameraId, int port, const char* path, int width, int height) {
    CameraRecord r = zentri_test::PlainCameraRecord(cameraId, "Rtsp", width, height);
    r.cameraType = kRtspType;
    std::snprintf(r.host, sizeof r.host, "127.0.0.1:%d%s", port, path);
    r.lensType = 2;
    DefaultPTZPresentation1(&r);
    r.viewMode360 = 0;
    r.autoPanSpeed = 0;
    r.centerX = width / 2;
    r.centerY = height / 2;
    r.outerRadius = height / 2 - 4;
    r.fovHalf = 90;
    return r;
}

void SetAccount(CameraRecord* r, const char* user, const char* password) {
    EncodeBase64Text(user, std::strlen(user), r->user, sizeof r->user);
    EncodeBase64Text(password, std::strlen(password), r->password, sizeof r->password);
}

// What a view showed at one moment: its source picture (blue, green, red
// bytes, top row first) and its output image (0x00RRGGBB, top row first),
// copied together under the view mutex.
struct Shown {
    int width = 0, height = 0;
    std::vector<uint8_t> source;
    std::vector<uint32_t> output;
    DibHandle frame = nullptr;  // a copy of the source frame

    uint32_t SourceRgb(int x, int y) const {
        const uint8_t* p = &source[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
};

Shown TakeShown(ViewContext* view) {
    Shown s;
    WaitForSingleObject(view->viewMutex, INFINITE);
    s.width = view->frameWidth;
    s.height = view->frameHeight;
    s.frame = DuplicateAs24(view->currentFrame);
    s.source.resize(static_cast<size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y) {
        // Bottom-up rows with their padding.
        const uint8_t* row = view->sourceBits + static_cast<size_t>(s.height - 1 - y) * view->sourceStride;
        std::memcpy(&s.source[static_cast<size_t>(y) * s.width * 3], row, static_cast<size_t>(s.width) * 3);
    }
    s.output.resize(static_cast<size_t>(view->outputWidth) * view->outputHeight);
    for (int y = 0; y < view->outputHeight; ++y) {
        const uint8_t* row = view->outputBits + static_cast<size_t>(view->outputHeight - 1 - y) * view->outputStride;
        std::memcpy(&s.output[static_cast<size_t>(y) * view->outputWidth], row, static_cast<size_t>(view->outputWidth) * 4);
    }
    ReleaseMutex(view->viewMutex);
    for (uint32_t& p : s.output) p &= 0xFFFFFF;
    return s;
}

// The dewarping of a frame for a view of this record and size, rendered
// apart from the live view.
// subViews: the sub-views whose presets the view loaded with its first
// picture (4 for decoded video, 6 for JPEG).
std::vector<uint32_t> ReferenceRender(const CameraRecord& record, int outputWidth, int outputHeight, DibHandle frame,
                                      int subViews) {
    ViewContext* ref = NewViewContext();
    ref->record = record;
    ref->viewId = -1;
    const ViewSizes sizes = ViewSizesFor(outputWidth, outputHeight, true);
    ViewBuffers buffers;
    std::vector<uint32_t> pixels;
    if (NewViewBuffers(sizes.outputWidth, sizes.outputHeight, &buffers)) {
        InstallViewBuffers(ref, sizes, &buffers);
        PointPresetSlots(ref);
        RebuildPanorama(ref);
        if (MakeFrameCurrent(ref, frame)) {
            frame = nullptr;
            for (int i = 0; i < subViews; ++i) LoadSubViewPTZ(ref, i);
            ref->rebuildLevel = 1;
            UpdatePanorama(ref);
            pixels.resize(static_cast<size_t>(ref->outputWidth) * ref->outputHeight);
            for (int y = 0; y < ref->outputHeight; ++y) {
                const uint8_t* row = ref->outputBits + static_cast<size_t>(ref->outputHeight - 1 - y) * ref->outputStride;
                std::memcpy(&pixels[static_cast<size_t>(y) * ref->outputWidth], row,
                            static_cast<size_t>(ref->outputWidth) * 4);
            }
            for (uint32_t& p : pixels) p &= 0xFFFFFF;
        }
    }
    FreeDib(frame);
    FreeViewFrameBuffers(ref);
    DeleteViewContext(ref);
    return pixels;
}

bool Near(uint32_t rgb, uint32_t want, int tolerance = 48) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((rgb >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

// GStreamer's colour bars: seven bars over the top two thirds, and below
// them a band of blue, black, magenta, black, cyan, black, white.
void ExpectColourBars(const Shown& s, const std::string& name) {
    const uint32_t bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF};
    const uint32_t band[] = {0x0000FF, 0x000000, 0xFF00FF, 0x000000, 0x00FFFF, 0x000000, 0xFFFFFF};
    for (int i = 0; i < 7; ++i) {
        const int x = (2 * i + 1) * s.width / 14;
        // Two rows far apart: a row length that differs from the image's
        // would move the lower one sideways.
        for (int y : {8, s.height / 3, s.height * 3 / 5}) {
            EXPECT_TRUE(Near(s.SourceRgb(x, y), bars[i]))
                << name << ": bar " << i << " at row " << y << " is " << std::hex << s.SourceRgb(x, y);
        }
        // The band lies below the bars: a picture upside down has it on top.
        const int y = s.height * 70 / 100;
        EXPECT_TRUE(Near(s.SourceRgb(x, y), band[i]))
            << name << ": band " << i << " is " << std::hex << s.SourceRgb(x, y);
    }
}

// A window of the debug viewer's class and title: it keeps every trace this
// process sends it.
class TraceViewer {
public:
    TraceViewer() {
        // A Unicode window: the texts arrive as sent, in UTF-16.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Zentri-DbgView";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, L"Zentri-DbgView", L"DbgView", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TraceViewer() { DestroyWindow(window_); }
    const std::vector<std::string>& texts() const { return texts_; }
    bool Saw(const std::string& part) const {
        for (const std::string& t : texts_)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_SETTEXT) {
            auto* self = reinterpret_cast<TraceViewer*>(GetWindowLongPtrW(w, GWLP_USERDATA));
            if (self && wp == GetCurrentProcessId()) {
                char text[1024] = {};
                WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(lp), -1, text, sizeof text - 1,
                                    nullptr, nullptr);
                self->texts_.push_back(text);
            }
            return TRUE;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
    HWND window_ = nullptr;
    std::vector<std::string> texts_;
};

class RtspViewTest : public CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        ASSERT_NE(rtsp_server::ControlPort(), 0) << "the RTSP cameras' controller is not running";
        parent_ = MakeHost(20, 20, 1000, 760);
    }

    HWND MakeView(const CameraRecord& record, int id, int x = 0, int y = 0, int w = 480, int h = 360) {
        return Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, w, h,
                                    parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_moduleHandle,
                                    const_cast<CameraRecord*>(&record)));
    }

    static HANDLE ThreadOf(HWND window) {
        HANDLE copy = nullptr;
        ViewContext* view = ViewOf(window);
        if (view && view->threadHandle)
            DuplicateHandle(GetCurrentProcess(), view->threadHandle, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
        return copy;
    }

    static bool ShowsSize(HWND window, int width, int height) {
        ViewContext* view = ViewOf(window);
        return view && view->currentFrame && view->frameWidth == width && view->frameHeight == height;
    }

    HWND parent_ = nullptr;
};

// Four views at once in one process, one per mount: H.264 with its
// parameter sets only in the session description, RTP/JPEG, and both again
// on mounts that refuse RTP over TCP. Each shows its camera's colour bars
// the right way up, its output image is the dewarping of that picture, and
// closing it sends TEARDOWN.
TEST_F(RtspViewTest, EachMountIsShownDewarpedOverTcpOrUdpAndTornDownOnClose) {
    const rtsp_server::Camera h264 = rtsp_server::NewCamera("size=634x476");
    const rtsp_server::Camera jpeg = rtsp_server::NewCamera("size=640x480&fps=5");
    ASSERT_NE(h264.id, 0);
    ASSERT_NE(jpeg.id, 0);
    struct Case {
        const rtsp_server::Camera* camera;
        const char* path;
        int width, height;
        bool tcp, jpeg;
    };
    const Case cases[] = {
        {&h264, "/h264", kH264Width, kH264Height, true, false},
        {&jpeg, "/jpeg", kJpegWidth, kJpegHeight, true, true},
        {&h264, "/h264-udp", kH264Width, kH264Height, false, false},
        {&jpeg, "/jpeg-udp", kJpegWidth, kJpegHeight, false, true},
    };
    std::vector<HWND> views;
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        const CameraRecord r = RtspRecord(30 + static_cast<int>(i), c.camera->port, c.path, c.width, c.height);
        views.push_back(MakeView(r, static_cast<int>(i), static_cast<int>(i % 2) * 490, static_cast<int>(i / 2) * 370));
        ASSERT_TRUE(views.back()) << c.path;
    }
    ASSERT_TRUE(PumpFor(kLongWaitMs, [&] {
        for (size_t i = 0; i < 4; ++i)
            if (!ShowsSize(views[i], cases[i].width, cases[i].height)) return false;
        return true;
    })) << "every view shows its camera's pictures";
    PumpMessages(300);

    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        ViewContext* view = ViewOf(views[i]);
        ASSERT_TRUE(view);
        const Shown shown = TakeShown(view);
        ExpectColourBars(shown, c.path);

        const std::vector<uint32_t> expected =
            ReferenceRender(view->record, view->outputWidth, view->outputHeight, shown.frame, c.jpeg ? 6 : 4);
        ASSERT_EQ(expected.size(), shown.output.size()) << c.path;
        size_t matching = 0, lit = 0;
        for (size_t k = 0; k < expected.size(); ++k) {
            matching += expected[k] == shown.output[k];
            lit += shown.output[k] != 0;
        }
        EXPECT_EQ(matching, expected.size()) << c.path << " shows the dewarping of its picture";
        EXPECT_GT(lit, expected.size() / 4) << c.path;
    }

    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        const std::vector<rtsp_server::Request> requests = rtsp_server::Requests(*c.camera);
        std::vector<std::string> transports;
        for (const rtsp_server::Request& r : requests) {
            EXPECT_EQ(r.userAgent, "Halvornik RTSP") << r.method << " " << r.path;
            if (r.method == "SETUP" && r.path.rfind(c.path + std::string("/"), 0) == 0) transports.push_back(r.transport);
        }
        ASSERT_FALSE(transports.empty()) << c.path;
        EXPECT_NE(transports[0].find("RTP/AVP/TCP"), std::string::npos) << c.path << ": RTP over TCP asked first";
        if (c.tcp) {
            EXPECT_EQ(transports.size(), 1u) << c.path;
        } else {
            ASSERT_EQ(transports.size(), 2u) << c.path << ": after 461 once more, over UDP";
            EXPECT_EQ(transports[1].find("TCP"), std::string::npos) << c.path;
            EXPECT_NE(transports[1].find("client_port="), std::string::npos) << c.path;
        }
        EXPECT_EQ(rtsp_server::CountRequests(requests, "PLAY", c.path), 1) << c.path;
        EXPECT_EQ(rtsp_server::CountRequests(requests, "TEARDOWN", c.path), 0) << c.path;
    }

    for (size_t i = 0; i < 4; ++i) {
        const uint32_t owner = ViewOf(views[i])->record.ownerView;
        HANDLE thread = ThreadOf(views[i]);
        ASSERT_TRUE(thread);
        DestroyWindow(views[i]);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << cases[i].path << ": the thread has ended";
        CloseHandle(thread);
        EXPECT_EQ(OwnerViewContext(owner), nullptr) << cases[i].path << ": the context is freed";
        EXPECT_TRUE(PumpFor(5000, [&] {
            return rtsp_server::CountRequests(rtsp_server::Requests(*cases[i].camera), "TEARDOWN", cases[i].path) == 1;
        })) << cases[i].path << ": TEARDOWN on close";
    }
}

// The view's thread repaints through the window's thread: a close while
// that repaint waits (the window's thread busy elsewhere) must not wait for
// the thread forever. It ends, and TEARDOWN still goes out.
TEST_F(RtspViewTest, ClosingWhileTheThreadWaitsOnARepaintDoesNotDeadlock) {
    const rtsp_server::Camera camera = rtsp_server::NewCamera("size=634x476&fps=30");
    ASSERT_NE(camera.id, 0);
    HWND window = MakeView(RtspRecord(40, camera.port, "/h264", kH264Width, kH264Height), 0);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsSize(window, kH264Width, kH264Height); }));
    for (int round = 0; round < 3; ++round) {
        // Busy without handling messages: the next repaint waits for us.
        Sleep(400);
        PumpMessages(20);
    }
    Sleep(400);
    const uint32_t owner = ViewOf(window)->record.ownerView;
    HANDLE thread = ThreadOf(window);
    ASSERT_TRUE(thread);
    const ULONGLONG start = GetTickCount64();
    DestroyWindow(window);
    EXPECT_LT(GetTickCount64() - start, 3000u) << "the close returned at once";
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(OwnerViewContext(owner), nullptr);
    EXPECT_TRUE(PumpFor(5000, [&] {
        return rtsp_server::CountRequests(rtsp_server::Requests(camera), "TEARDOWN") == 1;
    }));
}

// With the debug trace switched on: a camera that wants an account gets it
// (percent-encoded in the address the client opens) and is shown; without
// it the view shows the refusal; a path the camera does not have is shown
// as not found. No trace ever carries the account.
class RtspTraceTest : public RtspViewTest {};

TEST_F(RtspTraceTest, AnAccountIsSentAndRefusalsAreShown) {
    TraceViewer viewer;
    SetDebugTraceEnabled(true);
    const char* password = "p@ss:w/1";
    const rtsp_server::Camera camera = rtsp_server::NewCamera("size=640x480&auth=cam:p%40ss%3Aw%2F1");
    ASSERT_NE(camera.id, 0);

    CameraRecord withAccount = RtspRecord(41, camera.port, "/jpeg", kJpegWidth, kJpegHeight);
    SetAccount(&withAccount, "cam", password);
    CameraRecord without = RtspRecord(42, camera.port, "/jpeg", kJpegWidth, kJpegHeight);
    CameraRecord wrongPath = RtspRecord(43, camera.port, "/nothing", kJpegWidth, kJpegHeight);
    SetAccount(&wrongPath, "cam", password);

    HWND shown = MakeView(withAccount, 0, 0, 0);
    HWND refused = MakeView(without, 1, 490, 0);
    HWND missing = MakeView(wrongPath, 2, 0, 370);
    ASSERT_TRUE(shown && refused && missing);
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] {
        return ShowsSize(shown, kJpegWidth, kJpegHeight) && viewer.Saw("RTSP/1.0 401 Unauthorized") &&
               viewer.Saw("RTSP/1.0 404 Not Found");
    })) << "the view with the account shows pictures; the others say why they do not";
    EXPECT_TRUE(viewer.Saw(kTextRtspDescribeFailed));
    if (HasFailure())
        for (const std::string& t : viewer.texts()) std::printf("trace: %s", t.c_str());
    EXPECT_EQ(ViewOf(refused)->currentFrame, nullptr);
    EXPECT_EQ(ViewOf(missing)->currentFrame, nullptr);

    char encoded[64] = {};
    EncodeBase64Text(password, std::strlen(password), encoded, sizeof encoded);
    ASSERT_FALSE(viewer.texts().empty());
    for (const std::string& t : viewer.texts()) {
        for (const char* secret : {password, static_cast<const char*>("p%40ss"), static_cast<const char*>(encoded), static_cast<const char*>("cam:")})
            EXPECT_EQ(t.find(secret), std::string::npos) << t;
    }
}

// Without the switch ("zentrirc.ini" has no [Panorama] "DebugTrace" here)
// nothing is traced, even with a viewer window open.
TEST_F(RtspViewTest, TheTraceIsOffUnlessSwitchedOn) {
    TraceViewer viewer;
    const rtsp_server::Camera camera = rtsp_server::NewCamera("size=640x480");
    ASSERT_NE(camera.id, 0);
    HWND window = MakeView(RtspRecord(44, camera.port, "/jpeg", kJpegWidth, kJpegHeight), 0);
    ASSERT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsSize(window, kJpegWidth, kJpegHeight); }));
    DestroyWindow(window);
    PumpMessages(100);
    EXPECT_TRUE(viewer.texts().empty());
}

// A camera killed mid-stream (no TEARDOWN, no goodbye; with RTP over TCP
// the connection drops, over UDP the packets just stop): the view notices,
// tries again, and shows pictures once the camera is back on its port.
TEST_F(RtspViewTest, AKilledCameraIsReconnectedWhenItReturns) {
    struct Case {
        const char* path;
    };
    for (const Case& c : {Case{"/h264"}, Case{"/h264-udp"}}) {
        const rtsp_server::Camera camera = rtsp_server::NewCamera("size=634x476");
        ASSERT_NE(camera.id, 0);
        HWND window = MakeView(RtspRecord(45, camera.port, c.path, kH264Width, kH264Height), 0);
        ASSERT_TRUE(window);
        ASSERT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsSize(window, kH264Width, kH264Height); })) << c.path;
        ViewContext* view = ViewOf(window);
        ASSERT_TRUE(rtsp_server::KillCamera(camera));
        PumpMessages(1500);
        ASSERT_TRUE(rtsp_server::RestartCamera(camera)) << c.path;
        const long before = view->videoDecoder->picturesShown();
        EXPECT_TRUE(PumpFor(kLongWaitMs, [&] {
            return rtsp_server::CountRequests(rtsp_server::Requests(camera), "PLAY") >= 2 &&
                   view->videoDecoder->picturesShown() > before + 5;
        })) << c.path << ": pictures again after the camera returned";
        EXPECT_EQ(ViewOf(window), view) << c.path << ": the same view, reconnected by its thread";
        DestroyWindow(window);
    }
}

// The README's own-camera command (scripts/run --camera HOST:PORT --type
// 252) writes its camera store with write_camera_store.exe: for the RTSP
// types the port given is the camera's RTSP port. A view made from that
// store (as the run's host makes it) shows a camera that listens on a port
// of its own, not on 554.
TEST_F(RtspViewTest, TheRunCommandsStoreReachesAnRtspCameraOnItsPort) {
    const rtsp_server::Camera camera = rtsp_server::NewCamera("size=634x476");
    ASSERT_NE(camera.id, 0);
    ASSERT_NE(camera.port, 554);
    const std::string store = folder_.File(kCameraStoreFile);
    // The arguments scripts/run passes: STORE HOST PORT TYPE LENS WIDTH HEIGHT MODE LOCATION FOV.
    std::string command = "\"" + program_folder_ + "\\write_camera_store.exe\" \"" + store + "\" 127.0.0.1 " +
                          std::to_string(camera.port) + " 252 2 634 476 2 Camera 180";
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(zentri_test::StartProcess(nullptr, command, CREATE_NO_WINDOW, nullptr, &process)) << command;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(exitCode, 0u) << command;

    // No record given: the view reads slot 0 of the store.
    HWND window = Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 480, 360, parent_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle, nullptr));
    ASSERT_TRUE(window);
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsSize(window, kH264Width, kH264Height); }))
        << "the camera on port " << camera.port << " is shown";
    EXPECT_GE(rtsp_server::CountRequests(rtsp_server::Requests(camera), "DESCRIBE", "/h264"), 1);
}

}  // namespace
