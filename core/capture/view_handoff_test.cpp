// The view's frame hand-off on a view without a window: which frames become
// the view's picture, which are dropped, and that a camera's steady stream
// decodes into the same three images over and over.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/calib/mask_zones.h"
#include "core/capture/camera_window_table.h"
#include "core/capture/view_capture_sink.h"
#include "core/dvr/dvr_file.h"
#include "core/motion/event_library.h"
#include "core/motion/motion_handoff.h"
#include "core/picture/jpeg_mask.h"
#include "core/startup/core_state.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "tests/picture_test_support.h"
#include "tests/support/event_library_fixture.h"
#include "tests/support/recording_folder.h"

namespace {

// The fixture builds a bare ViewContext with no window. It uses viewId -1, lens type 1 and camera
// type 27, the push type value the shared capture header also uses. Every hand-off test runs on
// this view.
class HandOffTest : public ::testing::Test {
protected:
    // The view gets its own mutex here, so TearDown must close it.
    void SetUp() override {
        view_ = NewViewContext();
        ASSERT_TRUE(view_);
        view_->viewId = -1;
        view_->record.lensType = 1;
        view_->record.cameraType = 27;
        view_->viewMutex = CreateViewMutex();
    }
    // Frame buffers are freed before the mutex is closed and the context deleted, because both
    // hang off the context.
    void TearDown() override {
        FreeViewFrameBuffers(view_);
        CloseHandle(view_->viewMutex);
        DeleteViewContext(view_);
    }
    // Only the picture size matters to these tests, so the scene and default encoder options are
    // fixed.
    static Bytes Jpeg(int width, int height) { return MakeJpeg(MakeScene(width, height), JpegMakeOptions{}); }
    // Hands the whole JPEG to the sink for this view. The result says whether it became the
    // picture (Shown) or was thrown away (Dropped).
    HandOffResult HandOff(ViewCaptureSink& sink, const Bytes& jpeg) {
        return sink.HandOffFrame(*view_, jpeg.data(), jpeg.size());
    }
    ViewContext* view_ = nullptr;
};

// Starts with a shown 640 x 480 frame, then checks that two bad frames leave it in place. The
// third frame, of a new size, pushes it into the previous slot.
TEST_F(HandOffTest, FramesOutsideTheSizesAreDroppedAndThePictureStays) {
    ViewCaptureSink sink(CaptureKind::MjpegPush);
    ASSERT_EQ(HandOff(sink, Jpeg(640, 480)), HandOffResult::Shown);
    const DibHandle shown = view_->currentFrame;
    ASSERT_TRUE(shown);
    EXPECT_EQ(view_->frameWidth, 640);
    EXPECT_EQ(view_->frameHeight, 480);
    // The source stride is three bytes per pixel, so 640 x 3 = 1920 bytes per row.
    EXPECT_EQ(view_->sourceStride, 640 * 3);
    EXPECT_TRUE(view_->sourceBits);

    EXPECT_EQ(HandOff(sink, Jpeg(99, 480)), HandOffResult::Dropped) << "too narrow";
    EXPECT_EQ(view_->currentFrame, shown);
    EXPECT_EQ(view_->frameWidth, 640);
    // These 4000 bytes of 0x55 are not a JPEG at all. Like the too-narrow frame, they leave the
    // shown handle and width untouched.
    const Bytes garbage(4000, 0x55);
    EXPECT_EQ(HandOff(sink, garbage), HandOffResult::Dropped);
    EXPECT_EQ(view_->currentFrame, shown);

    // The flag is cleared first, so the check after the 320 x 240 frame proves that this frame set
    // it.
    view_->sourceSizeChanged = 0;
    ASSERT_EQ(HandOff(sink, Jpeg(320, 240)), HandOffResult::Shown);
    EXPECT_EQ(view_->previousFrame, shown) << "the old picture becomes the previous one";
    EXPECT_EQ(view_->previousWidth, 640);
    EXPECT_EQ(view_->frameWidth, 320);
    EXPECT_EQ(view_->sourceSizeChanged, 1);
    // Only shown frames are counted: the 640 and the 320, not the two drops.
    EXPECT_EQ(sink.framesHandedOn(), 2);
}

// The oldest image is decoded into again: no new image per frame.
TEST_F(HandOffTest, AStreamCyclesThroughThreeImages) {
    // Three identical frames are needed before the current, previous and decode-slot handles are
    // all filled. The set of size 3 proves they are distinct images.
    ViewCaptureSink sink(CaptureKind::MjpegPush);
    const Bytes frame = Jpeg(640, 480);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(HandOff(sink, frame), HandOffResult::Shown);
    const std::set<DibHandle> images = {view_->currentFrame, view_->previousFrame, view_->decodeSlot};
    ASSERT_EQ(images.size(), 3u);
    // Five more frames rotate among the same three handles. A new allocation would change the set
    // and fail the comparison.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(HandOff(sink, frame), HandOffResult::Shown);
        EXPECT_EQ((std::set<DibHandle>{view_->currentFrame, view_->previousFrame, view_->decodeSlot}), images) << i;
    }
}

