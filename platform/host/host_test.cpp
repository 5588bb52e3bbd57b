// The host program with the core: it opens the frame of its command line's
// layout, opens another when the core passes a layout command on, and ends
// with the core's exit command after being told. On the screen: the live
// picture moves on after every layout command of every caller, the core's
// modeless dialogs take their keys from the host's loop, a first run leads
// through the host's menu to the camera configuration library, and every
// menu the operator meets (the frame's, a view's, the host's own) reaches
// the recording settings, backup, the administrator password and every
// layout.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/view/camera_store.h"
#include "resources/zentri360/zentri360_ids.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/host_program.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/operator_window.h"
#include "tests/support/real_input.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/start_process.h"
#include "tests/support/system_text.h"

namespace {

using zentri_test::BinFile;
using zentri_test::TempFolder;

HWND WaitForWindow(DWORD process, const char* className, HWND other = nullptr) {
    return zentri_test::WaitForTopLevel(process, className, 15000, other);
}

std::vector<HWND> Views(HWND frame) {
    std::vector<HWND> views;
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[64];
        GetClassNameA(c, name, sizeof name);
        if (std::strcmp(name, "Brenvik Halvornik Classic") == 0) views.push_back(c);
    }
    return views;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(zentri_test::CopyHostProgram(folder_), "") << "could not be copied";
        std::vector<CameraRecord> records;
        for (int id : {10, 11}) {
            CameraRecord r{};
            r.cameraId = id;
            r.cameraType = 1;
            r.lensType = 1;
            r.sourceWidth = r.referenceWidth = 320;
            r.sourceHeight = r.referenceHeight = 240;
            records.push_back(r);
        }
        ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), records));
    }
    void TearDown() override {
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 3);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }

    void Launch(const std::string& arguments) {
        std::string line = "\"" + folder_.File("ZentriHost.exe") + "\" " + arguments;
        ASSERT_TRUE(zentri_test::StartProcess(nullptr, line, 0, folder_.path().c_str(), &process_))
            << "error " << GetLastError();
    }

    DWORD ExitCode(int timeoutMs = 15000) {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    TempFolder folder_;
    PROCESS_INFORMATION process_ = {};
    zentri_test::SettingsKeys keys_{{"Panorama", "WinPos"},     {"Panorama", "FullScreen"}, {"Panorama", "MultiScreen"},
                                    {"Panorama", "Background"}, {"CCTV", "CCTV0"},          {"CCTV", "CCTV1"},
                                    {"CCTV", "CCTV2"},          {"CCTV", "CCTV3"},          {"DVR", "Protected"},
                                    {"Panorama", "PackFullScreen"}, {"CCTV", "DVR"},
                                    {"CCTV", "ShowLocation"},     {"CCTV", "ShowTime"},
                                    {"PCCTV", "ShowLocation"},    {"PCCTV", "ShowTime"}};
};

TEST_F(HostTest, OpensTheLayoutChangesItAndEndsWithTheCore) {
    Launch("4 -caller 0 -log host.log");
    HWND frame = WaitForWindow(process_.dwProcessId, "Brenvik Halvornik ZentriTop");
    ASSERT_TRUE(frame) << "the frame of four views";
    EXPECT_EQ(Views(frame).size(), 4u);
    HWND host = zentri_test::TopLevelOf(process_.dwProcessId, "Zentri Host", false);
    ASSERT_TRUE(host);
    // The frame shows before RunHalvornik hides the host and returns.
    for (int waited = 0; waited < 10000 && IsWindowVisible(host); waited += 50) Sleep(50);
    EXPECT_FALSE(IsWindowVisible(host)) << "caller 0: the core hides its host";

    // A view passes the layout command on to the host, which opens a new frame.
    PostMessageA(host, WM_COMMAND, 2000, 0);
    HWND single = WaitForWindow(process_.dwProcessId, "Brenvik Halvornik ZentriTop", frame);
    ASSERT_TRUE(single) << "the frame of one view";
    EXPECT_FALSE(IsWindow(frame));
    const std::vector<HWND> views = Views(single);
    ASSERT_EQ(views.size(), 1u);

    PostMessageA(views[0], WM_COMMAND, 907, 0);
    EXPECT_EQ(ExitCode(), 1u) << "the exit command ends the process";
    const auto log = zentri_test::ReadWholeFile(folder_.File("host.log"));
    EXPECT_EQ(std::string(log.begin(), log.end()), "2000 0\n999 2\n");
    EXPECT_NE(zentri_test::GetKey("Panorama", "WinPos"), "<absent>") << "the single-view frame's placement";
}

