// RTSP views on cameras that misbehave (tests/faulty_rtsp): video that stops
// while audio flows, key pictures of 2.5 MB, a reply that announces a
// gigabyte, OPTIONS never answered, a video format the view cannot show,
// redirects, MPEG-4 and pictures too small to show. For each: what the view
// shows (its picture, or its status lines as the screen shows them), that
// the process's memory stays bounded, and that the view recovers once the
// camera behaves.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/capture/capture_sink.h"
#include "core/rtsp/rtsp_capture.h"
#include "core/rtsp/video_decoder.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/base64.h"
#include "core/view/record_defaults.h"
#include "core/view/status_lines.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "tests/faulty_rtsp/faulty_rtsp_client.h"
#include "tests/support/core_in_process.h"
#include "tests/support/screen_colour.h"
#include "tests/support/status_line_screen.h"

namespace {

using zentri_test::CoreInProcessTest;
using zentri_test::PumpMessages;

constexpr int kRtspType = 300;      // "rtsp://%s": the host field carries port and path
constexpr int kLongWaitMs = 60000;  // a picture, a text or a recovery, on a busy machine
// The watchdog reloads a view after 30 s without pictures; then it opens.
constexpr int kReloadWaitMs = 90000;

bool PumpFor(int limitMs, const std::function<bool()>& done) {
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
        if (GetTickCount64() - start > static_cast<ULONGLONG>(limitMs)) return false;
        PumpMessages(20);
    }
    return true;
}

CameraRecord FaultyRecord(int port, int width, int height, const char* path = "/cam") {
    CameraRecord r = zentri_test::PlainCameraRecord(50, "Faulty", width, height);
    r.cameraType = kRtspType;
    std::snprintf(r.host, sizeof r.host, "127.0.0.1:%d%s", port, path);
    r.lensType = 1;  // the picture as the camera sends it
    r.autoPanSpeed = 0;
    return r;
}

void SetAccount(CameraRecord* r, const char* user, const char* password) {
    EncodeBase64Text(user, std::strlen(user), r->user, sizeof r->user);
    EncodeBase64Text(password, std::strlen(password), r->password, sizeof r->password);
}

// The process's private bytes: its committed private memory, region by
// region (a buffer allocated for an announced size counts whole, touched
// or not).
size_t PrivateBytes() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    size_t total = 0;
    auto* at = static_cast<char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (at < static_cast<char*>(system.lpMaximumApplicationAddress) &&
           VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        at = static_cast<char*>(region.BaseAddress) + region.RegionSize;
    }
    return total;
}

constexpr size_t kMiB = size_t{1} << 20;

std::wstring LanguageText(int id) {
    wchar_t text[256] = {};
    if (g_languageLibrary) LoadStringW(g_languageLibrary, static_cast<UINT>(id), text, 255);
    return text;
}

class RtspFaultyCameraTest : public CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        ASSERT_NE(faulty_rtsp::ControlPort(), 0) << "the misbehaving cameras' controller is not running";
        // Apart from where the other tests put their windows: the screen is
        // what these tests read.
        parent_ = MakeHost(1180, 520, 700, 540);
        SetWindowPos(parent_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }

    HWND MakeView(const CameraRecord& record) {
        return Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 640, 480,
                                    parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle,
                                    const_cast<CameraRecord*>(&record)));
    }

    // The view's picture now (a watchdog reload gives the window a new
    // context, so it is looked up each time).
    static bool ShowsSize(HWND window, int width, int height) {
        ViewContext* view = ViewOf(window);
        return view && view->currentFrame && view->frameWidth == width && view->frameHeight == height;
    }
    static long PicturesShown(HWND window) {
        ViewContext* view = ViewOf(window);
        return view && view->videoDecoder ? view->videoDecoder->picturesShown() : 0;
    }
    // The view shows new pictures: more than it had (a few unless told).
    static bool ShowsNewPictures(HWND window, long* before, long more = 3) {
        const long now = PicturesShown(window);
        if (now < *before) *before = 0;  // a new context counts afresh
        return now > *before + more;
    }

    // Windows reach the screen once the window system has flushed them,
    // which it does while this thread handles its messages.
    static zentri_test::StatusLineReading Line(HWND window, int line, const std::wstring& text) {
        PumpMessages(60);
        return zentri_test::ReadStatusLine(window, line, text, g_interfaceFont);
    }
    static bool LineShows(HWND window, int line, const std::wstring& text) { return Line(window, line, text).Shows(); }

    HWND parent_ = nullptr;
};

