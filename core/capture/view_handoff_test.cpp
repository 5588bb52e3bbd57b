// The view's frame hand-off on a view without a window: which frames become
// the view's picture, which are dropped, and that a camera's steady stream
// decodes into the same three images over and over.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "core/capture/view_capture_sink.h"
#include "core/startup/core_state.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "tests/picture_test_support.h"

namespace {

class HandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = NewViewContext();
        ASSERT_TRUE(view_);
        view_->viewId = -1;
        view_->record.lensType = 1;
        view_->record.cameraType = 27;
        view_->viewMutex = CreateViewMutex();
    }
    void TearDown() override {
        FreeViewFrameBuffers(view_);
        CloseHandle(view_->viewMutex);
        DeleteViewContext(view_);
    }
    static Bytes Jpeg(int width, int height) { return MakeJpeg(MakeScene(width, height), JpegMakeOptions{}); }
    HandOffResult HandOff(ViewCaptureSink& sink, const Bytes& jpeg) {
        return sink.HandOffFrame(*view_, jpeg.data(), jpeg.size());
    }
    ViewContext* view_ = nullptr;
};

TEST_F(HandOffTest, FramesOutsideTheSizesAreDroppedAndThePictureStays) {
    ViewCaptureSink sink(CaptureKind::MjpegPush);
    ASSERT_EQ(HandOff(sink, Jpeg(640, 480)), HandOffResult::Shown);
    const DibHandle shown = view_->currentFrame;
    ASSERT_TRUE(shown);
    EXPECT_EQ(view_->frameWidth, 640);
    EXPECT_EQ(view_->frameHeight, 480);
    EXPECT_EQ(view_->sourceStride, 640 * 3);
    EXPECT_TRUE(view_->sourceBits);

    EXPECT_EQ(HandOff(sink, Jpeg(99, 480)), HandOffResult::Dropped) << "too narrow";
    EXPECT_EQ(view_->currentFrame, shown);
    EXPECT_EQ(view_->frameWidth, 640);
    const Bytes garbage(4000, 0x55);
    EXPECT_EQ(HandOff(sink, garbage), HandOffResult::Dropped);
    EXPECT_EQ(view_->currentFrame, shown);

    view_->sourceSizeChanged = 0;
    ASSERT_EQ(HandOff(sink, Jpeg(320, 240)), HandOffResult::Shown);
    EXPECT_EQ(view_->previousFrame, shown) << "the old picture becomes the previous one";
    EXPECT_EQ(view_->previousWidth, 640);
    EXPECT_EQ(view_->frameWidth, 320);
    EXPECT_EQ(view_->sourceSizeChanged, 1);
    EXPECT_EQ(sink.framesHandedOn(), 2);
}

// The oldest image is decoded into again: no new image per frame.
TEST_F(HandOffTest, AStreamCyclesThroughThreeImages) {
    ViewCaptureSink sink(CaptureKind::MjpegPush);
    const Bytes frame = Jpeg(640, 480);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(HandOff(sink, frame), HandOffResult::Shown);
    const std::set<DibHandle> images = {view_->currentFrame, view_->previousFrame, view_->decodeSlot};
    ASSERT_EQ(images.size(), 3u);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(HandOff(sink, frame), HandOffResult::Shown);
        EXPECT_EQ((std::set<DibHandle>{view_->currentFrame, view_->previousFrame, view_->decodeSlot}), images) << i;
    }
}

// The Content-Length kind knows the sizes some types send; the other kinds
// take any size from 100 to 32000.
TEST_F(HandOffTest, ContentLengthTypesTakeOnlyTheirSizes) {
    view_->record.cameraType = 16;
    ViewCaptureSink length(CaptureKind::JpegLengthPoll);
    EXPECT_EQ(HandOff(length, Jpeg(800, 600)), HandOffResult::Dropped);
    EXPECT_EQ(HandOff(length, Jpeg(640, 480)), HandOffResult::Shown);
    ViewCaptureSink close(CaptureKind::JpegClosePoll);
    EXPECT_EQ(HandOff(close, Jpeg(800, 600)), HandOffResult::Shown);
}

int g_callbacks = 0;
int __stdcall CountingCallback(ViewContext*, const uint8_t*, int) { return ++g_callbacks; }

TEST_F(HandOffTest, OnlyThePerFrameKindsCallTheFrameHook) {
    view_->frameCallback = CountingCallback;
    const Bytes frame = Jpeg(640, 480);
    g_callbacks = 0;
    ViewCaptureSink push(CaptureKind::MjpegPush);
    HandOff(push, frame);
    EXPECT_EQ(g_callbacks, 0);
    ViewCaptureSink close(CaptureKind::JpegClosePoll);
    HandOff(close, frame);
    EXPECT_EQ(g_callbacks, 1);
}

}  // namespace
