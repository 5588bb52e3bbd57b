// Motion on frames decoded into the view's current frame: detection under
// the view mutex, then the event library (a double that logs its calls).
// What is recorded is read back from real files where the real hand-off
// runs (capture_view_test, motion_loopback_test).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/motion/event_library.h"
#include "core/motion/motion_frame.h"
#include "core/motion/motion_handoff.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/jpeg_bridge.h"
#include "core/startup/core_state.h"
#include "tests/picture_test_support.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/event_library_fixture.h"

namespace {

using zentri_test::CallerIdScope;

// A dark scene with a bright square at x; the same x gives the same bytes.
Bytes SquareFrame(int x) {
    BgrImage image;
    image.width = 320;
    image.height = 240;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 3, 30);
    for (int y = 100; y < 140; ++y)
        for (int px = x; px < x + 40; ++px) {
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + px) * 3];
            p[0] = p[1] = p[2] = 220;
        }
    JpegMakeOptions options;
    options.quality = 90;
    return MakeJpeg(image, options);
}

// Generous: the worker's call is waited for on a busy machine.
constexpr DWORD kCallLimitMs = 20000;

struct Outcome {
    int flag;
    bool called;
};

class MotionHandOff : public zentri_test::EventLibraryFolder {
protected:
    void SetUp() override {
        EventLibraryFolder::SetUp();
        savedSwitch_ = g_dvrRecording;
        savedBlock_ = gfMotionBlock;
        g_dvrRecording = 1;
        gfMotionBlock = 0;
        view_->record.motionRecording = 1;
    }
    void TearDown() override {
        DeleteViewMotionDetector(*view_);
        FreeDib(view_->currentFrame);
        FreeDib(view_->decodeSlot);
        g_dvrRecording = savedSwitch_;
        gfMotionBlock = savedBlock_;
        EventLibraryFolder::TearDown();
    }

    // Decode into the slot, swap it in and detect under the mutex, then the
    // event call, made by the view's event worker and waited for.
    Outcome HandOff(const Bytes& jpeg) {
        Outcome o{-1, false};
        if (!DecodeJPEGBufferInto(jpeg.data(), static_cast<int32_t>(jpeg.size()), &view_->decodeSlot)) return o;
        MotionVerdict verdict;
        WithViewMutex(*view_, [&] {
            std::swap(view_->currentFrame, view_->decodeSlot);
            verdict = DetectViewMotion(*view_);
        });
        o.flag = verdict.motionFlag;
        o.called = QueueViewEvent(*view_, verdict, jpeg.data(), jpeg.size()) == 1;
        EXPECT_TRUE(WaitViewEventCalls(*view_, kCallLimitMs)) << "the library's call did not end";
        return o;
    }

    int savedSwitch_ = 0;
    int savedBlock_ = 0;
};

// Frames with motion reach the library with their own bytes.
TEST_F(MotionHandOff, MovingSquareCallsTheLibraryWithTheFramesBytes) {
    StoreTheViewsRecord();
    StartViewMotionDetection(*view_, false);
    ASSERT_TRUE(view_->motionDetector);
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);

    const struct {
        int x;
        Outcome want;
    } frames[] = {
        {40, {kMotionFirstFrame, false}},
        {40, {kMotionNone, false}},
        {88, {kMotionDetected, true}},
        {136, {kMotionDetected, true}},
        {136, {kMotionDetected, true}},  // the old places still differ from the background
    };
    std::vector<Bytes> sent;
    for (size_t i = 0; i < std::size(frames); ++i) {
        const Bytes jpeg = SquareFrame(frames[i].x);
        const Outcome got = HandOff(jpeg);
        EXPECT_EQ(got.flag, frames[i].want.flag) << i;
        EXPECT_EQ(got.called, frames[i].want.called) << i;
        if (got.called) sent.push_back(jpeg);
    }
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), sent.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].entry.cameraId, kCameraId);
        EXPECT_EQ(calls[i].entry.kind, 1);
        EXPECT_STREQ(calls[i].entry.location, "Loading bay");
        EXPECT_EQ(calls[i].bytes, sent[i]) << i;
    }
}

TEST_F(MotionHandOff, StillSceneNeverCalls) {
    StoreTheViewsRecord();
    StartViewMotionDetection(*view_, false);
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    const Bytes still = SquareFrame(100);
    for (int i = 0; i < 6; ++i) {
        const Outcome got = HandOff(still);
        EXPECT_EQ(got.flag, i == 0 ? kMotionFirstFrame : kMotionNone);
        EXPECT_FALSE(got.called);
    }
    EXPECT_TRUE(Calls().empty());
}

