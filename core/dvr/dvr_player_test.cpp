// The DVR player in real windows: a recording of real JPEG frames played in
// the DVR frame's loop, paused, stepped, sought with the slider and
// snapshotted, a second player refused, the frame closed.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_format.h"
#include "core/dvr/dvr_list.h"
#include "core/calib/mask_zones.h"
#include "core/dvr/dvr_file_dialog.h"
#include "core/dvr/dvr_player.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/jpeg_mask.h"
#include "core/view/view_lock.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/view/view_context.h"
#include "core/widgets/bitmap_button.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/picture_test_support.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/caption_row.h"
#include "tests/support/core_in_process.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/on_screen.h"
#include "tests/support/popup_menu_driver.h"
#include "tests/support/real_input.h"
#include "tests/support/screen_size.h"
#include "tests/support/seen_when_moved.h"
#include "tests/support/settings_file.h"
#include "tests/support/window_pixels.h"

namespace {

using dvrtest::FakeDrives;
using dvrtest::FakeSystem;

constexpr int kFrames = 40;

// The script runs step by step from a timer that the player's own loop
// dispatches; each step returns true when it is done.
std::vector<std::function<bool()>> g_steps;
size_t g_step = 0;
DWORD g_deadline = 0;
std::string g_failure;

void CALLBACK RunScript(HWND, UINT, UINT_PTR, DWORD) {
    static bool inside = false;
    if (inside || g_step >= g_steps.size()) return;
    inside = true;
    if (GetTickCount() > g_deadline) {
        char state[300];
        ViewContext* view = PlayerContext();
        DVRFileObject* o = view ? view->dvrFile : nullptr;
        std::snprintf(state, sizeof state, " (frame %d, object %d, file %d, count %d, shown %d, next %d, picture %d)",
                      g_dvrFrameWindow != nullptr, o != nullptr, o && o->file, o ? o->frameCount : -1,
                      o ? o->currentIndex : -1, o ? o->position : -1, view && view->currentFrame);
        g_failure = "step " + std::to_string(g_step) + " did not finish in time" + state;
        g_step = g_steps.size();
        if (g_dvrFrameWindow) DestroyWindow(g_dvrFrameWindow);
    } else if (g_steps[g_step]()) {
        ++g_step;
    }
    inside = false;
}

// Opens the player (on the newest recording, or on `file`) and runs the
// script from its loop, the whole of it within timeoutMs; returns
// what PlayDVR returned once its frame closed.
HWND PlayScript(HWND host, DWORD timeoutMs, const char* file = nullptr) {
    g_deadline = GetTickCount() + timeoutMs;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunScript);
    HWND result = PlayDVR(host, file);
    KillTimer(nullptr, timer);
    return result;
}

class DvrPlayerTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        if (HasFatalFailure()) return;
        dir_ = recordings_.path() + "\\";
        dvrtest::UseFolderAsOnlySlot(&drives_, dir_);
        std::snprintf(g_snapshotFolder, sizeof g_snapshotFolder, "%s\\", snapshots_.path().c_str());
        // A recording of numbered frames: frame i is 100 + 4 i pixels wide,
        // so the frame shown tells its index.
        ViewContext* writer = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
        std::strcpy(writer->record.location, "Gate");
        writer->record.lensType = lensType_;
        writer->record.sourceWidth = 320;
        writer->record.sourceHeight = 240;
        if (lensType_ == 2) {
            // A fisheye: the corrections of its menu open.
            writer->record.centerX = 60;
            writer->record.centerY = 50;
            writer->record.outerRadius = 45;
            writer->record.innerRadius = 10;
            writer->record.fovHalf = 100;
            writer->record.effectiveAngle = 70;
            writer->record.referenceWidth = 640;
            writer->record.referenceHeight = 480;
            writer->record.viewMode360 = 3;
        }
        writer->dvrFile = CreateDVRFileObject(writer, nullptr, &clock_);
        for (int i = 0; i < kFrames; ++i) {
            const Bytes jpeg = MakeJpeg(MakeScene(100 + 4 * i, 100), JpegMakeOptions{});
            ASSERT_EQ(RecordDVRFrame(writer, jpeg.data(), static_cast<int>(jpeg.size())), 1);
        }
        path_ = writer->dvrFile->path;
        ReleaseDVRFileObject(writer->dvrFile);
        std::free(writer);
        GetDVRInfo();
    }
    void TearDown() override {
        if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) DestroyWindow(g_dvrFrameWindow);
        for (HWND w = FindWindowA("Brenvik Snapshot MainFrame", nullptr); w;
             w = FindWindowA("Brenvik Snapshot MainFrame", nullptr))
            DestroyWindow(w);
        g_snapshotFolder[0] = '\0';
        FreeDVRInfo();
        SetDVRNetworkStorage(0, "");
        FakeDrives none;
        SetDvrDriveSystem(&none);
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
        CoreInProcessTest::TearDown();
    }

    int lensType_ = 1;  // of the recording's record
    zentri_test::TempFolder recordings_;
    zentri_test::TempFolder snapshots_;
    std::string dir_;
    std::string path_;
    FakeDrives drives_;
    FakeSystem clock_;
};

int ShownWidth() {
    ViewContext* view = PlayerContext();
    return view && view->currentFrame ? view->frameWidth : -1;
}

// The index of the frame on show, from its width.
int ShownIndex() {
    const int w = ShownWidth();
    return w < 100 ? -1 : (w - 100) / 4;
}

void Command(int id) { SendMessageA(g_dvrFrameWindow, WM_COMMAND, id, 0); }

