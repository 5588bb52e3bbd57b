// Motion end to end with the loopback camera: the server-push capture loop
// hands each JPEG to the view's frame hand-off (decode, swap and detect
// under the view mutex, then the event library and the recording
// decision), with the event library double logging its calls; the frames
// recorded are read back from the view's hourly file.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/capture/camera_window_table.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/dvr/dvr_file.h"
#include "core/capture/view_capture_sink.h"
#include "core/motion/event_library.h"
#include "core/motion/event_worker.h"
#include "core/motion/motion_frame.h"
#include "core/motion/motion_handoff.h"
#include "core/view/base64.h"
#include "core/view/record_text.h"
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
    std::vector<bool> sizeTexts;  // the detector's size text was wanted with the frame

protected:
    void FrameDone(ViewContext& view, const MotionVerdict& verdict, const uint8_t* jpeg, size_t length) override {
        flags.push_back(verdict.motionFlag);
        sizeTexts.push_back(verdict.statusText != nullptr);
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
    void Capture(const std::string& frames, size_t count, bool waitForCalls = true) {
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
        // The library is called on a thread of its own.
        if (waitForCalls) {
            ASSERT_TRUE(WaitViewEventCalls(*view_, kHangLimitMs)) << "the library's calls did not end";
        }
    }

    static DWORD WINAPI ThreadProc(void* arg) {
        auto* self = static_cast<MotionLoopback*>(arg);
        self->captureThreadId_ = GetCurrentThreadId();
        RunMjpegPushCapture(*self->view_, self->sink_);
        return 0;
    }

    // The frames the sink took with motion (flag 1), in order.
    std::vector<Bytes> MotionFrames() const {
        std::vector<Bytes> out;
        for (size_t i = 0; i < sink_.frames.size(); ++i)
            if (sink_.flags[i] == kMotionDetected) out.push_back(sink_.frames[i]);
        return out;
    }
    // The frames the sink took that the view records (motion or the first).
    std::vector<Bytes> RecordedFrames() const {
        std::vector<Bytes> out;
        for (size_t i = 0; i < sink_.frames.size(); ++i)
            if (sink_.flags[i] != kMotionNone) out.push_back(sink_.frames[i]);
        return out;
    }

    DWORD captureThreadId_ = 0;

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

// A library that takes 500 ms a call. The camera's frames keep being
// shown and recorded at its rate: every frame with motion is in the view's
// file. The library gets frames in the order they came, from one thread of
// its own (never the capture thread), one call at a time; the oldest
// frames waiting are dropped when it falls behind, and each motion frame
// is either called or counted as dropped. Had the capture waited for the
// library, nothing would have been dropped.
TEST_F(MotionLoopback, SlowLibraryNeverHoldsTheCamera) {
    SetFieldText(view_->record.eventFunction, zentri_test::kEventDoubleSlowFunction);
    StoreTheViewsRecord();
    SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, "500");
    Capture("0,1,2,3", 40);
    SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, nullptr);
    ASSERT_EQ(sink_.frames.size(), 40u);
    EXPECT_EQ(recordings_.Frames("Loading bay"), RecordedFrames()) << "every frame with motion is recorded";

    const std::vector<Bytes> motion = MotionFrames();
    const auto calls = Calls();
    ASSERT_GT(motion.size(), 20u);
    EXPECT_GT(sink_.eventFramesDropped(), 0) << "the library fell behind and frames were dropped";
    EXPECT_EQ(calls.size() + static_cast<size_t>(sink_.eventFramesDropped()), motion.size())
        << "each motion frame is called or counted as dropped";
    ASSERT_GE(calls.size(), 1u);
    // In order: the calls are a subsequence of the motion frames, and the
    // newest frames, which waited when the camera stopped, are the last.
    size_t at = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        while (at < motion.size() && motion[at] != calls[i].bytes) ++at;
        ASSERT_LT(at, motion.size()) << "call " << i << " is out of order";
        ++at;
    }
    const size_t tail = std::min<size_t>(calls.size(), 4);
    for (size_t i = 0; i < tail; ++i)
        EXPECT_EQ(calls[calls.size() - tail + i].bytes, motion[motion.size() - tail + i]) << i;
    for (const auto& call : calls) {
        EXPECT_EQ(call.entry.threadId, calls[0].entry.threadId) << "one thread calls the library";
        EXPECT_NE(call.entry.threadId, captureThreadId_) << "not the capture thread";
        EXPECT_EQ(call.entry.overlapping, 0) << "never two calls at once";
        EXPECT_EQ(call.entry.sleptMs, 500);
        EXPECT_EQ(call.entry.cameraId, kCameraId);
    }
}

// Unloading the library while a call is in progress gives that call its
// bounded time, within which this one ends, and drops the frames still
// waiting.
TEST_F(MotionLoopback, UnloadingWaitsForTheCallInProgressAndDropsTheRest) {
    SetFieldText(view_->record.eventFunction, zentri_test::kEventDoubleSlowFunction);
    StoreTheViewsRecord();
    SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, "1000");
    Capture("0,1,2,3", 16, false);
    // The capture has stopped; frames still wait for the library, which
    // is in a call.
    ASSERT_TRUE(view_->eventWorker);
    const long calledBefore = view_->eventWorker->called();
    const int waiting = view_->eventWorker->waiting();
    ASSERT_GE(waiting, 3) << "the queue is full behind a 1 s call";
    UnloadViewEventLibrary(*view_);
    SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, nullptr);
    EXPECT_EQ(view_->eventModule, nullptr);
    EXPECT_EQ(view_->eventWorker, nullptr);
    const auto calls = Calls();
    // The call in progress (and at most one taken up meanwhile) ended and
    // was logged before the library went; the others waiting were dropped.
    EXPECT_GE(static_cast<long>(calls.size()), calledBefore + 1);
    EXPECT_LE(static_cast<long>(calls.size()), calledBefore + 2);
    for (const auto& call : calls) EXPECT_EQ(call.entry.overlapping, 0);
}

// A mask drawn on 640 x 480 covers the whole picture. A size change to
// 320 x 240 and back restarts detection twice; once the frames have the
// mask's size again the mask applies again, so the changing pictures never
// count. The size text goes with every frame of the other size, not only
// with the change.
TEST_F(MotionLoopback, SizeChangeAndBackKeepsTheMask) {
    char mac[kBase64EncodedSize];
    EncodeBase64Text("00:1A:2B:3C:4D:5E", 17, mac, sizeof mac);
    SetFieldText(view_->record.macText, mac);
    const std::vector<uint8_t> cells(static_cast<size_t>(MotionBlockCount(640) * MotionBlockCount(480)), 1);
    ASSERT_TRUE(WriteMotionMaskFile(view_->record, 640, 480, cells.data()));
    Capture("0,1,5,5,5,0,1,2,3", 9);
    ASSERT_EQ(sink_.frames.size(), 9u);
    EXPECT_EQ(sink_.flags, (std::vector<int>{kMotionFirstFrame, kMotionNone, kMotionNone, kMotionFirstFrame,
                                             kMotionNone, kMotionNone, kMotionFirstFrame, kMotionNone, kMotionNone}));
    EXPECT_EQ(sink_.sizeTexts, (std::vector<bool>{false, false, true, true, true, true, false, false, false}));
    EXPECT_TRUE(Calls().empty());
    ASSERT_TRUE(view_->motionDetector);
    EXPECT_TRUE(view_->motionDetector->mask());
}

}  // namespace
