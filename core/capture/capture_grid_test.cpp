// End to end, read back from the screen: a frame of four views on four
// loopback cameras, each showing a fisheye picture of its own; the status
// lines of cameras that show no picture; a camera of another make.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/capture/camera_window_table.h"
#include "core/capture/capture_sink.h"
#include "core/capture/view_capture_test_support.h"
#include "core/dewarp/view_dewarp.h"
#include "core/frame/frame_window.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/jpeg_bridge.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_geometry.h"
#include "core/view/status_lines.h"
#include "core/view/view_window.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/core_in_process.h"
#include "tests/support/recording_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_pixels.h"

namespace {

using namespace capture_test;
using zentri_test::CoreInProcessTest;

// The view's output image, 32-bit rows top-down, the visible part only.
std::vector<uint32_t> OutputPixels(ViewContext* view, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    WaitForSingleObject(view->viewMutex, INFINITE);
    for (int y = 0; y < height; ++y) {
        // Bottom-up rows.
        const uint8_t* row = view->outputBits + static_cast<size_t>(view->outputHeight - 1 - y) * view->outputStride;
        std::memcpy(&pixels[static_cast<size_t>(y) * width], row, static_cast<size_t>(width) * 4);
    }
    ReleaseMutex(view->viewMutex);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// What the dewarping makes of a picture for a view of this record and size,
// rendered apart from the live view.
std::vector<uint32_t> ReferenceRender(const CameraRecord& record, int outputWidth, int outputHeight,
                                      const std::vector<uint8_t>& jpeg, int width, int height) {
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
        UpdatePanorama(ref);
        DibHandle frame = DecodeFromJPEGBuffer(jpeg.data(), static_cast<int32_t>(jpeg.size()));
        if (frame && MakeFrameCurrent(ref, frame)) {
            for (int i = 0; i < kSubViewCount; ++i) LoadSubViewPTZ(ref, i);
            ref->rebuildLevel = 1;
            UpdatePanorama(ref);
            ref->viewMutex = CreateViewMutex();
            pixels = OutputPixels(ref, width, height);
            CloseHandle(ref->viewMutex);
            ref->viewMutex = nullptr;
        } else if (frame) {
            FreeDib(frame);
        }
    }
    FreeViewFrameBuffers(ref);
    DeleteViewContext(ref);
    return pixels;
}

// The frames of a recording cut out of its bytes by the file's layout: the
// frame count at offset 16, then from offset 15316 one frame after another,
// each a 24-byte header (JPEG size, extra size, time) and its bytes.
std::vector<std::vector<uint8_t>> CutRecordedFrames(const std::string& path) {
    const std::vector<unsigned char> file = zentri_test::ReadWholeFile(path);
    std::vector<std::vector<uint8_t>> frames;
    if (file.size() < 15316) return frames;
    int32_t count = 0;
    std::memcpy(&count, file.data() + 16, 4);
    size_t at = 15316;
    for (int32_t i = 0; i < count && at + 24 <= file.size(); ++i) {
        int32_t size = 0, extra = 0;
        std::memcpy(&size, file.data() + at, 4);
        std::memcpy(&extra, file.data() + at + 4, 4);
        if (size < 0 || extra < 0 || at + 24 + size_t(size) + size_t(extra) > file.size()) break;
        frames.emplace_back(file.begin() + at + 24, file.begin() + at + 24 + size);
        at += 24 + size_t(size) + size_t(extra);
        // Frame 1023 is followed by the next block of the frame index.
        if (i % 1024 == 1023) at += 8 * 1024;
    }
    return frames;
}

// A frame of four views on four cameras, each a fisheye picture of its own:
// every view's window shows its output image, and that image is the
// dewarping of its camera's picture.
class GridCaptureTest : public CoreInProcessTest {
protected:
    void TearDown() override {
        if (frame_ && IsWindow(frame_)) DestroyWindow(frame_);
        for (int i = 0; i < 4; ++i) {
            const std::string key = "CCTV" + std::to_string(i);
            WritePrivateProfileStringA("CCTV", key.c_str(), nullptr, "zentrirc.ini");
        }
        CoreInProcessTest::TearDown();
    }
    // The frame of four views on the stored cameras, under a host of the
    // test's own, once every view shows pictures.
    void RunGrid(std::vector<HWND>* views) {
        HWND host = MakeHost(0, 0, 200, 100);
        HWND out = nullptr;
        frame_ = RunHalvornik(host, 0, 4, &out, 0, nullptr, 0, nullptr);
        ASSERT_TRUE(frame_);
        for (HWND w : g_viewWindows)
            if (w) views->push_back(w);
        ASSERT_EQ(views->size(), 4u);
        ASSERT_TRUE(PumpUntil([&] {
            for (HWND v : *views)
                if (!HasFrame(v)) return false;
            return true;
        })) << "every view shows pictures";
    }

