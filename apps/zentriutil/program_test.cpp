// ZentriUtil.exe itself, started from folders of the test's own: it needs
// its language library, and it runs once per desktop.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/process_window.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::TempFolder;

constexpr char kFrameClass[] = "ZentriTool Main class";

// The files to install lie beside the running test executable; its path is cut at the last
// backslash.
std::string BinFile(const char* name) {
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, sizeof folder);
    *std::strrchr(folder, '\\') = '\0';
    return std::string(folder) + "\\" + name;
}

HWND FrameOf(DWORD process) { return zentri_test::WindowOfProcess(process, kFrameClass); }

class Program {
public:
    // The program starts with the temporary folder as its working folder, so it finds only the
    // files Install copied there.
    explicit Program(const TempFolder& folder) {
        std::string line = "\"" + folder.File("ZentriUtil.exe") + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.path().c_str(),
                                  &si, &process_) != 0;
    }
    ~Program() {
        if (!started_) return;
        // A process still running when the test ends is terminated with code 3, so a failed test
        // leaves no instance behind.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 3);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }
    // STILL_ACTIVE is returned when the process has not ended within timeoutMs, so the expectation
    // fails instead of hanging.
    DWORD ExitCode(int timeoutMs = 20000) const {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }
    // Polls every 50 ms for a visible frame of that process, and gives up early once the process
    // has ended.
    HWND WaitForFrame(int timeoutMs = 20000) const {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            HWND frame = FrameOf(process_.dwProcessId);
            if (frame && IsWindowVisible(frame)) return frame;
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) return nullptr;
            Sleep(50);
        }
        return nullptr;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

class ProgramTest : public ::testing::Test {
protected:
    void Install(TempFolder& folder, bool withLanguage) {
        std::vector<const char*> files{"ZentriUtil.exe",           "Halvornik_003906.dll", "Zentri360_003906.r",
                                       "ZentriConfigure_003906.dll", "ZentriConfigure_003906.r", "QvDib7.dll",
                                       "QvLoad5.dll",              "Qv_Varo4.dll",         "ZentriIO64.dll"};
        // Only the language library varies between installs; all other files are always copied.
        if (withLanguage) files.push_back("ZentriUtil.R");
        for (const char* name : files)
            ASSERT_TRUE(CopyFileA(BinFile(name).c_str(), folder.File(name).c_str(), FALSE)) << name;
    }

    zentri_test::SettingsKeys keys_{{"Panorama", "UtilPos"}};
};

// With every file but ZentriUtil.R in place, the program must end on its own with exit code 1 and
// no frame.
TEST_F(ProgramTest, WithoutItsLanguageLibraryTheProgramExitsWithOne) {
    TempFolder folder;
    Install(folder, false);
    Program program(folder);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.ExitCode(), 1u);
    EXPECT_FALSE(FrameOf(program.id())) << "no window was left";
}

TEST_F(ProgramTest, ASecondStartBringsTheFirstForwardAndExits) {
    TempFolder first;
    Install(first, true);
    Program one(first);
    ASSERT_TRUE(one.started());
    HWND frame = one.WaitForFrame();
    ASSERT_TRUE(frame) << "the first instance shows its frame";
    // Minimising first makes the second start's effect visible: the frame must stop being iconic.
    ShowWindow(frame, SW_MINIMIZE);

    // The second copy runs from another folder, so only the one-instance check, not a shared file,
    // can end it.
    TempFolder second;
    Install(second, true);
    Program two(second);
    ASSERT_TRUE(two.started());
    EXPECT_EQ(two.ExitCode(), 1u);
    EXPECT_TRUE(IsWindow(frame)) << "the first instance runs on";
    // The first instance is restored asynchronously, so this polls up to 5 seconds.
    for (int waited = 0; waited < 5000 && IsIconic(frame); waited += 50) Sleep(50);
    EXPECT_FALSE(IsIconic(frame)) << "and was brought forward";

    // Command 907 is posted to the frame, and a normal end is expected to give exit code 0.
    PostMessageA(frame, WM_COMMAND, 907, 0);
    EXPECT_EQ(one.ExitCode(), 0u) << "the exit command ends it";
}

}  // namespace