TEST_F(DvrPlayerTest, PlaysStepsSeeksAndSnapshotsARecording) {
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    g_step = 0;
    g_failure.clear();
    int firstShown = -1;
    HWND secondPlayer = reinterpret_cast<HWND>(1);
    g_steps = {
        // Playing: frames follow each other.
        [&] {
            firstShown = ShownIndex();
            return firstShown >= 0;
        },
        [&] { return ShownIndex() > firstShown; },
        // A second player is refused while this one runs.
        [&] {
            secondPlayer = PlayDVR(host, nullptr);
            return true;
        },
        // Pause, then one frame on and one back.
        [&] {
            Command(Z360_ID_STOP);
            return g_playerPaused == 1;
        },
        [&] {
            const int before = ShownIndex();
            Command(1601);
            if (ShownIndex() != before + 1 && before + 1 < kFrames) g_failure = "next did not show the next frame";
            Command(1602);
            if (ShownIndex() != before) g_failure = "previous did not show the frame before";
            return true;
        },
        // The slider's end shows the last frame while paused.
        [&] {
            SendMessageA(g_dvrFrameWindow, WM_HSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(g_dvrSlider));
            if (ShownIndex() != kFrames - 1) g_failure = "the slider's end did not show the last frame";
            if (SendMessageA(g_dvrSlider, TBM_GETPOS, 0, 0) != kFrames - 1) g_failure = "slider not at the end";
            SendMessageA(g_dvrFrameWindow, WM_HSCROLL, SB_TOP, reinterpret_cast<LPARAM>(g_dvrSlider));
            if (ShownIndex() != 0) g_failure = "the slider's start did not show frame 0";
            return true;
        },
        // A snapshot of the frame shown.
        [&] {
            Command(Z360_ID_SNAPSHOT);
            return g_snapshotFrameWindow != nullptr;
        },
        [&] {
            DestroyWindow(g_snapshotFrameWindow);
            Command(907);
            return true;
        },
    };
    HWND result = PlayScript(host, 30000);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    EXPECT_EQ(result, nullptr) << "PlayDVR returns once its frame has closed";
    EXPECT_EQ(secondPlayer, nullptr) << "one player at a time";
    EXPECT_EQ(g_dvrFrameWindow, nullptr);
    EXPECT_GE(snapshots_.FileCount(), 1) << "the snapshot was written";
}

// The slider put onto the frame on show while paused leaves it on show; onto
// another frame (the trackbar's own Home key, a drag) it shows that one.
TEST_F(DvrPlayerTest, TheSliderOntoTheFrameShownWhilePausedKeepsIt) {
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    g_step = 0;
    g_failure.clear();
    std::vector<int> shown;
    auto home = [] {
        SetFocus(g_dvrSlider);
        SendMessageA(g_dvrSlider, WM_KEYDOWN, VK_HOME, 0);
        SendMessageA(g_dvrSlider, WM_KEYUP, VK_HOME, 0);
    };
    auto drag = [](int frame) {
        SendMessageA(g_dvrFrameWindow, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, frame), reinterpret_cast<LPARAM>(g_dvrSlider));
    };
    g_steps = {
        [&] { return ShownIndex() >= 1; },
        [&] {
            Command(Z360_ID_STOP);
            Command(1601);
            home();
            shown.push_back(ShownIndex());
            drag(3);
            shown.push_back(ShownIndex());
            drag(3);
            shown.push_back(ShownIndex());
            drag(7);
            shown.push_back(ShownIndex());
            shown.push_back(static_cast<int>(SendMessageA(g_dvrSlider, TBM_GETPOS, 0, 0)));
            return true;
        },
        // Playing again goes on from there.
        [&] {
            Command(Z360_ID_PLAY);
            return ShownIndex() > 7;
        },
        [&] {
            Command(907);
            return true;
        },
    };
    PlayScript(host, 60000);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    EXPECT_EQ(shown, (std::vector<int>{0, 3, 3, 7, 7}));
}

// A recording of an hour of the test's clock whose frame i is widthBase + 4 i
// pixels wide.
std::string RecordHour(dvrtest::FakeSystem* clock, int hour, int widthBase) {
    clock->Set(2024, 3, 15, static_cast<uint16_t>(hour), 5);
    ViewContext* writer = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
    std::strcpy(writer->record.location, "Gate");
    writer->record.lensType = 1;
    writer->dvrFile = CreateDVRFileObject(writer, nullptr, clock);
    for (int i = 0; i < 5; ++i) {
        const Bytes jpeg = MakeJpeg(MakeScene(widthBase + 4 * i, 100), JpegMakeOptions{});
        if (RecordDVRFrame(writer, jpeg.data(), static_cast<int>(jpeg.size())) != 1) break;
    }
    const std::string path = writer->dvrFile->path;
    ReleaseDVRFileObject(writer->dvrFile);
    std::free(writer);
    return path;
}