// The Content-Length kind knows the sizes some types send; the other kinds
// take any size from 100 to 32000.
TEST_F(HandOffTest, ContentLengthTypesTakeOnlyTheirSizes) {
    // Camera type 16 is a type for which the Content-Length kind accepts 640 x 480 but drops 800 x
    // 600. The kind, not the camera type, decides the rule, so the close-poll sink takes the 800 x
    // 600 frame.
    view_->record.cameraType = 16;
    ViewCaptureSink length(CaptureKind::JpegLengthPoll);
    EXPECT_EQ(HandOff(length, Jpeg(800, 600)), HandOffResult::Dropped);
    EXPECT_EQ(HandOff(length, Jpeg(640, 480)), HandOffResult::Shown);
    ViewCaptureSink close(CaptureKind::JpegClosePoll);
    EXPECT_EQ(HandOff(close, Jpeg(800, 600)), HandOffResult::Shown);
}

// The hook is a plain __stdcall function pointer that cannot capture. The count therefore lives in
// a global, reset just before use.
int g_callbacks = 0;
int __stdcall CountingCallback(ViewContext*, const uint8_t*, int) { return ++g_callbacks; }

// The push sink hands the frame over without calling the hook. The close-poll sink calls it once
// for its one frame, so the count goes 0 then 1.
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


// The recording end of the real hand-off: frames go through the sink as a
// capture thread hands them over, and the view's hourly ".Z360" file (in
// the test's own folder) must hold exactly the frames the motion verdict
// lets through, byte for byte: the first and those with motion, not the
// still ones.
class RecordingHandOffTest : public HandOffTest {
protected:
    // The sink of a live view that also notes each frame's verdict.
    class NotingSink : public ViewCaptureSink {
    public:
        // A push-kind sink whose only addition is the verdict list.
        NotingSink() : ViewCaptureSink(CaptureKind::MjpegPush) {}
        // Holds one verdict per handed frame, in hand-off order, which the test checks against the
        // number of frames.
        std::vector<MotionVerdict> verdicts;

    protected:
        // Keeps only the verdict and ignores the view and bytes. The recording test still finds
        // the frames on disk, so recording does not rest on this override.
        void FrameDone(ViewContext&, const MotionVerdict& verdict, const uint8_t*, size_t) override {
            verdicts.push_back(verdict);
        }
    };

    // Saves three globals, then turns recording on with a layout count of 4 and a zeroed host
    // block. The camera table is cleared so entries from other tests cannot change the file names.
    void SetUp() override {
        HandOffTest::SetUp();
        savedSwitch_ = g_dvrRecording;
        savedLayout_ = g_layoutCount;
        std::memcpy(savedBlock_, g_hostBlock, sizeof savedBlock_);
        g_dvrRecording = 1;
        g_layoutCount = 4;
        // Only sizeof savedBlock_ (kHostBlockSize) bytes are zeroed, the same amount that is saved
        // and restored.
        std::memset(g_hostBlock, 0, sizeof savedBlock_);
        ClearCameraWindowTable();
    }
    // Each view's DVR file is released and its detector deleted before other_ is unregistered and
    // freed. view_ leaves the table here, and its buffers go in the base TearDown. The globals are
    // restored last.
    void TearDown() override {
        for (ViewContext* v : {view_, other_}) {
            if (!v) continue;
            ReleaseDVRFileObject(v->dvrFile);
            v->dvrFile = nullptr;
            DeleteViewMotionDetector(*v);
        }
        if (other_) {
            ForgetCameraWindow(other_);
            FreeViewFrameBuffers(other_);
            CloseHandle(other_->viewMutex);
            DeleteViewContext(other_);
        }
        ForgetCameraWindow(view_);
        ClearCameraWindowTable();
        g_dvrRecording = savedSwitch_;
        g_layoutCount = savedLayout_;
        std::memcpy(g_hostBlock, savedBlock_, sizeof savedBlock_);
        HandOffTest::TearDown();
    }