    HWND frame_ = nullptr;
    zentri_test::RecordingFolder recordings_;  // the views record their cameras
};

// A layout command that the host does not act on (this host answers 0)
// leaves every view of the grid capturing: no view stops without a word.
TEST_F(GridCaptureTest, AHostThatIgnoresALayoutCommandLeavesTheViewsRunning) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    const loopback::Camera camera = loopback::NewCamera("interval=20");
    ASSERT_NE(camera.id, 0);
    WriteStore({LoopbackRecord(40, "Ignored", camera.port)});
    std::vector<HWND> views;
    ASSERT_NO_FATAL_FAILURE(RunGrid(&views));
    for (int command : {2001, 2000, 2210}) SendMessageA(views[1], WM_COMMAND, command, 0);
    for (HWND v : views) {
        ASSERT_TRUE(ViewOf(v));
        EXPECT_TRUE(ViewOf(v)->threadHandle) << "the capture thread runs on";
        EXPECT_FALSE(ViewOf(v)->stopRequest);
    }
    const int parts = loopback::Stats(camera).parts;
    EXPECT_TRUE(PumpUntil([&] {
        const loopback::CameraStats now = loopback::Stats(camera);
        return now.open == 4 && now.parts > parts + 20;
    })) << "the four connections stay open and pictures go on arriving";
}

TEST_F(GridCaptureTest, FourViewsShowTheirCamerasDewarped) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    std::vector<loopback::Camera> cameras;
    std::vector<CameraRecord> records;
    for (int i = 0; i < 4; ++i) {
        cameras.push_back(loopback::NewCamera("frames=" + std::to_string(i) + "&interval=20"));
        ASSERT_NE(cameras.back().id, 0);
        CameraRecord r = LoopbackRecord(20 + i, ("Grid " + std::to_string(i)).c_str(), cameras.back().port, 2);
        r.viewMode360 = 0;
        records.push_back(r);
    }
    WriteStore(records);
    for (int i = 0; i < 4; ++i) {
        const std::string key = "CCTV" + std::to_string(i);
        WritePrivateProfileStringA("CCTV", key.c_str(), std::to_string(20 + i).c_str(), "zentrirc.ini");
    }
    std::vector<HWND> views;
    ASSERT_NO_FATAL_FAILURE(RunGrid(&views));
    PumpMessages(200);
    // Mode 0 pans its sub-views on every frame: each view's output and
    // record are compared while its capture thread waits.
    for (HWND v : views) HoldCaptureThread(ViewOf(v));

    for (size_t i = 0; i < views.size(); ++i) {
        ViewContext* view = ViewOf(views[i]);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->record.cameraId, records[i].cameraId) << i;
        EXPECT_EQ(view->frameWidth, 640);
        RECT client;
        GetClientRect(views[i], &client);
        const int w = std::min<int>(client.right, view->outputWidth);
        const int h = std::min<int>(client.bottom, view->outputHeight);
        ASSERT_GT(w, 32);
        ASSERT_GT(h, 32);

        std::vector<uint32_t> output;
        size_t same = 0, lit = 0;
        // A window of another program passing over the view spoils a
        // reading: the view is painted and read again, a few times at most.
        // The messages handled meanwhile may turn the view, so its output
        // is read anew each time, and the reference below is rendered from
        // the record as it is after the last reading.
        for (int attempt = 0; attempt < 5 && same <= output.size() * 9 / 10; ++attempt) {
            if (attempt) PumpMessages(500);
            output = OutputPixels(view, w, h);
            InvalidateRect(views[i], nullptr, FALSE);
            UpdateWindow(views[i]);
            const std::vector<uint32_t> painted = zentri_test::ReadWindowPixels(views[i], w, h);
            same = lit = 0;
            for (size_t k = 0; k < output.size(); ++k) {
                same += painted[k] == output[k];
                lit += output[k] != 0;
            }
        }
        // Status lines may cover a few rows at the top for a moment.
        EXPECT_GT(same, output.size() * 9 / 10) << "view " << i << " paints its output image";
        EXPECT_GT(lit, output.size() / 4) << "view " << i << " shows a picture";

        const std::vector<uint32_t> expected = ReferenceRender(view->record, view->outputWidth, view->outputHeight,
                                                               loopback::Picture(static_cast<int>(i)), w, h);
        ASSERT_EQ(expected.size(), output.size());
        size_t matching = 0;
        for (size_t k = 0; k < output.size(); ++k) matching += expected[k] == output[k];
        EXPECT_EQ(matching, output.size()) << "view " << i << " is the dewarping of camera " << i << "'s picture";
    }
    // Each view shows its own camera: the pictures differ, so the whole
    // outputs do (a corner alone may be one flat colour in both).
    ViewContext* first = ViewOf(views[0]);
    ViewContext* second = ViewOf(views[1]);
    const int commonWidth = std::min(first->outputWidth, second->outputWidth);
    const int commonHeight = std::min(first->outputHeight, second->outputHeight);
    EXPECT_NE(OutputPixels(first, commonWidth, commonHeight), OutputPixels(second, commonWidth, commonHeight));
    for (HWND v : views) ResumeCaptureThread(ViewOf(v));
}

