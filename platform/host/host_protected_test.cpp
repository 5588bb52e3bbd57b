// "Protected" in the shipped host with the core, recording live cameras:
// every command that stops recording, changes the camera list or drops the
// views, from every menu that reaches it (the view's context menu, the
// frame's menu, the host's own menu and its close button) and every message
// posted from outside (a close, a layout), asks for the root password
// first. Cancelled, the recording keeps growing, "Config.ure"
// keeps every byte and the host, its frame and its view stay; with
// "Protected" off the commands run at once. The end of the Windows session
// asks nothing, even under "Protected", and leaves on the disk what the
// exit saves.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/view/camera_store.h"
#include "core/view/root_password.h"
#include "resources/zentri360/zentri360_ids.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"
#include "platform/host/host_cameras_fixture.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/host_program.h"
#include "tests/support/operator_window.h"
#include "tests/support/recording_file.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/start_process.h"

namespace {

using zentri_test::HostCamerasTest;
using zentri_test::TopLevelWindowsOf;
using zentri_test::kPassword;
using zentri_test::kFrameClass;
using zentri_test::kHostClass;
using zentri_test::kViewClass;
using zentri_test::TopLevelOf;
using zentri_test::ViewZeroOf;
using zentri_test::IsPasswordPrompt;
using HostProtectedTest = HostCamerasTest;

struct Entry {
    const char* name;
    int target;  // 0 the view, 1 the frame, 2 the host's window
    UINT message;
    WPARAM wParam;
};

class HostProtectedCallerTest : public HostProtectedTest, public ::testing::WithParamInterface<int> {};

// Every way in, cancelled at the prompt.
TEST_P(HostProtectedCallerTest, CancelledPromptsLeaveTheRecordingTheListAndTheHost) {
    zentri_test::SetKey("DVR", "Protected", "1");
    const int caller = GetParam();
    Launch(caller, caller == 1 ? 1 : 2);
    const std::vector<Entry> common = {
        {"the view's Pause", 0, WM_COMMAND, Z360_ID_PAUSE},
        {"the view's Pause All", 0, WM_COMMAND, Z360_ID_PAUSE_ALL},
        {"the view's layout", 0, WM_COMMAND, Z360_ID_LAYOUT_4},
        {"the view's full screen", 0, WM_COMMAND, 2210},
        {"the view's Camera List", 0, WM_COMMAND, Z360_ID_CAMERA_LIST},
        {"the view's New Camera", 0, WM_COMMAND, Z360_ID_NEW_CAMERA},
        {"the host menu's Camera List", 2, WM_COMMAND, Z360_ID_CAMERA_LIST},
        {"the host menu's New Camera", 2, WM_COMMAND, Z360_ID_NEW_CAMERA},
        // The commands the core sends its host as it ends, posted by
        // another program.
        {"the host's exit command", 2, WM_COMMAND, 999},
        {"the host's stop command", 2, WM_COMMAND, 1004},
    };
    // With a frame (every caller id but 1): its menu and close button.
    // Caller id 1: the host's window holds the view, its close and its
    // layouts drop it.
    // Messages posted to the frame or the host's window from outside (a
    // task list's "End task", another program) ask as the menus do.
    const std::vector<Entry> ofCaller =
        caller != 1 ? std::vector<Entry>{{"the frame menu's Pause", 1, WM_COMMAND, Z360_ID_PAUSE},
                                         {"the frame menu's Camera List", 1, WM_COMMAND, Z360_ID_CAMERA_LIST},
                                         {"the frame menu's New Camera", 1, WM_COMMAND, Z360_ID_NEW_CAMERA},
                                         {"the frame's layout", 1, WM_COMMAND, Z360_ID_LAYOUT_9},
                                         {"the frame's close button", 1, WM_SYSCOMMAND, SC_CLOSE},
                                         {"the frame's close message", 1, WM_CLOSE, 0},
                                         {"the host's close message", 2, WM_CLOSE, 0},
                                         {"the host's one-view layout", 2, WM_COMMAND, Z360_ID_LAYOUT_1},
                                         {"the host's two-view layout", 2, WM_COMMAND, Z360_ID_LAYOUT_2},
                                         {"the host's twelve-view layout", 2, WM_COMMAND, Z360_ID_LAYOUT_12},
                                         {"the host's full screen", 2, WM_COMMAND, 2210}}
                    : std::vector<Entry>{{"the host's close button", 2, WM_SYSCOMMAND, SC_CLOSE},
                                         {"the host's close message", 2, WM_CLOSE, 0},
                                         {"the host's layout", 2, WM_COMMAND, Z360_ID_LAYOUT_9},
                                         {"the host's one-view layout", 2, WM_COMMAND, Z360_ID_LAYOUT_1}};
    std::vector<Entry> entries = common;
    entries.insert(entries.end(), ofCaller.begin(), ofCaller.end());
    // Caller id 0's host is hidden and disabled behind the frame; any other
    // host's window stays beside it, its close button within reach.
    if (caller != 0 && caller != 1) entries.push_back({"the host's close button", 2, WM_SYSCOMMAND, SC_CLOSE});
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const HWND target = e.target == 0 ? view_ : e.target == 1 ? frame_ : host_;
        EXPECT_EQ(AnswerPrompt(target, e.message, e.wParam, nullptr), "");
        ASSERT_TRUE(Running()) << "the host ended";
        ASSERT_TRUE(IsWindow(view_) && IsWindowVisible(view_)) << "the view was dropped";
        EXPECT_TRUE(IsWindow(frame_));
        EXPECT_TRUE(StoreUnchanged()) << "Config.ure changed";
        EXPECT_TRUE(RecordingGrows()) << "the recording stopped";
    }
}

