// Privacy zones of live cameras reach nobody: for every capture kind
// (server push and one JPEG per request from the loopback camera, H.264
// from GStreamer's RTSP server) and every host (caller ids 0, 1, 4, 128),
// the zone is hidden in what the screen shows of the view, in a snapshot
// file and in the frames cut out of the view's recording, while the rest
// shows the camera's picture. A zone at half strength is shaded once.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/calib/mask_zones.h"
#include "core/capture/camera_window_table.h"
#include "core/capture/view_capture_test_support.h"
#include "core/picture/jpeg_mask.h"
#include "core/picture/settings_trailer.h"
#include "core/picture/snap_window.h"
#include "core/picture/snapshot_browser.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/picture_test_support.h"
#include "tests/rtsp_server/rtsp_server_client.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/recording_folder.h"
#include "tests/support/still_view.h"

namespace {

using namespace capture_test;
using zentri_test::CallerIdScope;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kViewWidth = 480, kViewHeight = 360;
constexpr int kLengthPollType = 90;  // one JPEG per request, 640 x 480, length from Content-Length
constexpr int kRtspType = 300;       // "rtsp://%s": the host field carries port and path
constexpr int kLongWaitMs = 40000;

enum class Kind { push, perFrame, rtsp };

struct KindCase {
    const char* name;
    Kind kind;
};

// The zone: grid rows 2..13 and columns 8..23 of the 640 x 480 picture
// (cells of 20 x 15 pixels): x 160..480, y 30..210, across the fisheye's
// upper half that the panorama shows.
constexpr int kZoneLeft = 160, kZoneRight = 480, kZoneTop = 30, kZoneBottom = 210;

void SetZone(CameraRecord* r, int type) {
    r->maskZoneFlags = type;
    std::memset(r->maskCells, 0, sizeof r->maskCells);
    for (int row = 2; row <= 13; ++row)
        for (int column = 8; column <= 23; ++column) {
            const int n = row * kMaskGridSide + column;
            r->maskCells[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
        }
}

// At least `margin` pixels inside the zone, or that far outside it.
bool InZone(double x, double y, int margin) {
    return x >= kZoneLeft + margin && x < kZoneRight - margin && y >= kZoneTop + margin && y < kZoneBottom - margin;
}
bool AwayFromZone(double x, double y, int margin) {
    return x < kZoneLeft - margin || x >= kZoneRight + margin || y < kZoneTop - margin || y >= kZoneBottom + margin;
}

int Brightest(const uint8_t* p) { return std::max({p[0], p[1], p[2]}); }

// The view's client area as the screen shows it, top-down, 0x00RRGGBB.
std::vector<uint32_t> ScreenOf(HWND window, int width, int height) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                 static_cast<const uint32_t*>(bits) + static_cast<size_t>(width) * height);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(section);
    ReleaseDC(nullptr, screen);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

int ChannelOf(uint32_t rgb, int blueGreenRed) { return static_cast<int>((rgb >> (8 * blueGreenRed)) & 0xFF); }

class PrivacyZoneTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        // After the core's start-up, which scans the machine's drives.
        recordings_ = std::make_unique<zentri_test::RecordingFolder>();
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        ASSERT_NE(rtsp_server::ControlPort(), 0) << "the RTSP cameras' controller is not running";
        savedSwitch_ = g_dvrRecording;
        savedLayout_ = g_layoutCount;
        // The location the view writes over its corner is the program's
        // own text, not the camera's picture: it is left off, so that
        // whatever lights the zone on the screen can only be the camera.
        savedShowLocation_ = g_showLocation;
        g_showLocation = 0;
        g_dvrRecording = 1;
        g_layoutCount = 4;
        std::memset(g_hostBlock, 0, sizeof g_hostBlock);
        ClearCameraWindowTable();
        std::snprintf(g_snapshotFolder, sizeof g_snapshotFolder, "%s\\", snapshots_.path().c_str());
        host_ = MakeHost(0, 0, kViewWidth + 20, kViewHeight + 20);
        // The camera's own picture, decoded apart from the product.
        ASSERT_TRUE(ReferenceDecode(loopback::Picture(0), &camera_));
        ASSERT_EQ(camera_.width, kWidth);
    }
    void TearDown() override {
        for (HWND w = FindWindowA("Brenvik Snapshot MainFrame", nullptr); w;
             w = FindWindowA("Brenvik Snapshot MainFrame", nullptr))
            DestroyWindow(w);
        g_snapshotFolder[0] = '\0';
        ClearCameraWindowTable();
        g_dvrRecording = savedSwitch_;
        g_layoutCount = savedLayout_;
        g_showLocation = savedShowLocation_;
        CoreInProcessTest::TearDown();
        recordings_.reset();
    }

    CameraRecord RecordFor(Kind kind, int port, const char* location) {
        CameraRecord r = LoopbackRecord(50, location, port, 2);
        r.viewMode360 = 0;
        r.autoPanSpeed = 0;
        if (kind == Kind::perFrame) r.cameraType = kLengthPollType;
        if (kind == Kind::rtsp) {
            r.cameraType = kRtspType;
            std::snprintf(r.host, sizeof r.host, "127.0.0.1:%d/h264", port);
        }
        return r;
    }

    HWND MakeView(const CameraRecord& record) {
        return Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE, 10, 10, kViewWidth, kViewHeight,
                                    host_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle,
                                    const_cast<CameraRecord*>(&record)));
    }

    HWND host_ = nullptr;
    BgrImage camera_;
    zentri_test::TempFolder snapshots_;
    std::unique_ptr<zentri_test::RecordingFolder> recordings_;
    int savedSwitch_ = 0;
    int savedLayout_ = 0;
    int savedShowLocation_ = 1;
};

