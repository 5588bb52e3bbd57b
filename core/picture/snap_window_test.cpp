// Snapshot and picture windows in real windows: a snapshot of a live
// loopback camera view, snapshot files opened by path and by list, the
// bytes a browser hands over, the windows' commands, deleting snapshots,
// and the picture windows of the picture utility.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/capture/view_capture_test_support.h"
#include "core/dewarp/view_dewarp.h"
#include "core/dvr/dvr_settings.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/panoramic_picture.h"
#include "core/picture/picture_defaults.h"
#include "core/picture/settings_trailer.h"
#include "core/picture/snap_frame_create.h"
#include "core/picture/snap_window.h"
#include "core/picture/snapshot_browser.h"
#include "core/picture/trailer_files.h"
#include "core/startup/core_state.h"
#include "core/view/location_text.h"
#include "core/view/owner_view.h"
#include "core/view/record_defaults.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/picture_test_support.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/caption_row.h"
#include "tests/support/core_in_process.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/full_drive.h"
#include "tests/support/on_screen.h"
#include "tests/support/popup_menu_driver.h"
#include "tests/support/real_input.h"
#include "tests/support/screen_text.h"
#include "tests/support/seen_when_moved.h"
#include "tests/support/recording_folder.h"
#include "tests/support/settings_file.h"
#include "tests/support/system_text.h"
#include "tests/support/window_pixels.h"

namespace {

using capture_test::HasFrame;
using capture_test::LoopbackRecord;
using capture_test::PumpUntil;
using zentri_test::CallerIdScope;
using zentri_test::DialogDriver;
using zentri_test::PumpMessages;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A record as a picture file stores it: the default presentations, a lens
// circle in a 640 x 480 picture.
CameraRecord PictureRecord(int lensType, const char* location) {
    CameraRecord r{};
    DefaultPTZPresentation1(&r);
    DefaultPTZPresentation2(&r);
    DefaultPTZPresentation3(&r);
    SetPictureLensDefaults(&r, kWidth, kHeight, 4);
    r.lensType = lensType;
    r.viewMode360 = 4;
    std::snprintf(r.location, sizeof r.location, "%s", location);
    return r;
}

Bytes SnapshotBytesOf(const CameraRecord& record, int width = kWidth, int height = kHeight) {
    Bytes bytes = MakeJpeg(MakeScene(width, height), JpegMakeOptions{});
    uint8_t trailer[kTrailerSize];
    MakeTrailerBytes(record, trailer);
    bytes.insert(bytes.end(), trailer, trailer + sizeof trailer);
    return bytes;
}

// The record as a file keeps it: no account, no owner, nothing to load.
CameraRecord AsStored(CameraRecord r) {
    std::memset(r.user, 0, sizeof r.user);
    std::memset(r.password, 0, sizeof r.password);
    SanitizeTrailerRecord(&r);
    return r;
}

bool SameRecord(CameraRecord a, CameraRecord b) {
    a.ownerView = b.ownerView = 0;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The visible output of a context, top-down 0x00RRGGBB.
std::vector<uint32_t> OutputPixels(ViewContext* view, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = view->outputBits + static_cast<size_t>(view->outputHeight - 1 - y) * view->outputStride;
        std::memcpy(&pixels[static_cast<size_t>(y) * width], row, static_cast<size_t>(width) * 4);
    }
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

double MeanChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>((a[i] >> shift) & 255) - static_cast<int>((b[i] >> shift) & 255));
    return sum / (3.0 * static_cast<double>(a.size()));
}

void SetClientSize(HWND window, int width, int height) {
    for (int round = 0; round < 3; ++round) {
        RECT outer, client;
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        SetWindowPos(window, nullptr, 0, 0, width + (outer.right - outer.left) - client.right,
                     height + (outer.bottom - outer.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
    }
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// What a failed write onto the tests' full drive says after `text`: the
// file, and that the disk is full.
std::wstring FullDriveFailure(const char* text, const std::string& path) {
    return Wide(text) + L"\n\n" + Wide(path) + L"\n" + zentri_test::SystemText(ERROR_DISK_FULL);
}

// What the message box that a command of the window shows says, and over
// which window; the box is answered with OK. `before` first answers the
// dialogs the command opens before it.
struct Said {
    std::wstring text;
    HWND owner = nullptr;
};
Said SaidAfterCommand(HWND window, int command, const std::function<void(DialogDriver&)>& before = nullptr) {
    Said said;
    {
        DialogDriver driver([&](DialogDriver& d) {
            if (before) before(d);
            HWND box = d.WaitForWindow();
            if (!box) return;
            said.owner = GetWindow(box, GW_OWNER);
            said.text = DialogDriver::MessageText(box);
            DialogDriver::Press(box, IDOK);
        });
        SendMessageA(window, WM_COMMAND, command, 0);
    }
    return said;
}

std::vector<std::string> ListEntries(HWND list) {
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[400] = "";
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text);
    }
    return entries;
}

class SnapWindowTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        // Snapshots go to a folder of the test's own, never the shared
        // prefix's system drive.
        std::snprintf(g_snapshotFolder, sizeof g_snapshotFolder, "%s\\", snapshots_.path().c_str());
    }

    void TearDown() override {
        CoreInProcessTest::TearDown();
        g_snapshotFolder[0] = '\0';
        g_snapshotNotifyOwner = nullptr;
    }

    std::string SnapshotPath(const char* name) const { return snapshots_.File(name); }

    std::string WriteSnapshot(const char* name, const CameraRecord& record) {
        const std::string path = SnapshotPath(name);
        EXPECT_TRUE(::WriteWholeFile(path, SnapshotBytesOf(record)));
        return path;
    }

    // Opens the file in a new snapshot frame and waits until it shows.
    HWND Open(const std::string& path, HWND owner = nullptr) {
        HWND frame = Keep(OpenSnapshot(owner, path.c_str()));
        EXPECT_TRUE(frame);
        EXPECT_TRUE(PumpUntil([&] { return ViewOf(frame) && _stricmp(ViewOf(frame)->picturePath, path.c_str()) == 0; }))
            << path;
        return frame;
    }

    zentri_test::SettingsKeys keys_{{"Panorama", "SnapPos"}, {"Halvornik", "MouseInvert"}};
    zentri_test::TempFolder snapshots_;
};

// ---- Snapshots of a live view ----

class LiveSnapshotTest : public SnapWindowTest {
protected:
    void SetUp() override {
        SnapWindowTest::SetUp();
        // The live view records: into a folder of the test's own (after the
        // core's start-up, which scans the machine's drives).
        recordings_ = std::make_unique<zentri_test::RecordingFolder>();
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        host_ = MakeHost(0, 0, kWidth + 20, kHeight + 20);
        camera_ = loopback::NewCamera("frames=0");
        ASSERT_NE(camera_.id, 0);
        CameraRecord record = LoopbackRecord(4, "Gate", camera_.port, 2);
        record.viewMode360 = 4;
        std::strcpy(record.user, "YWRtaW4=");
        std::strcpy(record.password, "c2VjcmV0");
        view_ = Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, host_,
                                     nullptr, g_moduleHandle, &record));
        ASSERT_TRUE(view_);
        ASSERT_TRUE(PumpUntil([&] { return HasFrame(view_); })) << "the camera's pictures arrive";
    }

    void TearDown() override {
        SnapWindowTest::TearDown();
        recordings_.reset();
    }

    std::unique_ptr<zentri_test::RecordingFolder> recordings_;
    HWND host_ = nullptr;
    HWND view_ = nullptr;
    loopback::Camera camera_;
};