INSTANTIATE_TEST_SUITE_P(Callers, HostProtectedCallerTest, ::testing::Values(0, 1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "Caller" + std::to_string(info.param); });

// Given the password, the camera list opens (Cancel keeps the list) and a
// pause stops the recording.
TEST_F(HostProtectedTest, GivenPasswordTheCommandsRun) {
    zentri_test::SetKey("DVR", "Protected", "1");
    Launch(0, 1);
    EXPECT_EQ(AnswerPrompt(view_, WM_COMMAND, Z360_ID_CAMERA_LIST, kPassword), "");
    HWND list = zentri_test::WaitForDialogOf(process_.dwProcessId);
    ASSERT_TRUE(list) << "the camera list";
    EXPECT_TRUE(GetDlgItem(list, ZCFG_IDC_CAMERA_LIST));
    PostMessageA(list, WM_COMMAND, IDCANCEL, 0);
    for (int waited = 0; waited < 10000 && IsWindow(list); waited += 50) Sleep(50);
    EXPECT_TRUE(StoreUnchanged());
    EXPECT_EQ(AnswerPrompt(view_, WM_COMMAND, Z360_ID_PAUSE, kPassword), "");
    Sleep(1500);  // what the recorder held when the pause came
    EXPECT_FALSE(RecordingGrows(3000)) << "paused";
    PostMessageA(view_, WM_COMMAND, Z360_ID_RESTART, 0);
    EXPECT_TRUE(RecordingGrows()) << "resumed without a question";
}

// Without "Protected" nothing asks: the camera list opens at once, a pause
// stops the recording, the host's close ends it.
TEST_F(HostProtectedTest, WithoutProtectedNothingAsks) {
    zentri_test::SetKey("DVR", "Protected", "0");
    Launch(1, 1);
    PostMessageA(host_, WM_COMMAND, Z360_ID_CAMERA_LIST, 0);
    HWND list = zentri_test::WaitForDialogOf(process_.dwProcessId);
    ASSERT_TRUE(list);
    EXPECT_FALSE(IsPasswordPrompt(list));
    EXPECT_TRUE(GetDlgItem(list, ZCFG_IDC_CAMERA_LIST)) << "the camera list at once";
    PostMessageA(list, WM_COMMAND, IDCANCEL, 0);
    for (int waited = 0; waited < 10000 && IsWindow(list); waited += 50) Sleep(50);
    EXPECT_TRUE(StoreUnchanged());
    PostMessageA(view_, WM_COMMAND, Z360_ID_PAUSE, 0);
    EXPECT_FALSE(zentri_test::WaitForDialogOf(process_.dwProcessId, nullptr, 800));
    Sleep(1500);
    EXPECT_FALSE(RecordingGrows(3000)) << "paused";
    PostMessageA(host_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 15000), WAIT_OBJECT_0) << "the host ends at once";
}

