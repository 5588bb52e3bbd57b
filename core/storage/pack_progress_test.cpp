// A pack of a large recording made from the player's "DVRFile" list, as
// the operator makes it, with the real zip command and makesfx, judged on
// the screen: while the pack is made its progress is shown over the list,
// takes the keyboard and moves; the player keeps answering and playing;
// afterwards the outcome is said over the list, and the list is back in
// front. Cancelled, the pack leaves nothing where it was to go. A pack
// that does not fit on its destination drive leaves no part there, keeps
// the earlier pack of that name and says why; a pack whose process is
// killed leaves no tool running, and the next pack clears its work.
#include <winsock2.h>  // before windows.h, as the view context needs it
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_file_dialog.h"
#include "core/dvr/dvr_format.h"
#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_player.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/storage/packs.h"
#include "core/view/view_context.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/picture_test_support.h"
#include "tests/support/bin_file.h"
#include "tests/support/core_in_process.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/on_screen.h"
#include "tests/support/settings_file.h"
#include "tests/support/small_drive.h"
#include "tests/support/start_process.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_pixels.h"

namespace {

using zentri_test::DialogDriver;
using zentri_test::FreeBytesOn;
using zentri_test::kSmallDrive;
using zentri_test::NamesIn;
using zentri_test::TempFolder;

// The script runs step by step from a timer that the player's loop (and
// the pack's own pump) dispatches; each step returns true when it is done.
std::vector<std::function<bool()>> g_steps;
size_t g_step = 0;
DWORD g_deadline = 0;
std::string g_failure;

void Fail(const std::string& what) {
    if (g_failure.empty()) g_failure = what;
}

void CALLBACK RunScript(HWND, UINT, UINT_PTR, DWORD) {
    static bool inside = false;
    if (inside || g_step >= g_steps.size()) return;
    inside = true;
    if (GetTickCount() > g_deadline) {
        Fail("step " + std::to_string(g_step) + " did not finish in time");
        g_step = g_steps.size();
        if (g_dvrFrameWindow) DestroyWindow(g_dvrFrameWindow);
    } else if (g_steps[g_step]()) {
        ++g_step;
    }
    inside = false;
}

std::string g_chosen;
const char* ChooseForTest(HWND) { return g_chosen.c_str(); }

// A noisy picture: its JPEG is large, as a camera's detailed scene is.
Bytes NoiseJpeg(int width, int height, uint32_t seed) {
    BgrImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (uint8_t& p : image.pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<uint8_t>(seed >> 24);
    }
    JpegMakeOptions options;
    options.quality = 95;
    return MakeJpeg(image, options);
}

// A recording of `frames` noisy pictures in turn (large JPEGs that no
// archive makes much smaller).
bool MakeNoiseRecording(const std::string& path, int32_t frames, uint32_t seed, const char* location) {
    std::vector<Bytes> pictures;
    for (uint32_t i = 0; i < 8; ++i) pictures.push_back(NoiseJpeg(640 + 4 * static_cast<int>(i), 480, seed + i));
    CameraRecord record{};
    std::snprintf(record.location, sizeof record.location, "%s", location);
    record.lensType = 1;
    record.sourceWidth = 640;
    record.sourceHeight = 480;
    return dvrtest::MakeHourFile(path, frames, RecordTime{2026, 12, 3, 16, 21, 0, 0, 0}, record, [&](uint32_t n) {
        const Bytes& p = pictures[n % pictures.size()];
        return std::vector<uint8_t>(p.begin(), p.end());
    });
}

// The dialog of the thread that shows a pack's progress, or null.
BOOL CALLBACK FindProgress(HWND w, LPARAM out) {
    if (IsWindowVisible(w) && GetDlgItem(w, Z360_IDC_PACK_PROGRESS)) {
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
    }
    return TRUE;
}
HWND ProgressWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindProgress, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A visible dialog or message box of the thread that `matches`, or null.
struct DialogSearch {
    std::function<bool(HWND)> matches;
    HWND found;
};
BOOL CALLBACK FindDialog(HWND w, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    if (!IsWindowVisible(w) || zentri_test::ClassOf(w) != "#32770" || !search->matches(w)) return TRUE;
    search->found = w;
    return FALSE;
}
HWND DialogWhere(const std::function<bool(HWND)>& matches) {
    DialogSearch search{matches, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A message box of the thread whose text is this (or, with `prefix`, begins
// with it), or null.
HWND MessageBoxWith(const std::wstring& text, bool prefix = false) {
    return DialogWhere([&](HWND w) {
        const std::wstring shown = zentri_test::DialogDriver::MessageText(w);
        return prefix ? shown.rfind(text, 0) == 0 : shown == text;
    });
}
HWND MessageBoxStarting(const std::wstring& start) { return MessageBoxWith(start, true); }

int64_t SizeOfFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

using zentri_test::NamesIn;

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

int DistinctSamples(const std::vector<std::vector<uint32_t>>& samples) {
    int distinct = samples.empty() ? 0 : 1;
    for (size_t i = 1; i < samples.size(); ++i) distinct += samples[i] != samples[i - 1];
    return distinct;
}

// A screen patch at the middle of a window.
std::vector<uint32_t> MiddleOf(HWND window, int width, int height) {
    RECT r{};
    GetWindowRect(window, &r);
    const int x = (r.left + r.right - width) / 2, y = (r.top + r.bottom - height) / 2;
    return zentri_test::ReadScreenPixels(RECT{x, y, x + width, y + height});
}

// The save dialog: a dialog of the thread with this caption, other than
// `other`, or null.
HWND SaveDialog(const std::wstring& caption, HWND other) {
    return DialogWhere([&](HWND w) { return w != other && zentri_test::DialogDriver::Caption(w) == caption; });
}

// Watches, from a thread of its own, while the pack is made: the player
// window must answer a message sent to it within a few seconds (a window
// that waited for the pack would not answer for the whole of it; a loaded
// machine alone can hold it for about a second), its picture on
// the screen and the progress as the screen shows it are sampled.
class Watcher {
public:
    Watcher(HWND player, DWORD uiThread)
        : thread_([this, player, uiThread] {
              while (!stop_) {
                  if (packing_) {
                      DWORD_PTR result = 0;
                      const DWORD start = GetTickCount();
                      const bool answered =
                          SendMessageTimeoutA(player, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &result) != 0;
                      const DWORD took = GetTickCount() - start;
                      std::lock_guard<std::mutex> hold(lock_);
                      if (packing_) {
                          ++asked_;
                          if (!answered) ++unanswered_;
                          if (took > slowest_) slowest_ = took;
                          playerSamples_.push_back(MiddleOf(player, 96, 72));
                          HWND progress = progress_;
                          if (progress && IsWindowVisible(progress)) {
                              const double shown = zentri_test::ShownShare(progress);
                              if (shown > progressShown_) progressShown_ = shown;
                              tookKeyboard_ = tookKeyboard_ || zentri_test::TakesTheKeyboard(progress, uiThread);
                              barSamples_.push_back(
                                  MiddleOf(GetDlgItem(progress, Z360_IDC_PACK_PROGRESS), 200, 12));
                          }
                      }
                  }
                  Sleep(100);
              }
          }) {}
    ~Watcher() { Stop(); }
    void Packing(bool on) { packing_ = on; }
    void Progress(HWND window) { progress_ = window; }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Read once stopped.
    int asked() const { return asked_; }
    int unanswered() const { return unanswered_; }
    DWORD slowest() const { return slowest_; }
    double progressShown() const { return progressShown_; }
    bool tookKeyboard() const { return tookKeyboard_; }
    const std::vector<std::vector<uint32_t>>& bar() const { return barSamples_; }
    const std::vector<std::vector<uint32_t>>& player() const { return playerSamples_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> packing_{false};
    std::atomic<HWND> progress_{nullptr};
    std::mutex lock_;
    int asked_ = 0;
    int unanswered_ = 0;
    DWORD slowest_ = 0;
    double progressShown_ = 0;
    bool tookKeyboard_ = false;
    std::vector<std::vector<uint32_t>> barSamples_, playerSamples_;
    std::thread thread_;
};

class PackProgressTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        if (HasFatalFailure()) return;
        // The programs a pack needs, in the core's (the test's) folder.
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string bin = self;
        bin.erase(bin.find_last_of('\\'));
        for (const char* name : {"BRENVIKZIP.exe", "makesfx.exe", "DVRZentri.exe", "360.ico", "ZentriIO64.dll",
                                 "QvDib7.dll", "Zentri360_003906.r"})
            ASSERT_TRUE(CopyFileA((bin + "\\" + name).c_str(), folder_.File(name).c_str(), FALSE)) << name;
        dvrtest::UseFolderAsOnlySlot(&drives_, recordings_.path() + "\\");
        // A recording of about 40 MB: packing it takes seconds.
        std::vector<Bytes> pictures;
        for (int i = 0; i < 8; ++i) pictures.push_back(NoiseJpeg(640 + 4 * i, 480, 77 + i));
        CameraRecord record{};
        std::strcpy(record.location, "Gate");
        record.lensType = 1;
        record.sourceWidth = 640;
        record.sourceHeight = 480;
        recording_ = recordings_.File("202403011500Gate.Z360");
        ASSERT_TRUE(dvrtest::MakeHourFile(recording_, 64, RecordTime{2024, 3, 5, 1, 15, 2, 0, 0}, record,
                                          [&](uint32_t n) {
                                              const Bytes& p = pictures[n % pictures.size()];
                                              return std::vector<uint8_t>(p.begin(), p.end());
                                          }));
        SetPackFileChooser(ChooseForTest);
        g_chosen = out_.File("gate pack.exe");
        // Played slowly enough that the picture still moves when the pack
        // ends.
        speed_ = g_playbackSpeed;
        g_playbackSpeed = 2;
    }
    void TearDown() override {
        g_playbackSpeed = speed_;
        SetPackFileChooser(nullptr);
        if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) DestroyWindow(g_dvrFrameWindow);
        FreeDVRInfo();
        SetDVRNetworkStorage(0, "");
        dvrtest::FakeDrives none;
        SetDvrDriveSystem(&none);
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
        CoreInProcessTest::TearDown();
    }

    // Opens the player, the "DVRFile" list over it, and chooses Export in
    // the list's menu as the operator does; then the steps given.
    void PackFromTheList(const std::vector<std::function<bool()>>& then, Watcher** watcher) {
        HWND host = Keep(MakeHost(50, 50, 200, 150));
        SetWindowPos(host, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        g_step = 0;
        g_failure.clear();
        g_steps = {
            [] {
                ViewContext* view = PlayerContext();
                return view && view->currentFrame != nullptr;
            },
            [] {
                SendMessageA(g_dvrFrameWindow, WM_COMMAND, Z360_ID_OPEN_FILE, 0);
                return g_dvrFileDialog != nullptr;
            },
            [watcher] {
                if (GetActiveWindow() != g_dvrFileDialog) return false;
                *watcher = new Watcher(g_dvrPlayerWindow, GetCurrentThreadId());
                (*watcher)->Packing(true);
                PostMessageA(g_dvrFileDialog, WM_COMMAND, Z360_ID_EXPORT_DVR, 0);
                return true;
            },
        };
        g_steps.insert(g_steps.end(), then.begin(), then.end());
        g_deadline = GetTickCount() + 50000;
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunScript);
        PlayDVR(host, nullptr);
        KillTimer(nullptr, timer);
    }

    // Packs from the list (after the steps given, the save dialog's) and
    // reads what the pack says at its end (the message box, answered), and
    // whether that is over the list.
    struct Outcome {
        std::wstring text;
        bool overList = false;
    };
    Outcome PackFromTheListAndReadOutcome(std::vector<std::function<bool()>> steps = {}) {
        Outcome outcome;
        Watcher* watcher = nullptr;
        HWND box = nullptr;
        steps.insert(steps.end(),
            {
                [&] {
                    box = MessageBoxStarting(L"Export");
                    if (!box) return false;
                    if (watcher) watcher->Packing(false);
                    outcome.text = zentri_test::DialogDriver::MessageText(box);
                    outcome.overList = GetWindow(box, GW_OWNER) == g_dvrFileDialog;
                    PostMessageA(box, WM_COMMAND, IDOK, 0);
                    return true;
                },
                [&] {
                    if (IsWindow(box)) return false;
                    SendMessageA(g_dvrFrameWindow, WM_COMMAND, 907, 0);
                    return true;
                },
            });
        PackFromTheList(steps, &watcher);
        EXPECT_NE(watcher, nullptr) << g_failure;
        if (watcher) watcher->Stop();
        delete watcher;
        EXPECT_EQ(g_failure, "");
        return outcome;
    }

    zentri_test::SettingsKeys keys_{{"Panorama", "DVRPos"}};
    TempFolder recordings_;
    TempFolder out_;
    dvrtest::FakeDrives drives_;
    std::string recording_;
    int speed_ = 0;
};

TEST_F(PackProgressTest, WhileAPackIsMadeItsProgressShowsAndThePlayerAnswersAndPlays) {
    const DWORD thread = GetCurrentThreadId();
    Watcher* watcher = nullptr;
    HWND progress = nullptr, owner = nullptr, box = nullptr, boxOwner = nullptr;
    std::wstring caption;
    bool ownedByList = false, listDisabled = false;
    double listShown = 0;
    bool listActive = false;
    DWORD boxClosedAt = 0;
    PackFromTheList(
        {
            [&] {
                progress = ProgressWindow();
                if (!progress) return false;
                watcher->Progress(progress);
                caption = DialogDriver::Caption(progress);
                owner = GetWindow(progress, GW_OWNER);
                ownedByList = owner == g_dvrFileDialog;
                listDisabled = !IsWindowEnabled(g_dvrFileDialog);
                return true;
            },
            // The pack is made meanwhile; the watcher reads the screen.
            [&] { return !IsWindow(progress) || !IsWindowVisible(progress); },
            [&] {
                watcher->Packing(false);
                box = MessageBoxWith(L"Export succeeded.");
                if (!box) box = MessageBoxWith(L"Export failed.");
                if (!box) return false;
                boxOwner = GetWindow(box, GW_OWNER);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return true;
            },
            // Afterwards the list is what the screen shows, in front with
            // the keyboard: read as it is, for a few seconds at most.
            [&] {
                if (IsWindow(box)) return false;
                if (!boxClosedAt) boxClosedAt = GetTickCount();
                listShown = zentri_test::ShownShare(g_dvrFileDialog);
                listActive = zentri_test::TakesTheKeyboard(g_dvrFileDialog, thread);
                if ((listShown < 0.9 || !listActive) && GetTickCount() - boxClosedAt < 5000) return false;
                SendMessageA(g_dvrFrameWindow, WM_COMMAND, 907, 0);
                return true;
            },
        },
        &watcher);
    ASSERT_NE(watcher, nullptr) << g_failure;
    watcher->Stop();
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    // The progress: over the list the operator chose from, on the screen,
    // with the keyboard, and moving; the list waits meanwhile.
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(caption, L"Export DVR");
    EXPECT_TRUE(ownedByList) << "the progress belongs to " << zentri_test::ClassOf(owner);
    EXPECT_EQ(owner, boxOwner) << "the progress and the outcome belong to the same window";
    EXPECT_TRUE(listDisabled) << "the list took input while the pack was made";
    EXPECT_GE(watcher->progressShown(), 0.9) << "the progress is not what the screen shows";
    EXPECT_TRUE(watcher->tookKeyboard());
    EXPECT_GE(DistinctSamples(watcher->bar()), 3)
        << "the progress did not move on the screen (" << watcher->bar().size() << " samples)";
    // The player answered throughout, and its picture went on changing.
    EXPECT_GE(watcher->asked(), 5);
    EXPECT_EQ(watcher->unanswered(), 0) << "the slowest answer took " << watcher->slowest() << " ms";
    EXPECT_GE(DistinctSamples(watcher->player()), 3)
        << "the player's picture stood still (" << watcher->player().size() << " samples)";
    delete watcher;
    // The outcome, and the list back in front.
    EXPECT_GE(listShown, 0.9) << "the list is not in front after the pack";
    EXPECT_TRUE(listActive) << "the list does not have the keyboard after the pack";
    // The pack is there and carries the recording.
    WIN32_FILE_ATTRIBUTE_DATA packed{}, source{};
    ASSERT_TRUE(GetFileAttributesExA(g_chosen.c_str(), GetFileExInfoStandard, &packed));
    ASSERT_TRUE(GetFileAttributesExA(recording_.c_str(), GetFileExInfoStandard, &source));
    EXPECT_GT(packed.nFileSizeLow, source.nFileSizeLow);
    EXPECT_FALSE(zentri_test::FileExists(PackWorkFolder()));
}

// A snapshot pack of a large picture, made over the window that shows it:
// its progress is captioned for the snapshot, not for a recording.
TEST_F(PackProgressTest, ASnapshotPacksProgressNamesTheSnapshot) {
    ASSERT_TRUE(CopyFileA(zentri_test::BinFile("Kelpview.exe").c_str(), folder_.File("Kelpview.exe").c_str(), FALSE));
    // About 24 MB that no archive makes smaller: packing it takes seconds.
    const std::vector<uint8_t> bytes = PatternBytes(24u << 20, 41);
    const std::string picture = recordings_.File("201102231405093Gate.360");
    ASSERT_TRUE(zentri_test::WriteWholeFile(picture, bytes.data(), bytes.size()));
    auto view = std::make_unique<ViewContext>();
    lstrcpynA(view->picturePath, picture.c_str(), sizeof view->picturePath);
    HWND window = Keep(MakeHost(50, 50, 400, 300));
    std::wstring caption, outcome;
    HWND box = nullptr;
    g_step = 0;
    g_failure.clear();
    g_steps = {
        [&] {
            if (HWND progress = ProgressWindow()) {
                caption = DialogDriver::Caption(progress);
                return true;
            }
            return MessageBoxStarting(L"Export") != nullptr;  // no progress was shown
        },
        [&] {
            box = MessageBoxStarting(L"Export");
            if (!box) return false;
            outcome = DialogDriver::MessageText(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return true;
        },
    };
    g_deadline = GetTickCount() + 50000;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunScript);
    const int packed = PackSnapshots(view.get(), window);
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(caption, L"Export Snapshot");
    EXPECT_EQ(outcome, L"Export succeeded.");
    EXPECT_EQ(packed, 1);
    EXPECT_GT(SizeOfFile(g_chosen), static_cast<int64_t>(bytes.size()));
}

TEST_F(PackProgressTest, EscOnTheProgressCancelsThePackAndLeavesNothing) {
    zentri_test::WriteWholeFile(g_chosen, "yesterday's pack", 16);
    const DWORD thread = GetCurrentThreadId();
    Watcher* watcher = nullptr;
    HWND progress = nullptr;
    DWORD escAt = 0, goneAfter = 0;
    bool boxShown = false;
    double listShown = 0;
    bool listActive = false;
    PackFromTheList(
        {
            [&] {
                progress = ProgressWindow();
                if (!progress || !zentri_test::TakesTheKeyboard(progress, thread)) return false;
                zentri_test::PressEsc(thread);
                escAt = GetTickCount();
                return true;
            },
            [&] {
                if (IsWindow(progress)) return false;
                goneAfter = GetTickCount() - escAt;
                if (watcher) watcher->Packing(false);
                return true;
            },
            // No outcome is said; the list is back in front.
            [&] {
                boxShown = boxShown || MessageBoxWith(L"Export succeeded.") || MessageBoxWith(L"Export failed.");
                listShown = zentri_test::ShownShare(g_dvrFileDialog);
                listActive = zentri_test::TakesTheKeyboard(g_dvrFileDialog, thread);
                if ((listShown < 0.9 || !listActive) && GetTickCount() - escAt - goneAfter < 5000) return false;
                SendMessageA(g_dvrFrameWindow, WM_COMMAND, 907, 0);
                return true;
            },
        },
        &watcher);
    ASSERT_NE(watcher, nullptr) << g_failure;
    watcher->Stop();
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(watcher->unanswered(), 0);
    delete watcher;
    EXPECT_LT(goneAfter, 10000u) << "the pack did not end on Esc";
    EXPECT_FALSE(boxShown);
    EXPECT_GE(listShown, 0.9);
    EXPECT_TRUE(listActive);
    EXPECT_TRUE(LastPackCancelled());
    const std::vector<unsigned char> kept = zentri_test::ReadWholeFile(g_chosen);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "yesterday's pack") << "the file of the chosen name was replaced";
    EXPECT_FALSE(zentri_test::FileExists(PackWorkFolder()));
}

// A pack chosen onto a drive with less room than it needs: the drive
// fills for real. The operator is told which file failed and that the
// disk is full, over the list; the drive holds no part of the new pack,
// and an earlier pack of that name is there byte for byte.
TEST_F(PackProgressTest, APackThatDoesNotFitLeavesNoPartAndKeepsTheEarlierPack) {
    const int64_t free = FreeBytesOn(kSmallDrive);
    ASSERT_GT(free, 0) << "the tests' small drive R: (test_drives.py) is not mapped";
    ASSERT_LT(free, SizeOfFile(recording_)) << "R: is not small: test_drives.py mounts it when run as root";
    ASSERT_EQ(NamesIn("R:"), std::vector<std::string>{}) << "R: is not empty";
    struct Case {
        const char* what;
        size_t earlierBytes;
    };
    for (const Case& c : {Case{"no pack of the name", 0}, Case{"an earlier pack of the name", 3u << 20}}) {
        SCOPED_TRACE(c.what);
        g_chosen = std::string(kSmallDrive) + "gate pack.exe";
        const std::vector<uint8_t> earlier = PatternBytes(c.earlierBytes, 5);
        if (!earlier.empty()) {
            ASSERT_TRUE(zentri_test::WriteWholeFile(g_chosen, earlier.data(), earlier.size()));
        }
        const Outcome outcome = PackFromTheListAndReadOutcome();
        const std::wstring& text = outcome.text;
        const bool ownedByList = outcome.overList;
        // Said, with the file and the reason.
        EXPECT_EQ(text.rfind(L"Export failed.", 0), 0u) << std::string(text.begin(), text.end());
        EXPECT_NE(text.find(L"R:\\gate pack.exe"), std::wstring::npos) << std::string(text.begin(), text.end());
        EXPECT_NE(text.find(zentri_test::SystemText(ERROR_DISK_FULL)), std::wstring::npos) << std::string(text.begin(), text.end());
        EXPECT_TRUE(ownedByList) << "the outcome is not said over the list";
        // On the drive: the earlier pack alone, as it was, or nothing.
        const std::vector<std::string> left = NamesIn("R:");
        if (earlier.empty()) {
            EXPECT_EQ(left, std::vector<std::string>{});
        } else {
            EXPECT_EQ(left, std::vector<std::string>{"gate pack.exe"});
            EXPECT_TRUE(zentri_test::ReadWholeFile(g_chosen) == earlier) << "the earlier pack was changed";
        }
        EXPECT_FALSE(zentri_test::FileExists(PackWorkFolder()));
        for (const std::string& name : left) DeleteFileA((std::string(kSmallDrive) + name).c_str());
    }
}

// The temporary folder on a drive with room for the pack's copies but not
// for its archive (the tests' small drive fills for real): the operator is
// told which file (the archive) and that the disk is full, over the list;
// the drive keeps nothing of the pack, and the earlier pack of the chosen
// name is there byte for byte.
TEST_F(PackProgressTest, ATemporaryFolderWithoutRoomForTheArchiveSaysSo) {
    const int64_t free = FreeBytesOn(kSmallDrive);
    ASSERT_GT(free, 0) << "the tests' small drive R: (test_drives.py) is not mapped";
    ASSERT_EQ(NamesIn("R:"), std::vector<std::string>{}) << "R: is not empty";
    // A recording of about 8 MB: with the program files its copies fit
    // on the drive, and their archive beside them does not.
    ASSERT_TRUE(MakeNoiseRecording(recording_, 22, 151, "Gate"));
    int64_t copies = SizeOfFile(recording_);
    for (const char* name : {"ZentriIO64.dll", "QvDib7.dll", "360.ico", "DVRZentri.exe", "Zentri360_003906.r"})
        copies += SizeOfFile(folder_.File(name));
    ASSERT_LT(copies + (1 << 20), free) << "the copies do not fit on R:";
    ASSERT_GT(copies + SizeOfFile(recording_), free) << "the archive fits on R:";
    const std::vector<uint8_t> earlier = PatternBytes(100000, 3);
    ASSERT_TRUE(zentri_test::WriteWholeFile(g_chosen, earlier.data(), earlier.size()));

    char tmp[MAX_PATH] = "", temp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", tmp, sizeof tmp);
    GetEnvironmentVariableA("TEMP", temp, sizeof temp);
    SetEnvironmentVariableA("TMP", kSmallDrive);
    SetEnvironmentVariableA("TEMP", kSmallDrive);
    const Outcome outcome = PackFromTheListAndReadOutcome();
    SetEnvironmentVariableA("TMP", tmp);
    SetEnvironmentVariableA("TEMP", temp);
    const std::wstring& text = outcome.text;
    const bool ownedByList = outcome.overList;
    // Said, with the archive and the reason.
    const std::string shown(text.begin(), text.end());
    EXPECT_EQ(text.rfind(L"Export failed.\n\nR:\\ZentriPack", 0), 0u) << shown;
    EXPECT_NE(text.find(L"\\gate pack.zip\n" + zentri_test::SystemText(ERROR_DISK_FULL)), std::wstring::npos) << shown;
    EXPECT_TRUE(ownedByList) << "the outcome is not said over the list";
    EXPECT_EQ(NamesIn("R:"), std::vector<std::string>{}) << "the work folder or its lock stays";
    EXPECT_TRUE(zentri_test::ReadWholeFile(g_chosen) == earlier) << "the earlier pack was changed";
}

// The pack's save dialog, as the operator meets it: a name too long for
// the pack is said to be too long, over the list, and the dialog opens
// again with it; a long name that fits (230 characters) is packed.
TEST_F(PackProgressTest, ANameTooLongIsSaidAndTheSaveDialogOpensAgain) {
    SetPackFileChooser(nullptr);
    // Folders deep enough for names of 230 and 250 characters.
    std::string deep = out_.path();
    while (deep.size() < 215) {
        deep += "\\" + std::string(std::min<size_t>(60, 215 - deep.size() - 1), 'd');
        ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
    }
    const std::string tooLong = deep + "\\" + std::string(250 - deep.size() - 5, 'n') + ".exe";
    const std::string fits = deep + "\\" + std::string(230 - deep.size() - 5, 'g') + ".exe";
    ASSERT_EQ(tooLong.size(), 250u);
    ASSERT_EQ(fits.size(), 230u);
    const std::wstring title = LoadResString(Z360_IDS_PACK_DVR);
    HWND save = nullptr, box = nullptr;
    std::wstring said, shownAgain;
    bool ownedByList = false;
    const Outcome outcome = PackFromTheListAndReadOutcome(
        {
            [&] {
                save = SaveDialog(title, nullptr);
                if (!save) return false;
                DialogDriver::TypeFileName(save, tooLong);
                PostMessageA(save, WM_COMMAND, IDOK, 0);
                return true;
            },
            [&] {
                box = MessageBoxStarting(std::wstring(tooLong.begin(), tooLong.end()));
                if (!box) return false;
                said = zentri_test::DialogDriver::MessageText(box);
                ownedByList = GetWindow(box, GW_OWNER) == g_dvrFileDialog;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return true;
            },
            [&] {
                HWND again = IsWindow(box) ? nullptr : SaveDialog(title, save);
                if (!again) return false;
                shownAgain = DialogDriver::FileNameShown(again);
                DialogDriver::TypeFileName(again, fits);
                PostMessageA(again, WM_COMMAND, IDOK, 0);
                return true;
            },
        });
    EXPECT_EQ(said, std::wstring(tooLong.begin(), tooLong.end()) + L"\n" +
                        zentri_test::SystemText(ERROR_FILENAME_EXCED_RANGE))
        << std::string(said.begin(), said.end());
    EXPECT_EQ(outcome.text, L"Export succeeded.");
    EXPECT_TRUE(ownedByList) << "the name is not refused over the list";
    EXPECT_NE(shownAgain.find(std::wstring(250 - deep.size() - 5, L'n')), std::wstring::npos)
        << "the dialog did not open again with the name";
    EXPECT_GT(SizeOfFile(fits), SizeOfFile(recording_)) << "the pack of the long name that fits";
    EXPECT_FALSE(zentri_test::FileExists(tooLong));
}

// A pack is written under the chosen name with ".exe": a file of that
// name that the save dialog did not ask about (another program's
// "report.exe" beside the "report.pdf" typed) is asked about before
// anything is written, and so is the name typed when it is the program's
// (the dialog's own question). No, and then Cancel in the dialog opened
// again, leaves every file byte for byte and says nothing more; Yes packs
// over the file.
struct ReplaceCase {
    const char* name;
    const char* typed;
    bool typedExists;      // "report.pdf" is there too: the dialog asks about it (Yes)
    bool yes;              // the answer to the question about "report.exe"
    bool dialogAsksItself; // the name typed is the program's: the dialog's own question
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class PackReplaceTest : public PackProgressTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(PackReplaceTest, AFileAtTheNameWrittenIsReplacedOnlyWhenTheOperatorSaysYes) {
    const ReplaceCase& c = GetParam();
    SetPackFileChooser(nullptr);
    const std::string other = out_.File("report.exe");
    const std::string typed = out_.File(c.typed);
    const std::string document = out_.File("report.pdf");
    const std::vector<uint8_t> otherBytes = {'a', 'n', 'o', 't', 'h', 'e', 'r', ' ', 'p', 'r', 'o', 'g',
                                             'r', 'a', 'm', '\'', 's', ' ', 'f', 'i', 'l', 'e'};
    ASSERT_TRUE(zentri_test::WriteWholeFile(other, otherBytes.data(), otherBytes.size()));
    const std::vector<uint8_t> documentBytes = PatternBytes(5000, 9);
    if (c.typedExists) ASSERT_TRUE(zentri_test::WriteWholeFile(document, documentBytes.data(), documentBytes.size()));
    const std::wstring title = LoadResString(Z360_IDS_PACK_DVR);
    const std::wstring otherWide(other.begin(), other.end());
    const std::wstring typedName = c.dialogAsksItself ? L"report.exe" : L"report.pdf";
    HWND save = nullptr, box = nullptr;
    std::wstring asked, shownAgain, outcome;
    bool askedOverList = false, dialogAskedAboutTyped = false;
    std::vector<std::function<bool()>> steps = {
        [&] {
            save = SaveDialog(title, nullptr);
            if (!save) return false;
            DialogDriver::TypeFileName(save, typed);
            PostMessageA(save, WM_COMMAND, IDOK, 0);
            return true;
        },
    };
    if (c.typedExists || c.dialogAsksItself) {
        // The dialog's own question, about the name typed.
        steps.push_back([&] {
            // A message box over the dialog, with its caption (its text names
            // no file on this system).
            box = DialogWhere([&](HWND w) {
                return w != save && GetWindow(w, GW_OWNER) == save && zentri_test::DialogDriver::Caption(w) == title;
            });
            if (!box) return false;
            dialogAskedAboutTyped = true;
            PostMessageA(box, WM_COMMAND, c.dialogAsksItself && !c.yes ? IDNO : IDYES, 0);
            return true;
        });
    }
    if (!c.dialogAsksItself) {
        // The question about the name the pack is written under.
        steps.push_back([&] {
            if (box && IsWindow(box)) return false;
            box = MessageBoxStarting(otherWide);
            if (!box) return false;
            asked = zentri_test::DialogDriver::MessageText(box);
            askedOverList = GetWindow(box, GW_OWNER) == g_dvrFileDialog;
            PostMessageA(box, WM_COMMAND, c.yes ? IDYES : IDNO, 0);
            return true;
        });
    }
    if (c.yes) {
        steps.push_back([&] {
            HWND said = MessageBoxStarting(L"Export");
            if (!said) return false;
            outcome = zentri_test::DialogDriver::MessageText(said);
            PostMessageA(said, WM_COMMAND, IDOK, 0);
            box = said;
            return true;
        });
    } else {
        // No: the save dialog again (a new one after the question about the
        // program's name, the same after its own), with the name; Cancel.
        steps.push_back([&] {
            if (box && IsWindow(box)) return false;
            HWND again = c.dialogAsksItself ? save : SaveDialog(title, save);
            if (!again || !IsWindow(again) || !IsWindowVisible(again)) return false;
            shownAgain = DialogDriver::FileNameShown(again);
            PostMessageA(again, WM_COMMAND, IDCANCEL, 0);
            box = again;
            return true;
        });
    }
    DWORD quietSince = 0;
    steps.push_back([&] {
        // Nothing more is said: the player is closed once no dialog of the
        // thread has shown for half a second.
        if (box && IsWindow(box)) return false;
        if (HWND shown = DialogWhere([&](HWND w) {
                return w != g_dvrFileDialog && (zentri_test::DialogDriver::Caption(w) == title ||
                                                !zentri_test::DialogDriver::MessageText(w).empty());
            })) {
            outcome = outcome.empty() ? zentri_test::DialogDriver::MessageText(shown) : outcome;
            PostMessageA(shown, WM_COMMAND, IDCANCEL, 0);
            quietSince = 0;
            return false;
        }
        if (!quietSince) quietSince = GetTickCount();
        if (GetTickCount() - quietSince < 500) return false;
        SendMessageA(g_dvrFrameWindow, WM_COMMAND, 907, 0);
        return true;
    });
    Watcher* watcher = nullptr;
    PackFromTheList(steps, &watcher);
    if (watcher) watcher->Stop();
    delete watcher;
    EXPECT_EQ(g_failure, "");

    if (c.typedExists || c.dialogAsksItself) EXPECT_TRUE(dialogAskedAboutTyped) << "the dialog did not ask";
    if (!c.dialogAsksItself) {
        EXPECT_EQ(asked, otherWide + L" already exists.\nDo you want to replace it?")
            << std::string(asked.begin(), asked.end());
        EXPECT_TRUE(askedOverList) << "not asked over the list";
    }
    if (c.typedExists) EXPECT_TRUE(zentri_test::ReadWholeFile(document) == documentBytes) << "report.pdf changed";
    if (c.yes) {
        EXPECT_EQ(outcome, L"Export succeeded.") << std::string(outcome.begin(), outcome.end());
        EXPECT_GT(SizeOfFile(other), SizeOfFile(recording_)) << "report.exe is not the pack";
    } else {
        EXPECT_EQ(outcome, L"") << "said after Cancel: " << std::string(outcome.begin(), outcome.end());
        EXPECT_TRUE(zentri_test::ReadWholeFile(other) == otherBytes) << "report.exe changed";
        EXPECT_NE(shownAgain.find(typedName), std::wstring::npos)
            << "the dialog did not show the name again: " << std::string(shownAgain.begin(), shownAgain.end());
    }
    std::vector<std::string> left = NamesIn(out_.path());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected =
        c.typedExists ? std::vector<std::string>{"report.exe", "report.pdf"} : std::vector<std::string>{"report.exe"};
    EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PackReplaceTest,
    ::testing::Values(ReplaceCase{"AnotherNameTypedNo", "report.pdf", false, false, false},
                      ReplaceCase{"AnotherNameTypedYes", "report.pdf", false, true, false},
                      ReplaceCase{"AnExistingNameConfirmedStillAsksNo", "report.pdf", true, false, false},
                      ReplaceCase{"TheProgramsNameTypedNo", "report.exe", false, false, true}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------ a pack's process killed

std::string BinFolder() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string bin = self;
    bin.erase(bin.find_last_of('\\'));
    return bin;
}

// The process id of a running program of the name started by parent, or 0.
DWORD ChildNamed(DWORD parent, const char* exe) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, exe) == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

std::string TempFolderPath() {
    char base[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof base, base);
    return n && n < sizeof base ? std::string(base) : std::string();
}

// The packs' work folders under the temporary folder that hold a file of
// this name.
std::vector<std::string> WorkFoldersWith(const std::string& name) {
    std::vector<std::string> folders;
    const std::string temp = TempFolderPath();
    for (const std::string& entry : NamesIn(temp.substr(0, temp.size() - 1)))
        if (entry.rfind("ZentriPack", 0) == 0 && zentri_test::FileExists(temp + entry + "\\" + name))
            folders.push_back(temp + entry);
    return folders;
}

// A pack made by another process (the helper packs as the player's export
// does), with its zip command running.
struct PackingProcess {
    PROCESS_INFORMATION pi{};
    HANDLE zip = nullptr;
    std::string work;
    ~PackingProcess() {
        if (pi.hProcess) {
            TerminateProcess(pi.hProcess, 9);
            WaitForSingleObject(pi.hProcess, 10000);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        if (zip) CloseHandle(zip);
    }
};

// Starts the helper packing recording into pack and waits (bounded) until
// its zip command runs and its work folder is there; "" or what failed.
std::string StartPacking(const std::string& recording, const std::string& pack, const std::string& folder,
                         const std::vector<std::string>& known, PackingProcess* out) {
    const std::string helper = BinFolder() + "\\pack_recipient_helper.exe";
    if (!zentri_test::StartProcess(helper.c_str(), "\"" + helper + "\" pack \"" + recording + "\" \"" + pack + "\"", 0,
                                   folder.c_str(), &out->pi))
        return "the helper did not start";
    const std::string name = recording.substr(recording.find_last_of('\\') + 1);
    for (int waited = 0; waited < 120000; waited += 50) {
        if (!out->zip) {
            if (const DWORD id = ChildNamed(out->pi.dwProcessId, "BRENVIKZIP.exe"))
                out->zip = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id);
        }
        // Compressing: the tool has been let run (it starts held, and runs
        // once it is in its job).
        BOOL inJob = FALSE;
        if (out->zip && (!IsProcessInJob(out->zip, nullptr, &inJob) || !inJob)) {
            Sleep(50);
            continue;
        }
        if (out->zip && out->work.empty()) {
            for (const std::string& f : WorkFoldersWith(name))
                if (std::find(known.begin(), known.end(), f) == known.end()) out->work = f;
        }
        if (out->zip && !out->work.empty()) return "";
        if (WaitForSingleObject(out->pi.hProcess, 0) == WAIT_OBJECT_0) return "the helper ended before its zip command ran";
        Sleep(50);
    }
    return "the helper's zip command did not run";
}

// A zip archive's directory (at the end of a self-extracting program) that
// lists the name.
bool ZipDirectoryLists(const std::string& program, const std::string& name) {
    const std::vector<unsigned char> bytes = zentri_test::ReadWholeFile(program);
    const size_t tail = bytes.size() > (4u << 20) ? bytes.size() - (4u << 20) : 0;
    const std::string end(bytes.begin() + static_cast<std::ptrdiff_t>(tail), bytes.end());
    const size_t record = end.rfind(std::string("PK\x05\x06", 4));
    const size_t central = end.find(std::string("PK\x01\x02", 4));
    return record != std::string::npos && central != std::string::npos && central < record &&
           end.find(name, central) < record;
}

// A drive of the tests' own on another filesystem than the temporary
// folder's (core/storage/test_drives.py): a pack put there is copied.
constexpr char kOtherDrive[] = "S:\\";

// The parts beside a file on the drive (its name, a serial, ".part").
std::vector<std::string> PartsOf(const std::string& folder, const std::string& name) {
    std::vector<std::string> parts;
    for (const std::string& entry : NamesIn(folder))
        if (entry.rfind(name + ".", 0) == 0 && entry.size() > 5 && entry.compare(entry.size() - 5, 5, ".part") == 0)
            parts.push_back(entry);
    return parts;
}

// A player's process killed while its finished pack is copied beside the
// chosen name on another drive: the good pack of that name stays byte for
// byte, and the part is gone once the next pack into that folder, made from
// the player's list, has run and said it succeeded.
TEST_F(PackProgressTest, APackKilledDuringItsLastCopyLeavesNoPartOnceTheNextPackRan) {
    ULARGE_INTEGER total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(kOtherDrive, nullptr, &total, nullptr))
        << "the tests' drive S: (test_drives.py) is not mapped";
    ASSERT_LE(total.QuadPart, 512ull << 20) << "S: is no drive of its own: test_drives.py mounts it when run as root";
    ASSERT_EQ(NamesIn("S:"), std::vector<std::string>{}) << "S: is not empty";
    const std::string good = std::string(kOtherDrive) + "gate pack.exe";
    const std::vector<uint8_t> earlier = PatternBytes(1 << 20, 17);
    ASSERT_TRUE(zentri_test::WriteWholeFile(good, earlier.data(), earlier.size()));