// The snapshot is written as a ".360" file of the view's picture with its
// record (no account), shows like the view, and the file opens again with
// the same record.
TEST_F(LiveSnapshotTest, ASnapshotIsWrittenAndReopensWithItsRecord) {
    ViewContext* live = ViewOf(view_);
    // The view keeps the picture it had while the test compares.
    HoldCaptureThread(live);
    const CameraRecord taken = live->record;
    HWND frame = Keep(Snapshot(host_, live));
    ASSERT_TRUE(frame);
    EXPECT_EQ(g_snapshotFrameWindow, frame);
    EXPECT_TRUE(IsWindowVisible(frame));
    ViewContext* still = ViewOf(frame);
    ASSERT_TRUE(still && still->currentFrame);

    ASSERT_EQ(snapshots_.FileCount(), 1);
    const std::string path = still->picturePath;
    const std::string file = path.substr(path.rfind('\\') + 1);
    EXPECT_EQ(path.substr(0, path.rfind('\\')), snapshots_.path());
    ASSERT_EQ(file.size(), 14u + 1 + 4 + 4) << file;
    EXPECT_EQ(file.substr(14), "0Gate.360") << "view 0 at Gate";
    CameraRecord stored{};
    ASSERT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &stored), 1);
    EXPECT_TRUE(SameRecord(stored, AsStored(taken)));
    EXPECT_EQ(stored.user[0], 0);
    EXPECT_EQ(stored.password[0], 0);

    // The list of the folder holds the new snapshot, selected.
    HWND list = SnapshotListOf(frame);
    ASSERT_TRUE(list);
    const std::vector<std::string> entries = ListEntries(list);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].substr(19), " 0 Gate");
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);

    // Of the same size, the still renders as the view does.
    SetClientSize(frame, kWidth, kHeight);
    ASSERT_EQ(still->outputWidth, kWidth);
    ASSERT_EQ(still->outputHeight, kHeight);
    UpdatePanorama(live);
    const std::vector<uint32_t> liveOutput = OutputPixels(live, kWidth, kHeight);
    const std::vector<uint32_t> stillOutput = OutputPixels(still, kWidth, kHeight);
    ResumeCaptureThread(live);
    int lit = 0;
    for (uint32_t p : liveOutput) lit += p != 0;
    EXPECT_GT(lit, kWidth * kHeight / 2) << "the view shows a picture";
    EXPECT_EQ(liveOutput, stillOutput) << "the still is the view's picture, dewarped alike";

    // What the screen shows of the frame is its output image (below the
    // texts), once moved clear of the view's host.
    SetWindowPos(frame, nullptr, kWidth + 40, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{0, 0, kWidth, kHeight};
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    int mismatched = -1;
    for (int waited = 0; waited < 5000 && mismatched != 0; waited += 50) {
        PumpMessages(50);
        const std::vector<uint32_t> painted = zentri_test::ReadScreenPixels(client);
        if (painted.size() != stillOutput.size()) continue;
        mismatched = 0;
        for (size_t i = static_cast<size_t>(kWidth) * 48; i < painted.size(); ++i)
            mismatched += painted[i] != stillOutput[i];
    }
    EXPECT_EQ(mismatched, 0);

    // Reopened from the file: the same record, the same picture size.
    HWND reopened = Open(path);
    ViewContext* again = ViewOf(reopened);
    EXPECT_TRUE(SameRecord(again->record, stored));
    EXPECT_EQ(again->frameWidth, kWidth);
    EXPECT_EQ(again->frameHeight, kHeight);
    EXPECT_EQ(again->pictureMode, 0);
    SetClientSize(reopened, kWidth, kHeight);
    EXPECT_LT(MeanChannelDifference(liveOutput, OutputPixels(again, kWidth, kHeight)), 2.0)
        << "the file's picture differs from the view's only by its JPEG coding";
    EXPECT_EQ(snapshots_.FileCount(), 1) << "opening writes nothing";

    // A second snapshot replaces the first frame.
    HoldCaptureThread(live);
    HWND second = Keep(Snapshot(host_, live));
    ResumeCaptureThread(live);
    ASSERT_TRUE(second);
    EXPECT_FALSE(IsWindow(reopened)) << "the frame opened last is the remembered one";
    EXPECT_TRUE(IsWindow(frame)) << "an older frame stays open, forgotten";

    // Every hold is let go, one release too many changes nothing, and the
    // view goes on with the camera's pictures.
    EXPECT_EQ(live->holdRequest, 0);
    ResumeCaptureThread(live);
    EXPECT_EQ(live->holdRequest, 0);
    const DibHandle shown = live->currentFrame;
    EXPECT_TRUE(PumpUntil([&] { return live->currentFrame != shown; }));
}

// The browser control's snapshots only show: no file, no list; and views
// without a picture or that are stopping give no snapshot.
// Snapshots of one view in the same second each get a file of their own;
// files already in the folder under the names they would take stay as
// they were.
TEST_F(LiveSnapshotTest, SnapshotsInOneSecondEachGetTheirOwnFile) {
    // The names of this view's snapshots for the next half minute, taken.
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME base;
    SystemTimeToFileTime(&now, &base);
    std::vector<std::string> taken;
    for (int s = 0; s < 30; ++s) {
        ULARGE_INTEGER t;
        t.LowPart = base.dwLowDateTime;
        t.HighPart = base.dwHighDateTime;
        t.QuadPart += static_cast<ULONGLONG>(s) * 10000000ULL;
        FILETIME ft{t.LowPart, t.HighPart};
        SYSTEMTIME at;
        FileTimeToSystemTime(&ft, &at);
        char name[64];
        std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d0Gate.360", at.wYear, at.wMonth, at.wDay, at.wHour,
                      at.wMinute, at.wSecond);
        taken.push_back(SnapshotPath(name));
        ASSERT_TRUE(WriteWholeFile(taken.back(), Bytes{'o', 'l', 'd'}));
    }
    const int before = snapshots_.FileCount();
    std::vector<std::string> written;
    for (int i = 0; i < 3; ++i) {
        HWND frame = Keep(Snapshot(host_, ViewOf(view_)));
        ASSERT_TRUE(frame);
        written.push_back(ViewOf(frame)->picturePath);
        ASSERT_FALSE(written.back().empty()) << "each snapshot is written";
    }
    EXPECT_EQ(snapshots_.FileCount(), before + 3);
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[1], written[2]);
    for (const std::string& path : written) {
        EXPECT_NE(path.find("0Gate-"), std::string::npos) << path << ": a name of its own";
        CameraRecord stored{};
        EXPECT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &stored), 1) << path;
    }
    for (const std::string& path : taken) EXPECT_EQ(ReadWholeFile(path), (Bytes{'o', 'l', 'd'})) << path;
}

