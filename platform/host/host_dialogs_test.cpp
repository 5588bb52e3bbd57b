// Dialogs on a view of the shipped host while something would take the view
// from under them: a reload posted to the view and a layout posted to the
// host wait for the lens correction and then come with the operator's
// record, in the operator's view mode; a host that replaces its frame
// meanwhile ends the correction, which says so; the end of the Windows
// session with the privacy mask editor open stores what the editor's
// Cancel stores. Judged on the screen and on the disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_cameras_fixture.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/bin_file.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_pixels.h"

namespace {

using zentri_test::DialogDriver;
using zentri_test::HostCamerasTest;

constexpr char kMaskZoneClass[] = "Halvornik MaskZome";
// The host's own message that opens its frame again (lParam the layout), as
// it does once the camera list has changed.
constexpr UINT kHostReopen = WM_APP + 1;

class HostDialogTest : public HostCamerasTest {
protected:
    // View 0 shows a fisheye of its camera (the test card, dewarped).
    void LaunchFisheye(int caller, int layout) {
        CameraRecord& r = records_[0];
        r.lensType = 2;
        r.viewMode360 = 0;
        r.centerX = r.sourceWidth / 2;
        r.centerY = r.sourceHeight / 2;
        r.outerRadius = r.sourceHeight / 2 - 10;
        r.fovHalf = 90;
        ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), records_));
        Launch(caller, layout);
    }

    bool Command(HWND window, WPARAM command) {
        DWORD_PTR answer = 0;
        return SendMessageTimeoutA(window, WM_COMMAND, command, 0, SMTO_ABORTIFHUNG, 10000, &answer) != 0;
    }

    static bool Closed(HWND window, int timeoutMs = 10000) {
        for (int waited = 0; waited < timeoutMs && IsWindow(window) && IsWindowVisible(window); waited += 50) Sleep(50);
        return !IsWindow(window) || !IsWindowVisible(window);
    }

    // What the screen shows of view 0 once its picture has settled.
    std::vector<uint32_t> ViewOnScreen() {
        Sleep(1500);
        RECT r{};
        GetWindowRect(view_, &r);
        return zentri_test::ReadScreenPixels(r);
    }

    // Ends the host through the core's exit and reads view 0's stored record.
    CameraRecord ExitAndRead() {
        PostMessageA(view_, WM_COMMAND, 907, 0);
        EXPECT_EQ(WaitForSingleObject(process_.hProcess, 20000), WAIT_OBJECT_0) << "the exit";
        CameraRecord saved{};
        const auto store = zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile));
        if (store.size() >= sizeof saved) std::memcpy(&saved, store.data(), sizeof saved);
        return saved;
    }

    // The language library's text, as the host shows it.
    std::wstring Text(int id) const {
        HMODULE language = LoadLibraryExA(folder_.File("Zentri360_003906.r").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        wchar_t buffer[512] = L"";
        if (language) LoadStringW(language, id, buffer, 512);
        if (language) FreeLibrary(language);
        return buffer;
    }
};

// The mean difference of two pictures of the same size, per channel.
double Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
    return sum / (3.0 * static_cast<double>(a.size()));
}

class HostReloadTest : public HostDialogTest, public ::testing::WithParamInterface<bool> {};

// Two views, view 0's fisheye in "Panorama and 2 sub-views" (mode 4); its
// correction shows it in mode 1. A reload posted to view 0 while the
// correction is open waits for it: after Cancel the view shows mode 4 again
// (the screen shows what it showed in mode 4, not what mode 1 shows), after
// OK it keeps the correction too, and the exit stores mode 4.
TEST_P(HostReloadTest, AReloadDuringTheCorrectionKeepsTheOperatorsMode) {
    const bool accept = GetParam();
    LaunchFisheye(0, 2);
    ASSERT_TRUE(Command(view_, Z360_ID_VIEW_4PTZ));
    const std::vector<uint32_t> modeOne = ViewOnScreen();
    ASSERT_TRUE(Command(view_, Z360_ID_VIEW_PANO_2PTZ));
    const std::vector<uint32_t> modeFour = ViewOnScreen();
    ASSERT_GT(Difference(modeOne, modeFour), 8.0) << "the two modes look alike: nothing to tell apart";

    const Correction c = OpenCorrection();
    ASSERT_TRUE(c.host && c.parameters) << "the lens correction and its parameters";
    PostMessageA(view_, WM_COMMAND, Z360_ID_REFRESH, 0);
    Sleep(1000);
    ASSERT_TRUE(IsWindow(c.host) && IsWindowVisible(c.host)) << "the correction stays open";
    if (accept) SendMessageTimeoutA(GetDlgItem(c.parameters, Z360_IDC_FLIP_V), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 10000,
                                    nullptr);
    PostMessageA(c.parameters, WM_COMMAND, accept ? IDOK : IDCANCEL, 0);
    ASSERT_TRUE(Closed(c.host)) << "the correction closed";
    ASSERT_TRUE(Running());
    if (!accept) {
        const std::vector<uint32_t> after = ViewOnScreen();
        EXPECT_LT(Difference(after, modeFour), Difference(after, modeOne))
            << "view 0 shows the correction's mode, not the operator's";
    }
    EXPECT_TRUE(RecordingGrows()) << "the cameras run again";
    const CameraRecord saved = ExitAndRead();
    EXPECT_EQ(saved.viewMode360, 4) << "the stored view mode";
    EXPECT_EQ(saved.flipV, accept ? 1 : 0) << "the stored correction";
}

