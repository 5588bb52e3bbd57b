// The host program with the core: it opens the frame of its command line's
// layout, opens another when the core passes a layout command on, and ends
// with the core's exit command after being told.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/view/camera_store.h"
#include "tests/support/camera_store_file.h"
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
                                 "Qv_Varo4.dll", "ZentriIO64.dll"})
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
    zentri_test::SettingsKeys keys_{{"Panorama", "WinPos"}, {"Panorama", "FullScreen"}, {"Panorama", "MultiScreen"},
                                    {"Panorama", "Background"}, {"CCTV", "CCTV0"},       {"CCTV", "CCTV1"},
                                    {"CCTV", "CCTV2"},          {"CCTV", "CCTV3"},       {"DVR", "Protected"}};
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

    PostMessageA(Views(host)[0], WM_COMMAND, 907, 0);
    EXPECT_EQ(ExitCode(), 1u);
    const auto log = zentri_test::ReadWholeFile(folder_.File("host.log"));
    EXPECT_EQ(std::string(log.begin(), log.end()), "1004 0\n");
}

}  // namespace