// What one view showed on the screen: the brightest channel of the pixels
// whose source lies in the zone, and how those away from it compare with
// the camera's picture there.
struct OnScreen {
    int zonePixels = 0, zoneWorst = 0;
    int awayPixels = 0, awayLike = 0;
};

OnScreen ReadScreen(HWND window, const BgrImage* camera) {
    OnScreen seen;
    ViewContext* v = ViewOf(window);
    const std::vector<uint32_t> screen = ScreenOf(window, v->outputWidth, v->outputHeight);
    for (int y = 0; y < v->outputHeight; ++y)
        for (int x = 0; x < v->outputWidth; ++x) {
            double sx, sy;
            if (!zentri_test::SourceOf(v, x, y, &sx, &sy)) continue;
            const uint32_t shown = screen[static_cast<size_t>(y) * v->outputWidth + x];
            if (InZone(sx, sy, 2)) {
                ++seen.zonePixels;
                seen.zoneWorst =
                    std::max({seen.zoneWorst, ChannelOf(shown, 0), ChannelOf(shown, 1), ChannelOf(shown, 2)});
            } else if (AwayFromZone(sx, sy, 4) && sx >= 1 && sy >= 1 && sx < kWidth - 2 && sy < kHeight - 2) {
                ++seen.awayPixels;
                if (camera) {
                    const uint8_t* p = camera->Pixel(static_cast<int>(sx + 0.5), static_cast<int>(sy + 0.5));
                    int d = 0;
                    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(ChannelOf(shown, c) - p[c]));
                    seen.awayLike += d <= 64;
                } else {
                    seen.awayLike += Brightest(reinterpret_cast<const uint8_t*>(&shown)) > 0;
                }
            }
        }
    return seen;
}

// Only the tests that read the screen hold it: a window of another test's
// program may lie over the view for a moment. A reading that finds the zone
// lit or the picture unlike the camera's is taken again, with the view's
// window on top and drawn anew; a zone that shows shows in every reading.
OnScreen ReadScreenSettled(HWND host, HWND window, const BgrImage* camera) {
    OnScreen seen;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) {
            SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            PumpMessages(200);
        }
        seen = ReadScreen(window, camera);
        const int like = camera ? seen.awayPixels * 9 / 10 : seen.awayPixels / 2;
        if (seen.zoneWorst <= 0 && seen.awayLike > like) break;
    }
    return seen;
}

// A picture file or frame: the brightest channel deep inside the zone, and
// how far from the camera's picture it is well away from it.
struct InPicture {
    bool decoded = false;
    int zoneWorst = 0;
    double awayError = 0;
    int awayLit = 0, away = 0;
};