// Without "Protected" the same messages act at once, as they always did: a
// layout posted to the host's window opens a frame of that layout, a close
// message to the frame ends its views and shows the host again, and a close
// message to the host ends it.
TEST_F(HostProtectedTest, WithoutProtectedPostedLayoutsAndClosesActAtOnce) {
    zentri_test::SetKey("DVR", "Protected", "0");
    Launch(0, 2);
    PostMessageA(host_, WM_COMMAND, Z360_ID_LAYOUT_4, 0);
    HWND four = nullptr;
    for (int waited = 0; waited < 30000 && !four; waited += 100) {
        HWND frame = TopLevelOf(process_.dwProcessId, kFrameClass);
        int views = 0;
        for (HWND c = frame ? GetWindow(frame, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
            views += zentri_test::ClassOf(c) == kViewClass;
        if (frame && frame != frame_ && views == 4) four = frame;
        if (!four) Sleep(100);
    }
    ASSERT_TRUE(four) << "a frame of four views";
    EXPECT_FALSE(zentri_test::WaitForDialogOf(process_.dwProcessId, nullptr, 800)) << "nothing asked";
    view_ = ViewZeroOf(four);
    EXPECT_TRUE(RecordingGrows()) << "recording in the new frame";
    PostMessageA(four, WM_CLOSE, 0, 0);
    for (int waited = 0; waited < 15000 && IsWindow(four); waited += 100) Sleep(100);
    EXPECT_FALSE(IsWindow(four)) << "the frame closed";
    EXPECT_TRUE(Running());
    Sleep(1500);  // what the recorder held when the views stopped
    EXPECT_TRUE(NoRecordingGrows(3000)) << "its views stopped";
    PostMessageA(host_, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 15000), WAIT_OBJECT_0) << "the host ends at once";
}

// Without "Protected" an exit command posted to the host by another program
// ends it through the core's own exit, at once.
TEST_F(HostProtectedTest, WithoutProtectedAPostedExitCommandEndsTheHost) {
    zentri_test::SetKey("DVR", "Protected", "0");
    Launch(0, 1);
    PostMessageA(host_, WM_COMMAND, 999, 2);
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 15000), WAIT_OBJECT_0) << "the host ends at once";
}

// A host beside its frame (caller id 4) closes through the frame, without
// a question while "Protected" is off: the process ends as the core's exit
// ends it.
TEST_F(HostProtectedTest, AHostBesideItsFrameClosesThroughTheFrame) {
    zentri_test::SetKey("DVR", "Protected", "0");
    Launch(4, 1);
    PostMessageA(host_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 15000), WAIT_OBJECT_0) << "the host ends at once";
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 1u) << "through the core's exit";
}

}  // namespace