// A snapshot onto a drive that fills for real: no file of it is left, not
// even a part, the frame shows the still, lists nothing, and tells the
// operator which file could not be written and why, over itself. With
// room again the next snapshot is written.
TEST_F(LiveSnapshotTest, ASnapshotThatDoesNotFitLeavesNoFileAndSaysWhichAndWhy) {
    zentri_test::FullDriveFolder drive;
    ASSERT_TRUE(drive.ready()) << drive.NotReady();
    std::snprintf(g_snapshotFolder, sizeof g_snapshotFolder, "%s\\", drive.path().c_str());
    ASSERT_TRUE(drive.Fill());
    std::wstring said;
    HWND owner = nullptr;
    HWND frame = nullptr;
    std::atomic<bool> answered{false};
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = d.WaitForWindow();
            if (!box) return;
            owner = GetWindow(box, GW_OWNER);
            said = DialogDriver::MessageText(box);
            answered = true;
            DialogDriver::Press(box, IDOK);
            DialogDriver::WaitClosed(box);
        });
        frame = Keep(Snapshot(host_, ViewOf(view_)));
        ASSERT_TRUE(frame);
        EXPECT_TRUE(PumpUntil([&] { return answered.load(); })) << "nothing was said";
    }
    ViewContext* still = ViewOf(frame);
    ASSERT_TRUE(still && still->currentFrame) << "the frame shows the still";
    EXPECT_EQ(still->picturePath[0], 0);
    EXPECT_EQ(owner, frame) << "said over the frame";
    const std::wstring start = Wide(kSnapshotNotSavedText) + L"\n\n" + Wide(drive.path()) + L"\\";
    EXPECT_EQ(said.rfind(start, 0), 0u) << std::string(said.begin(), said.end());
    const std::wstring end = L"0Gate.360\n" + zentri_test::SystemText(ERROR_DISK_FULL);
    EXPECT_TRUE(said.size() > end.size() && said.compare(said.size() - end.size(), end.size(), end) == 0)
        << std::string(said.begin(), said.end());
    EXPECT_EQ(drive.Names(), std::vector<std::string>{}) << "a snapshot file or a part of it was left";
    EXPECT_TRUE(ListEntries(SnapshotListOf(frame)).empty());

    drive.Unfill();
    {
        DialogDriver driver([&](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(1500)) << "a written snapshot says nothing"; });
        HWND next = Keep(Snapshot(host_, ViewOf(view_)));
        ASSERT_TRUE(next);
        const std::string written = ViewOf(next)->picturePath;
        CameraRecord stored{};
        EXPECT_EQ(ReadSnapshotTrailer(nullptr, written.c_str(), &stored), 1) << written;
        PumpMessages(200);
    }
    ASSERT_EQ(drive.Names().size(), 1u);
    EXPECT_EQ(drive.Names()[0].substr(14), "0Gate.360");
}

TEST_F(LiveSnapshotTest, TheBrowserWritesNoFileAPackHostGreysPackingAndStoppingViewsGiveNone) {
    {
        CallerIdScope browser(kBrowserCallerId);
        HWND frame = Keep(Snapshot(host_, ViewOf(view_)));
        ASSERT_TRUE(frame);
        EXPECT_EQ(GetWindow(frame, GW_OWNER), host_);
        ViewContext* still = ViewOf(frame);
        ASSERT_TRUE(still && still->currentFrame);
        EXPECT_EQ(still->record.lensType, 2);
        EXPECT_EQ(still->picturePath[0], 0);
        EXPECT_EQ(still->viewMutex, nullptr);
        EXPECT_EQ(SnapshotListOf(frame), nullptr);
        PumpMessages(100);
        EXPECT_EQ(snapshots_.FileCount(), 0);
        DestroyWindow(frame);
    }

    // A host that packs snapshots itself has the frame's pack item grey.
    g_packFlag = 1;
    HWND packed = Keep(Snapshot(host_, ViewOf(view_)));
    g_packFlag = 0;
    ASSERT_TRUE(packed);
    EXPECT_TRUE(GetMenuState(GetMenu(packed), Z360_ID_EXPORT_SNAPSHOT, MF_BYCOMMAND) & MF_GRAYED);
    DestroyWindow(packed);

    ViewContext* empty = NewViewContext();
    ViewContext* stopping = NewViewContext();
    stopping->currentFrame = ViewOf(view_)->currentFrame;
    stopping->stopRequest = 1;
    EXPECT_EQ(Snapshot(host_, nullptr), nullptr);
    EXPECT_EQ(Snapshot(host_, empty), nullptr);
    EXPECT_EQ(Snapshot(host_, stopping), nullptr);
    stopping->currentFrame = nullptr;
    DeleteViewContext(empty);
    DeleteViewContext(stopping);
    EXPECT_EQ(snapshots_.FileCount(), 1) << "only the pack host's snapshot was written";
}

// ---- Snapshot bytes from a browser ----