InPicture ReadPicture(const Bytes& jpeg, const BgrImage* camera) {
    InPicture seen;
    BgrImage picture;
    seen.decoded = ReferenceDecode(jpeg, &picture) && picture.width == kWidth && picture.height == kHeight;
    if (!seen.decoded) return seen;
    double error = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = picture.Pixel(x, y);
            if (InZone(x, y, 16)) {
                seen.zoneWorst = std::max(seen.zoneWorst, Brightest(p));
            } else if (AwayFromZone(x, y, 24)) {
                ++seen.away;
                seen.awayLit += Brightest(p) > 0;
                if (camera)
                    for (int c = 0; c < 3; ++c) error += std::abs(p[c] - camera->Pixel(x, y)[c]);
            }
        }
    if (seen.away) seen.awayError = error / (3.0 * seen.away);
    return seen;
}

TEST_F(PrivacyZoneTest, HiddenOnScreenInSnapshotsAndRecordingsForEveryKindAndHost) {
    const KindCase kinds[] = {{"server push", Kind::push}, {"JPEG per request", Kind::perFrame},
                              {"RTSP H.264", Kind::rtsp}};
    for (const KindCase& kind : kinds) {
        int port = 0;
        if (kind.kind == Kind::rtsp) {
            const rtsp_server::Camera c = rtsp_server::NewCamera("size=640x480&fps=10");
            ASSERT_NE(c.id, 0);
            port = c.port;
        } else {
            const loopback::Camera c =
                loopback::NewCamera(kind.kind == Kind::push ? "frames=0&interval=40" : "mode=single&frames=0");
            ASSERT_NE(c.id, 0);
            port = c.port;
        }
        // The camera's picture to compare with (the RTSP camera's colour
        // bars are only known to be bright).
        const BgrImage* camera = kind.kind == Kind::rtsp ? nullptr : &camera_;
        for (int callerId : {0, 1, 4, 128}) {
            const std::string location =
                "Zone " + std::to_string(static_cast<int>(kind.kind)) + "-" + std::to_string(callerId);
            SCOPED_TRACE(std::string(kind.name) + ", caller " + std::to_string(callerId));
            CallerIdScope caller(callerId);
            CameraRecord record = RecordFor(kind.kind, port, location.c_str());
            SetZone(&record, kMaskOn);
            HWND window = MakeView(record);
            ASSERT_TRUE(window);
            ASSERT_TRUE(PumpUntil([&] { return HasFrame(window); })) << "the camera's pictures arrive";
            // Frames keep coming: a few more, and some recorded.
            ASSERT_TRUE(PumpUntil([&] {
                return kind.kind == Kind::rtsp || recordings_->Frames(location).size() >= 3;
            })) << "the view records its camera";
            ViewContext* v = ViewOf(window);
            HoldCaptureThread(v);
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            PumpMessages(50);

            const OnScreen screen = ReadScreenSettled(host_, window, camera);
            EXPECT_GT(screen.zonePixels, 1000) << "the view shows where the zone is";
            EXPECT_LE(screen.zoneWorst, 0) << "the screen shows the zone black";
            EXPECT_GT(screen.awayPixels, 1000);
            // Around it the camera's picture (the colour bars, part black,
            // are only known to be mostly lit).
            EXPECT_GT(screen.awayLike, camera ? screen.awayPixels * 9 / 10 : screen.awayPixels / 2)
                << "and the camera's picture around it";

            // A snapshot of the view: its file.
            ResumeCaptureThread(v);
            HWND still = Snapshot(host_, v);
            ASSERT_TRUE(still);
            const std::string path = ViewOf(still)->picturePath;
            DestroyWindow(still);
            Bytes file = ReadWholeFile(path);
            ASSERT_GT(file.size(), kTrailerSize) << path;
            file.resize(file.size() - kTrailerSize);
            const InPicture snapshot = ReadPicture(file, camera);
            ASSERT_TRUE(snapshot.decoded) << path;
            EXPECT_LE(snapshot.zoneWorst, 24) << "the snapshot holds the zone hidden";
            if (camera) EXPECT_LT(snapshot.awayError, 8.0) << "and the camera's picture around it";
            else EXPECT_GT(snapshot.awayLit, snapshot.away / 2) << "and the camera's picture around it";

            // The recording: a frame cut out of the ".Z360" file.
            const std::vector<Bytes> frames = recordings_->Frames(location);
            if (kind.kind == Kind::rtsp) {
                EXPECT_TRUE(frames.empty()) << "RTSP views record nothing";
            } else {
                ASSERT_FALSE(frames.empty());
                const Bytes& last = frames.back();
                const InPicture recorded = ReadPicture(last, camera);
                ASSERT_TRUE(recorded.decoded);
                EXPECT_LE(recorded.zoneWorst, 2) << "the recording holds the zone hidden";
                EXPECT_LT(recorded.awayError, 0.01) << "and the camera's own picture around it";
                RecordedMaskMark mark{};
                ASSERT_TRUE(FindRecordedMask(last.data(), last.size(), &mark));
                EXPECT_EQ(mark.type, kMaskOn);
                EXPECT_EQ(std::memcmp(mark.cells, record.maskCells, sizeof mark.cells), 0);
            }
            DestroyWindow(window);
            PumpMessages(20);
        }
    }
}