// A status line written over a longer one shows only itself: the text of
// the line before it is gone (here over the white of a plain window).
TEST_F(RtspFaultyCameraTest, AStatusLineClearsTheTextItReplaces) {
    UpdateWindow(parent_);
    struct Case {
        const wchar_t* before;
        const wchar_t* after;
    };
    const Case cases[] = {
        {L"Connection failed", L"Connecting..."},
        {L"PlayMediaSession failed !             ", L"RTSP Stream Opened"},
    };
    // A window of another program passing over the place (and the repaint
    // it leaves) spoils a reading: the case is drawn and read again, a few
    // times at most; a line written wrong reads wrong every time.
    for (int line = -2; line <= 1; ++line) {
        for (const Case& c : cases) {
            zentri_test::StatusLineReading first, r, ansi;
            for (int attempt = 0; attempt < 5; ++attempt) {
                DrawViewText(parent_, c.before, line);
                first = Line(parent_, line, c.before);
                DrawViewText(parent_, c.after, line);
                r = Line(parent_, line, c.after);
                // The ANSI form too.
                char narrow[64] = {};
                WideCharToMultiByte(CP_ACP, 0, c.before, -1, narrow, sizeof narrow, nullptr, nullptr);
                DrawViewTextA(parent_, narrow, line);
                WideCharToMultiByte(CP_ACP, 0, c.after, -1, narrow, sizeof narrow, nullptr, nullptr);
                DrawViewTextA(parent_, narrow, line);
                ansi = Line(parent_, line, c.after);
                if (first.Shows() && r.Shows() && r.trailing == 0 && ansi.trailing == 0) break;
                PumpFor(1000, [] { return false; });
            }
            ASSERT_TRUE(first.Shows()) << "line " << line << ": " << first.matching << " of " << first.box;
            EXPECT_TRUE(r.Shows()) << "line " << line << ": " << r.matching << " of " << r.box;
            EXPECT_EQ(r.trailing, 0) << "line " << line << ": nothing of the longer text after it";
            EXPECT_EQ(ansi.trailing, 0) << line;
        }
    }
}

// Video stops while audio keeps flowing: the view does not stay frozen in
// silence. The stall is shown on its status line and the stream opened
// again, and pictures come back once the camera sends them.
TEST_F(RtspFaultyCameraTest, VideoThatStopsWhileAudioFlowsIsShownAndReopened) {
    const faulty_rtsp::Camera camera = faulty_rtsp::NewCamera("video=h264&audio=1");
    ASSERT_NE(camera.id, 0);
    HWND window = MakeView(FaultyRecord(camera.port, 640, 480));
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsSize(window, 640, 480) && PicturesShown(window) > 5; }));

    ASSERT_TRUE(faulty_rtsp::Set(camera, "flow=0"));
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return LineShows(window, -2, zentri_test::Widen(kTextReceivingError)); }))
        << "the stall is on the view's status line";
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] {
        return faulty_rtsp::Count(faulty_rtsp::Requests(camera), "PLAY") >= 2;
    })) << "the stream was opened again";

    long before = PicturesShown(window);
    ASSERT_TRUE(faulty_rtsp::Set(camera, "flow=1"));
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsNewPictures(window, &before); })) << "pictures again";
}

// Key pictures of about 2.5 MB (2560 x 1920, as 5-megapixel fisheye cameras
// send them) are shown, and the memory the view takes stays the same from
// one key picture to the next.
TEST_F(RtspFaultyCameraTest, LargeKeyPicturesAreShownInBoundedMemory) {
    const faulty_rtsp::Camera camera = faulty_rtsp::NewCamera("video=big");
    ASSERT_NE(camera.id, 0);
    const size_t start = PrivateBytes();
    HWND window = MakeView(FaultyRecord(camera.port, 2560, 1920));
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsSize(window, 2560, 1920) && PicturesShown(window) > 2; }))
        << "the large pictures are shown";
    EXPECT_LT(zentri_test::ScreenColourShare(window, RGB(0, 0, 0), 16), 0.5) << "the picture is on the screen";

    const size_t settled = PrivateBytes();
    // Two key pictures later (one every eight pictures).
    long before = PicturesShown(window);
    ASSERT_TRUE(PumpFor(kReloadWaitMs, [&] { return ShowsNewPictures(window, &before, 16); }))
        << PicturesShown(window) << " pictures shown since the view was made or reloaded, "
        << faulty_rtsp::Count(faulty_rtsp::Requests(camera), "PLAY") << " PLAY requests, "
        << faulty_rtsp::PicturesSent(camera) << " pictures sent";
    const size_t later = PrivateBytes();
    std::printf("private bytes: %zu MiB at start, %zu MiB showing, %zu MiB two key pictures later\n", start / kMiB,
                settled / kMiB, later / kMiB);
    EXPECT_LT(later, start + 400 * kMiB);
    EXPECT_LT(later, settled + 48 * kMiB) << "no growth from picture to picture";
}

