// Motion end to end with the loopback camera: the server-push capture loop
// hands each JPEG to the view's frame hand-off (decode, swap and detect
// under the view mutex, then the event library and the recording
// decision), with the event library double logging its calls; the frames
// recorded are read back from the view's hourly file.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/capture/camera_window_table.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/dvr/dvr_file.h"
#include "core/capture/view_capture_sink.h"
#include "core/motion/event_library.h"
#include "core/motion/motion_handoff.h"
#include "core/startup/core_state.h"
#include "core/view/view_buffers.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/event_library_fixture.h"
#include "tests/support/recording_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr DWORD kHangLimitMs = 20000;  // guards against a hang, never a timing check

// The view's own frame hand-off (decode, swap and detect under the view
// mutex, then the event library and the recording decision), observed.
class MotionRoadSink : public ViewCaptureSink {
public:
    MotionRoadSink() : ViewCaptureSink(CaptureKind::MjpegPush) {}
    void Pause(ViewContext& view, int milliseconds) override {
        SleepUnlessStopped(view, milliseconds < 20 ? milliseconds : 20);
    }

    size_t stopAfter = 0;
    std::vector<int> flags;
    std::vector<Bytes> frames;

protected:
    void FrameDone(ViewContext& view, const MotionVerdict& verdict, const uint8_t* jpeg, size_t length) override {
        flags.push_back(verdict.motionFlag);
        frames.emplace_back(jpeg, jpeg + length);
        if (frames.size() >= stopAfter) InterlockedExchange(&view.stopRequest, 1);
    }
};

class MotionLoopback : public zentri_test::EventLibraryFolder {
protected:
    void SetUp() override {
        EventLibraryFolder::SetUp();
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        savedSwitch_ = g_dvrRecording;
        g_dvrRecording = 1;
        view_->record.motionRecording = 1;
        view_->record.cameraType = 27;  // server push, "--myboundary"
        std::strcpy(view_->record.host, "127.0.0.1");
        StoreTheViewsRecord();
        // View 0 of a grid, recording into the test's folder.
        savedLayout_ = g_layoutCount;
        g_layoutCount = 1;
        ClearCameraWindowTable();
        RegisterCameraWindow(view_.get());
        view_->dvrFile = CreateDVRFileObject(view_.get());
        ASSERT_TRUE(view_->dvrFile);
    }
    void TearDown() override {
        ReleaseDVRFileObject(view_->dvrFile);
        view_->dvrFile = nullptr;
        ForgetCameraWindow(view_.get());
        ClearCameraWindowTable();
        g_layoutCount = savedLayout_;
        DeleteViewMotionDetector(*view_);
        UnloadViewEventLibrary(*view_);
        FreeReceiveBuffer(*view_);
        ReleaseViewImage(view_->currentFrame);
        ReleaseViewImage(view_->previousFrame);
        ReleaseViewImage(view_->decodeSlot);
        g_dvrRecording = savedSwitch_;
        EventLibraryFolder::TearDown();
    }

    // The capture thread: its motion start-up, then its loop until the sink
    // has taken `count` frames.
    void Capture(const std::string& frames, size_t count) {
        sink_.stopAfter = count;
        const loopback::Camera camera = loopback::NewCamera("declared=myboundary&frames=" + frames);
        ASSERT_NE(camera.id, 0);
        view_->record.httpPort = camera.port;
        StartViewMotionDetection(*view_, false);
        ASSERT_TRUE(view_->motionDetector);
        ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
        HANDLE thread = CreateThread(nullptr, 0, &MotionLoopback::ThreadProc, this, 0, nullptr);
        ASSERT_TRUE(thread);
        const bool ended = WaitForSingleObject(thread, kHangLimitMs) == WAIT_OBJECT_0;
        if (!ended) {
            InterlockedExchange(&view_->stopRequest, 1);
            WakeCapture(*view_);
            WaitForSingleObject(thread, kHangLimitMs);
        }
        CloseHandle(thread);
        ASSERT_TRUE(ended) << "the capture loop did not stop";
    }

    static DWORD WINAPI ThreadProc(void* arg) {
        auto* self = static_cast<MotionLoopback*>(arg);
        RunMjpegPushCapture(*self->view_, self->sink_);
        return 0;
    }

    MotionRoadSink sink_;
    int savedSwitch_ = 0;
    int savedLayout_ = 0;
    zentri_test::RecordingFolder recordings_;
};

// Pictures 0 to 3 each differ from the one before: those after the first
// have motion, reach the library with their own bytes and are recorded.
// Picture 0 again is still: the background, which moves only two levels a
// frame, is still close to it.
TEST_F(MotionLoopback, ChangingPicturesCallTheLibraryAndRecord) {
    Capture("0,1,2,3", 5);
    ASSERT_EQ(sink_.frames.size(), 5u);
    for (size_t i = 0; i < sink_.frames.size(); ++i)
        EXPECT_EQ(sink_.frames[i], loopback::Picture(static_cast<int>(i % 4))) << i;
    EXPECT_EQ(sink_.flags,
              (std::vector<int>{kMotionFirstFrame, kMotionDetected, kMotionDetected, kMotionDetected, kMotionNone}));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].entry.kind, 1);
        EXPECT_EQ(calls[i].entry.cameraId, kCameraId);
        EXPECT_EQ(calls[i].bytes, sink_.frames[i + 1]) << i;
    }
    EXPECT_EQ(recordings_.Frames("Loading bay"), std::vector<Bytes>(sink_.frames.begin(), sink_.frames.begin() + 4))
        << "the frames with motion and the first are in the view's file, the still one is not";
}

// The same picture again and again: no call, and only the first frame is
// recorded.
TEST_F(MotionLoopback, StillSceneCallsNothingAndRecordsTheFirstFrame) {
    Capture("0", 6);
    ASSERT_EQ(sink_.frames.size(), 6u);
    EXPECT_EQ(sink_.flags, (std::vector<int>{kMotionFirstFrame, kMotionNone, kMotionNone, kMotionNone, kMotionNone,
                                             kMotionNone}));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(recordings_.Frames("Loading bay"), std::vector<Bytes>{sink_.frames[0]});
}

}  // namespace