    // A live view as its capture thread starts it: entered in the
    // same-camera table, a detector, an empty recording.
    void StartRecording(ViewContext* v, int id, const char* location) {
        // An ASSERT in this void helper only leaves the helper, and the calling test goes on.
        v->viewId = id;
        // snprintf truncates the location to the record's field size and always terminates it.
        std::snprintf(v->record.location, sizeof v->record.location, "%s", location);
        v->record.motionRecording = 1;
        // The view is entered in the table before its file is made. The two-camera test expects
        // the table's numbered names as the file names.
        RegisterCameraWindow(v);
        StartViewMotionDetection(*v, false);
        ASSERT_TRUE(v->motionDetector);
        v->dvrFile = CreateDVRFileObject(v);
        ASSERT_TRUE(v->dvrFile);
    }

    // A dark scene with a bright square at x.
    static Bytes SquareFrame(int x) {
        // A 320 x 240 picture of value 30 with a 40 x 40 square of 220 in rows 100 to 139 and
        // columns x to x+39. For x = 200 the square ends at column 239, inside the width.
        BgrImage image;
        image.width = 320;
        image.height = 240;
        // 320 x 240 x 3 = 230400 bytes.
        image.pixels.assign(size_t(image.width) * image.height * 3, 30);
        for (int y = 100; y < 140; ++y)
            for (int px = x; px < x + 40; ++px) {
                uint8_t* p = &image.pixels[(size_t(y) * image.width + px) * 3];
                p[0] = p[1] = p[2] = 220;
            }
        JpegMakeOptions options;
        options.quality = 90;
        return MakeJpeg(image, options);
    }

    // Reads back, in order, the frames stored under that file name in the test's folder.
    std::vector<Bytes> Recorded(const std::string& location) { return recordings_.Frames(location); }

    zentri_test::RecordingFolder recordings_;
    ViewContext* other_ = nullptr;
    int savedSwitch_ = 0;
    int savedLayout_ = 0;
    uint8_t savedBlock_[kHostBlockSize] = {};
};

// The square stays at 40 for three frames, jumps 48 pixels to 88, then stays at 136 for five
// frames before jumping to 200. Repeated positions give still verdicts, and jumps give motion.
TEST_F(RecordingHandOffTest, MotionFramesAreRecordedAndStillOnesSkipped) {
    StartRecording(view_, 0, "Loading bay");
    NotingSink sink;
    std::vector<Bytes> handed;
    for (int x : {40, 40, 40, 88, 136, 136, 136, 136, 136, 200}) {
        handed.push_back(SquareFrame(x));
        ASSERT_EQ(HandOff(sink, handed.back()), HandOffResult::Shown);
    }
    ASSERT_EQ(sink.verdicts.size(), handed.size());
    std::vector<Bytes> want;
    int still = 0;
    for (size_t i = 0; i < handed.size(); ++i) {
        ASSERT_TRUE(sink.verdicts[i].detecting) << i;
        // Every verdict other than none is wanted, so the first frame (kMotionFirstFrame) is
        // expected on disk as well.
        if (sink.verdicts[i].motionFlag != kMotionNone) want.push_back(handed[i]);
        else ++still;
    }
    EXPECT_EQ(sink.verdicts[0].motionFlag, kMotionFirstFrame);
    EXPECT_EQ(sink.verdicts[3].motionFlag, kMotionDetected);
    EXPECT_GE(still, 2) << "the scene was still at times";
    // The file must hold exactly these JPEGs, byte for byte and in hand-off order.
    EXPECT_EQ(Recorded("Loading bay"), want);
}