INSTANTIATE_TEST_SUITE_P(Answers, HostReloadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Ok" : "Cancel"; });

// A layout posted to the host's window while the correction is open: the
// frame and the correction stay; once OK closes the correction the frame of
// four views comes, its view 0 with the corrected record in mode 4.
TEST_F(HostDialogTest, ALayoutPostedDuringTheCorrectionComesAfterIt) {
    LaunchFisheye(0, 2);
    ASSERT_TRUE(Command(view_, Z360_ID_VIEW_PANO_2PTZ));
    const Correction c = OpenCorrection();
    ASSERT_TRUE(c.host && c.parameters);
    PostMessageA(host_, WM_COMMAND, Z360_ID_LAYOUT_4, 0);
    Sleep(1500);
    EXPECT_TRUE(IsWindow(frame_)) << "the frame went under the open correction";
    EXPECT_TRUE(IsWindow(c.host) && IsWindowVisible(c.host)) << "the correction went";
    SendMessageTimeoutA(GetDlgItem(c.parameters, Z360_IDC_FLIP_V), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    PostMessageA(c.parameters, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(Closed(c.host));
    HWND four = nullptr;
    for (int waited = 0; waited < 30000 && !four; waited += 100) {
        HWND frame = zentri_test::TopLevelOf(process_.dwProcessId, zentri_test::kFrameClass);
        int views = 0;
        for (HWND child = frame ? GetWindow(frame, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
            views += zentri_test::ClassOf(child) == zentri_test::kViewClass;
        if (frame && frame != frame_ && views == 4) four = frame;
        if (!four) Sleep(100);
    }
    ASSERT_TRUE(four) << "the layout asked for never came";
    frame_ = four;
    view_ = zentri_test::ViewZeroOf(four);
    ASSERT_TRUE(view_);
    shown_ = 2;
    EXPECT_TRUE(RecordingGrows()) << "recording in the new frame";
    const CameraRecord saved = ExitAndRead();
    EXPECT_EQ(saved.viewMode360, 4);
    EXPECT_EQ(saved.flipV, 1) << "the correction accepted before the layout";
}

class HostReplacedFrameTest : public HostDialogTest, public ::testing::WithParamInterface<int> {};

// The host opens its frame anew while the correction is open (as after a
// changed camera list): the correction ends as its Cancel would and says
// that it was not kept, over the screen; the host and its new views go on.
TEST_P(HostReplacedFrameTest, TheCorrectionEndsAndSaysSo) {
    const int caller = GetParam();
    LaunchFisheye(caller, 1);
    const Correction c = OpenCorrection();
    ASSERT_TRUE(c.host && c.parameters);
    PostMessageA(host_, kHostReopen, 0, 1);
    HWND box = nullptr;
    for (int waited = 0; waited < 15000 && !box; waited += 100) {
        for (HWND w : zentri_test::VisibleDialogsOf(process_.dwProcessId))
            if (w != c.host && w != c.parameters && DialogDriver::MessageText(w) == Text(Z360_IDS_CORRECTION_VIEW_GONE))
                box = w;
        if (!box) Sleep(100);
    }
    ASSERT_TRUE(box) << "nothing said that the correction was not kept";
    EXPECT_EQ(zentri_test::OperatorMeets(box, false), "");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(Closed(box));
    EXPECT_FALSE(IsWindow(c.host) && IsWindowVisible(c.host)) << "the correction stayed open";
    ASSERT_TRUE(Running()) << "the host ended";
    HWND frame = caller == 1 ? host_ : zentri_test::TopLevelOf(process_.dwProcessId, zentri_test::kFrameClass);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(IsWindowVisible(frame)) << "the host's window came back";
    view_ = zentri_test::ViewZeroOf(frame);
    ASSERT_TRUE(view_) << "the new view";
    EXPECT_TRUE(RecordingGrows()) << "the new view records";
}

INSTANTIATE_TEST_SUITE_P(Callers, HostReplacedFrameTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "Caller" + std::to_string(info.param); });

// The privacy mask editor is open over the whole screen when the host opens
// its frame anew: the editor of the view that went closes with it rather
// than stay over the new frame.
TEST_F(HostDialogTest, AnEditorOfAViewThatGoesClosesWithIt) {
    Launch(0, 1);
    PostMessageA(view_, WM_COMMAND, Z360_ID_MASK_ZONES, 0);
    HWND editor = zentri_test::WaitForTopLevel(process_.dwProcessId, kMaskZoneClass, 15000);
    ASSERT_TRUE(editor) << "the editor";
    PostMessageA(host_, kHostReopen, 0, 1);
    EXPECT_TRUE(Closed(editor, 15000)) << "the editor stayed over the new frame";
    ASSERT_TRUE(Running());
    HWND frame = zentri_test::WaitForTopLevel(process_.dwProcessId, zentri_test::kFrameClass, 15000, frame_);
    ASSERT_TRUE(frame) << "the new frame";
    EXPECT_TRUE(IsWindowVisible(frame));
}

// The privacy mask editor open on view 0 with a zone drawn: how the
// session's end, or Cancel and then the exit, leave the camera's record.
class HostMaskZoneSessionTest : public HostDialogTest {
protected:
    HWND OpenEditorAndDraw() {
        PostMessageA(view_, WM_COMMAND, Z360_ID_MASK_ZONES, 0);
        HWND editor = zentri_test::WaitForTopLevel(process_.dwProcessId, kMaskZoneClass, 15000);
        if (!editor) return nullptr;
        RECT r{};
        GetClientRect(editor, &r);
        DWORD_PTR answer = 0;
        const auto mouse = [&](UINT message, WPARAM keys, int x, int y) {
            SendMessageTimeoutA(editor, message, keys, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 10000, &answer);
        };
        mouse(WM_LBUTTONDOWN, MK_LBUTTON, r.right / 8, r.bottom / 8);
        mouse(WM_MOUSEMOVE, MK_LBUTTON, r.right / 3, r.bottom / 4);
        mouse(WM_LBUTTONUP, 0, r.right / 3, r.bottom / 4);
        return editor;
    }

    CameraRecord Stored() const {
        CameraRecord saved{};
        const auto store = zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile));
        if (store.size() >= sizeof saved) std::memcpy(&saved, store.data(), sizeof saved);
        return saved;
    }
};

// Cancel, then the exit: what the editor's close keeps. The session's end
// with the editor open stores the same, asking nothing.
TEST_F(HostMaskZoneSessionTest, TheSessionsEndStoresWhatTheEditorsCancelStores) {
    Launch(0, 1);
    ASSERT_TRUE(OpenEditorAndDraw()) << "the editor";
    HWND options = zentri_test::WaitForDialogOf(process_.dwProcessId);
    ASSERT_TRUE(options) << "the editor's options";
    PostMessageA(options, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(Closed(options));
    const CameraRecord cancelled = ExitAndRead();
    int cells = 0;
    for (uint8_t byte : cancelled.maskCells) cells += byte != 0;
    ASSERT_GT(cells, 0) << "Cancel keeps the zone drawn";

    // Again from the camera list as it was, ended by the session.
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = {};
    view_ = frame_ = host_ = nullptr;
    ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File(kCameraStoreFile), store_.data(), store_.size()));
    Launch(0, 1);
    ASSERT_TRUE(OpenEditorAndDraw());
    ASSERT_TRUE(zentri_test::WaitForDialogOf(process_.dwProcessId));
    const std::vector<HWND> windows = zentri_test::TopLevelWindowsOf(process_.dwProcessId);
    DWORD_PTR answer = 0;
    for (HWND w : windows) {
        EXPECT_TRUE(SendMessageTimeoutA(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer));
        EXPECT_NE(answer, 0u);
    }
    for (HWND w : windows) {
        if (!Running()) break;
        SendMessageTimeoutA(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 20000, &answer);
    }
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 15000), WAIT_OBJECT_0) << "the session's end ends the host";
    const CameraRecord ended = Stored();
    EXPECT_EQ(std::memcmp(ended.maskCells, cancelled.maskCells, sizeof ended.maskCells), 0)
        << "the zones drawn were not stored";
    EXPECT_EQ(ended.maskZoneFlags, cancelled.maskZoneFlags);
}

}  // namespace