TEST_F(HostTest, CallerOneHoldsTheSingleViewInItsOwnWindow) {
    Launch("1 -caller 1 -log host.log");
    HWND host = WaitForWindow(process_.dwProcessId, "Zentri Host");
    ASSERT_TRUE(host);
    for (int waited = 0; waited < 10000 && Views(host).empty(); waited += 50) Sleep(50);
    ASSERT_EQ(Views(host).size(), 1u) << "the view over the host's client area";
    EXPECT_FALSE(zentri_test::TopLevelOf(process_.dwProcessId, "Brenvik Halvornik ZentriTop", false))
        << "no frame of its own";
    // The host's own window carries a menu bar (its camera list and new
    // camera) above the view.
    RECT outer, inner;
    GetWindowRect(host, &outer);
    GetClientRect(host, &inner);
    EXPECT_GE((outer.bottom - outer.top) - inner.bottom, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU))
        << "a caption and a menu bar";

    PostMessageA(Views(host)[0], WM_COMMAND, 907, 0);
    EXPECT_EQ(ExitCode(), 1u);
    const auto log = zentri_test::ReadWholeFile(folder_.File("host.log"));
    EXPECT_EQ(std::string(log.begin(), log.end()), "1004 0\n");
}

// --- On the screen --------------------------------------------------------

// The window that holds the views now: the frame, or the host's own window
// for caller id 1 with one view.
HWND ViewHolder(DWORD process) {
    if (HWND frame = zentri_test::TopLevelOf(process, "Brenvik Halvornik ZentriTop")) return frame;
    return zentri_test::TopLevelOf(process, "Zentri Host", false);
}

// View 0 of the views shown now, other than `old`; null after the wait.
HWND WaitForViewZero(DWORD process, HWND old) {
    for (int waited = 0; waited < 30000; waited += 50) {
        if (HWND holder = ViewHolder(process)) {
            for (HWND v : Views(holder))
                if (v != old && GetDlgCtrlID(v) == 0 && IsWindowVisible(v) && (!old || !IsWindow(old))) return v;
        }
        Sleep(50);
    }
    return nullptr;
}

// The view as the screen shows it, the status lines at its top and the
// camera's name at its foot left out.
std::vector<uint32_t> MiddleOf(HWND view) {
    RECT r;
    GetClientRect(view, &r);
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const int h = r.bottom - r.top;
    const RECT band{r.left, r.top + (h > 240 ? 100 : h / 3), r.right, r.bottom - h / 8};
    return zentri_test::ReadScreenPixels(band);
}

bool Lit(const std::vector<uint32_t>& pixels) {
    size_t lit = 0;
    for (uint32_t p : pixels) lit += p != 0;
    return !pixels.empty() && lit * 2 > pixels.size();
}

// The live picture moves on the screen: a picture shows, and another one
// follows it (the camera sends two pictures in turn, which differ in a
// small part of the view's middle; a picture that stands changes nothing).
::testing::AssertionResult PictureMoves(HWND view) {
    std::vector<uint32_t> first;
    size_t lit = 0, size = 0, most = 0;
    for (int waited = 0; waited < 30000; waited += 100) {
        if (!IsWindow(view)) return ::testing::AssertionFailure() << "the view has gone";
        const std::vector<uint32_t> now = MiddleOf(view);
        size = now.size();
        lit = 0;
        for (uint32_t p : now) lit += p != 0;
        if (!Lit(now)) {
            first.clear();
        } else if (first.empty()) {
            first = now;
        } else if (now.size() == first.size()) {
            size_t differ = 0;
            for (size_t i = 0; i < now.size(); ++i) differ += now[i] != first[i];
            if (differ > most) most = differ;
            if (differ * 1000 > now.size()) return ::testing::AssertionSuccess();
        }
        Sleep(100);
    }
    return ::testing::AssertionFailure() << lit << " of " << size << " pixels lit, at most " << most << " changed";
}

// The share of the view's screen pixels near the grey of the core's texts.
double TextGreyShare(HWND view) {
    RECT r;
    GetClientRect(view, &r);
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const std::vector<uint32_t> shown = zentri_test::ReadScreenPixels(r);
    size_t grey = 0;
    for (uint32_t p : shown) grey += p == 0xC0C0C0;
    return shown.empty() ? 0 : static_cast<double>(grey) / shown.size();
}

class HostScreenTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ClearViewKeys();
    }
    void TearDown() override {
        HostTest::TearDown();
        ClearViewKeys();
    }
    static void ClearViewKeys() {
        for (const char* section : {"CCTV", "PCCTV", "WCCTV", "SCCTV"})
            for (int i = 0; i < 24; ++i)
                WritePrivateProfileStringA(section, ("CCTV" + std::to_string(i)).c_str(), nullptr, "zentrirc.ini");
    }

    // One loopback camera sending two pictures in turn, as the only camera
    // of the list or as every one of `count` cameras (each view of a grid
    // then shows it live).
    void StoreLiveCamera(int count = 1) {
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        camera_ = loopback::NewCamera("frames=0,1&interval=150");
        ASSERT_NE(camera_.id, 0);
        std::vector<CameraRecord> records;
        for (int i = 0; i < count; ++i) {
            CameraRecord r{};
            r.cameraId = 30 + i;
            r.cameraType = 27;  // server push, "--myboundary"
            r.lensType = 1;
            r.sourceWidth = r.referenceWidth = 640;
            r.sourceHeight = r.referenceHeight = 480;
            r.httpPort = camera_.port;
            std::snprintf(r.host, sizeof r.host, "127.0.0.1");
            std::snprintf(r.location, sizeof r.location, "Loopback");
            records.push_back(r);
        }
        ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), records));
    }

    loopback::Camera camera_;
};