TEST_F(SnapWindowTest, SnapshotBytesShowWithTheirRecordAndWriteNothing) {
    CallerIdScope browser(kBrowserCallerId);
    HWND window = Keep(CreateWindowExA(0, kSnapFrameClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                       nullptr, nullptr, g_moduleHandle, nullptr));
    ASSERT_TRUE(window);
    ViewContext* view = ViewOf(window);
    ASSERT_TRUE(view);
    EXPECT_EQ(SnapshotListOf(window), nullptr);

    CameraRecord gate = PictureRecord(3, "Gate");
    std::strcpy(gate.user, "YWRtaW4=");
    const Bytes valid = SnapshotBytesOf(gate);
    const Bytes plain = MakeJpeg(MakeScene(320, 240), JpegMakeOptions{});
    Bytes noPicture(5000, 0x11);
    uint8_t trailer[kTrailerSize];
    MakeTrailerBytes(PictureRecord(5, "Roof"), trailer);
    noPicture.insert(noPicture.end(), trailer, trailer + sizeof trailer);
    const Bytes shortData(100, 0xFF);

    const struct {
        const char* name;
        const Bytes& data;
        int width;         // of the picture shown afterwards
        int lensType;      // of the record afterwards
        const char* location;
    } cases[] = {
        {"valid snapshot", valid, kWidth, 3, "Gate"},
        {"a picture without trailer: the default record", plain, 320, 2, ""},
        {"a trailer without a picture changes nothing", noPicture, 320, 2, ""},
        {"short data changes nothing", shortData, 320, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendMessageA(window, WM_SNAPFRAME_LOADDATA, c.data.size(), reinterpret_cast<LPARAM>(c.data.data()));
        EXPECT_EQ(view->frameWidth, c.width);
        EXPECT_EQ(view->record.lensType, c.lensType);
        EXPECT_STREQ(view->record.location, c.location);
        EXPECT_EQ(view->record.user[0], 0);
    }
    EXPECT_EQ(view->record.referenceHeight, 480) << "the default record of a picture";
    EXPECT_EQ(view->record.sourceWidth, 320);
    SendMessageA(window, WM_SNAPFRAME_LOADDATA, 0, reinterpret_cast<LPARAM>(valid.data()));
    SendMessageA(window, WM_SNAPFRAME_LOADDATA, valid.size(), 0);
    EXPECT_EQ(view->frameWidth, 320);
    PumpMessages(50);
    EXPECT_EQ(snapshots_.FileCount(), 0);
}

// ---- Commands ----

TEST_F(SnapWindowTest, LensTypeCommandsAndSavingTheProperties) {
    CameraRecord roof = PictureRecord(3, "Roof");
    roof.fovHalf = 100;
    roof.effectiveAngle = 50;
    const std::string path = WriteSnapshot("201102231405093Roof.360", roof);
    const size_t fileSize = ::ReadWholeFile(path).size();
    HWND frame = Open(path);
    ViewContext* view = ViewOf(frame);
    ASSERT_TRUE(view->currentFrame);
    EXPECT_EQ(view->record.lensType, 3);

    // 2204 on a concave-mirror picture changes nothing, not even the engine.
    const CameraRecord before = view->record;
    const DewarpEngine* engine = view->engine;
    SendMessageA(frame, WM_COMMAND, Z360_ID_LENS_CONCAVE, 0);
    EXPECT_EQ(std::memcmp(&view->record, &before, sizeof before), 0);
    EXPECT_EQ(view->engine, engine);

    // 2305 always sets its angles again.
    for (int round = 0; round < 2; ++round) {
        SendMessageA(frame, WM_COMMAND, Z360_ID_LENS_FISHEYE_RING, 0);
        EXPECT_EQ(view->record.lensType, 7);
        EXPECT_EQ(view->record.fovHalf, 90);
        EXPECT_EQ(view->record.effectiveAngle, 65);
        view->record.fovHalf = 40;
        view->record.effectiveAngle = 20;
    }
    SendMessageA(frame, WM_COMMAND, Z360_ID_LENS_FISHEYE_RING, 0);

    // A cancelled correction leaves the file and the view mode as they were.
    const Bytes unchanged = ::ReadWholeFile(path);
    bool cancelled = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            // The circle editor's host and the parameter dialog: Cancel.
            HWND first = d.WaitForWindow();
            HWND second = d.WaitForWindow();
            HWND parameters = first && GetDlgItem(first, 100) ? second : first;
            if (!parameters) return;
            DialogDriver::Press(parameters, IDCANCEL);
            cancelled = DialogDriver::WaitClosed(parameters);
        });
        SendMessageA(frame, WM_COMMAND, Z360_ID_CORRECTION, 0);
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(::ReadWholeFile(path), unchanged);
    EXPECT_EQ(view->record.viewMode360, 4);
    EXPECT_EQ(view->record.lensType, 7);
    EXPECT_EQ(view->busy, 0);

    // 2064 stores the record in the file's trailer and says so; without
    // the file it says that it failed.
    const auto save = [&](std::wstring* text, std::wstring* caption) {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = d.WaitForWindow();
            if (!box) return;
            *text = DialogDriver::MessageText(box);
            *caption = DialogDriver::Caption(box);
            DialogDriver::Press(box, IDOK);
        });
        SendMessageA(frame, WM_COMMAND, Z360_ID_SAVE_PICTURE_PROPS, 0);
    };
    std::wstring text, caption;
    save(&text, &caption);
    EXPECT_EQ(text, L"Save Panoramic Properties OK !");
    EXPECT_EQ(caption, L"");
    CameraRecord stored{};
    ASSERT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &stored), 1);
    EXPECT_EQ(stored.lensType, 7);
    EXPECT_EQ(stored.fovHalf, 90);
    EXPECT_EQ(::ReadWholeFile(path).size(), fileSize) << "the trailer was replaced in place";

    ASSERT_TRUE(DeleteFileA(path.c_str()));
    save(&text, &caption);
    EXPECT_EQ(text, Wide(kSavePropertiesFailText) + L"\n\n" + Wide(path) + L"\n" +
                        zentri_test::SystemText(ERROR_FILE_NOT_FOUND))
        << "which file, and why";
    EXPECT_FALSE(zentri_test::FileExists(path)) << "nothing is made anew";

    // 2068 hands out the window's own output image.
    EXPECT_EQ(reinterpret_cast<HGLOBAL>(SendMessageA(frame, WM_COMMAND, ID_GETPICTUREDIB, 0)), view->outputImage);
}

// Before any picture arrives the window is black: its output image too, and
// the zoom commands report that there is nothing to zoom.
TEST_F(SnapWindowTest, AnEmptyWindowHandsOutABlackImage) {
    HWND window = Keep(CreateWindowExA(0, kSnapFrameClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                       nullptr, g_moduleHandle, nullptr));
    ASSERT_TRUE(window);
    ViewContext* view = ViewOf(window);
    HGLOBAL image = reinterpret_cast<HGLOBAL>(SendMessageA(window, WM_COMMAND, ID_GETPICTUREDIB, 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(image, view->outputImage);
    int lit = 0;
    for (uint32_t p : OutputPixels(view, view->outputWidth, view->outputHeight)) lit += p != 0;
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, 2020, 0), 1);

    // 1080 turns the mouse direction round, writes it, and the menu shows it.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1080, "Invert");
    for (const int want : {1, 0}) {
        SendMessageA(window, WM_COMMAND, 1080, 0);
        EXPECT_EQ(g_mouseInvert, want);
        EXPECT_EQ(zentri_test::GetKey("Halvornik", "MouseInvert"), want ? "1" : "0");
        SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        EXPECT_EQ((GetMenuState(menu, 1080, MF_BYCOMMAND) & MF_CHECKED) != 0, want == 1);
    }
    DestroyMenu(menu);
    // A path without a file leaves it empty.
    SendMessageA(window, WM_SNAPFRAME_OPENFILE, 0, reinterpret_cast<LPARAM>(SnapshotPath("none.360").c_str()));
    EXPECT_EQ(view->currentFrame, nullptr);
}

// A file whose trailer loads but whose picture does not says so.
TEST_F(SnapWindowTest, ABrokenSnapshotFileSaysSo) {
    HWND window = Keep(CreateWindowExA(0, kSnapFrameClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                       nullptr, g_moduleHandle, nullptr));
    Bytes broken(4000, 0x22);
    uint8_t trailer[kTrailerSize];
    MakeTrailerBytes(PictureRecord(2, "Hall"), trailer);
    broken.insert(broken.end(), trailer, trailer + sizeof trailer);
    const std::string path = SnapshotPath("201102231405093Hall.360");
    ASSERT_TRUE(::WriteWholeFile(path, broken));
    std::wstring text;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = d.WaitForWindow();
            if (!box) return;
            text = DialogDriver::MessageText(box);
            DialogDriver::Press(box, IDOK);
        });
        SendMessageA(window, WM_SNAPFRAME_OPENFILE, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    EXPECT_EQ(text, L"Bad Snapshot File !!!");
    EXPECT_EQ(ViewOf(window)->currentFrame, nullptr);
}