// Two cameras whose position texts come out as the same file name: each
// records into a file of its own and neither loses a frame.
TEST_F(RecordingHandOffTest, PositionTextsOfOneFileNameRecordApart) {
    // other_ copies view_'s record, so the two views differ only in id and location.
    other_ = NewViewContext();
    ASSERT_TRUE(other_);
    other_->record = view_->record;
    other_->viewMutex = CreateViewMutex();
    // "Gate/North" and "gate_north" give the same name once '/' becomes '_' and letter case is
    // ignored.
    StartRecording(view_, 0, "Gate/North");
    StartRecording(other_, 1, "gate_north");
    EXPECT_TRUE(CameraWindowMayRecord(*view_));
    EXPECT_TRUE(CameraWindowMayRecord(*other_)) << "another camera: it records too";
    NotingSink first, second;
    std::vector<Bytes> a, b;
    for (int i = 0; i < 4; ++i) {
        // The squares move 60 pixels a frame: a at 20, 80, 140, 200 and b at 250, 190, 130, 70.
        // Every frame after the first is motion, so all four are recorded.
        a.push_back(SquareFrame(20 + 60 * i));
        ASSERT_EQ(first.HandOffFrame(*view_, a.back().data(), a.back().size()), HandOffResult::Shown);
        b.push_back(SquareFrame(250 - 60 * i));
        ASSERT_EQ(second.HandOffFrame(*other_, b.back().data(), b.back().size()), HandOffResult::Shown);
    }
    // The first view registered keeps its own text with '/' replaced. The second gets the " (2)"
    // suffix.
    EXPECT_EQ(Recorded("Gate_North"), a);
    EXPECT_EQ(Recorded("gate_north (2)"), b);
}