    // About 60 MB: the program is copied for a good part of a second.
    TempFolder data;
    const std::string big = data.File("202612162000Demo.Z360");
    ASSERT_TRUE(MakeNoiseRecording(big, 100, 401, "Demo"));
    {
        PackingProcess killed;
        ASSERT_EQ(StartPacking(big, good, data.path(), WorkFoldersWith("202612162000Demo.Z360"), &killed), "");
        std::vector<std::string> parts;
        for (int waited = 0; waited < 300000 && parts.empty(); waited += 5) {
            parts = PartsOf("S:", "gate pack.exe");
            if (parts.empty() && WaitForSingleObject(killed.pi.hProcess, 5) == WAIT_OBJECT_0) break;
        }
        ASSERT_TRUE(TerminateProcess(killed.pi.hProcess, 9));
        ASSERT_EQ(WaitForSingleObject(killed.pi.hProcess, 30000), WAIT_OBJECT_0);
        ASSERT_EQ(parts.size(), 1u) << "the pack was not seen copying its program to S:";
        ASSERT_EQ(PartsOf("S:", "gate pack.exe"), parts) << "killed after its program took the name";
    }
    EXPECT_TRUE(zentri_test::ReadWholeFile(good) == earlier) << "the good pack was changed";

    // The next pack into the folder, as the operator makes it.
    g_chosen = std::string(kOtherDrive) + "yard pack.exe";
    EXPECT_EQ(PackFromTheListAndReadOutcome().text, L"Export succeeded.");
    std::vector<std::string> left = NamesIn("S:");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"gate pack.exe", "yard pack.exe"})) << "the killed pack's part stays";
    EXPECT_TRUE(zentri_test::ReadWholeFile(good) == earlier) << "the good pack was changed";
    EXPECT_GT(SizeOfFile(g_chosen), SizeOfFile(recording_));
    for (const std::string& name : NamesIn("S:")) DeleteFileA((std::string(kOtherDrive) + name).c_str());
}