// Without a detector nothing is called; with the event switch off motion
// calls nothing either.
TEST_F(MotionHandOff, EventCallNeedsDetectorAndSwitch) {
    StoreTheViewsRecord();
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    for (int x : {40, 120, 200}) {
        const Outcome got = HandOff(SquareFrame(x));
        EXPECT_EQ(got.flag, kMotionNone);
        EXPECT_FALSE(got.called);
    }
    ASSERT_EQ(AttachViewMotionDetector(*view_), 1);
    view_->record.eventOn = 0;
    HandOff(SquareFrame(40));
    const Outcome got = HandOff(SquareFrame(120));
    EXPECT_EQ(got.flag, kMotionDetected);
    EXPECT_FALSE(got.called);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MotionHandOff, DetectorOnlyWhenRecordingOnMotionIsAllowed) {
    const struct {
        int dvrSwitch, motionRecording;
        bool hostForbids, made;
    } cases[] = {
        {1, 1, false, true},
        {0, 1, false, false},
        {1, 0, false, false},
        {1, 1, true, false},
    };
    for (const auto& c : cases) {
        DeleteViewMotionDetector(*view_);
        g_dvrRecording = c.dvrSwitch;
        view_->record.motionRecording = c.motionRecording;
        StartViewMotionDetection(*view_, c.hostForbids);
        EXPECT_EQ(view_->motionDetector != nullptr, c.made) << c.dvrSwitch << c.motionRecording << c.hostForbids;
    }
}

// A frame of another size is reported on the status line, frame after
// frame until the size is back, and detection starts again with the next
// frame.
TEST_F(MotionHandOff, SizeChangeIsReported) {
    ASSERT_EQ(AttachViewMotionDetector(*view_), 1);
    EXPECT_EQ(HandOff(SquareFrame(40)).flag, kMotionFirstFrame);
    BgrImage wide = MakeScene(336, 240);
    const Bytes other = MakeJpeg(wide, JpegMakeOptions{});
    ASSERT_TRUE(DecodeJPEGBufferInto(other.data(), static_cast<int32_t>(other.size()), &view_->decodeSlot));
    std::swap(view_->currentFrame, view_->decodeSlot);
    const MotionVerdict v = DetectViewMotion(*view_);
    EXPECT_EQ(v.motionFlag, kMotionNone);
    ASSERT_NE(v.statusText, nullptr);
    EXPECT_STREQ(v.statusText, "Bad Image Size For Motion Detector");
    EXPECT_EQ(kMotionStatusLine, 2);
    EXPECT_FALSE(MotionAllowsRecording(v));
    // The text stays while the frames keep the other size, and goes once
    // they have the first size again.
    const MotionVerdict restarted = DetectViewMotion(*view_);
    EXPECT_EQ(restarted.motionFlag, kMotionFirstFrame);
    EXPECT_STREQ(restarted.statusText, "Bad Image Size For Motion Detector");
    EXPECT_STREQ(DetectViewMotion(*view_).statusText, "Bad Image Size For Motion Detector");
    EXPECT_EQ(HandOff(SquareFrame(40)).flag, kMotionNone);
    EXPECT_EQ(DetectViewMotion(*view_).statusText, nullptr);
}

// With the display switch on the changed regions are drawn into the frame
// the view then renders.
TEST_F(MotionHandOff, MotionBlocksAreDrawnIntoTheFrame) {
    gfMotionBlock = 1;
    ASSERT_EQ(AttachViewMotionDetector(*view_), 1);
    HandOff(SquareFrame(40));
    ASSERT_EQ(HandOff(SquareFrame(120)).flag, kMotionDetected);
    BgrImage shown;
    ASSERT_TRUE(DibToBgr(view_->currentFrame, &shown));
    int red = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const uint8_t* p = shown.Pixel(x, y);
            if (p[2] == 255 && p[1] < 100) ++red;
        }
    EXPECT_GT(red, 100);
}