// ---- Placement ----

// The frame opens where "SnapPos" says when that lies on the screen and is
// at least 400 x 350; otherwise at 3/4 x 4/5 of the screen. Moving it
// writes the new place; maximising keeps the place it comes back to.
TEST_F(SnapWindowTest, TheFrameOpensAndIsKeptWhereSnapPosSays) {
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    // A tenth of the frame's width from the left, of the screen's height
    // from the top.
    const RECT fallback{sw * 3 / 4 / 10, sh / 10, sw * 3 / 4 / 10 + sw * 3 / 4, sh / 10 + sh * 4 / 5};
    const struct {
        const char* stored;
        RECT want;
        bool maximized;
    } cases[] = {
        {nullptr, fallback, false},
        {"10 , 20 , 300 , 400 , 0", fallback, false},
        {"10 , 20 , 800 , 349 , 0", fallback, false},
        {"10 , 20 , 800 , 600 , 0", {10, 20, 810, 620}, false},
        {"30 40 700 500 1", {30, 40, 730, 540}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        keys_.Clear();
        if (c.stored) zentri_test::SetKey("Panorama", "SnapPos", c.stored);
        HWND frame = Keep(OpenSnapshot(nullptr, ""));
        ASSERT_TRUE(frame);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(frame, &placement);
        const RECT& r = placement.rcNormalPosition;
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
        EXPECT_EQ(IsZoomed(frame) != 0, c.maximized);
        DestroyWindow(frame);
    }

    keys_.Clear();
    HWND frame = Keep(OpenSnapshot(nullptr, ""));
    SetWindowPos(frame, nullptr, 50, 60, 700, 500, SWP_NOZORDER);
    EXPECT_EQ(zentri_test::GetKey("Panorama", "SnapPos"), "50 , 60 , 700 , 500 , 0");
    ShowWindow(frame, SW_MAXIMIZE);
    EXPECT_EQ(zentri_test::GetKey("Panorama", "SnapPos"), "50 , 60 , 700 , 500 , 1");
    ShowWindow(frame, SW_RESTORE);
    EXPECT_EQ(zentri_test::GetKey("Panorama", "SnapPos"), "50 , 60 , 700 , 500 , 0");

    // With caller id 1 the frame's pack item is grey.
    CallerIdScope player(1);
    HWND second = Keep(OpenSnapshot(nullptr, ""));
    ASSERT_TRUE(second);
    EXPECT_TRUE(GetMenuState(GetMenu(second), Z360_ID_EXPORT_SNAPSHOT, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(GetMenu(frame), Z360_ID_EXPORT_SNAPSHOT, MF_BYCOMMAND) & MF_GRAYED);
}

// ---- The snapshot list, deleting, and the end of the frame ----

TEST_F(SnapWindowTest, TheListOpensTheNewestAndDeletingMovesToTheOneBefore) {
    const std::string yard = WriteSnapshot("201001010000001Yard.360", PictureRecord(2, "Yard"));
    const std::string first = WriteSnapshot("201102231405090Gate.360", PictureRecord(3, "Gate"));
    const std::string newest = WriteSnapshot("201102231405100Gate.360", PictureRecord(4, "Gate"));
    WriteSnapshot("notes.360", PictureRecord(2, "x"));  // not a snapshot of a view
    WriteSnapshot("old.3600", PictureRecord(2, "x"));

    HWND owner = MakeHost(0, 0, 50, 50, false);
    HWND frame = Keep(OpenSnapshot(owner, ""));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(PumpUntil([&] { return ViewOf(frame)->currentFrame != nullptr; }));
    EXPECT_STREQ(ViewOf(frame)->picturePath, newest.c_str());
    EXPECT_EQ(ViewOf(frame)->record.lensType, 4);
    HWND list = SnapshotListOf(frame);
    ASSERT_TRUE(list);
    EXPECT_EQ(ListEntries(list), (std::vector<std::string>{"2010/01/01 00:00:00 1 Yard", "2011/02/23 14:05:09 0 Gate",
                                                           "2011/02/23 14:05:10 0 Gate"}));

    // Choosing an entry opens it.
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    SendMessageA(list, WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), 0);
    EXPECT_STREQ(ViewOf(frame)->picturePath, yard.c_str());

    // Delete the newest: No keeps it, Yes deletes it and shows the one before.
    SendMessageA(list, CB_SETCURSEL, 2, 0);
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        std::wstring caption;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND box = d.WaitForWindow();
                if (!box) return;
                caption = DialogDriver::Caption(box);
                DialogDriver::Press(box, answer);
            });
            SendMessageA(frame, WM_COMMAND, Z360_ID_DELETE_FILE, 0);
        }
        EXPECT_EQ(caption, L"???");
        EXPECT_EQ(zentri_test::FileExists(newest), answer == IDNO);
    }
    EXPECT_EQ(ListEntries(list).size(), 2u);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(PumpUntil([&] { return _stricmp(ViewOf(frame)->picturePath, first.c_str()) == 0; }));
    EXPECT_EQ(ViewOf(frame)->record.lensType, 3);
    EXPECT_EQ(g_deleteConfirmed, 1) << "no root password is set";

    // A path given to OpenSnapshot may go right after the call.
    char given[MAX_PATH];
    std::snprintf(given, sizeof given, "%s", yard.c_str());
    HWND second = Keep(OpenSnapshot(owner, given));
    ASSERT_TRUE(second);
    std::memset(given, 0, sizeof given);
    ASSERT_TRUE(PumpUntil([&] { return ViewOf(second)->currentFrame != nullptr; }));
    EXPECT_STREQ(ViewOf(second)->picturePath, yard.c_str());
    EXPECT_EQ(g_deleteConfirmed, 0) << "each opening asks again";

    // Only the remembered frame tells the owner that it closed; its context
    // goes with it.
    MSG message;
    const uint32_t owned = ViewOf(second)->record.ownerView;
    EXPECT_NE(OwnerViewContext(owned), nullptr);
    DestroyWindow(frame);
    EXPECT_FALSE(PeekMessageA(&message, owner, WM_SNAPFRAME_CLOSED, WM_SNAPFRAME_CLOSED, PM_REMOVE));
    DestroyWindow(second);
    EXPECT_TRUE(PeekMessageA(&message, owner, WM_SNAPFRAME_CLOSED, WM_SNAPFRAME_CLOSED, PM_REMOVE));
    EXPECT_EQ(OwnerViewContext(owned), nullptr);
    EXPECT_EQ(g_snapshotFrameWindow, nullptr);
}

// ---- The snapshot list on the screen ----

