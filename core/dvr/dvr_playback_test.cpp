// The player's playback rules on real recordings with an injected sleeper:
// what each transport command does, the slider's scale, the pause per
// speed, a recording still being written followed to its new end, and a
// failed read that does not stop playback.
#include "core/dvr/dvr_playback.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/view/view_context.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/temp_folder.h"

namespace {

using dvrtest::FailingFileIO;
using dvrtest::FakeDrives;
using dvrtest::FakeSystem;

TEST(PlaybackRules, SliderCountsSixteenthsAbove32000Frames) {
    struct Case {
        int32_t count, position, maximum, shown;
    } cases[] = {
        {1, 0, 0, 0},
        {32000, 31999, 31999, 31999},
        {32001, 32000, 1999, 2000},
        {32001, 17, 1999, 1},
        {524288, 524287, 32767, 32767},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerSliderMaximum(c.count), c.maximum) << c.count;
        EXPECT_EQ(PlayerSliderPosition(c.position, c.count), c.shown) << c.count << " at " << c.position;
    }
}

TEST(PlaybackRules, SliderCodesMoveThePositionWithinTheRecording) {
    struct Case {
        int code, thumb, position, step, count;
        bool moves;
        int32_t expected;
    } cases[] = {
        {0, 0, 100, 3, 1000, true, 94},     // line left: two steps back
        {0, 0, 100, -4, 1000, true, 92},
        {1, 0, 100, -4, 1000, true, 104},   // line right: one step on
        {2, 0, 100, 1, 1000, true, 87},     // page left
        {3, 0, 100, 1, 1000, true, 112},    // page right
        {2, 0, 5, 1, 1000, true, 0},        // clamped at the start
        {3, 0, 995, 1, 1000, true, 999},    // and at the end
        {5, 40, 0, 1, 1000, true, 40},      // thumb
        {5, 2000, 0, 1, 32001, true, 32000},// thumb in sixteenths lands on multiples of 16
        {5, 2001, 0, 1, 32001, true, 32000},// past the end: the last frame
        {5, 32767, 0, 1, 524288, true, 524272},
        {6, 0, 500, 1, 1000, true, 0},      // top
        {7, 0, 5, 1, 1000, true, 999},      // bottom
        {4, 0, 5, 1, 1000, false, 0},       // thumb position: nothing
        {8, 0, 5, 1, 1000, false, 0},       // end scroll: nothing
    };
    for (const Case& c : cases) {
        int32_t out = -7;
        EXPECT_EQ(PositionForSliderCode(c.code, c.thumb, c.position, c.step, c.count, true, &out), c.moves)
            << "code " << c.code;
        if (c.moves) {
            EXPECT_EQ(out, c.expected) << "code " << c.code << " thumb " << c.thumb;
        }
    }
    int32_t out = 0;
    EXPECT_FALSE(PositionForSliderCode(5, 10, 0, 1, 100, false, &out)) << "thumb only with a file object";
}

TEST(PlaybackRules, TransportCommandsSetStepPositionAndPause) {
    struct Case {
        int command;
        TransportState before;
        TransportState after;
        bool readOnce;
    } cases[] = {
        {1701, {1, -3, 10, 9}, {0, 1, 10, 9}, false},   // play: forward, step 1
        {1606, {0, 4, 10, 9}, {1, 4, 10, 9}, false},    // pause
        {1601, {0, 4, 13, 9}, {1, 1, 10, 9}, true},     // next: the frame after the one shown
        {1601, {0, 1, 100, 99}, {1, 1, 99, 99}, true},  // at the last of 100 frames
        {1602, {0, 1, 10, 9}, {1, -1, 8, 9}, true},     // previous: the frame before, not the next
        {1602, {0, -1, 0, 0}, {1, -1, 0, 0}, true},     // stays at frame 0
        {1601, {0, 1, 0, -1}, {1, 1, 0, -1}, true},     // nothing shown yet
        {1604, {0, -3, 5, 4}, {0, 1, 5, 4}, false},     // forward from backward: 1
        {1604, {0, 1, 5, 4}, {0, 2, 5, 4}, false},
        {1604, {1, 4, 5, 4}, {0, 5, 5, 4}, false},
        {1604, {0, 5, 5, 4}, {0, 5, 5, 4}, false},      // 5 stays
        {1605, {0, 3, 5, 4}, {0, -1, 5, 4}, false},     // backward from forward: -1 at once
        {1605, {0, 0, 5, 4}, {0, -1, 5, 4}, false},
        {1605, {0, -4, 5, 4}, {0, -5, 5, 4}, false},
        {1605, {0, -5, 5, 4}, {0, -5, 5, 4}, false},
    };
    for (const Case& c : cases) {
        TransportState s = c.before;
        TransportAction action = TransportAction::kNone;
        ASSERT_TRUE(ApplyTransportCommand(c.command, 100, &s, &action)) << c.command;
        EXPECT_EQ(s.paused, c.after.paused) << c.command;
        EXPECT_EQ(s.step, c.after.step) << c.command << " from step " << c.before.step;
        EXPECT_EQ(s.position, c.after.position) << c.command << " from " << c.before.position;
        EXPECT_EQ(action == TransportAction::kReadOnce, c.readOnce) << c.command;
    }
    // Forward five times from a pause: every fifth frame.
    TransportState s{1, 1, 0, -1};
    TransportAction action;
    for (int i = 0; i < 5; ++i) ApplyTransportCommand(1604, 100, &s, &action);
    EXPECT_EQ(s.step, 5);
    EXPECT_FALSE(ApplyTransportCommand(920, 100, &s, &action));
}

