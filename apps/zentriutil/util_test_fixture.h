// The picture utility started inside a test program: its frame with the
// program's own resources, the core and the language libraries, and a
// runner that records what the utility would start instead of running it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apps/zentriutil/core_calls.h"
#include "apps/zentriutil/language_dialog.h"
#include "apps/zentriutil/language_files.h"
#include "apps/zentriutil/logo_window.h"
#include "apps/zentriutil/picture_windows.h"
#include "apps/zentriutil/popup_text.h"
#include "apps/zentriutil/process_runner.h"
#include "apps/zentriutil/thumb_strip.h"
#include "apps/zentriutil/tool_bar.h"
#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_frame.h"
#include "apps/zentriutil/util_tables.h"
#include "apps/zentriutil/util_texts.h"
#include "core/picture/settings_trailer.h"
#include "tests/picture_test_support.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/settings_file.h"
#include "tests/support/window_pixels.h"


namespace util_test {

using zentri_test::DialogDriver;

// Dispatches queued messages for at least the given milliseconds, sleeping 5 ms between passes.
// The unsigned tick difference stays correct across a wrap of the tick counter.
inline void Pump(int milliseconds = 50) {
    const DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            // A posted WM_QUIT is dropped, so the pump runs out its full time instead of stopping.
            if (m.message == WM_QUIT) continue;
            // Accelerator keys are translated first, so key presses reach the frame as commands.
            if (TranslateUtilAccelerator(&m)) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        Sleep(5);
    } while (GetTickCount() - start < static_cast<DWORD>(milliseconds));
}

// Everything the utility starts, recorded instead of run.
class RecordingRunner : public ProcessRunner {
public:
    bool RunHiddenAndWait(const char* application, const char* commandLine, const char* folder, DWORD,
                          DWORD* exitCode) override {
        // Each call appends one line with its kind, program, command line and folder, so tests can
        // compare what was started and in what order.
        calls.push_back(std::string("run ") + application + " | " + commandLine + " | " + folder);
        // runExitCode lets a test choose the exit code that a hidden run reports.
        if (exitCode) *exitCode = runExitCode;
        return true;
    }
    bool Start(const char* application, const char* commandLine, const char* folder) override {
        calls.push_back(std::string("start ") + application + " | " + commandLine + " | " + folder);
        return true;
    }
    bool OpenDocument(HWND, const char* path, const char* folder) override {
        calls.push_back(std::string("open ") + path + " | " + folder);
        return true;
    }
    std::vector<std::string> calls;
    DWORD runExitCode = 0;
};

inline std::vector<HWND> Pictures() {
    std::vector<HWND> pictures;
    // Walks the MDI client's children in z-order and keeps only the picture windows.
    for (HWND c = GetWindow(g_util.mdiClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsPictureWindow(c)) pictures.push_back(c);
    return pictures;
}

inline std::vector<const ViewContext*> StripContexts() {
    std::vector<const ViewContext*> contexts;
    // Reads each list entry's item data back as a ViewContext pointer, in list order.
    const int count = static_cast<int>(SendMessageA(g_util.thumbList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        contexts.push_back(reinterpret_cast<const ViewContext*>(
            SendMessageA(g_util.thumbList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    return contexts;
}

inline bool ButtonEnabled(int command) { return IsWindowEnabled(ToolButton(command)) != 0; }

// A file list as the shell hands it over on a drop.
inline HDROP MakeDrop(const std::vector<std::string>& paths) {
    // The extra byte holds the list's final terminator after each path's own. For example, the
    // paths "a.jpg" and "b" need sizeof(DROPFILES) + 6 + 2 + 1 bytes.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths) bytes += p.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    // pFiles is the offset from the start of the block to the first path; fWide set to FALSE marks
    // the paths as ANSI.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    // The paths start right after the header, each copied with its terminator; the zero-filled
    // block supplies the final terminator.
    char* at = reinterpret_cast<char*>(drop + 1);
    for (const std::string& p : paths) {
        std::memcpy(at, p.c_str(), p.size() + 1);
        at += p.size() + 1;
    }
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

class UtilFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording runner is installed before start-up, so anything the utility launches
        // while starting is recorded instead of run.
        SetProcessRunner(&runner_);
        // Start-up must return -1 and leave a frame; if either check fails, the test stops here.
        ASSERT_EQ(StartZentriUtil(GetModuleHandleA(nullptr), SW_SHOWNORMAL), -1);
        ASSERT_TRUE(g_util.frame);
        // The splash goes at once: the tests drive the frame.
        if (HWND logo = FindWindowA(kLogoClassName, nullptr)) SendMessageA(logo, WM_LBUTTONUP, 0, 0);
        // Lets the frame handle the messages from start-up and from closing the splash.
        Pump(50);
    }

    void TearDown() override {
        // The runner is removed only after the utility has ended. The working folder is then reset
        // to the one read at construction, so the next test starts from it.
        EndZentriUtil();
        SetProcessRunner(nullptr);
        SetCurrentDirectoryA(binFolder_.c_str());
    }

    // A copy of a fixture picture in the test's folder (pictures get their
    // settings written into their files).
    std::string Picture(const char* fixture, const char* name) {
        // Each test works on a copy in its own temporary folder, so settings written into the
        // picture leave the fixture file unchanged.
        const std::string path = folder_.File(name);
        EXPECT_TRUE(WriteWholeFile(path, ReadFixture(fixture))) << fixture;
        return path;
    }

    HWND Open(const char* fixture, const char* name) {
        HWND picture = OpenPicture(Picture(fixture, name).c_str());
        // Gives the new picture window time to process its first messages.
        Pump(20);
        return picture;
    }

    // The message is sent, not posted, so the command has been handled when Command returns. The
    // id goes in the low word and the notification code in the high word.
    void Command(int id, int code = 0) { SendMessageA(g_util.frame, WM_COMMAND, MAKEWPARAM(id, code), 0); }

    static std::string BinFolder() {
        char path[MAX_PATH];
        GetCurrentDirectoryA(sizeof path, path);
        return path;
    }

    // Read when the fixture object is built, before SetUp starts the utility.
    std::string binFolder_ = BinFolder();
    zentri_test::SettingsKeys keys_{{"Panorama", "UtilPos"}};
    TempFolder folder_;
    RecordingRunner runner_;
};

}  // namespace util_test