namespace {

// How the session manager ends the session for one caller id and layout.
struct SessionCase {
    const char* name;
    int caller;
    int layout;
    bool protectedOn;
    UINT reason;  // ENDSESSION_LOGOFF, or 0 for a shut-down
    // View 0 (a fisheye) in a view mode of the operator's, under its lens
    // correction, which shows it in a mode of its own, when the session ends.
    bool aligning = false;
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class HostSessionEndTest : public HostProtectedTest, public ::testing::WithParamInterface<SessionCase> {};

// The session ends as the session manager ends it: every top-level window
// of the host's process is asked WM_QUERYENDSESSION, then told
// WM_ENDSESSION with TRUE. Each answers yes at once and nothing asks, not
// even under "Protected"; the process ends as the exit command ends it, and
// what the exit saves is on the disk: the frame's placement, the display
// switch and the camera's recording mode the operator changed, and every
// recording whole up to the session's end.
TEST_P(HostSessionEndTest, EndsAsTheExitDoesWithoutAsking) {
    const SessionCase& c = GetParam();
    const char* section = c.caller == 1 ? "PCCTV" : c.caller == 4 ? "SCCTV" : "CCTV";
    zentri_test::SetKey("DVR", "Protected", c.protectedOn ? "1" : "0");
    zentri_test::SetKey("Panorama", "WinPos", "30 , 40 , 900 , 500 , 0");
    zentri_test::SetKey(section, "ShowLocation", "1");
    if (c.aligning) {
        records_[0].lensType = 2;
        records_[0].viewMode360 = 0;
        ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), records_));
    }
    Launch(c.caller, c.layout);
    const bool ownFrame = c.layout == 1 && frame_ != host_;

    // What the operator changed since the start, which only the exit
    // writes: the frame moved, the camera's name hidden, and (where nothing
    // asks for it) view 0's camera recorded on motion only.
    DWORD_PTR answer = 0;
    if (ownFrame) ASSERT_TRUE(SetWindowPos(frame_, nullptr, 70, 80, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(SendMessageTimeoutA(view_, WM_COMMAND, Z360_ID_SHOW_LOCATION, 0, SMTO_ABORTIFHUNG, 10000, &answer));
    if (!c.protectedOn)
        ASSERT_TRUE(
            SendMessageTimeoutA(view_, WM_COMMAND, Z360_ID_RECORD_ON_MOTION, 0, SMTO_ABORTIFHUNG, 10000, &answer));
    ASSERT_TRUE(RecordingGrows()) << "recording before the session ends";
    // The correction holds every view while it is open: the recordings
    // stop growing when it opens.
    ULONGLONG recordedUntil = 0;
    if (c.aligning) {
        ASSERT_TRUE(
            SendMessageTimeoutA(view_, WM_COMMAND, Z360_ID_VIEW_PANO_2PTZ, 0, SMTO_ABORTIFHUNG, 10000, &answer));
        recordedUntil = zentri_test::NowLocalMs();
        const Correction opened = OpenCorrection();
        ASSERT_TRUE(opened.host && opened.parameters) << "the lens correction and its parameters";
    }

    const std::vector<HWND> windows = TopLevelWindowsOf(process_.dwProcessId);
    ASSERT_FALSE(windows.empty());
    const std::vector<HWND> openBefore = zentri_test::VisibleDialogsOf(process_.dwProcessId);
    for (HWND w : windows) {
        SCOPED_TRACE(zentri_test::ClassOf(w));
        answer = 0;
        EXPECT_TRUE(SendMessageTimeoutA(w, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(c.reason), SMTO_ABORTIFHUNG,
                                        5000, &answer))
            << "answered at once";
        EXPECT_NE(answer, 0u) << "the session may end";
    }
    for (int waited = 0; waited <= 500; waited += 50) {
        for (HWND w : zentri_test::VisibleDialogsOf(process_.dwProcessId))
            EXPECT_NE(std::find(openBefore.begin(), openBefore.end(), w), openBefore.end())
                << "nothing asks, but \"" << zentri_test::TitleOf(w) << "\" opened";
        if (HasFailure()) break;
        Sleep(50);
    }
    const ULONGLONG ending = zentri_test::NowLocalMs();
    if (!recordedUntil) recordedUntil = ending;
    for (HWND w : windows) {
        if (!Running()) break;
        // The window whose answer ends the process answers nothing.
        SendMessageTimeoutA(w, WM_ENDSESSION, TRUE, static_cast<LPARAM>(c.reason), SMTO_ABORTIFHUNG, 20000, &answer);
    }
    // The session would end the process now, whatever it did.
    if (WaitForSingleObject(process_.hProcess, 15000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the process did not end as the exit does";
        TerminateProcess(process_.hProcess, 3);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 1u) << "ended through the core's exit";

    if (ownFrame) EXPECT_EQ(zentri_test::GetKey("Panorama", "WinPos"), "70 , 80 , 800 , 600 , 0") << "the placement";
    EXPECT_EQ(zentri_test::GetKey(section, "ShowLocation"), "0") << "the display switch";
    const auto store = zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile));
    ASSERT_GE(store.size(), sizeof(CameraRecord));
    CameraRecord saved;
    std::memcpy(&saved, store.data(), sizeof saved);
    EXPECT_EQ(saved.cameraId, 30);
    if (!c.protectedOn) EXPECT_EQ(saved.motionRecording, 1) << "view 0's record with the operator's change";
    // The operator's view mode, as after the correction's Cancel and an
    // exit, not the one the correction showed.
    if (c.aligning) EXPECT_EQ(saved.viewMode360, 4) << "view 0's view mode";
    for (int i = 0; i < shown_; ++i) {
        SCOPED_TRACE(kLocations[i]);
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((recordings_ + "\\*" + kLocations[i] + ".Z360").c_str(), &found);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << "a recording";
        ULONGLONG last = 0;
        do {
            const std::string path = recordings_ + "\\" + found.cFileName;
            EXPECT_EQ(zentri_test::RecordingWholeness(path), "") << found.cFileName;
            for (const zentri_test::RecordedFrame& f : zentri_test::ReadRecording(path).frames)
                last = std::max(last, f.localMs);
        } while (FindNextFileA(h, &found));
        FindClose(h);
        EXPECT_GT(last + 3000, recordedUntil) << "recorded up to the session's end (or the correction)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, HostSessionEndTest,
    ::testing::Values(SessionCase{"Caller0OneViewLogOff", 0, 1, false, ENDSESSION_LOGOFF},
                      SessionCase{"Caller0TwoViewsProtectedShutDown", 0, 2, true, 0},
                      SessionCase{"Caller1OwnWindowProtectedLogOff", 1, 1, true, ENDSESSION_LOGOFF},
                      SessionCase{"Caller4OneViewShutDown", 4, 1, false, 0},
                      SessionCase{"Caller0TwoViewsAligningLogOff", 0, 2, false, ENDSESSION_LOGOFF, true},
                      SessionCase{"Caller1OwnWindowAligningShutDown", 1, 1, false, 0, true}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

}  // namespace