TEST(PlaybackRules, PausePerSpeed) {
    const uint32_t expected[] = {0, 100, 200, 400, 1000};
    for (int speed = 0; speed < 5; ++speed) EXPECT_EQ(PlaybackPauseMs(speed), expected[speed]);
    EXPECT_EQ(PlaybackPauseMs(-1), 0u);
    EXPECT_EQ(PlaybackPauseMs(5), 0u);
}

// What a step asked of the player.
class RecordingHooks final : public PlaybackHooks {
public:
    std::vector<uint32_t> sleeps;
    std::vector<std::string> texts;
    std::vector<int32_t> shownFrames;  // the index each shown frame carries
    int32_t sliderMaximum = -1;
    int32_t sliderPosition = -1;
    bool decodes = true;

    void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
    void ShowText(const char* text, int line) override { texts.push_back(std::string(text) + "@" + std::to_string(line)); }
    void ShowTextId(int id, int line) override { texts.push_back("#" + std::to_string(id) + "@" + std::to_string(line)); }
    void SetSlider(int32_t maximum, int32_t position) override {
        sliderMaximum = maximum;
        sliderPosition = position;
    }
    bool ShowFrame(const uint8_t* jpeg, int32_t size) override {
        int32_t index = -1;
        if (size >= 4) std::memcpy(&index, jpeg, 4);
        shownFrames.push_back(index);
        return decodes;
    }
};

struct ViewFree {
    void operator()(ViewContext* v) const { std::free(v); }
};
using ViewPtr = std::unique_ptr<ViewContext, ViewFree>;

ViewPtr NewView() {
    ViewPtr v(static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext))));
    std::strcpy(v->record.location, "Gate");
    v->record.lensType = 2;
    return v;
}

// A recorder writing one hour's file into the test's folder and a player's
// file object reading it.
class PlaybackStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = folder_.path() + "\\";
        dvrtest::UseFolderAsOnlySlot(&drives_, dir_);
        writerView_ = NewView();
        writerView_->dvrFile = CreateDVRFileObject(writerView_.get(), nullptr, &clock_);
        playerView_ = NewView();
        reader_ = CreateDVRFileObject(playerView_.get(), &io_, &clock_);
        playerView_->dvrFile = reader_;
    }
    void TearDown() override {
        ReleaseDVRFileObject(reader_);
        ReleaseDVRFileObject(writerView_->dvrFile);
        SetDVRNetworkStorage(0, "");
        FakeDrives none;
        SetDvrDriveSystem(&none);
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
    }
    void Record(int32_t first, int32_t count) {
        for (int32_t i = first; i < first + count; ++i) {
            std::vector<uint8_t> frame(64, static_cast<uint8_t>(i));
            std::memcpy(frame.data(), &i, 4);
            ASSERT_EQ(RecordDVRFrame(writerView_.get(), frame.data(), static_cast<int>(frame.size())), 1);
        }
    }
    void Open() { ASSERT_EQ(OpenDVRFileForReading(reader_, writerView_->dvrFile->path, playerView_.get()), 1); }

    zentri_test::TempFolder folder_;
    std::string dir_;
    FakeDrives drives_;
    FakeSystem clock_;
    FailingFileIO io_{DefaultDvrFileIO()};
    ViewPtr writerView_;
    ViewPtr playerView_;
    DVRFileObject* reader_ = nullptr;
};