// The frame's owners as the operator meets them: a hidden window (the
// snapshot-pack viewer's, and a live grid's frame with its topmost
// floating tool bar on the screen.
struct ListOwner {
    const char* what;
    bool grid;
};

// The list's place changes on the screen as it is moved away: the screen
// shows the list there, not the frame's title bar.
void ExpectListSeen(HWND frame, const char* when) {
    HWND list = SnapshotListOf(frame);
    ASSERT_TRUE(list) << when;
    EXPECT_TRUE(IsWindowVisible(list)) << when;
    EXPECT_GE(zentri_test::SeenWhenMovedAway(list), 0.5) << "the list is not on the screen " << when;
}

// The list over the title bar is on the screen whenever the frame is: as
// the frame opens, after its first use (another snapshot chosen with the
// mouse and the keyboard), after the correction closed with Esc, after the
// picture's menu, and after another program's window came over it and the
// operator clicked in the picture.
TEST_F(SnapWindowTest, TheListIsOnTheScreenAfterItsUseADialogAMenuAndAnotherProgram) {
    WriteSnapshot("201102231405090Gate.360", PictureRecord(2, "Gate"));
    const std::string newest = WriteSnapshot("201102231405100Yard.360", PictureRecord(2, "Yard"));
    const ListOwner owners[] = {{"the pack viewer's hidden window", false}, {"a live grid", true}};
    const DWORD thread = GetCurrentThreadId();
    for (const ListOwner& o : owners) {
        SCOPED_TRACE(o.what);
        HWND owner = nullptr;
        HWND bar = nullptr;
        if (o.grid) {
            owner = MakeHost(0, 0, 300, 200);  // topmost, as the grid frame is
            bar = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "Static", "",
                                  WS_POPUP | WS_VISIBLE, 10, 150, 129, 32, owner, nullptr, nullptr, nullptr);
        } else {
            owner = MakeHost(0, 0, 50, 50, false);
        }
        HWND frame = OpenSnapshot(owner, "");
        ASSERT_TRUE(frame);
        ASSERT_TRUE(PumpUntil([&] { return ViewOf(frame)->currentFrame != nullptr; }));
        EXPECT_STREQ(ViewOf(frame)->picturePath, newest.c_str());
        ExpectListSeen(frame, "as the frame opens");

        // The operator opens the list with the mouse and takes the entry
        // above with the keyboard.
        HWND list = SnapshotListOf(frame);
        RECT r{};
        GetWindowRect(list, &r);
        const POINT at{r.right - 8, (r.top + r.bottom) / 2};
        zentri_test::RealInput::LeftDown(at);
        zentri_test::RealInput::LeftUp(at);
        zentri_test::RealInput::Key(VK_UP);
        zentri_test::RealInput::Key(VK_RETURN);
        EXPECT_TRUE(PumpUntil([&] { return _stricmp(ViewOf(frame)->picturePath, newest.c_str()) != 0; }))
            << "the entry chosen is shown";
        ExpectListSeen(frame, "after its first use");

        // File, Correction..., closed with Esc.
        bool corrected = false;
        {
            DialogDriver driver([&](DialogDriver& d) {
                // The circle editor's host and the parameter dialog; Esc
                // once the parameters have the keyboard.
                HWND first = d.WaitForWindow();
                HWND second = d.WaitForWindow();
                HWND parameters = first && GetDlgItem(first, 100) ? second : first;
                for (int i = 0; i < 250 && parameters && !zentri_test::TakesTheKeyboard(parameters, thread); ++i)
                    Sleep(20);
                if (!parameters || !zentri_test::TakesTheKeyboard(parameters, thread)) return;
                zentri_test::PressEsc(thread);
                DialogDriver::WaitClosed(first);
                corrected = true;
            });
            SendMessageA(frame, WM_COMMAND, Z360_ID_CORRECTION, 0);
        }
        EXPECT_TRUE(corrected) << "the correction opens, takes the keyboard and closes with Esc";
        ExpectListSeen(frame, "after the correction");

        // The picture's menu, closed with Esc.
        {
            zentri_test::PopupMenuDriver menu;
            SendMessageA(frame, WM_RBUTTONDOWN, 0, MAKELPARAM(60, 60));
            EXPECT_TRUE(menu.Seen()) << "the picture's menu opens";
        }
        ExpectListSeen(frame, "after a menu");

        // Another program's window over the frame's top right; then a click
        // in the picture.
        RECT f{};
        GetWindowRect(frame, &f);
        HWND other = zentri_test::ForeignWindowOver(RECT{(f.left + f.right) / 2, f.top - 10, f.right + 10, f.top + 200});
        const POINT picture{f.left + 60, f.bottom - 60};
        zentri_test::RealInput::LeftDown(picture);
        zentri_test::RealInput::LeftUp(picture);
        ExpectListSeen(frame, "after another program and a click in the picture");

        DestroyWindow(other);
        DestroyWindow(frame);
        if (bar) DestroyWindow(bar);
        DestroyWindow(owner);
    }
}

// The frame's title bar as the screen shows it: the caption (given a few
// seconds to be drawn) and its boxes on the screen, the frame on the work
// area, and the snapshot list on the screen over it.
void ExpectTitleBarSeen(HWND frame, const char* when) {
    double caption = zentri_test::CaptionShownShare(frame);
    for (int waited = 0; caption < 0.6 && waited < 5000; waited += 100) {
        PumpMessages(100);
        caption = zentri_test::CaptionShownShare(frame);
    }
    RECT r{};
    GetWindowRect(frame, &r);
    EXPECT_GE(caption, 0.6) << "the caption is not on the screen " << when << " (frame top " << r.top << ")";
    for (const LRESULT box : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON})
        EXPECT_TRUE(zentri_test::BoxOnScreen(frame, box)) << "box " << box << " is not on the screen " << when;
    EXPECT_TRUE(zentri_test::OnWorkArea(frame)) << when;
    HWND list = SnapshotListOf(frame);
    ASSERT_TRUE(list) << when;
    RECT l{};
    GetWindowRect(list, &l);
    EXPECT_TRUE(zentri_test::Within(l, zentri_test::ScreenRect())) << "the list runs off the screen " << when;
    ExpectListSeen(frame, when);
}