// The player's process killed while its pack compresses: its zip command
// ends with it; the next pack removes the work folder it left, and leaves
// the folder of a pack that runs meanwhile alone, which then completes.
TEST(RealPackEnd, AKilledPackLeavesNoToolAndTheNextPackClearsItsWork) {
    TempFolder data;
    std::vector<Bytes> pictures;
    for (int i = 0; i < 8; ++i) pictures.push_back(NoiseJpeg(640 + 4 * i, 480, 301 + i));
    CameraRecord record{};
    std::strcpy(record.location, "Kill");
    record.lensType = 1;
    record.sourceWidth = 640;
    record.sourceHeight = 480;
    // About 100 MB: its zip command runs for seconds.
    const std::string recording = data.File("202612162100Kill.Z360");
    ASSERT_TRUE(dvrtest::MakeHourFile(recording, 160, RecordTime{2026, 12, 3, 16, 21, 0, 0, 0}, record,
                                      [&](uint32_t n) {
                                          const Bytes& p = pictures[n % pictures.size()];
                                          return std::vector<uint8_t>(p.begin(), p.end());
                                      }));
    const std::string name = "202612162100Kill.Z360";
    const std::vector<std::string> before = WorkFoldersWith(name);

    // The first pack's process is killed while its zip command runs.
    std::string killedWork;
    {
        PackingProcess killed;
        ASSERT_EQ(StartPacking(recording, data.File("first.exe"), data.path(), before, &killed), "");
        killedWork = killed.work;
        ASSERT_TRUE(TerminateProcess(killed.pi.hProcess, 9));
        ASSERT_EQ(WaitForSingleObject(killed.pi.hProcess, 30000), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(killed.zip, 30000), WAIT_OBJECT_0) << "the zip command outlived its pack";
    }
    ASSERT_TRUE(zentri_test::FileExists(killedWork)) << "a killed pack leaves its work folder for the next one";
    EXPECT_FALSE(zentri_test::FileExists(data.File("first.exe")));

    // The next pack clears it.
    PackingProcess next;
    std::vector<std::string> known = before;
    known.push_back(killedWork);
    ASSERT_EQ(StartPacking(recording, data.File("second.exe"), data.path(), known, &next), "");
    EXPECT_FALSE(zentri_test::FileExists(killedWork)) << "the next pack left the killed pack's work folder";

    // A pack made here meanwhile leaves the running pack's folder alone.
    char savedModule[sizeof g_moduleFolder];
    std::memcpy(savedModule, g_moduleFolder, sizeof savedModule);
    lstrcpynA(g_moduleFolder, BinFolder().c_str(), sizeof g_moduleFolder);
    const std::string small = data.File("202612162200Yard.Z360");
    ASSERT_TRUE(dvrtest::MakeHourFile(small, 2, RecordTime{2026, 12, 3, 16, 22, 0, 0, 0}, record, [&](uint32_t n) {
        const Bytes& p = pictures[n];
        return std::vector<uint8_t>(p.begin(), p.end());
    }));
    lstrcpynA(g_packSourcePath, small.c_str(), sizeof g_packSourcePath);
    g_chosen = data.File("third.exe");
    SetPackFileChooser(ChooseForTest);
    const int third = PackDVRFile(nullptr);
    SetPackFileChooser(nullptr);
    std::memcpy(g_moduleFolder, savedModule, sizeof savedModule);
    EXPECT_EQ(third, 1);
    const bool stillPacking = WaitForSingleObject(next.pi.hProcess, 0) == WAIT_TIMEOUT;
    if (stillPacking) {
        EXPECT_TRUE(zentri_test::FileExists(next.work)) << "a running pack's work folder was removed";
    }
    std::printf("the second pack was %s when the third ended\n", stillPacking ? "still running" : "done");

    // The second pack completes: a whole program that carries the recording.
    ASSERT_EQ(WaitForSingleObject(next.pi.hProcess, 300000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(next.pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(ZipDirectoryLists(data.File("second.exe"), name));
    EXPECT_GT(SizeOfFile(data.File("second.exe")), SizeOfFile(recording) / 2);
    EXPECT_TRUE(ZipDirectoryLists(data.File("third.exe"), "202612162200Yard.Z360"));
    EXPECT_FALSE(zentri_test::FileExists(next.work));
    EXPECT_EQ(WorkFoldersWith(name), before);
}

}  // namespace