TEST_F(PlaybackStepTest, PlaysEveryFrameThenFollowsTheRecordingAsItGrows) {
    Record(0, 3);
    Open();
    RecordingHooks hooks;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadDVRFrameStep(reader_, 2, hooks), 1);
    EXPECT_EQ(hooks.shownFrames, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(hooks.sleeps, (std::vector<uint32_t>{200, 200, 200})) << "speed 2 pauses 200 ms per frame";
    EXPECT_EQ(hooks.sliderMaximum, 2);
    EXPECT_EQ(hooks.sliderPosition, 2);

    // At the end: no new frame, a 300 ms poll, again and again.
    hooks.sleeps.clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadDVRFrameStep(reader_, 2, hooks), 1);
    EXPECT_EQ(hooks.shownFrames.size(), 3u);
    EXPECT_EQ(hooks.sleeps, (std::vector<uint32_t>{300, 300, 300}));

    // The recorder appends: playback goes on with the new frames.
    Record(3, 2);
    hooks.sleeps.clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 1);
    EXPECT_EQ(hooks.shownFrames, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(hooks.sleeps, (std::vector<uint32_t>{300})) << "speed 0 never pauses after a frame";
    EXPECT_EQ(hooks.sliderMaximum, 4);
    EXPECT_TRUE(hooks.texts.empty());
}

TEST_F(PlaybackStepTest, BackwardStopsAtFrameZeroAndFastForwardSkips) {
    Record(0, 12);
    Open();
    RecordingHooks hooks;
    reader_->step = 5;
    for (int i = 0; i < 4; ++i) ReadDVRFrameStep(reader_, 0, hooks);
    EXPECT_EQ(hooks.shownFrames, (std::vector<int32_t>{0, 5, 10, 11}));
    reader_->step = -1;
    reader_->position = 1;
    for (int i = 0; i < 3; ++i) ReadDVRFrameStep(reader_, 0, hooks);
    EXPECT_EQ(hooks.shownFrames, (std::vector<int32_t>{0, 5, 10, 11, 1, 0}));
    EXPECT_EQ(reader_->position, 0);
    EXPECT_EQ(hooks.sleeps.back(), 300u) << "at frame 0 going backwards the player waits";
}

TEST_F(PlaybackStepTest, AFailedReadIsShownAndPlaybackGoesOn) {
    Record(0, 4);
    Open();
    RecordingHooks hooks;
    ReadDVRFrameStep(reader_, 0, hooks);
    // Frame 1's read fails somewhere after the count was read.
    io_.calls = 0;
    io_.failAt = 4;
    EXPECT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 0);
    io_.failAt = 0;
    ASSERT_EQ(hooks.texts, (std::vector<std::string>{"Frame Image Read Failed !@-1"}));
    EXPECT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 1);
    EXPECT_EQ(hooks.shownFrames, (std::vector<int32_t>{0, 2})) << "the step had moved on past the bad frame";

    // A frame that does not decode shows text 1003 and playback goes on.
    hooks.decodes = false;
    EXPECT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 1);
    EXPECT_EQ(hooks.texts.back(), "#1003@0");
}

// The recording's drive goes away (the open file is dead for good) and
// comes back: while it is away the step says so and waits, once it is back
// the player opens the recording again and plays on where it was.
TEST_F(PlaybackStepTest, ARecordingWhoseDriveCameBackIsOpenedAgain) {
    Record(0, 4);
    Open();
    RecordingHooks hooks;
    ASSERT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 1);
    io_.PullDrive();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 0);
    EXPECT_EQ(hooks.texts, (std::vector<std::string>{"DVR file has no Image !@-1", "DVR file has no Image !@-1"}));
    EXPECT_EQ(hooks.sleeps, (std::vector<uint32_t>{1000, 1000})) << "each attempt waits a second";
    io_.ReturnDrive();
    hooks.texts.clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 1);
    EXPECT_EQ(hooks.shownFrames, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(hooks.texts.empty());
    // It still follows the recording as it grows.
    Record(4, 1);
    EXPECT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 1);
    EXPECT_EQ(hooks.shownFrames.back(), 4);
}

TEST_F(PlaybackStepTest, WithoutObjectOrFileTheStepWaitsASecond) {
    RecordingHooks hooks;
    EXPECT_EQ(ReadDVRFrameStep(nullptr, 0, hooks), 0);
    EXPECT_EQ(ReadDVRFrameStep(reader_, 0, hooks), 0);
    EXPECT_EQ(hooks.texts, (std::vector<std::string>{"LPDVR Not Create !@-1", "DVR File Not Open Yet !!@-1"}));
    EXPECT_EQ(hooks.sleeps, (std::vector<uint32_t>{1000, 1000}));
}

}  // namespace