// A camera with privacy zones and an event library: the frames of motion
// reach the library with the zones hidden (and the mark of the mask), not
// as the camera sent them.
class MaskedEventTest : public zentri_test::EventLibraryFolder {
protected:
    // view_ comes from the event-library base, which owns it as a smart pointer (see the .get() in
    // TearDown). Recording and motion recording are switched on.
    void SetUp() override {
        EventLibraryFolder::SetUp();
        savedSwitch_ = g_dvrRecording;
        g_dvrRecording = 1;
        view_->viewId = -1;
        view_->record.lensType = 1;
        view_->record.cameraType = 27;
        view_->record.motionRecording = 1;
        // The right half of the picture is a zone.
        view_->record.maskZoneFlags = kMaskOn;
        // Sets the mask cells of the right half of each row. Cell number n = row × side + column
        // lives in bit n % 8 of byte n / 8, so cell 10 is bit 2 of byte 1.
        for (int row = 0; row < kMaskGridSide; ++row)
            for (int column = kMaskGridSide / 2; column < kMaskGridSide; ++column) {
                const int n = row * kMaskGridSide + column;
                view_->record.maskCells[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
            }
    }
    // The detector is deleted before the frame buffers, and the recording switch is restored
    // before the base tears down.
    void TearDown() override {
        DeleteViewMotionDetector(*view_);
        FreeViewFrameBuffers(view_.get());
        g_dvrRecording = savedSwitch_;
        EventLibraryFolder::TearDown();
    }
    // A bright bar in the zone that never moves, and a square at x in the
    // open half.
    static Bytes Frame(int x) {
        BgrImage image;
        image.width = 320;
        image.height = 240;
        image.pixels.assign(size_t(image.width) * image.height * 3, 30);
        for (int y = 0; y < 240; ++y)
            for (int px = 0; px < 320; ++px) {
                const bool bar = px >= 200 && px < 300 && y >= 40 && y < 200;
                const bool square = px >= x && px < x + 40 && y >= 100 && y < 140;
                // All three bytes of a pixel are set to 220, so the bar and square are grey-white.
                if (bar || square) std::memset(&image.pixels[(size_t(y) * image.width + px) * 3], 220, 3);
            }
        JpegMakeOptions options;
        options.quality = 90;
        return MakeJpeg(image, options);
    }
    int savedSwitch_ = 0;
};

TEST_F(MaskedEventTest, TheLibraryGetsFramesWithTheZonesHidden) {
    StoreTheViewsRecord();
    StartViewMotionDetection(*view_, false);
    ASSERT_TRUE(view_->motionDetector);
    // The test expects 1 when the library has loaded for this view.
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    ViewCaptureSink sink(CaptureKind::MjpegPush);
    // The repeated 20 gives a still frame, while 60 and 100 move the square. At least two library
    // calls are expected.
    for (int x : {20, 20, 60, 100}) {
        const Bytes jpeg = Frame(x);
        ASSERT_EQ(sink.HandOffFrame(*view_, jpeg.data(), jpeg.size()), HandOffResult::Shown);
    }
    // The library is called on its own thread, so the test waits up to 20000 ms for its calls to
    // arrive.
    ASSERT_TRUE(WaitViewEventCalls(*view_, 20000)) << "the library's thread made its calls";
    const auto calls = Calls();
    ASSERT_GE(calls.size(), 2u) << "the moving square calls the library";
    for (const auto& call : calls) {
        RecordedMaskMark mark{};
        ASSERT_TRUE(FindRecordedMask(call.bytes.data(), call.bytes.size(), &mark)) << "a masked frame";
        // Each mark must carry the same mask cells as the record.
        EXPECT_EQ(std::memcmp(mark.cells, view_->record.maskCells, sizeof mark.cells), 0);
        BgrImage picture;
        ASSERT_TRUE(ReferenceDecode(call.bytes, &picture));
        // This window lies inside the zone with margins from its edges, to keep JPEG edge blur
        // out. Even the dark background of 30 must come out at most 2 in green, so the zone is
        // painted black.
        int barWorst = 0, squareLit = 0;
        for (int y = 56; y < 184; ++y)
            for (int px = 176; px < 300; ++px) barWorst = std::max<int>(barWorst, picture.Pixel(px, y)[1]);
        // Rows 108 to 131 cover every square position. With at most 24 × 40 = 960 lit pixels
        // possible, more than 100 shows the square survived.
        for (int y = 108; y < 132; ++y)
            for (int px = 0; px < 150; ++px) squareLit += picture.Pixel(px, y)[1] > 150;
        EXPECT_LE(barWorst, 2) << "the bar in the zone does not reach the library";
        EXPECT_GT(squareLit, 100) << "the square outside it does";
    }
}

// The views are zeroed on the stack and the layout count is raised to 8 so that all six fit.
// Identical location texts count as one camera.
TEST(CameraWindowTable, RecordingNamesOfCamerasDiffer) {
    const int savedLayout = g_layoutCount;
    g_layoutCount = 8;
    ClearCameraWindowTable();
    ViewContext views[6] = {};
    const char* locations[] = {"a/b", "a_b", "A_B", "a/b", "a_b (2)", "Hall"};
    for (int i = 0; i < 6; ++i) {
        views[i].viewId = i;
        std::strcpy(views[i].record.location, locations[i]);
        RegisterCameraWindow(&views[i]);
    }
    auto name = [](const ViewContext& v) {
        char text[kRecordingNameSize];
        EXPECT_TRUE(CameraWindowRecordingName(v, text, sizeof text));
        return std::string(text);
    };
    EXPECT_EQ(name(views[0]), "a_b");
    EXPECT_EQ(name(views[1]), "a_b (2)");
    EXPECT_EQ(name(views[2]), "A_B (3)") << "file names do not tell letter case apart";
    EXPECT_EQ(name(views[3]), "a_b") << "the same camera: the same file, recorded by one view";
    EXPECT_FALSE(CameraWindowMayRecord(views[3]));
    // "a_b (2)" is already views[1]'s numbered name, so it gets its own suffix on top.
    EXPECT_EQ(name(views[4]), "a_b (2) (2)") << "a text that is another camera's numbered name";
    EXPECT_EQ(name(views[5]), "Hall");

    // A re-created view keeps a name no other camera has taken.
    RefreshSameCameraFlags(&views[1]);
    EXPECT_EQ(name(views[1]), "a_b (2)");
    // Once forgotten, the view has no name: the call fails and leaves the text empty.
    ForgetCameraWindow(&views[2]);
    char text[kRecordingNameSize];
    EXPECT_FALSE(CameraWindowRecordingName(views[2], text, sizeof text));
    EXPECT_STREQ(text, "");
    ClearCameraWindowTable();
    g_layoutCount = savedLayout;
}

}  // namespace
