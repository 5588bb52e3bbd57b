// A pack of a large recording made from the player's "DVRFile" list, as
// the operator makes it, with the real zip command and makesfx, judged on
// the screen: while the pack is made its progress is shown over the list,
// takes the keyboard and moves; the player keeps answering and playing;
// afterwards the outcome is said over the list, and the list is back in
// front. Cancelled, the pack leaves nothing where it was to go.
#include <winsock2.h>  // before windows.h, as the view context needs it
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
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
#include "core/storage/packs.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/picture_test_support.h"
#include "tests/support/core_in_process.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/on_screen.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_pixels.h"

namespace {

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

// A message box of the thread with this text, or null.
struct BoxSearch {
    std::wstring text;
    HWND found;
};
BOOL CALLBACK FindBox(HWND w, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    if (IsWindowVisible(w) && zentri_test::ClassOf(w) == "#32770" &&
        zentri_test::DialogDriver::MessageText(w) == search->text) {
        search->found = w;
        return FALSE;
    }
    return TRUE;
}
HWND MessageBoxWith(const std::wstring& text) {
    BoxSearch search{text, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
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

// Watches, from a thread of its own, while the pack is made: the player
// window must answer a message sent to it within a second, its picture on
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
                          SendMessageTimeoutA(player, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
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

}  // namespace