// A zone at half strength is shaded once on the screen and in the
// recording: each byte halved, not quartered.
TEST_F(PrivacyZoneTest, HalfStrengthIsShadedOnceOnScreenAndInTheRecording) {
    CallerIdScope caller(kInitialCallerId);
    const loopback::Camera c = loopback::NewCamera("frames=0&interval=40");
    ASSERT_NE(c.id, 0);
    CameraRecord record = RecordFor(Kind::push, c.port, "Half");
    SetZone(&record, kMaskOn | (1 << kMaskStrengthShift));
    HWND window = MakeView(record);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window) && recordings_->Frames("Half").size() >= 3; }));
    ViewContext* v = ViewOf(window);
    HoldCaptureThread(v);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpMessages(50);

    // The screen: zone pixels against the camera's picture halved and
    // quartered at their source (mean distances; rendering interpolates).
    const std::vector<uint32_t> screen = ScreenOf(window, v->outputWidth, v->outputHeight);
    double toHalf = 0, toQuarter = 0;
    long n = 0;
    for (int y = 0; y < v->outputHeight; ++y)
        for (int x = 0; x < v->outputWidth; ++x) {
            double sx, sy;
            if (!zentri_test::SourceOf(v, x, y, &sx, &sy) || !InZone(sx, sy, 3)) continue;
            const uint8_t* p = camera_.Pixel(static_cast<int>(sx + 0.5), static_cast<int>(sy + 0.5));
            const uint32_t shown = screen[static_cast<size_t>(y) * v->outputWidth + x];
            for (int k = 0; k < 3; ++k) {
                toHalf += std::abs(ChannelOf(shown, k) - (p[k] >> 1));
                toQuarter += std::abs(ChannelOf(shown, k) - (p[k] >> 2));
            }
            ++n;
        }
    ResumeCaptureThread(v);
    ASSERT_GT(n, 1000);
    EXPECT_LT(toHalf / (3.0 * n), 8.0) << "halved on the screen";
    EXPECT_LT(toHalf, toQuarter / 2) << "not twice";

    // The recording: deep in the zone the picture halved.
    const std::vector<Bytes> frames = recordings_->Frames("Half");
    ASSERT_FALSE(frames.empty());
    BgrImage recorded;
    ASSERT_TRUE(ReferenceDecode(frames.back(), &recorded));
    double recordedToHalf = 0;
    long m = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!InZone(x, y, 16)) continue;
            for (int k = 0; k < 3; ++k)
                recordedToHalf += std::abs(recorded.Pixel(x, y)[k] - (camera_.Pixel(x, y)[k] >> 1));
            ++m;
        }
    ASSERT_GT(m, 1000);
    EXPECT_LT(recordedToHalf / (3.0 * m), 3.0) << "halved once in the recording";
    RecordedMaskMark mark{};
    ASSERT_TRUE(FindRecordedMask(frames.back().data(), frames.back().size(), &mark));
    EXPECT_EQ(mark.type, kMaskOn | (1 << kMaskStrengthShift)) << "the player leaves these cells alone";
}

}  // namespace