// Every layout command, 2 Views among them, and full screen there and back,
// as a view hands it to the shipped host: a frame of the new layout opens
// and its live picture moves, under every caller id.
class HostLayoutTest : public HostScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostLayoutTest, ThePictureMovesOnAfterEveryLayoutCommand) {
    StoreLiveCamera();
    const int caller = GetParam();
    Launch("1 -caller " + std::to_string(caller));
    HWND view = WaitForViewZero(process_.dwProcessId, nullptr);
    ASSERT_TRUE(view);
    ASSERT_TRUE(PictureMoves(view)) << "caller " << caller << ": the first view";
    // Caller 0 goes through every command; each other caller through 2 Views
    // and its own third of the rest, so that every command is met under two
    // caller ids at least and the way back from full screen under each.
    const std::vector<int> all{2000, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009};
    std::vector<int> commands{2001};
    for (size_t i = 0; i < all.size(); ++i)
        if (caller == 0 || static_cast<int>(i % 3) == (caller == 1 ? 0 : caller == 2 || caller == 16 ? 1 : 2))
            commands.push_back(all[i]);
    commands.push_back(2210);
    commands.push_back(2210);
    for (int command : commands) {
        PostMessageA(view, WM_COMMAND, command, 0);
        HWND next = WaitForViewZero(process_.dwProcessId, view);
        ASSERT_TRUE(next) << "caller " << caller << ", command " << command << ": no new frame";
        view = next;
        EXPECT_TRUE(PictureMoves(view)) << "caller " << caller << ", command " << command << ": the picture stands";
    }
    PostMessageA(view, WM_COMMAND, 907, 0);
    EXPECT_EQ(ExitCode(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Callers, HostLayoutTest, ::testing::Values(0, 1, 2, 4, 16, 128));

// Colour balance is modeless: the host's message loop hands it its dialog
// keys, so Tab walks its controls and Esc closes it, with the picture
// moving behind it.
TEST_F(HostScreenTest, ColourBalanceTakesItsKeysFromTheHostsLoop) {
    StoreLiveCamera();
    Launch("1 -caller 0");
    HWND view = WaitForViewZero(process_.dwProcessId, nullptr);
    ASSERT_TRUE(view);
    ASSERT_TRUE(PictureMoves(view));
    PostMessageA(view, WM_COMMAND, Z360_ID_COLOR_BALANCE, 0);
    HWND balance = zentri_test::WaitForDialogOf(process_.dwProcessId);
    ASSERT_TRUE(balance);
    EXPECT_EQ(zentri_test::OperatorMeets(balance), "");
    EXPECT_TRUE(PictureMoves(view)) << "the live picture behind the dialog";
}

// "Minimize" from a grid's screen options leaves a small strip of the frame
// (no caption, no task bar button; the host stays hidden): a click on the
// strip brings the grid back, its live picture moving on the screen.
TEST_F(HostScreenTest, AMinimizedGridComesBackWithAClickOnItsStrip) {
    StoreLiveCamera();
    Launch("4 -caller 0");
    HWND view = WaitForViewZero(process_.dwProcessId, nullptr);
    ASSERT_TRUE(view);
    HWND frame = GetParent(view);
    ASSERT_TRUE(PictureMoves(view));
    PostMessageA(view, WM_COMMAND, Z360_ID_MINIMIZE, 0);
    for (int waited = 0; waited < 10000 && !IsIconic(frame); waited += 50) Sleep(50);
    ASSERT_TRUE(IsIconic(frame));
    RECT strip;
    GetWindowRect(frame, &strip);
    ASSERT_TRUE(zentri_test::Within(strip, zentri_test::ScreenRect())) << "the strip is on the screen";
    const POINT at{(strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2};
    // The operator clicks the strip as the screen shows it: once it is on
    // top there (a test of another program may have a window over it for a
    // moment on a busy machine).
    for (int waited = 0; waited < 15000 && !zentri_test::OnTopAt(frame, at); waited += 50) Sleep(50);
    HWND there = GetAncestor(WindowFromPoint(at), GA_ROOT);
    DWORD thereProcess = 0;
    GetWindowThreadProcessId(there, &thereProcess);
    ASSERT_TRUE(zentri_test::OnTopAt(frame, at))
        << "the strip at " << strip.left << "," << strip.top << " - " << strip.right << "," << strip.bottom
        << " is under \"" << zentri_test::ClassOf(there) << "\" \"" << zentri_test::TitleOf(there)
        << "\" of process " << thereProcess << (thereProcess == process_.dwProcessId ? " (the host's)" : "");
    zentri_test::RealInput::LeftDown(at);
    zentri_test::RealInput::LeftUp(at);
    for (int waited = 0; waited < 10000 && IsIconic(frame); waited += 50) Sleep(50);
    EXPECT_FALSE(IsIconic(frame)) << "a click on the strip brings the grid back";
    EXPECT_TRUE(PictureMoves(view)) << "the grid's live picture on the screen again";
    PostMessageA(view, WM_COMMAND, 907, 0);
    EXPECT_EQ(ExitCode(), 1u);
}

// A first run: no camera list. The view says where to add a camera, every
// window the host's menu and the frame's reach shows on top, takes the
// keyboard and closes with Esc; a new camera from the configuration
// library goes into the list and the views load it.
TEST_F(HostScreenTest, AFirstRunLeadsToTheCameraConfiguration) {
    ASSERT_TRUE(DeleteFileA(folder_.File(kCameraStoreFile).c_str()));
    Launch("1 -caller 0");
    const DWORD process = process_.dwProcessId;
    HWND view = WaitForViewZero(process, nullptr);
    ASSERT_TRUE(view);
    HWND frame = GetParent(view);
    ASSERT_TRUE(frame);
    for (int waited = 0; waited < 10000 && TextGreyShare(view) < 0.002; waited += 100) Sleep(100);
    EXPECT_GT(TextGreyShare(view), 0.002) << "the view's first-run text on the screen";

    // Each window a menu command opens, and the windows that follow it when
    // the one before closes: on top, with the keyboard, closed by Esc.
    // The frame's menu sends its commands to the frame, the view's context
    // menu to the view.
    struct Step {
        HWND target;
        int command;
        int windows;  // message boxes first, then the dialog
    };
    for (const Step& step : {Step{frame, Z360_ID_CAMERA_LIST, 2}, Step{frame, Z360_ID_NEW_CAMERA, 1},
                             Step{view, Z360_ID_CAMERA_LIST, 2}, Step{view, Z360_ID_NEW_CAMERA, 1},
                             Step{view, Z360_ID_CHANGE_CAMERA, 2}, Step{view, Z360_ID_COLOR_BALANCE, 1},
                             Step{view, Z360_ID_AUTOPAN_SPEED, 1}}) {
        PostMessageA(step.target, WM_COMMAND, step.command, 0);
        for (int i = 0; i < step.windows; ++i) {
            HWND window = zentri_test::WaitForDialogOf(process);
            ASSERT_TRUE(window) << "command " << step.command << ", window " << i;
            // A message box has one button: Tab stays on it.
            const bool messageBox = i + 1 < step.windows;
            EXPECT_EQ(zentri_test::OperatorMeets(window, !messageBox), "")
                << "command " << step.command << ": " << zentri_test::TitleOf(window);
            if (IsWindow(window) && IsWindowVisible(window)) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            for (int waited = 0; waited < 10000 && IsWindow(window) && IsWindowVisible(window); waited += 50) Sleep(50);
        }
    }
    EXPECT_TRUE(IsWindow(view)) << "no command replaced the frame";

    // A new camera: the first model, its address, OK.
    PostMessageA(frame, WM_COMMAND, Z360_ID_NEW_CAMERA, 0);
    HWND picker = zentri_test::WaitForDialogOf(process);
    ASSERT_TRUE(picker);
    HWND models = GetDlgItem(picker, ZCFG_IDC_CAMERA_LIST);
    ASSERT_TRUE(models);
    zentri_test::DialogDriver::Send(models, LB_SETCURSEL, 0, 0);
    PostMessageA(picker, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_CAMERA_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(models));
    HWND properties = zentri_test::WaitForDialogOf(process, picker);
    ASSERT_TRUE(properties);
    EXPECT_EQ(zentri_test::ShownOnTop(properties), true);
    zentri_test::DialogDriver::SetText(properties, ZCFG_IDC_HOST, "127.0.0.1");
    zentri_test::DialogDriver::SetText(properties, ZCFG_IDC_CAMERA_NAME, "FirstCamera");
    PostMessageA(properties, WM_COMMAND, IDOK, 0);

    HWND next = WaitForViewZero(process, view);
    ASSERT_TRUE(next) << "the views load the new list";
    const auto store = zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile));
    ASSERT_EQ(store.size(), 3000u) << "one camera in the list";
    CameraRecord stored;
    std::memcpy(&stored, store.data(), sizeof stored);
    EXPECT_STREQ(stored.host, "127.0.0.1");
    EXPECT_STREQ(stored.location, "FirstCamera");
    for (int waited = 0; waited < 10000 && TextGreyShare(next) >= 0.002; waited += 100) Sleep(100);
    EXPECT_LT(TextGreyShare(next), 0.002) << "the first-run text has gone";

    PostMessageA(next, WM_COMMAND, 907, 0);
    EXPECT_EQ(ExitCode(), 1u);
}

// A camera list that cannot be written (another program made it
// read-only): the views' settings the operator changed, saved as a layout
// command comes, and a new camera from the menu each say in a message over
// the window the operator works in which file failed and why, and the list
// stays byte for byte. When the Windows session ends, the save fails the
// same way, but nothing asks: the process ends as the exit ends it.
TEST_F(HostScreenTest, AListThatCannotBeWrittenIsSaidAndKeptAndTheSessionsEndAsksNothing) {
    // Two cameras: the views of the grid show one each.
    StoreLiveCamera(2);
    const std::string store = folder_.File(kCameraStoreFile);
    const std::vector<unsigned char> before = zentri_test::ReadWholeFile(store);
    Launch("1 -caller 0");
    const DWORD process = process_.dwProcessId;
    HWND view = WaitForViewZero(process, nullptr);
    ASSERT_TRUE(view);
    ASSERT_TRUE(PictureMoves(view)) << "the camera runs";
    ASSERT_TRUE(SetFileAttributesA(store.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring why = std::wstring(store.begin(), store.end()) + L"\n" +
                             zentri_test::SystemText(ERROR_ACCESS_DENIED);
    const auto endsWithWhy = [&](const std::wstring& text) {
        return text.size() > why.size() && text.compare(text.size() - why.size(), why.size(), why) == 0;
    };
    DWORD_PTR answer = 0;

    // The operator's change to the view's record, then a layout command.
    ASSERT_TRUE(SendMessageTimeoutA(view, WM_COMMAND, Z360_ID_RECORD_ON_MOTION, 0, SMTO_ABORTIFHUNG, 10000, &answer));
    PostMessageA(view, WM_COMMAND, 2001, 0);
    HWND box = zentri_test::WaitForDialogOf(process);
    ASSERT_TRUE(box) << "nothing said";
    const std::wstring saved = zentri_test::DialogDriver::MessageText(box);
    EXPECT_TRUE(endsWithWhy(saved)) << std::string(saved.begin(), saved.end());
    EXPECT_EQ(zentri_test::OperatorMeets(box, false), "");
    // Said once, though the host hands the command back to the view, which
    // saves again.
    view = WaitForViewZero(process, view);
    ASSERT_TRUE(view) << "the layout command goes on";

    // A new camera: the first model, OK.
    PostMessageA(GetParent(view), WM_COMMAND, Z360_ID_NEW_CAMERA, 0);
    HWND picker = zentri_test::WaitForDialogOf(process);
    ASSERT_TRUE(picker);
    HWND models = GetDlgItem(picker, ZCFG_IDC_CAMERA_LIST);
    zentri_test::DialogDriver::Send(models, LB_SETCURSEL, 0, 0);
    PostMessageA(picker, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_CAMERA_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(models));
    HWND properties = zentri_test::WaitForDialogOf(process, picker);
    ASSERT_TRUE(properties);
    PostMessageA(properties, WM_COMMAND, IDOK, 0);
    for (int waited = 0; waited < 10000 && IsWindow(properties) && IsWindowVisible(properties); waited += 50) Sleep(50);
    box = zentri_test::WaitForDialogOf(process);
    ASSERT_TRUE(box) << "nothing said";
    const std::wstring added = zentri_test::DialogDriver::MessageText(box);
    EXPECT_EQ(added.rfind(L"The new camera could not be added", 0), 0u) << std::string(added.begin(), added.end());
    EXPECT_TRUE(endsWithWhy(added)) << std::string(added.begin(), added.end());
    EXPECT_EQ(zentri_test::OperatorMeets(box, false), "");
    EXPECT_TRUE(zentri_test::ReadWholeFile(store) == before) << "the list changed";

    // The session ends with the operator's change to the new view unsaved.
    ASSERT_TRUE(PictureMoves(view)) << "the camera runs in the new view";
    ASSERT_TRUE(SendMessageTimeoutA(view, WM_COMMAND, Z360_ID_RECORD_ON_MOTION, 0, SMTO_ABORTIFHUNG, 10000, &answer));
    HWND frame = GetParent(view);
    EXPECT_TRUE(SendMessageTimeoutA(frame, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    SendMessageTimeoutA(frame, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 20000, &answer);
    EXPECT_EQ(ExitCode(), 1u) << "the process did not end as the exit does";
    for (HWND left : zentri_test::VisibleDialogsOf(process))
        ADD_FAILURE() << "\"" << zentri_test::TitleOf(left) << "\" asks";
    SetFileAttributesA(store.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(zentri_test::ReadWholeFile(store) == before) << "the list changed";
    WIN32_FIND_DATAA found;
    HANDLE part = FindFirstFileA(folder_.File("*.part").c_str(), &found);
    EXPECT_EQ(part, INVALID_HANDLE_VALUE) << "a part stays: " << found.cFileName;
    if (part != INVALID_HANDLE_VALUE) FindClose(part);
}

// --- The menus the operator meets -----------------------------------------

namespace menus {

// Where the operator works, and the menu there: the frame's menu bar (one
// view, caller id 0: the host is hidden), a view's context menu (a grid or
// full screen has no menu bar), and the host's own menu bar (caller id 1,
// one view: the host's window holds it).
enum class Place { FrameMenuBar, ViewContextMenu, HostMenuBar };

const char* NameOf(Place place) {
    switch (place) {
        case Place::FrameMenuBar: return "the frame's menu bar";
        case Place::ViewContextMenu: return "a view's context menu";
        case Place::HostMenuBar: return "the host's menu bar";
    }
    return "";
}

// The host's menu as the keyboard walks it: Alt and the mnemonic of the
// menu bar's popup, then the keys inside it.
struct Keys {
    WORD popup;
    std::vector<WORD> then;
};

Keys HostMenuKeys(int command) {
    // The layouts by the shape of their cells, in the menu's order.
    static const int kNormal[] = {2000, 2002, 2004, 2007};
    static const int kWide[] = {2001, 2003, 2005, 2006, 2008, 2009};
    switch (command) {
        case Z360_ID_DVR_SETTINGS: return {'D', {'S'}};
        case Z360_ID_BACKUP: return {'D', {'B'}};
        case Z360_ID_ROOT_PASSWORD: return {'C', {'P'}};
        case Z360_ID_FULL_SCREEN: return {'L', {'F'}};
        default: break;
    }
    for (int list = 0; list < 2; ++list) {
        const int* items = list == 0 ? kNormal : kWide;
        const int count = list == 0 ? 4 : 6;
        for (int i = 0; i < count; ++i) {
            if (items[i] != command) continue;
            Keys keys{'L', {}};
            if (list == 1) keys.then.push_back(VK_DOWN);
            keys.then.push_back(VK_RIGHT);
            for (int k = 0; k < i; ++k) keys.then.push_back(VK_DOWN);
            keys.then.push_back(VK_RETURN);
            return keys;
        }
    }
    return {0, {}};
}

}  // namespace menus

class HostMenuTest : public HostScreenTest {
protected:
    // Chooses the command from the menu at `place`, as the operator does:
    // a menu bar's or a tracked menu's click reaches its window as the
    // command; the host's own menu is walked with the keyboard.
    ::testing::AssertionResult Choose(menus::Place place, int command) {
        const DWORD process = process_.dwProcessId;
        switch (place) {
            case menus::Place::FrameMenuBar: {
                HWND frame = ViewHolder(process);
                if (!frame) return ::testing::AssertionFailure() << "no frame";
                PostMessageA(frame, WM_COMMAND, static_cast<WPARAM>(command), 0);
                return ::testing::AssertionSuccess();
            }
            case menus::Place::ViewContextMenu: {
                HWND view = WaitForViewZero(process, nullptr);
                if (!view) return ::testing::AssertionFailure() << "no view";
                PostMessageA(view, WM_COMMAND, static_cast<WPARAM>(command), 0);
                return ::testing::AssertionSuccess();
            }
            case menus::Place::HostMenuBar: {
                HWND host = ViewHolder(process);
                char name[64] = "";
                GetClassNameA(host, name, sizeof name);
                if (std::strcmp(name, "Zentri Host") != 0 || !IsWindowVisible(host))
                    return ::testing::AssertionFailure() << "the host's window does not show";
                const menus::Keys keys = menus::HostMenuKeys(command);
                if (!keys.popup) return ::testing::AssertionFailure() << "no keys for " << command;
                // The keyboard is the host's (its view holds the focus); an
                // operator clicks into the window first when it is not.
                for (int waited = 0; waited < 5000 && GetForegroundWindow() != host; waited += 100) Sleep(100);
                if (GetForegroundWindow() != host) {
                    RECT r;
                    GetWindowRect(host, &r);
                    const POINT inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                    zentri_test::RealInput::LeftDown(inside);
                    zentri_test::RealInput::LeftUp(inside);
                    for (int waited = 0; waited < 5000 && GetForegroundWindow() != host; waited += 100) Sleep(100);
                }
                if (GetForegroundWindow() != host)
                    return ::testing::AssertionFailure()
                           << "the host has no keyboard: " << zentri_test::ForegroundHolder();
                zentri_test::RealInput::KeyWith(VK_MENU, keys.popup);
                if (!WaitForMenuOf(process)) return ::testing::AssertionFailure() << "no menu opened for " << command;
                for (WORD key : keys.then) {
                    zentri_test::RealInput::Key(key);
                    Sleep(100);
                }
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure();
    }

    // A menu window of the process shows (a menu bar's popup).
    static bool WaitForMenuOf(DWORD process) {
        for (int waited = 0; waited < 5000; waited += 50) {
            for (HWND m = FindWindowExA(nullptr, nullptr, "#32768", nullptr); m;
                 m = FindWindowExA(nullptr, m, "#32768", nullptr)) {
                DWORD owner = 0;
                GetWindowThreadProcessId(m, &owner);
                if (owner == process && IsWindowVisible(m)) return true;
            }
            Sleep(50);
        }
        return false;
    }

    // The views of the frame shown now; each one's live picture moves.
    ::testing::AssertionResult ViewsMove(HWND view0, size_t count) {
        HWND holder = GetParent(view0);
        std::vector<HWND> views = Views(holder);
        for (int waited = 0; waited < 15000 && views.size() < count; waited += 100) {
            Sleep(100);
            views = Views(holder);
        }
        if (views.size() != count)
            return ::testing::AssertionFailure() << views.size() << " views, not " << count;
        for (HWND v : views) {
            const ::testing::AssertionResult moves = PictureMoves(v);
            if (!moves) return ::testing::AssertionFailure() << "view " << GetDlgCtrlID(v) << ": " << moves.message();
        }
        return ::testing::AssertionSuccess();
    }
};

struct SettingsCase {
    menus::Place place;
    int caller;
    int layout;
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << menus::NameOf(c.place) << ", caller " << c.caller << ", " << c.layout << " views";
}

class HostSettingsMenuTest : public HostMenuTest, public ::testing::WithParamInterface<SettingsCase> {};

// The recording settings, backup and the administrator password open from
// the menu where the operator works: on top of the window they work in,
// with the keyboard, closed by Esc, the live picture moving behind them and
// after them (the views go on: no frame is replaced).
TEST_P(HostSettingsMenuTest, TheSettingsAndToolsOpenFromTheMenuThere) {
    const SettingsCase c = GetParam();
    StoreLiveCamera();
    Launch(std::to_string(c.layout) + " -caller " + std::to_string(c.caller) + " -log host.log");
    const DWORD process = process_.dwProcessId;
    HWND view = WaitForViewZero(process, nullptr);
    ASSERT_TRUE(view);
    ASSERT_TRUE(PictureMoves(view));
    HWND owner = GetParent(view);
    const struct {
        int command;
        const char* title;
    } tools[] = {{Z360_ID_DVR_SETTINGS, "DVR Settings"},
                 {Z360_ID_BACKUP, "DVR File Backup"},
                 {Z360_ID_ROOT_PASSWORD, "Administrator Password"}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(std::string(menus::NameOf(c.place)) + ", " + tool.title);
        ASSERT_TRUE(Choose(c.place, tool.command));
        HWND dialog = zentri_test::WaitForDialogOf(process);
        ASSERT_TRUE(dialog) << "no window opened";
        EXPECT_EQ(zentri_test::TitleOf(dialog), tool.title);
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner) << "owned by the window the operator works in";
        EXPECT_TRUE(PictureMoves(view)) << "the live picture behind the dialog";
        EXPECT_EQ(zentri_test::OperatorMeets(dialog), "");
        if (IsWindow(dialog) && IsWindowVisible(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        for (int waited = 0; waited < 10000 && IsWindow(dialog) && IsWindowVisible(dialog); waited += 50) Sleep(50);
        ASSERT_TRUE(IsWindow(view)) << "the frame was replaced";
        EXPECT_TRUE(PictureMoves(view)) << "the live picture after the dialog";
    }
    EXPECT_EQ(zentri_test::GetKey("DVR", "Protected"), "<absent>") << "Esc changed nothing";
    PostMessageA(view, WM_COMMAND, Z360_ID_EXIT, 0);
    EXPECT_EQ(ExitCode(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Places, HostSettingsMenuTest,
                         ::testing::Values(SettingsCase{menus::Place::FrameMenuBar, 0, 1},
                                           SettingsCase{menus::Place::ViewContextMenu, 0, 4},
                                           SettingsCase{menus::Place::HostMenuBar, 1, 1}),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                             switch (info.param.place) {
                                 case menus::Place::FrameMenuBar: return std::string("FrameMenuBar");
                                 case menus::Place::ViewContextMenu: return std::string("ViewContextMenu");
                                 case menus::Place::HostMenuBar: return std::string("HostMenuBar");
                             }
                             return std::string();
                         });

class HostLayoutMenuTest : public HostMenuTest, public ::testing::WithParamInterface<int> {};

// Every layout and full screen from the menu bar of one view (the frame's
// for caller id 0, the host's own for caller id 1; the two share out the
// layouts), and back to one view from a view's context menu: that many
// views, each with its moving picture. The host's layouts go through the
// core as the core's own do: the core saves the views' settings before
// the host opens the new frame.
TEST_P(HostLayoutMenuTest, EveryLayoutGivesThatManyMovingViews) {
    const int caller = GetParam();
    const menus::Place bar = caller == 0 ? menus::Place::FrameMenuBar : menus::Place::HostMenuBar;
    const char* section = caller == 0 ? "CCTV" : "PCCTV";
    StoreLiveCamera(24);
    Launch("1 -caller " + std::to_string(caller) + " -log host.log");
    const DWORD process = process_.dwProcessId;
    HWND view = WaitForViewZero(process, nullptr);
    ASSERT_TRUE(view);
    ASSERT_TRUE(PictureMoves(view));

    // The camera's name off: a setting the views keep until the core saves
    // them, which it does for a layout command it hands on.
    PostMessageA(view, WM_COMMAND, Z360_ID_SHOW_LOCATION, 0);

    const std::vector<std::pair<int, int>> layouts =
        caller == 0 ? std::vector<std::pair<int, int>>{{2001, 2}, {2003, 6}, {2005, 12}, {2007, 16}, {2009, 24}}
                    : std::vector<std::pair<int, int>>{{2002, 4}, {2004, 9}, {2006, 15}, {2008, 20}};
    bool first = true;
    for (const auto& [command, count] : layouts) {
        SCOPED_TRACE("layout of " + std::to_string(count));
        ASSERT_TRUE(Choose(bar, command));
        HWND grid = WaitForViewZero(process, view);
        ASSERT_TRUE(grid) << "no frame of " << count << " views";
        view = grid;
        if (first) {
            EXPECT_EQ(zentri_test::GetKey(section, "ShowLocation"), "0") << "the views' settings saved first";
            first = false;
        }
        EXPECT_TRUE(ViewsMove(view, static_cast<size_t>(count)));
        ASSERT_TRUE(Choose(menus::Place::ViewContextMenu, Z360_ID_LAYOUT_1));
        HWND single = WaitForViewZero(process, view);
        ASSERT_TRUE(single) << "no frame of one view";
        view = single;
        EXPECT_TRUE(ViewsMove(view, 1));
    }

    // Full screen from the menu bar; its only way back is a view's menu.
    ASSERT_TRUE(Choose(bar, Z360_ID_FULL_SCREEN));
    HWND full = WaitForViewZero(process, view);
    ASSERT_TRUE(full) << "no full-screen frame";
    view = full;
    RECT r;
    GetWindowRect(GetParent(view), &r);
    EXPECT_TRUE(r.left <= 0 && r.top <= 0 && r.right >= GetSystemMetrics(SM_CXSCREEN) &&
                r.bottom >= GetSystemMetrics(SM_CYSCREEN))
        << "the frame covers the screen";
    EXPECT_TRUE(ViewsMove(view, 1));
    ASSERT_TRUE(Choose(menus::Place::ViewContextMenu, Z360_ID_FULL_SCREEN));
    HWND windowed = WaitForViewZero(process, view);
    ASSERT_TRUE(windowed) << "no way back from full screen";
    view = windowed;
    GetWindowRect(GetParent(view), &r);
    EXPECT_FALSE(r.left <= 0 && r.top <= 0 && r.right >= GetSystemMetrics(SM_CXSCREEN) &&
                 r.bottom >= GetSystemMetrics(SM_CYSCREEN))
        << "a window again";
    EXPECT_TRUE(ViewsMove(view, 1));

    PostMessageA(view, WM_COMMAND, Z360_ID_EXIT, 0);
    EXPECT_EQ(ExitCode(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Callers, HostLayoutMenuTest, ::testing::Values(0, 1));

}  // namespace
