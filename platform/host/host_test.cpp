// The host program with the core: it opens the frame of its command line's
// layout, opens another when the core passes a layout command on, and ends
// with the core's exit command after being told. On the screen: the live
// picture moves on after every layout command of every caller, the core's
// modeless dialogs take their keys from the host's loop, and a first run
// leads through the host's menu to the camera configuration library.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/view/camera_store.h"
#include "resources/zentri360/zentri360_ids.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/operator_window.h"
#include "tests/support/real_input.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::TempFolder;

std::string BinFile(const char* name) {
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, sizeof folder);
    *std::strrchr(folder, '\\') = '\0';
    return std::string(folder) + "\\" + name;
}

struct Found {
    DWORD process;
    const char* className;
    HWND window;
};

BOOL CALLBACK FindOfProcess(HWND window, LPARAM parameter) {
    auto* f = reinterpret_cast<Found*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64];
    if (process == f->process && GetClassNameA(window, name, sizeof name) && std::strcmp(name, f->className) == 0) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForWindow(DWORD process, const char* className, HWND other = nullptr) {
    for (int waited = 0; waited < 15000; waited += 50) {
        Found f{process, className, nullptr};
        EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
        if (f.window && f.window != other && IsWindowVisible(f.window)) return f.window;
        Sleep(50);
    }
    return nullptr;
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
        for (const char* name : {"ZentriHost.exe", "Halvornik_003906.dll", "Zentri360_003906.r", "QvDib7.dll",
                                 "Qv_Varo4.dll", "ZentriIO64.dll", "ZentriConfigure_003906.dll",
                                 "ZentriConfigure_003906.r"})
            ASSERT_TRUE(CopyFileA(BinFile(name).c_str(), folder_.File(name).c_str(), FALSE)) << name;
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
        STARTUPINFOA si = {sizeof si};
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.path().c_str(),
                                   &si, &process_));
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
                                    {"Panorama", "PackFullScreen"}, {"CCTV", "DVR"}};
};

TEST_F(HostTest, OpensTheLayoutChangesItAndEndsWithTheCore) {
    Launch("4 -caller 0 -log host.log");
    HWND frame = WaitForWindow(process_.dwProcessId, "Brenvik Halvornik ZentriTop");
    ASSERT_TRUE(frame) << "the frame of four views";
    EXPECT_EQ(Views(frame).size(), 4u);
    HWND host = nullptr;
    {
        Found f{process_.dwProcessId, "Zentri Host", nullptr};
        EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
        host = f.window;
    }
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
    Found f{process_.dwProcessId, "Brenvik Halvornik ZentriTop", nullptr};
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
    EXPECT_FALSE(f.window) << "no frame of its own";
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
    Found f{process, "Brenvik Halvornik ZentriTop", nullptr};
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
    if (f.window && IsWindowVisible(f.window)) return f.window;
    Found h{process, "Zentri Host", nullptr};
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&h));
    return h.window;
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

    // One loopback camera sending two pictures in turn, as the only camera.
    void StoreLiveCamera() {
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        camera_ = loopback::NewCamera("frames=0,1&interval=150");
        ASSERT_NE(camera_.id, 0);
        CameraRecord r{};
        r.cameraId = 30;
        r.cameraType = 27;  // server push, "--myboundary"
        r.lensType = 1;
        r.sourceWidth = r.referenceWidth = 640;
        r.sourceHeight = r.referenceHeight = 480;
        r.httpPort = camera_.port;
        std::snprintf(r.host, sizeof r.host, "127.0.0.1");
        std::snprintf(r.location, sizeof r.location, "Loopback");
        ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), {r}));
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

}  // namespace