// Where the event library may come from.
TEST_F(MotionHandOff, EventLibraryOnlyFromTheLocalStoreAndFolder) {
    auto named = [&](const char* library, const char* function) {
        CameraRecord r = view_->record;
        std::memset(r.eventLibrary, 0, sizeof r.eventLibrary);
        std::memset(r.eventFunction, 0, sizeof r.eventFunction);
        SetFieldText(r.eventLibrary, library);
        SetFieldText(r.eventFunction, function);
        return r;
    };
    const std::string inBin = binFolder_ + "\\" + zentri_test::kEventDoubleLibrary;
    const CameraRecord plain = view_->record;
    CameraRecord switchedOff = plain;
    switchedOff.eventOn = 0;
    CameraRecord otherCamera = plain;
    otherCamera.cameraId = kCameraId + 5;
    // A full path the operator gave is taken as it stands (short enough for
    // the record's field: a folder of the test's own at the drive's root).
    char fullFolder[32];
    std::snprintf(fullFolder, sizeof fullFolder, "C:\\zt%04lx", GetCurrentProcessId() & 0xFFFF);
    const std::string fullPath = std::string(fullFolder) + "\\Events.dll";
    CreateDirectoryA(fullFolder, nullptr);
    ASSERT_TRUE(CopyFileA(inBin.c_str(), fullPath.c_str(), FALSE));
    const CameraRecord byFullPath = named(fullPath.c_str(), "OnMotionEvent");
    const struct {
        const char* name;
        CameraRecord viewRecord;
        std::vector<CameraRecord> store;
        int callerId;
        bool deleteCopy;  // the library is then only in the test program's folder
        int loaded;
    } cases[] = {
        {"stored names", plain, {plain}, 0, false, 1},
        {"stored names, caller 1", plain, {plain}, 1, false, 1},
        {"browser control", plain, {plain}, 2, false, 0},
        {"no store", plain, {}, 0, false, 0},
        {"camera not in the store", plain, {otherCamera}, 0, false, 0},
        {"store has it switched off", plain, {switchedOff}, 0, false, 0},
        {"store names another library", plain, {named("Other.dll", "OnMotionEvent")}, 0, false, 0},
        {"store names another function", plain, {named(zentri_test::kEventDoubleLibrary, "Other")}, 0, false, 0},
        {"view has it switched off", switchedOff, {plain}, 0, false, 0},
        {"function missing", named(zentri_test::kEventDoubleLibrary, "Missing"),
         {named(zentri_test::kEventDoubleLibrary, "Missing")}, 0, false, 0},
        {"not in the program folder", plain, {plain}, 0, true, 0},
        // Found in the test program's folder, the current directory, by a
        // plain load; never here.
        {"relative path", named(".\\ZentriEventDouble.dll", "OnMotionEvent"),
         {named(".\\ZentriEventDouble.dll", "OnMotionEvent")}, 0, true, 0},
        {"full path", byFullPath, {byFullPath}, 0, true, 1},
        {"full path, browser control", byFullPath, {byFullPath}, 2, true, 0},
    };
    for (const auto& c : cases) {
        UnloadViewEventLibrary(*view_);
        view_->record = c.viewRecord;
        WriteStore(c.store);
        if (c.store.empty()) DeleteFileA(folder_.File(kCameraStoreFile).c_str());
        if (c.deleteCopy) {
            ASSERT_TRUE(DeleteFileA(folder_.File(zentri_test::kEventDoubleLibrary).c_str()));
        }
        {
            CallerIdScope caller(c.callerId);
            EXPECT_EQ(LoadViewEventLibrary(*view_), c.loaded) << c.name;
        }
        EXPECT_EQ(view_->eventModule != nullptr, c.loaded == 1) << c.name;
        EXPECT_EQ(view_->eventProc != nullptr, c.loaded == 1) << c.name;
        if (c.deleteCopy) {
            UnloadViewEventLibrary(*view_);
            ASSERT_TRUE(CopyFileA(inBin.c_str(), folder_.File(zentri_test::kEventDoubleLibrary).c_str(), FALSE));
        }
    }
    UnloadViewEventLibrary(*view_);
    DeleteFileA(fullPath.c_str());
    RemoveDirectoryA(fullFolder);
}

TEST(EventLibraryName, FullPathsFromARootOrAShare) {
    const struct {
        const char* name;
        bool full;
    } cases[] = {
        {"C:\\Tools\\Events.dll", true}, {"c:/Tools/Events.dll", true}, {"\\\\server\\share\\Events.dll", true},
        {"Events.dll", false}, {"C:Events.dll", false}, {"C:\\", false}, {"\\Events.dll", false},
        {"..\\Events.dll", false}, {"\\\\?\\C:\\Events.dll", false}, {"\\\\.\\pipe\\x", false},
        {"\\\\server", false}, {"C:\\Tools\\Events.dll:stream", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFullLibraryPath(c.name), c.full) << c.name;
    EXPECT_FALSE(IsFullLibraryPath(nullptr));
}

TEST(EventLibraryName, OnlyBareFileNames) {
    const struct {
        const char* name;
        bool bare;
    } cases[] = {
        {"Events.dll", true}, {"events", true}, {"", false}, {".", false}, {"..", false},
        {"..\\Events.dll", false}, {"sub/Events.dll", false}, {"C:Events.dll", false},
        {"\\\\server\\share\\Events.dll", false}, {"Events.dll:stream", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsBareLibraryName(c.name), c.bare) << c.name;
    EXPECT_FALSE(IsBareLibraryName(nullptr));
}

}  // namespace
