// A live view of the loopback camera whose hour's recording file and every
// other name of that hour are held by other programs: the view says so on
// its status line, the picture goes on, nothing is written; once they are
// let go, recording comes back within seconds in the hour's own file and
// the text goes.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/capture/view_capture_test_support.h"
#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/view_window.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/core_in_process.h"
#include "tests/support/on_screen.h"
#include "tests/support/recording_folder.h"
#include "tests/support/status_line_screen.h"

namespace {

using namespace capture_test;

// Every name the recorder may give an hour's file of a position ("<hour>
// <position>.Z360" and "..alt2" to "..alt99"), opened by the test without
// sharing until it lets go.
class HeldNames {
public:
    void HoldHour(const std::string& folder, const SYSTEMTIME& t, const char* position) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d00", t.wYear, t.wMonth, t.wDay, t.wHour);
        const std::string base = folder + "\\" + stamp + position;
        Hold(base + ".Z360");
        for (int n = 2; n <= kDVRMaxAltFiles; ++n) Hold(base + "..alt" + std::to_string(n) + ".Z360");
    }
    size_t count() const { return handles_.size(); }
    const std::vector<std::string>& paths() const { return paths_; }
    void LetGo() {
        for (HANDLE h : handles_) CloseHandle(h);
        handles_.clear();
    }
    ~HeldNames() { LetGo(); }

private:
    void Hold(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        handles_.push_back(h);
        paths_.push_back(path);
    }
    std::vector<HANDLE> handles_;
    std::vector<std::string> paths_;
};

int64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class HeldRecordingTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        // The core's start-up scanned the drives with the settings' own
        // network storage: the recordings go into the test's folder again.
        SetDVRNetworkStorage(1, (recordings_.folder().path() + "\\").c_str());
        ScanDVRDrives();
        parent_ = MakeHost(40, 40, 700, 560);
    }

    HWND parent_ = nullptr;
    zentri_test::RecordingFolder recordings_;
};

TEST_F(HeldRecordingTest, EveryNameOfTheHourHeldThenLetGoRecordingResumesWithinSeconds) {
    // The names of this hour and of the next, in case the hour turns while
    // the test runs.
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    ULARGE_INTEGER later;
    later.LowPart = ft.dwLowDateTime;
    later.HighPart = ft.dwHighDateTime;
    later.QuadPart += 3600ull * 10000000ull;
    ft.dwLowDateTime = later.LowPart;
    ft.dwHighDateTime = later.HighPart;
    SYSTEMTIME next;
    FileTimeToSystemTime(&ft, &next);
    HeldNames held;
    held.HoldHour(recordings_.folder().path(), now, "Yard");
    held.HoldHour(recordings_.folder().path(), next, "Yard");
    ASSERT_EQ(held.count(), 2u * kDVRMaxAltFiles);

    const loopback::Camera camera = loopback::NewCamera("");
    ASSERT_NE(camera.id, 0);
    const CameraRecord record = LoopbackRecord(6, "Yard", camera.port);
    HWND window = Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 640, 480,
                                       parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle,
                                       const_cast<CameraRecord*>(&record)));
    ASSERT_TRUE(window);
    const std::wstring text = LoadResString(kDVRTextCannotCreate);
    ASSERT_FALSE(text.empty());
    auto shows = [&] {
        return zentri_test::StatusLineShows(window, 0, text, g_interfaceFont, [](int ms) { PumpMessages(ms); });
    };
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window) && shows(); })) << "the failure is shown";
    // While they are held the picture goes on and nothing is written.
    const int partsBefore = loopback::Stats(camera).parts;
    PumpMessages(1500);
    EXPECT_GT(loopback::Stats(camera).parts, partsBefore + 3) << "the live picture went on";
    EXPECT_TRUE(shows());
    for (const std::string& path : held.paths()) ASSERT_EQ(SizeOf(path), 0) << path;
    EXPECT_TRUE(recordings_.Frames("Yard").empty());

    held.LetGo();
    const DWORD letGo = GetTickCount();
    EXPECT_TRUE(PumpUntil([&] { return recordings_.Frames("Yard").size() >= 3; }))
        << "recording did not come back into the hour's own file";
    const DWORD resumedAfter = GetTickCount() - letGo;
    EXPECT_LT(resumedAfter, 10000u) << "recording came back only after " << resumedAfter << " ms";
    EXPECT_TRUE(PumpUntil([&] { return !shows(); })) << "the text stayed";
    DestroyWindow(window);
    // The frames recorded are the camera's pictures, whole.
    for (const std::vector<uint8_t>& frame : recordings_.Frames("Yard")) {
        ASSERT_GE(frame.size(), 4u);
        EXPECT_EQ(frame[0], 0xFF);
        EXPECT_EQ(frame[1], 0xD8);
    }
}

}  // namespace