// Maximised by its box, the frame keeps its caption, its boxes and its
// list on the screen; the next frame opens maximised just as well, and
// its restore box puts it back where it was.
TEST_F(SnapWindowTest, MaximisedByItsBoxTheFrameKeepsItsTitleBarOnTheScreenAndOpensSoAgain) {
    WriteSnapshot("201102231405090Gate.360", PictureRecord(2, "Gate"));
    WriteSnapshot("201102231405100Yard.360", PictureRecord(2, "Yard"));
    HWND owner = MakeHost(0, 0, 50, 50, false);
    RECT normal{};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first frame" : "opened again");
        HWND frame = OpenSnapshot(owner, "");
        ASSERT_TRUE(frame);
        ASSERT_TRUE(PumpUntil([&] { return ViewOf(frame)->currentFrame != nullptr; }));
        if (round == 0) {
            EXPECT_FALSE(IsZoomed(frame));
            GetWindowRect(frame, &normal);
            ASSERT_TRUE(zentri_test::ClickBox(frame, HTMAXBUTTON)) << "the frame has a maximise box";
            ASSERT_TRUE(PumpUntil([&] { return IsZoomed(frame) != 0; })) << "its box maximises the frame";
            ExpectTitleBarSeen(frame, "maximised by its box");
        } else {
            EXPECT_TRUE(IsZoomed(frame)) << "the frame opens maximised again";
            ExpectTitleBarSeen(frame, "opened again maximised");
            ASSERT_TRUE(zentri_test::ClickBox(frame, HTMAXBUTTON)) << "the frame has a restore box";
            ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(frame); })) << "its box restores the frame";
            RECT r{};
            GetWindowRect(frame, &r);
            EXPECT_TRUE(EqualRect(&r, &normal)) << "restored where it was: " << r.left << ", " << r.top;
            ExpectTitleBarSeen(frame, "restored by its box");
        }
        DestroyWindow(frame);
        const std::string stored = zentri_test::GetKey("Panorama", "SnapPos");
        EXPECT_EQ(stored.substr(stored.size() > 2 ? stored.size() - 2 : 0), round == 0 ? " 1" : " 0") << stored;
    }
    DestroyWindow(owner);
}

// ---- The location text ----

// The text over the record's location reads whole on the screen, whichever
// form the file holds: the picture utility's annotation (UTF-16, as the
// utility writes it) or a camera's name (ANSI), white over the picture.
TEST_F(SnapWindowTest, TheLocationReadsWholeOnTheScreenInEitherForm) {
    const wchar_t kText[] = L"Gate north";
    const int whole = zentri_test::DefaultFontWidth(kText);
    ASSERT_GT(whole, zentri_test::DefaultFontWidth(L"G") + 20);
    BgrImage dark;
    dark.width = kWidth;
    dark.height = kHeight;
    dark.pixels.assign(static_cast<size_t>(kWidth) * kHeight * 3, 40);
    // The operator has the location shown.
    struct ShowLocation {
        int saved = g_showLocation;
        ShowLocation() { g_showLocation = 1; }
        ~ShowLocation() { g_showLocation = saved; }
    } show;
    for (const bool annotation : {true, false}) {
        SCOPED_TRACE(annotation ? "the utility's annotation" : "a camera's name");
        CameraRecord record = zentri_test::PlainCameraRecord(1, "", kWidth, kHeight);
        if (annotation) {
            WriteAnnotation(&record, kText);
            ASSERT_TRUE(AnnotationIsWide(record));
        } else {
            std::snprintf(record.location, sizeof record.location, "Gate north");
        }
        Bytes bytes = MakeJpeg(dark, JpegMakeOptions{});
        uint8_t trailer[kTrailerSize];
        MakeTrailerBytes(record, trailer);
        bytes.insert(bytes.end(), trailer, trailer + sizeof trailer);
        const std::string path = SnapshotPath(annotation ? "201102231405091Gate.360" : "201102231405092Gate.360");
        ASSERT_TRUE(::WriteWholeFile(path, bytes));
        HWND frame = Open(path);
        ASSERT_TRUE(frame && ViewOf(frame)->currentFrame);
        RECT band{0, 0, 300, 16};
        MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&band), 2);
        int end = 0;
        for (int waited = 0; waited < 5000 && std::abs(end - whole) > 3; waited += 50) {
            PumpMessages(50);
            end = zentri_test::InkRightEnd(band, RGB(255, 255, 255));
        }
        EXPECT_NEAR(end, whole, 3) << "the text on the screen ends where \"Gate north\" ends";
        DestroyWindow(frame);
    }
}

// ---- Picture windows ----

class PictureWindowTest : public SnapWindowTest {
protected:
    static LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        return DefFrameProcA(w, client_, m, wp, lp);
    }

    HWND MakeMdiClient() {
        client_ = nullptr;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Zentri Test MDI Frame";
        RegisterClassA(&wc);
        HWND frame = Keep(CreateWindowExA(0, wc.lpszClassName, "utility", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                                          700, nullptr, nullptr, wc.hInstance, nullptr));
        CLIENTCREATESTRUCT ccs{};
        ccs.idFirstChild = 50000;
        client_ = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 900, 700,
                                  frame, nullptr, wc.hInstance, &ccs);
        return client_;
    }

    static HWND client_;
};
HWND PictureWindowTest::client_ = nullptr;