// A DESCRIBE reply that announces 1,000,000,000 bytes and trickles them: the
// view says the description failed, nothing near that size is reserved on
// any attempt, and the view shows pictures once the camera answers right.
TEST_F(RtspFaultyCameraTest, AReplyAnnouncingAGigabyteIsRefusedWithoutReservingIt) {
    const faulty_rtsp::Camera camera = faulty_rtsp::NewCamera("video=h264&describe=huge");
    ASSERT_NE(camera.id, 0);
    const size_t start = PrivateBytes();
    HWND window = MakeView(FaultyRecord(camera.port, 640, 480));
    ASSERT_TRUE(window);
    size_t most = start;
    bool shown = false;
    ASSERT_TRUE(PumpFor(kLongWaitMs, [&] {
        most = std::max(most, PrivateBytes());
        shown = shown || LineShows(window, 0, zentri_test::Widen(kTextRtspDescribeFailed));
        return shown && faulty_rtsp::Count(faulty_rtsp::Requests(camera), "DESCRIBE") >= 3;
    })) << "three attempts, the failure on the status line";
    std::printf("private bytes: %zu MiB before, at most %zu MiB during the attempts\n", start / kMiB, most / kMiB);
    EXPECT_LT(most, start + 64 * kMiB);

    long before = PicturesShown(window);
    ASSERT_TRUE(faulty_rtsp::Set(camera, "describe=normal"));
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsNewPictures(window, &before); }));
}

// A camera that takes the connection and never answers OPTIONS: the view
// names the step that failed, and shows pictures once it answers.
TEST_F(RtspFaultyCameraTest, UnansweredOptionsAreShownAsTheOptionsStep) {
    const faulty_rtsp::Camera camera = faulty_rtsp::NewCamera("video=h264&options=silent");
    ASSERT_NE(camera.id, 0);
    HWND window = MakeView(FaultyRecord(camera.port, 640, 480));
    ASSERT_TRUE(window);
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return LineShows(window, 0, zentri_test::Widen(kTextRtspOptionsFailed)); }));
    EXPECT_FALSE(LineShows(window, 0, zentri_test::Widen(kTextRtspSessionFailed)));
    EXPECT_EQ(faulty_rtsp::Count(faulty_rtsp::Requests(camera), "DESCRIBE"), 0);

    long before = PicturesShown(window);
    ASSERT_TRUE(faulty_rtsp::Set(camera, "options=normal"));
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsNewPictures(window, &before); }));
}

// An H.265 camera: the view says it cannot show the pictures and which
// format they have, does not play the stream, and asks the camera again only
// when its watchdog reloads it; a camera switched to H.264 is then shown.
TEST_F(RtspFaultyCameraTest, AVideoFormatTheViewCannotShowIsNamedAndTriedAgainByTheWatchdog) {
    const faulty_rtsp::Camera camera = faulty_rtsp::NewCamera("video=h265&audio=1");
    ASSERT_NE(camera.id, 0);
    HWND window = MakeView(FaultyRecord(camera.port, 640, 480));
    ASSERT_TRUE(window);
    const std::wstring format = zentri_test::Widen(kTextRtspVideoFormat) + L"hevc";
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] {
        return LineShows(window, 0, LanguageText(kTextBadPictureFormat)) && LineShows(window, 1, format);
    })) << "\"Bad image format\" and the format's name";
    // The text stays until the watchdog reloads the view, 30 s after its
    // start: on a busy machine the text may come late enough for the reload
    // to fall inside this wait, and the reload asks the camera afresh.
    const auto optionsBefore = faulty_rtsp::Count(faulty_rtsp::Requests(camera), "OPTIONS");
    bool textGone = false;
    PumpFor(15000, [&] { return textGone = !LineShows(window, 0, LanguageText(kTextBadPictureFormat)); });
    if (textGone) {
        EXPECT_TRUE(PumpFor(kLongWaitMs, [&] {
            return faulty_rtsp::Count(faulty_rtsp::Requests(camera), "OPTIONS") > optionsBefore;
        })) << "the text stays until the watchdog reloads the view";
    }
    std::vector<faulty_rtsp::Request> requests = faulty_rtsp::Requests(camera);
    EXPECT_EQ(faulty_rtsp::Count(requests, "PLAY"), 0) << "a stream that cannot be shown is not played";
    EXPECT_LE(faulty_rtsp::Count(requests, "DESCRIBE"), textGone ? 2 : 1) << "nor asked for again and again";

    long before = PicturesShown(window);
    ASSERT_TRUE(faulty_rtsp::Set(camera, "video=h264"));
    EXPECT_TRUE(PumpFor(kReloadWaitMs, [&] { return ShowsSize(window, 640, 480) && ShowsNewPictures(window, &before); }));
}

