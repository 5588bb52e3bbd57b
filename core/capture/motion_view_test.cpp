// Motion alarms on live views: real view windows on the loopback camera
// with their capture threads, motion recording on and the event library
// double in the program's folder. What the operator sees is read off the
// screen; what is recorded, off the view's hourly file.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/capture/camera_window_table.h"
#include "core/capture/motion_view_fixture.h"
#include "core/capture/view_capture_sink.h"
#include "core/capture/view_capture_test_support.h"
#include "core/startup/core_state.h"
#include "core/view/record_text.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/core_in_process.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/event_double_log.h"
#include "tests/support/recording_folder.h"
#include "tests/support/status_line_screen.h"
#include "tests/support/window_pixels.h"

namespace {

using zentri_test::DialogDriver;
using namespace capture_test;

constexpr char kLocation[] = "Dock door";

// The fewest bytes one of the camera's pictures 0 to 3 takes in a recording.
uint64_t SmallestPicture() {
    uint64_t smallest = UINT64_MAX;
    for (int i = 0; i < 4; ++i) {
        const uint64_t n = loopback::Picture(i).size();
        if (n < smallest) smallest = n;
    }
    return smallest;
}

class MotionViewTest : public MotionViewFixture {
protected:
    void SetUp() override {
        MotionViewFixture::SetUp();
        if (HasFatalFailure()) return;
        // The event library double in the program's folder, logging into it.
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, sizeof exe);
        *std::strrchr(exe, '\\') = '\0';
        ASSERT_TRUE(CopyFileA((std::string(exe) + "\\" + zentri_test::kEventDoubleLibrary).c_str(),
                              folder_.File(zentri_test::kEventDoubleLibrary).c_str(), FALSE));
        SetEnvironmentVariableA(zentri_test::kEventDoubleLogVariable, folder_.File("events.log").c_str());
    }
    void TearDown() override {
        MotionViewFixture::TearDown();
        SetEnvironmentVariableA(zentri_test::kEventDoubleLogVariable, nullptr);
        SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, nullptr);
    }

    // A view recording on motion, with the event library switched on (the
    // store names the same library, so the capture thread loads it).
    HWND MotionView(const loopback::Camera& camera, const char* function) {
        CameraRecord record = LoopbackRecord(41, kLocation, camera.port);
        record.motionRecording = 1;
        record.motionSensitivity = 15;
        record.eventOn = 1;
        SetFieldText(record.eventLibrary, zentri_test::kEventDoubleLibrary);
        SetFieldText(record.eventFunction, function);
        WriteStore({record});
        return LiveView(record);
    }

    // Bytes in the view's recordings so far (the recorder flushes every
    // frame).
    uint64_t RecordedBytes() const {
        uint64_t bytes = 0;
        for (const std::string& name : recordings_->Files(kLocation)) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (GetFileAttributesExA(recordings_->folder().File(name).c_str(), GetFileExInfoStandard, &data))
                bytes += (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        }
        return bytes;
    }

    // The view's picture on the screen, with the pixels under `cover`
    // (screen co-ordinates) left out.
    static std::vector<uint32_t> ScreenPicture(HWND window, const RECT& cover) {
        RECT r;
        GetWindowRect(window, &r);
        std::vector<uint32_t> pixels = zentri_test::ReadScreenPixels(r);
        const int width = r.right - r.left;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const POINT p{r.left + static_cast<int>(i % static_cast<size_t>(width)),
                          r.top + static_cast<int>(i / static_cast<size_t>(width))};
            if (PtInRect(&cover, p)) pixels[i] = 0;
        }
        return pixels;
    }
    static size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n;
    }

};

// Shift+Ctrl+click opens the "Event" dialog on the view. While it is open
// the camera keeps running: the view's picture keeps changing on the
// screen around the dialog, and the frames with motion keep going into the
// recording. Cancel puts the library back.
TEST_F(MotionViewTest, EventDialogLeavesTheCameraRunning) {
    const loopback::Camera camera = loopback::NewCamera("frames=0,1,2,3&fps=10");
    ASSERT_NE(camera.id, 0);
    HWND window = MotionView(camera, zentri_test::kEventDoubleFunction);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window) && RecordedBytes() > 0 && ViewOf(window)->eventModule; }))
        << "the camera is shown, recorded and its library loaded";

    const uint64_t picture = SmallestPicture();
    ASSERT_GT(picture, 1000u);
    bool opened = false;
    size_t changedPixels = 0;
    uint64_t bytesAtOpen = 0, bytesBeforeCancel = 0;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            opened = true;
            RECT cover;
            GetWindowRect(dialog, &cover);
            bytesAtOpen = RecordedBytes();
            const std::vector<uint32_t> first = ScreenPicture(window, cover);
            // Bounded: the pictures change ten times a second.
            for (int i = 0; i < 200 && (changedPixels < 2000 || RecordedBytes() < bytesAtOpen + 3 * picture); ++i) {
                Sleep(50);
                const size_t changed = Differing(first, ScreenPicture(window, cover));
                if (changed > changedPixels) changedPixels = changed;
            }
            bytesBeforeCancel = RecordedBytes();
            EXPECT_TRUE(IsWindow(dialog)) << "the dialog was open all along";
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, MAKELPARAM(20, 20));
    }
    ASSERT_TRUE(opened);
    EXPECT_GE(changedPixels, 2000u) << "the picture around the dialog kept changing";
    EXPECT_GE(bytesBeforeCancel, bytesAtOpen + 3 * picture) << "frames with motion were recorded meanwhile";
    EXPECT_TRUE(ViewOf(window)->eventModule) << "Cancel loads the library again";
    EXPECT_EQ(ViewOf(window)->busy, 0);
}

// A library that takes 500 ms a call on a camera sending 20 pictures a
// second: the view keeps showing and recording the camera's pictures, and
// its status line says that motion frames were dropped for the library.
TEST_F(MotionViewTest, SlowLibraryShowsTheFramesItDropped) {
    SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, "500");
    const loopback::Camera camera = loopback::NewCamera("frames=0,1,2,3&fps=20");
    ASSERT_NE(camera.id, 0);
    HWND window = MotionView(camera, zentri_test::kEventDoubleSlowFunction);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window) && ViewOf(window)->eventModule; }));
    const uint64_t picture = SmallestPicture();
    const loopback::CameraStats start = loopback::Stats(camera);
    const uint64_t bytesAtStart = RecordedBytes();
    const std::wstring prefix = L"Event Library Behind: ";
    bool shown = false;
    EXPECT_TRUE(PumpUntil([&] {
        PumpMessages(60);
        shown = shown || zentri_test::ReadStatusLine(window, kEventBacklogLine, prefix, g_interfaceFont).Shows();
        return shown && loopback::Stats(camera).parts > start.parts + 40;
    })) << "the dropped frames are counted on the view's status line";
    // 40 pictures take two seconds at the camera, in which the library
    // makes four calls. Most pictures have motion, and the recording keeps
    // up with the camera: waiting for the library it would have had four.
    const uint64_t recorded = RecordedBytes() - bytesAtStart;
    EXPECT_GE(recorded, 20 * picture) << "the recording kept the camera's rate";
    DestroyWindow(window);
    const auto calls = zentri_test::ParseEventDoubleLog(zentri_test::ReadWholeFile(folder_.File("events.log")));
    for (const auto& call : calls) EXPECT_EQ(call.entry.overlapping, 0);
}

}  // namespace