// Status lines, yellow on red, drawn by the view's status-line code: a
// camera that refuses connections (line 1), one that refuses the account or
// whose frames cannot be decoded (line 0; their texts are in the language
// library).
class StatusLineTest : public CoreInProcessTest {
protected:
    zentri_test::RecordingFolder recordings_;
};

TEST_F(StatusLineTest, CamerasThatShowNoPictureSayWhy) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    struct Case {
        const char* options;
        int line;
        int textId;
    };
    const Case cases[] = {
        {"refuse=1", 1, kTextConnectFailed},
        {"auth=root:pass", 0, kTextAccountRefused},
        {"auth=root:pass&keepalive=1", 0, kTextAccountRefused},
        {"corrupt=1&interval=20", 0, kTextBadPictureFormat},
    };
    HWND parent = MakeHost(60, 60, 700, 560);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        wchar_t text[128] = {};
        EXPECT_GT(LoadStringW(g_languageLibrary, static_cast<UINT>(c.textId), text, 128), 10) << "a text to show";
        const loopback::Camera camera = loopback::NewCamera(c.options);
        ASSERT_NE(camera.id, 0);
        const CameraRecord record = LoopbackRecord(9, "Gate", camera.port);
        HWND window = CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, parent,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle,
                                      const_cast<CameraRecord*>(&record));
        ASSERT_TRUE(window);
        const auto lineColours = [&](int line, int* red, int* yellow) {
            *red = *yellow = 0;
            HDC dc = GetDC(window);
            for (int y = StatusLineY(line); y < StatusLineY(line) + 14; ++y)
                for (int x = kStatusLineX; x < kStatusLineX + 80; ++x) {
                    const COLORREF colour = GetPixel(dc, x, y);
                    *red += colour == RGB(255, 0, 0);
                    *yellow += colour == RGB(255, 255, 0);
                }
            ReleaseDC(window, dc);
        };
        int red = 0, yellow = 0;
        EXPECT_TRUE(PumpUntil([&] {
            lineColours(c.line, &red, &yellow);
            return red > 50 && yellow > 20;
        })) << "red " << red << ", yellow " << yellow;
        int redAbove = 0, yellowAbove = 0;
        lineColours(-1, &redAbove, &yellowAbove);
        EXPECT_EQ(yellowAbove, 0) << "nothing on line -1";
        EXPECT_FALSE(HasFrame(window));
        DestroyWindow(window);
    }
}