// MPEG-4 part 2 cameras (the types that get an MPEG-4 decoder) are shown,
// here on type 255 at its video port.
TEST_F(RtspFaultyCameraTest, MpegFourPicturesAreShown) {
    const faulty_rtsp::Camera camera = faulty_rtsp::NewCamera("video=mpeg4&audio=1");
    ASSERT_NE(camera.id, 0);
    CameraRecord record = FaultyRecord(camera.port, 640, 480);
    record.cameraType = 255;
    std::snprintf(record.host, sizeof record.host, "127.0.0.1");
    record.videoPort = camera.port;
    HWND window = MakeView(record);
    ASSERT_TRUE(window);
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsSize(window, 640, 480) && PicturesShown(window) > 5; }));
    EXPECT_LT(zentri_test::ScreenColourShare(window, RGB(0, 0, 0), 16), 0.5) << "the picture is on the screen";
    const std::vector<faulty_rtsp::Request> requests = faulty_rtsp::Requests(camera);
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests[0].uri.find("/h264"), std::string::npos);
}

// Pictures whose sides are below 16 pixels are decoded but not shown: each
// counts as a bad picture, and from the fifth in a row the view says so.
TEST_F(RtspFaultyCameraTest, PicturesTooSmallToShowCountAsBadPictures) {
    const faulty_rtsp::Camera camera = faulty_rtsp::NewCamera("video=tiny");
    ASSERT_NE(camera.id, 0);
    HWND window = MakeView(FaultyRecord(camera.port, 640, 480));
    ASSERT_TRUE(window);
    EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return LineShows(window, 0, LanguageText(kTextBadPictureFormat)); }));
    ViewContext* view = ViewOf(window);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->currentFrame, nullptr);
    EXPECT_GE(faulty_rtsp::PicturesSent(camera), 5);
}

// A camera that wants an account and redirects: the account goes along to
// another path of the camera's own address, never to another port. There the
// view asks without it (and shows the refusal); pictures come once the
// camera serves where it was asked.
TEST_F(RtspFaultyCameraTest, ARedirectTakesTheAccountOnlyToTheCamerasOwnAddress) {
    struct Case {
        const char* redirect;
        bool shown;  // pictures through the redirect
    };
    for (const Case& c : {Case{"path", true}, Case{"port", false}}) {
        SCOPED_TRACE(c.redirect);
        const faulty_rtsp::Camera camera =
            faulty_rtsp::NewCamera(std::string("video=h264&auth=cam:s3cret&redirect=") + c.redirect);
        ASSERT_NE(camera.id, 0);
        CameraRecord record = FaultyRecord(camera.port, 640, 480);
        SetAccount(&record, "cam", "s3cret");
        HWND window = MakeView(record);
        ASSERT_TRUE(window);
        if (c.shown) {
            EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsSize(window, 640, 480) && PicturesShown(window) > 3; }));
            bool movedWithAccount = false;
            for (const faulty_rtsp::Request& r : faulty_rtsp::Requests(camera))
                movedWithAccount = movedWithAccount || (r.uri.find("/moved") != std::string::npos && r.authorization);
            EXPECT_TRUE(movedWithAccount) << "the camera's own address gets the account";
        } else {
            EXPECT_TRUE(PumpFor(kLongWaitMs, [&] {
                return LineShows(window, 0, zentri_test::Widen(kTextRtspDescribeFailed)) &&
                       LineShows(window, 1, L"RTSP/1.0 401 Unauthorized");
            })) << "the other port's refusal is shown";
            const std::vector<faulty_rtsp::Request> requests = faulty_rtsp::Requests(camera);
            EXPECT_GE(faulty_rtsp::Count(requests, "OPTIONS", camera.port2), 1) << "the redirect was followed";
            for (const faulty_rtsp::Request& r : requests) {
                if (r.port != camera.port2) continue;
                EXPECT_FALSE(r.authorization) << r.method << " " << r.uri;
            }

            long before = PicturesShown(window);
            ASSERT_TRUE(faulty_rtsp::Set(camera, "redirect=none"));
            EXPECT_TRUE(PumpFor(kLongWaitMs, [&] { return ShowsNewPictures(window, &before); }));
        }
        DestroyWindow(window);
    }
}

}  // namespace