TEST_F(PictureWindowTest, PicturesOpenInMdiChildrenAndInTheViewer) {
    CallerIdScope utility(kPictureUtilityCallerId);
    const std::string path = folder_.File("roof.jpg");
    ASSERT_TRUE(::WriteWholeFile(path, SnapshotBytesOf(PictureRecord(3, "Roof"))));

    HWND client = MakeMdiClient();
    ASSERT_TRUE(client);
    HWND child = AppendPanoramicImage(client, path.c_str(), nullptr, 0);
    ASSERT_TRUE(child);
    char cls[64];
    GetClassNameA(child, cls, sizeof cls);
    EXPECT_STREQ(cls, kPictureChildClassName);
    EXPECT_EQ(GetWindowLongA(child, kViewMdiChildLong), 1);
    ViewContext* view = ViewOf(child);
    ASSERT_TRUE(view && view->currentFrame);
    EXPECT_EQ(view->pictureMode, 1);
    EXPECT_STREQ(view->picturePath, path.c_str());
    EXPECT_EQ(view->record.lensType, 3);
    EXPECT_EQ(view->frameWidth, kWidth);
    EXPECT_EQ(snapshots_.FileCount(), 0) << "a picture is no snapshot";
    EXPECT_EQ(SnapshotListOf(child), nullptr);

    // The viewer frame: one per process, its lens menu marks the lens.
    HWND viewer = Keep(ShowPictureInViewer(OpenPictureFile(nullptr, path.c_str(), nullptr)));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(IsPictureViewerFrame(viewer));
    EXPECT_EQ(SnapshotListOf(viewer), nullptr);
    EXPECT_EQ(ShowPictureInViewer(OpenPictureFile(nullptr, path.c_str(), nullptr)), viewer);
    HMENU menu = GetMenu(viewer);
    ASSERT_TRUE(menu);
    HMENU lenses = GetSubMenu(menu, 2);
    ASSERT_TRUE(lenses);
    SendMessageA(viewer, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(lenses), 2);
    EXPECT_TRUE(GetMenuState(lenses, Z360_ID_LENS_CONCAVE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(lenses, Z360_ID_LENS_CONVEX, MF_BYCOMMAND) & MF_GRAYED);

    // Closing a picture window frees its context and tells no one.
    const uint32_t owned = ViewOf(viewer)->record.ownerView;
    DestroyWindow(viewer);
    EXPECT_EQ(OwnerViewContext(owned), nullptr);
    HWND next = Keep(ShowPictureInViewer(OpenPictureFile(nullptr, path.c_str(), nullptr)));
    EXPECT_TRUE(IsWindow(next) && IsPictureViewerFrame(next)) << "a new viewer after the old one closed";
}

// A picture whose lens the utility changed to a 180-degree lens, saved and
// opened again, shows in the utility as the pack viewer shows it: at the
// same size the two windows' pictures on the screen agree, and the stored
// sub-views keep their zoom (a picture window that had no size yet when it
// fitted them used to shrink them all to the narrowest zoom, and the
// utility saved them so).
TEST_F(PictureWindowTest, APictureReopenedAfterALensChangeShowsAsThePackViewerShowsIt) {
    struct ShowLocation {
        int saved = g_showLocation;
        ShowLocation() { g_showLocation = 0; }
        ~ShowLocation() { g_showLocation = saved; }
    } noText;
    const std::string path = folder_.File("yard.jpg");
    ASSERT_TRUE(::WriteWholeFile(path, SnapshotBytesOf(PictureRecord(2, "Yard"))));
    HWND client = MakeMdiClient();
    ASSERT_TRUE(client);
    HWND reopened = nullptr;
    {
        CallerIdScope utility(kPictureUtilityCallerId);
        // The utility writes the record before each command it forwards.
        HWND child = AppendPanoramicImage(client, path.c_str(), nullptr, 0);
        ASSERT_TRUE(child);
        PictureAppendCCTVData(ViewOf(child));
        SendMessageA(child, WM_COMMAND, Z360_ID_LENS_180, 0);
        ASSERT_EQ(ViewOf(child)->record.lensType, 8);
        PictureAppendCCTVData(ViewOf(child));
        SendMessageA(child, WM_COMMAND, 2665, 0);
        PictureAppendCCTVData(ViewOf(child));
        DestroyWindow(child);
        reopened = AppendPanoramicImage(client, path.c_str(), nullptr, 0);
        ASSERT_TRUE(reopened);
    }
    CameraRecord stored{};
    ASSERT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &stored), 1);
    HWND viewer = nullptr;
    {
        CallerIdScope packViewer(16);
        viewer = Keep(OpenSnapshot(nullptr, path.c_str()));
        ASSERT_TRUE(viewer);
        ASSERT_TRUE(PumpUntil([&] { return ViewOf(viewer) && ViewOf(viewer)->currentFrame; }));
    }
    const ViewContext* u = ViewOf(reopened);
    const ViewContext* k = ViewOf(viewer);
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(stored.widePresets[i].zoom, 20.0) << "sub-view " << i << " as the file keeps it";
        EXPECT_DOUBLE_EQ(u->record.widePresets[i].zoom, k->record.widePresets[i].zoom) << "sub-view " << i;
    }

    // The two pictures side by side on the screen, at the same size.
    RECT area;
    GetClientRect(reopened, &area);
    const int w = area.right, h = area.bottom;
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 200);
    SetWindowPos(viewer, HWND_TOP, 920, 0, 0, 0, SWP_NOSIZE);
    SetClientSize(viewer, w, h);
    const auto onScreen = [](HWND window, int width, int height) {
        RECT r{0, 0, width, height};
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return zentri_test::ReadScreenPixels(r);
    };
    double difference = 255;
    for (int waited = 0; waited < 5000 && difference > 4.0; waited += 100) {
        PumpMessages(100);
        difference = MeanChannelDifference(onScreen(reopened, w, h), onScreen(viewer, w, h));
    }
    EXPECT_LT(difference, 4.0) << "the utility and the pack viewer show the picture alike";
    DestroyWindow(reopened);
}

// Settings that do not fit on the file's drive (it fills for real): saving
// a picture's properties (2064) and an accepted correction of a snapshot
// each say which file and why, over the window, and leave the file byte
// for byte with no part beside it. With room again the properties are
// saved.
TEST_F(PictureWindowTest, SettingsThatDoNotFitSayWhichFileAndWhyAndLeaveTheFile) {
    zentri_test::FullDriveFolder drive;
    ASSERT_TRUE(drive.ready()) << drive.NotReady();
    const std::string picture = drive.File("plain.jpg");
    const std::string snapshot = drive.File("201102231405093Roof.360");
    ASSERT_TRUE(::WriteWholeFile(picture, MakeJpeg(MakeScene(kWidth, kHeight), JpegMakeOptions{})));
    ASSERT_TRUE(::WriteWholeFile(snapshot, SnapshotBytesOf(PictureRecord(3, "Roof"))));
    HWND viewer = Keep(ShowPictureInViewer(OpenPictureFile(nullptr, picture.c_str(), nullptr)));
    ASSERT_TRUE(viewer);
    HWND frame = Open(snapshot);
    const Bytes pictureBytes = ::ReadWholeFile(picture);
    const Bytes snapshotBytes = ::ReadWholeFile(snapshot);
    struct Case {
        const char* what;
        HWND window;
        int command;
        const std::string& path;
        const Bytes& bytes;
    };
    const Case cases[] = {
        {"saving a picture's properties", viewer, Z360_ID_SAVE_PICTURE_PROPS, picture, pictureBytes},
        {"an accepted correction of a snapshot", frame, Z360_ID_CORRECTION, snapshot, snapshotBytes},
    };
    ASSERT_TRUE(drive.Fill());
    // The correction's circle editor host and parameter dialog: OK.
    const auto accept = [](DialogDriver& d) {
        HWND first = d.WaitForWindow();
        HWND second = d.WaitForWindow();
        HWND parameters = first && GetDlgItem(first, 100) ? second : first;
        if (!parameters) return;
        DialogDriver::Press(parameters, IDOK);
        DialogDriver::WaitClosed(parameters);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Said said = c.command == Z360_ID_CORRECTION ? SaidAfterCommand(c.window, c.command, accept)
                                                          : SaidAfterCommand(c.window, c.command);
        EXPECT_EQ(said.text, FullDriveFailure(kSavePropertiesFailText, c.path));
        EXPECT_EQ(said.owner, c.window) << "said over the window";
        EXPECT_EQ(::ReadWholeFile(c.path), c.bytes) << "the file was changed";
    }
    EXPECT_EQ(drive.Names(), (std::vector<std::string>{"201102231405093Roof.360", "plain.jpg"}))
        << "a part was left";

    drive.Unfill();
    EXPECT_EQ(SaidAfterCommand(viewer, Z360_ID_SAVE_PICTURE_PROPS).text, Wide(kSavePropertiesOkText));
    const Bytes saved = ::ReadWholeFile(picture);
    ASSERT_EQ(saved.size(), pictureBytes.size() + kTrailerSize);
    EXPECT_TRUE(std::equal(pictureBytes.begin(), pictureBytes.end(), saved.begin())) << "the picture's bytes stay";
    EXPECT_EQ(drive.Names(), (std::vector<std::string>{"201102231405093Roof.360", "plain.jpg"}));
}

}  // namespace