std::string ComboText(int index) {
    char text[200] = "";
    if (index >= 0 && SendMessageA(g_dvrFileCombo, CB_GETLBTEXTLEN, index, 0) < LRESULT(sizeof text))
        SendMessageA(g_dvrFileCombo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// A newer recording appears while the player runs, and the "DVRFile"
// dialog rebuilds the recorded-file list as it opens: the drop-down list
// shows the new list with its choice kept, and its keys go on choosing
// recordings without the list being opened.
TEST_F(DvrPlayerTest, TheDropDownListFollowsTheListRebuiltByTheDialog) {
    const std::string eleven = RecordHour(&clock_, 11, 300);
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    g_step = 0;
    g_failure.clear();
    std::string playedFirst, playedAfter, chosenAfterRebuild, chosenAtEnd;
    int entries = -1;
    g_steps = {
        // The newest recording plays first.
        [&] { return ShownWidth() >= 300; },
        [&] {
            playedFirst = PlayerContext()->dvrPath;
            RecordHour(&clock_, 12, 500);
            Command(Z360_ID_OPEN_FILE);
            return g_dvrFileDialog != nullptr;
        },
        [&] {
            SendMessageA(g_dvrFileDialog, WM_COMMAND, IDCANCEL, 0);
            entries = static_cast<int>(SendMessageA(g_dvrFileCombo, CB_GETCOUNT, 0, 0));
            chosenAfterRebuild = ComboText(static_cast<int>(SendMessageA(g_dvrFileCombo, CB_GETCURSEL, 0, 0)));
            // The arrow key on the closed list chooses the entry below.
            SetFocus(g_dvrFileCombo);
            SendMessageA(g_dvrFileCombo, WM_KEYDOWN, VK_DOWN, 0);
            SendMessageA(g_dvrFileCombo, WM_KEYUP, VK_DOWN, 0);
            return g_dvrFileDialog == nullptr;
        },
        [&] {
            const int w = ShownWidth();
            return w >= 100 && w < 300;
        },
        [&] {
            playedAfter = PlayerContext()->dvrPath;
            chosenAtEnd = ComboText(static_cast<int>(SendMessageA(g_dvrFileCombo, CB_GETCURSEL, 0, 0)));
            Command(907);
            return true;
        },
    };
    PlayScript(host, 60000);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    EXPECT_EQ(lstrcmpiA(playedFirst.c_str(), eleven.c_str()), 0) << playedFirst;
    EXPECT_EQ(entries, 3) << "the drop-down list shows the rebuilt list";
    EXPECT_EQ(chosenAfterRebuild, "2024/03/15 11:00  -- Gate");
    EXPECT_EQ(lstrcmpiA(playedAfter.c_str(), path_.c_str()), 0) << playedAfter;
    EXPECT_EQ(chosenAtEnd, "2024/03/15 10:00  -- Gate");
}

// A recording given by its path plays, wherever it lies and whatever the
// drives hold under its name; the list shows it as an entry of its own.
TEST_F(DvrPlayerTest, APathGivenToThePlayerPlaysThatRecording) {
    // Outside every drive slot, under the name of the slot's recording,
    // frames 300 + 4 i wide.
    zentri_test::TempFolder elsewhere;
    const std::string name = path_.substr(path_.rfind('\\') + 1);
    const std::string given = elsewhere.File(name);
    {
        ViewContext* writer = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
        std::strcpy(writer->record.location, "Gate");
        writer->record.lensType = 1;
        writer->dvrFile = CreateDVRFileObject(writer, nullptr, &clock_);
        dvrtest::UseFolderAsOnlySlot(&drives_, elsewhere.path() + "\\");
        for (int i = 0; i < 5; ++i) {
            const Bytes jpeg = MakeJpeg(MakeScene(300 + 4 * i, 100), JpegMakeOptions{});
            ASSERT_EQ(RecordDVRFrame(writer, jpeg.data(), static_cast<int>(jpeg.size())), 1);
        }
        ASSERT_EQ(lstrcmpiA(writer->dvrFile->path, given.c_str()), 0);
        ReleaseDVRFileObject(writer->dvrFile);
        std::free(writer);
        dvrtest::UseFolderAsOnlySlot(&drives_, dir_);
    }

    HWND host = Keep(MakeHost(50, 50, 200, 150));
    g_step = 0;
    g_failure.clear();
    std::string played;
    int entries = -1;
    char chosenText[200] = "", givenText[200] = "";
    FormatDVRListText(name.c_str(), givenText, sizeof givenText);
    bool dialogOpened = false;
    g_steps = {
        [&] { return ShownWidth() >= 300; },
        [&] {
            played = PlayerContext()->dvrPath;
            entries = static_cast<int>(SendMessageA(g_dvrFileCombo, CB_GETCOUNT, 0, 0));
            const LRESULT chosen = SendMessageA(g_dvrFileCombo, CB_GETCURSEL, 0, 0);
            if (chosen != CB_ERR) SendMessageA(g_dvrFileCombo, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(chosenText));
            dialogOpened = g_dvrFileDialog != nullptr;
            Command(907);
            return true;
        },
    };
    EXPECT_EQ(PlayScript(host, 60000, given.c_str()), nullptr);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    EXPECT_EQ(lstrcmpiA(played.c_str(), given.c_str()), 0) << played;
    EXPECT_EQ(entries, 2) << "the drives' recording and the given one";
    // The two entries of one name say where each lies.
    EXPECT_EQ(std::string(chosenText), std::string(givenText) + "  [" + elsewhere.path() + "]");
    EXPECT_FALSE(dialogOpened) << "a given recording needs no choice in the \"DVRFile\" dialog";

    // A path that names no file plays nothing else: it says so.
    std::wstring text;
    {
        zentri_test::DialogDriver driver([&](zentri_test::DialogDriver& d) {
            if (HWND box = d.WaitForWindow()) {
                text = zentri_test::DialogDriver::MessageText(box);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        });
        EXPECT_EQ(PlayDVR(host, elsewhere.File("missing.Z360").c_str()), nullptr);
    }
    EXPECT_EQ(text, L"No DVR File Found !!!");
    EXPECT_EQ(g_dvrFrameWindow, nullptr);
}

TEST_F(DvrPlayerTest, PlaybackFollowsARecordingStillBeingWritten) {
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    ViewContext* writer = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
    std::strcpy(writer->record.location, "Gate");
    writer->record.lensType = 1;
    writer->dvrFile = CreateDVRFileObject(writer, nullptr, &clock_);
    g_step = 0;
    g_failure.clear();
    int appended = 0;
    g_steps = {
        [&] { return ShownIndex() == kFrames - 1; },
        // The recorder goes on in the same hour's file.
        [&] {
            const Bytes jpeg = MakeJpeg(MakeScene(100 + 4 * (kFrames + appended), 100), JpegMakeOptions{});
            if (RecordDVRFrame(writer, jpeg.data(), static_cast<int>(jpeg.size())) != 1) g_failure = "not recorded";
            return ++appended == 3;
        },
        [&] { return ShownIndex() == kFrames + 2; },
        [&] {
            Command(907);
            return true;
        },
    };
    PlayScript(host, 30000);
    ReleaseDVRFileObject(writer->dvrFile);
    std::free(writer);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
}

TEST_F(DvrPlayerTest, WithoutRecordingsNoPlayerOpens) {
    ASSERT_TRUE(DeleteFileA(path_.c_str()));
    GetDVRInfo();
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    // The message box over the host is answered by a second thread.
    zentri_test::DialogDriver driver([](zentri_test::DialogDriver& d) {
        if (HWND box = d.WaitForWindow()) PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(PlayDVR(host, nullptr), nullptr);
    EXPECT_EQ(g_dvrFrameWindow, nullptr);
}

// The hour's recording went on in "..alt2" to "..alt12" while its own file
// was held: a player started without a name opens the hour's own file
// (its frames first), and its list shows the hour's files in the order
// of their frames.
TEST_F(DvrPlayerTest, StartedWithoutANameThePlayerOpensTheHoursOwnFile) {
    CameraRecord record{};
    std::strcpy(record.location, "Gate");
    record.lensType = 1;
    for (int n = 2; n <= 12; ++n) {
        // Started after the hour's own file (10:20 of the fixture's clock).
        const RecordTime start{2024, 3, 1, 15, 10, static_cast<uint16_t>(30 + n), 0, 0};
        ASSERT_TRUE(dvrtest::MakeHourFile(dir_ + "202403151000Gate..alt" + std::to_string(n) + ".Z360", 3, start, record,
                                          [](uint32_t i) {
                                              const Bytes jpeg = MakeJpeg(MakeScene(600 + 4 * i, 100), JpegMakeOptions{});
                                              return std::vector<uint8_t>(jpeg.begin(), jpeg.end());
                                          }));
    }
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    g_step = 0;
    g_failure.clear();
    std::string played;
    std::vector<std::string> entries;
    int firstShown = -1;
    g_steps = {
        [&] { return ShownWidth() > 0; },
        [&] {
            firstShown = ShownWidth();
            played = PlayerContext()->dvrPath;
            const int count = static_cast<int>(SendMessageA(g_dvrFileCombo, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) entries.push_back(ComboText(i));
            Command(907);
            return true;
        },
    };
    PlayScript(host, 30000);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(lstrcmpiA(played.c_str(), path_.c_str()), 0) << played;
    EXPECT_GE(firstShown, 100);
    EXPECT_LT(firstShown, 100 + 4 * kFrames) << "a frame of another file was shown";
    std::vector<std::string> want = {"2024/03/15 10:00  -- Gate"};
    for (int n = 2; n <= 12; ++n) want.push_back("2024/03/15 10:00  -- Gate..alt" + std::to_string(n));
    EXPECT_EQ(entries, want);
}

TEST_F(DvrPlayerTest, ThePrivacyMaskOfTheRecordCoversPlayedFrames) {
    zentri_test::CallerIdScope caller(0);
    // A recording whose camera masks the left half of the picture.
    ASSERT_TRUE(DeleteFileA(path_.c_str()));
    ViewContext* writer = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
    std::strcpy(writer->record.location, "Gate");
    writer->record.lensType = 1;
    writer->record.sourceWidth = 320;
    writer->record.sourceHeight = 240;
    writer->record.maskZoneFlags = kMaskOn;
    uint8_t cells[kMaskCellCount] = {};
    for (int row = 0; row < kMaskGridSide; ++row)
        for (int column = 0; column < kMaskGridSide / 2; ++column) cells[row * kMaskGridSide + column] = 1;
    PackMaskCells(cells, writer->record.maskCells);
    writer->dvrFile = CreateDVRFileObject(writer, nullptr, &clock_);
    for (int i = 0; i < 3; ++i) {
        const Bytes jpeg = MakeJpeg(MakeScene(160, 120), JpegMakeOptions{});
        ASSERT_EQ(RecordDVRFrame(writer, jpeg.data(), static_cast<int>(jpeg.size())), 1);
    }
    ReleaseDVRFileObject(writer->dvrFile);
    std::free(writer);
    GetDVRInfo();

    HWND host = Keep(MakeHost(50, 50, 200, 150));
    g_step = 0;
    g_failure.clear();
    int maskedLit = -1, openLit = -1;
    g_steps = {
        [&] { return ShownWidth() == 160; },
        [&] {
            Command(Z360_ID_STOP);
            ViewContext* view = PlayerContext();
            ViewLock lock(view);
            LockedDib frame(view->currentFrame);
            if (!frame.valid() || frame.layout().bitsPerPixel != 24) {
                g_failure = "no 24-bit frame on show";
                return true;
            }
            // Lit bytes in the left quarter (masked) and the right quarter.
            const DibLayout& l = frame.layout();
            maskedLit = openLit = 0;
            for (int y = 0; y < l.height; ++y) {
                const uint8_t* row = frame.rows() + static_cast<size_t>(y) * l.stride;
                for (int x = 0; x < l.width / 4; ++x) maskedLit += row[3 * x] | row[3 * x + 1] | row[3 * x + 2] ? 1 : 0;
                for (int x = 3 * l.width / 4; x < l.width; ++x)
                    openLit += row[3 * x] | row[3 * x + 1] | row[3 * x + 2] ? 1 : 0;
            }
            return true;
        },
        [&] {
            Command(907);
            return true;
        },
    };
    PlayScript(host, 30000);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    EXPECT_EQ(maskedLit, 0) << "the masked zone is black";
    EXPECT_GT(openLit, 0) << "the rest of the picture shows";
}

// The frame shown by the player: bytes of its zone cells and of the rest
// against what a picture shaded once would give.
struct ShadedOnce {
    double zoneError = -1;  // mean distance in the zone from the picture halved once
    double restError = -1;  // mean distance elsewhere from the picture
};

ShadedOnce CompareShown(const BgrImage& picture, const MaskZoneState& zones) {
    ShadedOnce result;
    ViewContext* view = PlayerContext();
    ViewLock lock(view);
    LockedDib frame(view->currentFrame);
    if (!frame.valid() || frame.layout().width != picture.width || frame.layout().height != picture.height)
        return result;
    const DibLayout& l = frame.layout();
    double zone = 0, rest = 0;
    long zoneCount = 0, restCount = 0;
    int top = 0;
    for (int r = 0; r < kMaskGridSide; ++r) {
        int left = 0;
        for (int c = 0; c < kMaskGridSide; ++c) {
            const bool masked = zones.cells[r * kMaskGridSide + c] != 0;
            for (int y = top; y < top + zones.rowHeights[r]; ++y)
                for (int x = left; x < left + zones.columnWidths[c]; ++x) {
                    const uint8_t* shown = frame.rows() + static_cast<size_t>(l.height - 1 - y) * l.stride + 3 * x;
                    for (int k = 0; k < 3; ++k) {
                        const int want = masked ? picture.Pixel(x, y)[k] >> 1 : picture.Pixel(x, y)[k];
                        (masked ? zone : rest) += std::abs(shown[k] - want);
                    }
                    ++(masked ? zoneCount : restCount);
                }
            left += zones.columnWidths[c];
        }
        top += zones.rowHeights[r];
    }
    if (zoneCount) result.zoneError = zone / (3.0 * zoneCount);
    if (restCount) result.restError = rest / (3.0 * restCount);
    return result;
}

// A recording of a camera whose zones are shaded at half strength, as the
// pack's player plays it (it never sets a caller id: 4) and as the core's
// own host does: a frame of an older recording (the camera's JPEG, no
// mark) and a frame as a masked camera records it now (shaded, marked) both
// show their zones shaded once, never twice, and the rest as it was.
TEST_F(DvrPlayerTest, ZonesAreShadedOnceWhoeverHostsThePlayer) {
    ASSERT_TRUE(DeleteFileA(path_.c_str()));
    const int half = kMaskOn | (1 << kMaskStrengthShift);
    // Frame 0: 160 wide, as an older recording holds it; frame 1: 164
    // wide, masked when it was recorded.
    const Bytes older = MakeJpeg(MakeScene(160, 120), JpegMakeOptions{});
    const Bytes camera = MakeJpeg(MakeScene(164, 120), JpegMakeOptions{});
    BgrImage olderPicture, cameraPicture;
    ASSERT_TRUE(ReferenceDecode(older, &olderPicture));
    ASSERT_TRUE(ReferenceDecode(camera, &cameraPicture));
    MaskZoneState olderZones{}, cameraZones{};
    for (MaskZoneState* z : {&olderZones, &cameraZones}) {
        z->type = half;
        for (int row = 0; row < kMaskGridSide; ++row)
            for (int column = 0; column < kMaskGridSide / 2; ++column) z->cells[row * kMaskGridSide + column] = 1;
    }
    LayoutMaskGrid(olderZones, 160, 120);
    LayoutMaskGrid(cameraZones, 164, 120);
    // The recorder's masking: the picture shaded as the view shows it.
    BgrImage shaded = cameraPicture;
    {
        std::vector<uint8_t> rows(shaded.pixels.size());
        const int stride = 164 * 3;
        for (int y = 0; y < 120; ++y)
            std::memcpy(&rows[static_cast<size_t>(119 - y) * stride], shaded.Pixel(0, y), stride);
        MaskZoneState s = cameraZones;
        s.stride = stride;
        ApplyMaskGrid(s, s.cells, rows.data(), 164, 120, stride);
        for (int y = 0; y < 120; ++y)
            std::memcpy(&shaded.pixels[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(119 - y) * stride],
                        stride);
    }
    JpegMasker masker;
    uint8_t packed[kMaskPackedBytes];
    PackMaskCells(cameraZones.cells, packed);
    ASSERT_TRUE(masker.Mask(camera.data(), camera.size(),
                            PicturePixels{shaded.pixels.data(), 164 * 3, false, 164, 120},
                            PictureZones{164, 120, cameraZones.columnWidths, cameraZones.rowHeights, cameraZones.cells},
                            half, packed));
    const Bytes masked(masker.data(), masker.data() + masker.size());

    ViewContext* writer = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
    std::strcpy(writer->record.location, "Yard");
    writer->record.lensType = 1;
    writer->record.sourceWidth = 164;
    writer->record.sourceHeight = 120;
    writer->record.maskZoneFlags = half;
    PackMaskCells(cameraZones.cells, writer->record.maskCells);
    writer->dvrFile = CreateDVRFileObject(writer, nullptr, &clock_);
    ASSERT_EQ(RecordDVRFrame(writer, older.data(), static_cast<int>(older.size())), 1);
    ASSERT_EQ(RecordDVRFrame(writer, masked.data(), static_cast<int>(masked.size())), 1);
    ReleaseDVRFileObject(writer->dvrFile);
    std::free(writer);
    GetDVRInfo();

    for (int callerId : {kInitialCallerId, 0}) {
        SCOPED_TRACE("caller " + std::to_string(callerId));
        zentri_test::CallerIdScope caller(callerId);
        HWND host = Keep(MakeHost(50, 50, 200, 150));
        g_step = 0;
        g_failure.clear();
        ShadedOnce first, second;
        g_steps = {
            [&] { return ShownWidth() > 0; },
            [&] {
                Command(Z360_ID_STOP);
                SendMessageA(g_dvrFrameWindow, WM_HSCROLL, SB_TOP, reinterpret_cast<LPARAM>(g_dvrSlider));
                return ShownWidth() == 160;
            },
            [&] {
                first = CompareShown(olderPicture, olderZones);
                Command(1601);
                return ShownWidth() == 164;
            },
            [&] {
                second = CompareShown(cameraPicture, cameraZones);
                Command(907);
                return true;
            },
        };
        PlayScript(host, 30000);
        EXPECT_EQ(g_failure, "");
        EXPECT_EQ(g_step, g_steps.size());
        EXPECT_GE(first.zoneError, 0);
        EXPECT_LT(first.zoneError, 1.0) << "an older frame is shaded by the player";
        EXPECT_LT(first.restError, 1.0);
        EXPECT_GE(second.zoneError, 0);
        EXPECT_LT(second.zoneError, 3.0) << "a masked frame is not shaded a second time";
        EXPECT_LT(second.restError, 3.0);
    }
}

// --- The player as the operator walks through it -------------------------------

class DvrWalkthroughTest : public DvrPlayerTest {
protected:
    DvrWalkthroughTest() { lensType_ = 2; }
};

void Fail(const std::string& what) {
    if (g_failure.empty()) g_failure = what;
}

// A window of the walk on the screen as the operator needs it: shown (not
// under another window), on the work area, active with the keyboard.
void CheckMet(HWND window, const char* name, DWORD thread) {
    if (!window || !IsWindow(window)) return Fail(std::string(name) + " did not open");
    // A window that has just opened is given a few seconds to reach the
    // screen on a busy machine; its messages go on meanwhile.
    double shown = zentri_test::ShownShare(window);
    for (int waited = 0; shown < 0.9 && waited < 5000 && IsWindow(window); waited += 50) {
        zentri_test::PumpMessages(50);
        shown = zentri_test::ShownShare(window);
    }
    if (shown < 0.9) Fail(std::string(name) + " is not on the screen: " + std::to_string(shown));
    if (!zentri_test::OnWorkArea(window)) Fail(std::string(name) + " runs off the work area");
    if (!zentri_test::TakesTheKeyboard(window, thread)) Fail(std::string(name) + " does not take the keyboard");
}

// The windows of a running correction, seen from the driver's thread: the
// host holding the circle editor and the parameter dialog.
struct Correction {
    HWND host = nullptr;
    HWND parameters = nullptr;
};

Correction WaitForCorrection(zentri_test::DialogDriver& d) {
    Correction found;
    for (int i = 0; i < 2; ++i) {
        HWND w = d.WaitForWindow();
        if (!w) break;
        (GetDlgItem(w, 100) ? found.host : found.parameters) = w;
    }
    return found;
}

// Waits until the condition holds: from the driver's thread, while the
// test's thread runs a modal loop.
template <typename F>
bool WaitFor(F done, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

// The recordings drop-down over the right end of the frame's menu bar, on
// the screen above the frame: its place changes when it is moved away.
void CheckDropDown(const char* when) {
    RECT frame{}, combo{};
    GetWindowRect(g_dvrFrameWindow, &frame);
    GetWindowRect(g_dvrFileCombo, &combo);
    if (!IsWindowVisible(g_dvrFileCombo)) return Fail(std::string("the drop-down list is hidden ") + when);
    if (combo.left < frame.left || combo.right > frame.right || combo.top < frame.top)
        Fail(std::string("the drop-down list is not over the frame's top ") + when);
    if (!zentri_test::Within(combo, zentri_test::ScreenRect()))
        Fail(std::string("the drop-down list runs off the screen ") + when + ": top " + std::to_string(combo.top));
    const double seen = zentri_test::SeenWhenMovedAway(g_dvrFileCombo);
    if (seen < 0.5) {
        const POINT centre{(combo.left + combo.right) / 2, (combo.top + combo.bottom) / 2};
        Fail(std::string("the drop-down list is not on the screen ") + when + ": " + std::to_string(seen) +
             " of its place changes as it goes; the system has " + zentri_test::ClassOf(WindowFromPoint(centre)) +
             " there; shown " + std::to_string(zentri_test::ShownShare(g_dvrFileCombo)));
    }
}

// Another program's window over the top right of `frame`, its drop-down
// list included.
HWND CoverTopRight(HWND frame) {
    RECT r{};
    GetWindowRect(frame, &r);
    return zentri_test::ForeignWindowOver(
        RECT{(r.left + r.right) / 2, r.top - 10, r.right + 10, (r.top + r.bottom) / 2});
}

// The operator clicks in the picture, at its bottom left.
void ClickInPicture() {
    RECT r{};
    GetClientRect(g_dvrPlayerWindow, &r);
    const POINT at = zentri_test::RealInput::ScreenPoint(g_dvrPlayerWindow, 30, r.bottom - 30);
    zentri_test::RealInput::LeftDown(at);
    zentri_test::RealInput::LeftUp(at);
}

// The player's owners as they are on the screen: the grid frame (a
// topmost window) with the floating tool bar over it (topmost as well),
// and the host program's window, an ordinary one.
struct PlayerOwner {
    const char* what;
    int callerId;
    bool topmost;
};

// Every window the player's menus reach, opened as the operator opens
// them: the recordings drop-down over the menu bar, the "DVRFile" dialog,
// the snapshot window, a menu and both corrections (the advanced one with
// its curve window). Each is on the screen above its owner, takes the
// keyboard and closes with Esc; the player comes back to the front after,
// its drop-down list on the screen over it again, as after another
// program's window came over it and the operator clicked in the picture.
// For the host program (caller id 1) the player hides while a correction
// runs, and its list with it.
TEST_F(DvrWalkthroughTest, EveryWindowOfTheMenusIsSeenTakesTheKeyboardAndClosesWithEsc) {
    const PlayerOwner owners[] = {
        {"the grid frame", 0, true},
        {"the host program's window", 1, false},
        {"a one-view frame", 0, false},
    };
    for (const PlayerOwner& owner : owners) {
        const int caller = owner.callerId;
        SCOPED_TRACE(std::string(owner.what) + ", caller id " + std::to_string(caller));
        zentri_test::CallerIdScope callerId(caller);
        HWND host = MakeHost(50, 50, 200, 150);
        if (!owner.topmost) SetWindowPos(host, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The grid frame is the core's frame (the snapshot window's owner)
        // and has a topmost window of its own, the floating tool bar.
        if (owner.topmost) {
            g_frameWindow = host;
            CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "Static", "", WS_POPUP | WS_VISIBLE, 60,
                            160, 129, 32, host, nullptr, nullptr, nullptr);
        }
        const DWORD thread = GetCurrentThreadId();
        g_step = 0;
        g_failure.clear();
        std::string correctionFailure;
        // A correction runs modally: a second thread judges its windows.
        const auto correct = [&](int command, bool advanced) {
            zentri_test::DialogDriver driver([&](zentri_test::DialogDriver& d) {
                const Correction c = WaitForCorrection(d);
                std::string f;
                const char* which = advanced ? "advanced correction" : "correction";
                if (!c.host || !c.parameters) {
                    correctionFailure += std::string(which) + " did not open; ";
                    return;
                }
                HWND curve = nullptr;
                if (advanced) WaitFor([&] { return (curve = FindWindowA("Brenvik Ray Curve", nullptr)) != nullptr; });
                // The host program's player hides meanwhile, its list too.
                if (caller == 1 && IsWindowVisible(g_dvrFileCombo))
                    f = std::string(which) + ": the drop-down list floats alone while the player is hidden";
                // The parameter dialog takes the keyboard once the host is up.
                if (!WaitFor([&] { return zentri_test::TakesTheKeyboard(c.parameters, thread); }))
                    f = std::string(which) + ": the parameter dialog does not take the keyboard";
                std::vector<HWND> windows{c.host, c.parameters};
                if (advanced) windows.push_back(curve);
                for (HWND w : windows) {
                    if (!w) {
                        if (f.empty()) f = std::string(which) + ": the curve window did not open";
                        continue;
                    }
                    const std::string title = zentri_test::TitleOf(w);
                    // Each is given a few seconds to reach the screen.
                    double shown = zentri_test::ShownShare(w);
                    for (int waited = 0; shown < 0.9 && waited < 5000; waited += 100) {
                        Sleep(100);
                        shown = zentri_test::ShownShare(w);
                    }
                    if (shown < 0.9 && f.empty())
                        f = std::string(which) + ": window \"" + title + "\" is not on the screen: " + std::to_string(shown);
                    if (!zentri_test::OnWorkArea(w) && f.empty())
                        f = std::string(which) + ": window \"" + title + "\" runs off the work area";
                }
                zentri_test::PressEsc(thread);
                if (!zentri_test::DialogDriver::WaitClosed(c.host) && f.empty()) f = std::string(which) + ": Esc did not close it";
                if (curve && IsWindow(curve) && f.empty()) f = std::string(which) + ": the curve window stayed";
                if (!f.empty()) correctionFailure += f + "; ";
            });
            SendMessageA(g_dvrFrameWindow, WM_COMMAND, command, 0);
        };
        HWND snapshot = nullptr;
        HWND cover = nullptr;
        g_steps = {
            [&] { return ShownIndex() >= 0; },
            [&] {
                Command(Z360_ID_STOP);
                CheckDropDown("at the start");
                return true;
            },
            // File, Open DVR: the "DVRFile" dialog.
            [&] {
                Command(Z360_ID_OPEN_FILE);
                return g_dvrFileDialog != nullptr;
            },
            [&] {
                CheckMet(g_dvrFileDialog, "the DVRFile dialog", thread);
                zentri_test::PressEsc(thread);
                return true;
            },
            [&] { return g_dvrFileDialog == nullptr; },
            [&] {
                CheckDropDown("after the DVRFile dialog");
                return true;
            },
            // File, Snapshot: the snapshot window.
            [&] {
                Command(Z360_ID_SNAPSHOT);
                snapshot = g_snapshotFrameWindow;
                return snapshot != nullptr;
            },
            [&] {
                CheckMet(snapshot, "the snapshot window", thread);
                zentri_test::PressEsc(thread);
                return true;
            },
            [&] { return !IsWindow(snapshot); },
            [&] {
                CheckDropDown("after the snapshot window");
                return true;
            },
            // The picture's menu, closed with Esc.
            [&] {
                zentri_test::PopupMenuDriver menu;
                SendMessageA(g_dvrPlayerWindow, WM_RBUTTONDOWN, 0, MAKELPARAM(40, 40));
                if (!menu.Seen()) Fail("the picture's menu did not open");
                return true;
            },
            [&] {
                CheckDropDown("after a menu");
                return true;
            },
            // Another program's window comes over the player; the operator
            // clicks in the picture.
            [&] {
                cover = CoverTopRight(g_dvrFrameWindow);
                ClickInPicture();
                return true;
            },
            [&] {
                CheckDropDown("after a click in the picture");
                DestroyWindow(cover);
                return true;
            },
            // File, Correction and Correction (Advanced Mode).
            [&] {
                correct(Z360_ID_CORRECTION, false);
                return true;
            },
            [&] {
                if (!zentri_test::TakesTheKeyboard(g_dvrFrameWindow, thread)) Fail("the player is not back in front");
                CheckDropDown("after the correction");
                correct(Z360_ID_CORRECTION_ADVANCED, true);
                return true;
            },
            [&] {
                if (!zentri_test::TakesTheKeyboard(g_dvrFrameWindow, thread)) Fail("the player is not back in front");
                CheckDropDown("after the advanced correction");
                Command(907);
                return true;
            },
        };
        PlayScript(host, 90000);
        g_frameWindow = nullptr;
        DestroyWindow(host);
        EXPECT_EQ(g_failure, "");
        EXPECT_EQ(correctionFailure, "");
        EXPECT_EQ(g_step, g_steps.size());
        EXPECT_EQ(g_dvrFrameWindow, nullptr);
    }
}


// The player's title bar as the screen shows it: its caption (given a few
// seconds to be drawn) and its boxes on the screen, the whole frame on the
// work area, and its drop-down list seen over it.
void CheckTitleBar(const char* when) {
    HWND frame = g_dvrFrameWindow;
    double caption = zentri_test::CaptionShownShare(frame);
    for (int waited = 0; caption < 0.6 && waited < 5000 && IsWindow(frame); waited += 100) {
        zentri_test::PumpMessages(100);
        caption = zentri_test::CaptionShownShare(frame);
    }
    RECT r{};
    GetWindowRect(frame, &r);
    const std::string at = " (frame at " + std::to_string(r.left) + ", " + std::to_string(r.top) + ")";
    if (caption < 0.6) Fail(std::string("the caption is not on the screen ") + when + ": " + std::to_string(caption) + at);
    for (const LRESULT box : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON})
        if (!zentri_test::BoxOnScreen(frame, box))
            Fail(std::string("box ") + std::to_string(box) + " of the caption is not on the screen " + when + at);
    if (!zentri_test::OnWorkArea(frame)) Fail(std::string("the frame runs off the work area ") + when + at);
    CheckDropDown(when);
}

// The "DVRFile" dialog on the screen over the player: its place changes as
// it is moved away.
void CheckDialogSeen(const char* when) {
    HWND dialog = g_dvrFileDialog;
    if (!dialog || !IsWindowVisible(dialog)) return Fail(std::string("the recordings dialog is gone ") + when);
    RECT r{};
    GetWindowRect(dialog, &r);
    if (!zentri_test::Within(r, zentri_test::ScreenRect()))
        return Fail(std::string("the recordings dialog runs off the screen ") + when);
    const double seen = zentri_test::SeenWhenMovedAway(dialog);
    if (seen < 0.5)
        Fail(std::string("the recordings dialog is not on the screen ") + when + ": " + std::to_string(seen) +
             " of its place changes as it goes");
}

// A minimised player's strip on the screen; `box` clicked on it (the
// restore or the maximise box), or the strip's caption double-clicked when
// it shows no such box.
void ClickOnStrip(LRESULT box) {
    HWND frame = g_dvrFrameWindow;
    POINT at{};
    if (zentri_test::BoxCentre(frame, box, &at) && zentri_test::PointOnScreen(at)) {
        zentri_test::ClickHandling(at);
        return;
    }
    RECT r{};
    GetWindowRect(frame, &r);
    if (!zentri_test::Within(r, zentri_test::ScreenRect())) return Fail("the minimised player is not on the screen");
    zentri_test::ClickHandling(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, true);
}

// The operator maximises the player with its box: the caption with its
// boxes and the drop-down list over the menu bar stay on the screen, and
// the next player opens maximised just as well; restored with its box, it
// is back where it was. The recordings dialog stays on the screen over the
// player after a minimise, a restore, a maximise from the minimised strip
// and a click in the picture.
TEST_F(DvrWalkthroughTest, MaximisedMinimisedAndRestoredThePlayerKeepsItsTitleBarListAndDialogOnTheScreen) {
    zentri_test::SettingsKeys keys{{"Panorama", "DVRPos"}};
    HWND host = MakeHost(50, 50, 200, 150);
    SetWindowPos(host, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT normal{};
    g_step = 0;
    g_failure.clear();
    g_steps = {
        [&] { return ShownIndex() >= 0; },
        [&] {
            Command(Z360_ID_STOP);
            GetWindowRect(g_dvrFrameWindow, &normal);
            CheckTitleBar("before it is maximised");
            if (!zentri_test::ClickBox(g_dvrFrameWindow, HTMAXBUTTON)) Fail("the player has no maximise box");
            return true;
        },
        [&] { return IsZoomed(g_dvrFrameWindow) != 0; },
        [&] {
            CheckTitleBar("maximised by its box");
            Command(907);
            return true;
        },
    };
    PlayScript(host, 60000);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    const std::string stored = zentri_test::GetKey("Panorama", "DVRPos");
    EXPECT_EQ(stored.substr(stored.size() > 2 ? stored.size() - 2 : 0), " 1") << stored;

    g_step = 0;
    g_failure.clear();
    g_steps = {
        [&] { return ShownIndex() >= 0; },
        [&] {
            Command(Z360_ID_STOP);
            if (!IsZoomed(g_dvrFrameWindow)) Fail("the player does not open maximised again");
            CheckTitleBar("opened again maximised");
            Command(Z360_ID_OPEN_FILE);
            return g_dvrFileDialog != nullptr;
        },
        [&] {
            CheckDialogSeen("as it opens");
            if (!zentri_test::ClickBox(g_dvrFrameWindow, HTMINBUTTON)) Fail("the player has no minimise box");
            return true;
        },
        [&] { return IsIconic(g_dvrFrameWindow) != 0; },
        [&] {
            ClickOnStrip(HTMINBUTTON);
            return true;
        },
        [&] { return !IsIconic(g_dvrFrameWindow); },
        [&] {
            if (!IsZoomed(g_dvrFrameWindow)) Fail("the player does not come back maximised");
            CheckTitleBar("restored from the strip");
            CheckDialogSeen("after a minimise and a restore");
            // The restore box.
            if (!zentri_test::ClickBox(g_dvrFrameWindow, HTMAXBUTTON)) Fail("the maximised player has no restore box");
            return true;
        },
        [&] { return !IsZoomed(g_dvrFrameWindow); },
        [&] {
            RECT r{};
            GetWindowRect(g_dvrFrameWindow, &r);
            if (!EqualRect(&r, &normal)) Fail("restored, the player is not where it was before it was maximised");
            CheckTitleBar("restored by its box");
            CheckDialogSeen("after the player was restored");
            zentri_test::ClickBox(g_dvrFrameWindow, HTMINBUTTON);
            return true;
        },
        [&] { return IsIconic(g_dvrFrameWindow) != 0; },
        [&] {
            ClickOnStrip(HTMAXBUTTON);
            return true;
        },
        [&] { return !IsIconic(g_dvrFrameWindow); },
        [&] {
            CheckTitleBar("maximised from the strip");
            CheckDialogSeen("after the player was maximised from the strip");
            ClickInPicture();
            return true;
        },
        [&] {
            CheckDialogSeen("after a click in the picture");
            Command(907);
            return true;
        },
    };
    PlayScript(host, 90000);
    DestroyWindow(host);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    EXPECT_EQ(g_dvrFrameWindow, nullptr);
}

// --- The strip of buttons as the screen shows it ------------------------------

// The pixels a button of the strip draws in the state it is in: its own
// bitmap's row, as the button keeps it.
std::vector<uint32_t> ButtonPixels(HWND button) {
    const auto* data = reinterpret_cast<const BitmapButtonData*>(GetWindowLongPtrA(button, 0));
    if (!data || !data->bitmap || data->width <= 0 || data->stateHeight <= 0) return {};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, data->bitmap);
    const int row = ButtonStateRow(IsWindowEnabled(button) != FALSE, *data);
    std::vector<uint32_t> pixels = zentri_test::CopyRect(memory, 0, row * data->stateHeight, data->width,
                                                         data->stateHeight);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// What is wrong with the strip on the screen, or "": every shown button's
// place holds its bitmap (not the picture, nor the frame's background),
// and the slider's place is the slider's light grey, not the picture.
std::string StripOnScreen() {
    std::string wrong;
    for (HWND child = GetWindow(g_dvrFrameWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        const std::vector<uint32_t> shown = zentri_test::ReadScreenPixels(r);
        if (zentri_test::ClassOf(child) == kButtonClassName) {
            const std::vector<uint32_t> drawn = ButtonPixels(child);
            size_t same = 0;
            for (size_t i = 0; i < drawn.size() && i < shown.size(); ++i) same += drawn[i] == shown[i];
            if (drawn.empty() || shown.size() != drawn.size() || same * 10 < drawn.size() * 9)
                wrong += " button " + std::to_string(GetDlgCtrlID(child)) + " (" + std::to_string(same) + " of " +
                         std::to_string(drawn.size()) + " pixels its own)";
        } else if (child == g_dvrSlider) {
            size_t grey = 0;
            for (uint32_t p : shown) grey += p == 0xC0C0C0;
            if (shown.empty() || grey * 2 < shown.size())
                wrong += " slider (" + std::to_string(grey) + " of " + std::to_string(shown.size()) + " pixels grey)";
        }
    }
    return wrong.empty() ? "" : "not drawn:" + wrong;
}

// A judgement of the screen given a few seconds to come true while the
// player's loop runs on: the step is done once it holds, or once the time
// is up, when what was wrong is recorded.
bool HoldsWithin(const std::function<std::string()>& check, const std::string& when, DWORD ms = 5000) {
    static size_t step = SIZE_MAX;
    static DWORD until = 0;
    if (step != g_step) {
        step = g_step;
        until = GetTickCount() + ms;
    }
    const std::string why = check();
    if (why.empty()) return true;
    if (GetTickCount() < until) return false;
    step = SIZE_MAX;
    Fail(why + " " + when);
    return true;
}

// The operator maximises the player by its box and by a double-click on
// its caption, paused and playing, on a large and on a small screen: the
// strip's ten buttons and its slider are drawn in every state as in the
// restored player, never the picture in their place.
TEST_F(DvrWalkthroughTest, TheStripIsDrawnWholeMaximisedAndRestoredOnEveryScreen) {
    zentri_test::SettingsKeys keys{{"Panorama", "DVRPos"}};
    HWND host = MakeHost(50, 50, 200, 150);
    SetWindowPos(host, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (const SIZE screen : {SIZE{1920, 1080}, SIZE{1024, 768}}) {
        const std::string size = std::to_string(screen.cx) + "x" + std::to_string(screen.cy);
        SCOPED_TRACE(size);
        zentri_test::ScreenSize display(screen.cx, screen.cy);
        ASSERT_TRUE(display.ok());
        zentri_test::SettingsKeys placement{{"Panorama", "DVRPos"}};
        g_step = 0;
        g_failure.clear();
        const auto strip = [&](const char* when) {
            return HoldsWithin(StripOnScreen, std::string(when) + " on " + size);
        };
        // A point of the caption where the screen shows the frame (the
        // drop-down list lies over the caption's right part).
        const auto caption = [] {
            std::vector<POINT> seen;
            for (const POINT& p : zentri_test::HitPoints(g_dvrFrameWindow, HTCAPTION, 48, 8))
                if (zentri_test::OnTopAt(g_dvrFrameWindow, p)) seen.push_back(p);
            return seen.empty() ? POINT{} : seen[seen.size() / 2];
        };
        g_steps = {
            [&] { return ShownIndex() >= 0; },
            [&] {
                Command(Z360_ID_STOP);
                return true;
            },
            [&] { return strip("restored, paused"); },
            [&] {
                if (!zentri_test::ClickBox(g_dvrFrameWindow, HTMAXBUTTON)) Fail("the player has no maximise box");
                return IsZoomed(g_dvrFrameWindow) != 0;
            },
            [&] { return strip("maximised by its box, paused"); },
            [&] {
                // Playing on, the picture changes under the strip's line.
                Command(Z360_ID_PLAY);
                return true;
            },
            [&] { return strip("maximised by its box, playing"); },
            [&] {
                zentri_test::ClickBox(g_dvrFrameWindow, HTMAXBUTTON);
                return !IsZoomed(g_dvrFrameWindow);
            },
            [&] { return strip("restored by its box"); },
            [&] {
                const POINT at = caption();
                if (at.x == 0 && at.y == 0) Fail("the player has no caption");
                zentri_test::ClickHandling(at, true);
                return IsZoomed(g_dvrFrameWindow) != 0;
            },
            [&] { return strip("maximised by a double-click on its caption"); },
            [&] {
                Command(Z360_ID_STOP);
                return true;
            },
            [&] { return strip("maximised by a double-click, paused"); },
            [&] {
                zentri_test::ClickHandling(caption(), true);
                return !IsZoomed(g_dvrFrameWindow);
            },
            [&] { return strip("restored by a double-click"); },
            [&] {
                Command(907);
                return true;
            },
        };
        PlayScript(host, 90000);
        EXPECT_EQ(g_failure, "");
        EXPECT_EQ(g_step, g_steps.size());
        EXPECT_EQ(g_dvrFrameWindow, nullptr);
    }
    DestroyWindow(host);
}

}  // namespace