// A camera of another make (Debian's ffmpeg, chunked HTTP/1.1, its 32 kB
// chunks cutting through each picture): the view shows exactly the
// dewarping of the camera's picture, no chunk framing in it.
TEST_F(GridCaptureTest, AnFfmpegCameraIsShownAsItsPicture) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    const std::vector<uint8_t> picture = loopback::Picture(4);
    ASSERT_GT(picture.size(), 40000u);
    const int port = loopback::StartFfmpegCamera("frames=4&boundary=zcam&announce=1");
    ASSERT_NE(port, 0);
    CameraRecord record = LoopbackRecord(30, "Yard", port, 2);
    record.viewMode360 = 0;
    record.autoPanSpeed = 0;  // the same picture renders the same output
    record.sourceWidth = 1280;
    record.sourceHeight = 960;
    HWND parent = MakeHost(0, 0, 700, 560);
    HWND window = Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle, &record));
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window); }));
    // A few pictures on, the output is that of the picture itself.
    PumpMessages(500);
    ViewContext* view = ViewOf(window);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frameWidth, 1280);
    EXPECT_EQ(view->frameHeight, 960);
    const int w = std::min(640, view->outputWidth), h = std::min(480, view->outputHeight);
    HoldCaptureThread(view);
    const std::vector<uint32_t> output = OutputPixels(view, w, h);
    ResumeCaptureThread(view);
    const std::vector<uint32_t> expected = ReferenceRender(view->record, view->outputWidth, view->outputHeight, picture, w, h);
    ASSERT_EQ(expected.size(), output.size());
    size_t matching = 0;
    for (size_t k = 0; k < output.size(); ++k) matching += expected[k] == output[k];
    EXPECT_EQ(matching, output.size());
}

// Debian's ffmpeg as a camera whose reply names no boundary at all
// ("application/octet-stream"), its parts led by "--ffmpeg", a boundary
// the camera type does not know: the view shows the camera's pictures, and
// its recording holds them byte for byte, nothing of the multipart framing
// in them.
TEST_F(GridCaptureTest, AnFfmpegCameraNamingNoBoundaryIsShownAndRecordedClean) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    const std::vector<std::vector<uint8_t>> served = {loopback::Picture(4), loopback::Picture(0), loopback::Picture(4),
                                                      loopback::Picture(1)};
    const int port = loopback::StartFfmpegCamera("frames=4,0,4,1&boundary=ffmpeg");
    ASSERT_NE(port, 0);
    // Recording on, and the view the one cell of a grid: a view records
    // through its entry in the same-camera table.
    struct RecordingOn {
        int savedSwitch = g_dvrRecording;
        int savedLayout = g_layoutCount;
        RecordingOn() {
            g_dvrRecording = 1;
            g_layoutCount = 1;
            ClearCameraWindowTable();
        }
        ~RecordingOn() {
            ClearCameraWindowTable();
            g_dvrRecording = savedSwitch;
            g_layoutCount = savedLayout;
        }
    } recordingOn;
    // Made after the core started, which read the recording drives.
    zentri_test::RecordingFolder recordings;
    CameraRecord record = LoopbackRecord(31, "Foreign yard", port);
    record.motionRecording = 0;  // every frame is recorded
    HWND parent = MakeHost(0, 0, 700, 560);
    HWND window = CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle, &record);
    ASSERT_TRUE(window);
    // The recorder keeps its file to itself while it writes: its size tells
    // when six frames are in.
    size_t sixFrames = 15316;
    for (size_t i = 0; i < 6; ++i) sixFrames += 24 + served[i % 4].size();
    const auto recordedBytes = [&] {
        uint64_t bytes = 0;
        for (const std::string& name : recordings.Files("Foreign yard")) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (GetFileAttributesExA(recordings.folder().File(name).c_str(), GetFileExInfoStandard, &data))
                bytes += (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        }
        return bytes;
    };
    EXPECT_TRUE(PumpUntil([&] { return HasFrame(window) && recordedBytes() >= sixFrames; }))
        << "frames shown " << HasFrame(window) << ", bytes recorded " << recordedBytes();
    DestroyWindow(window);

    std::vector<std::vector<uint8_t>> frames;
    for (const std::string& name : recordings.Files("Foreign yard"))
        for (auto& f : CutRecordedFrames(recordings.folder().File(name))) frames.push_back(std::move(f));
    ASSERT_GE(frames.size(), 6u);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(frames[i] == served[i % 4]) << "frame " << i << " of " << frames.size() << ", " << frames[i].size()
                                                << " bytes";
}

}  // namespace
