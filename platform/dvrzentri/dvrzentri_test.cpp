// DVRZentri.exe as a pack's recipient meets it, on recordings that do not
// open: the player's failure text is on the screen, above the player's
// frame, until the operator closes it with Esc, and the program ends with
// an error instead of vanishing without a word.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/core_copy.h"
#include "tests/support/on_screen.h"
#include "tests/support/operator_window.h"
#include "tests/support/screen_colour.h"
#include "tests/support/temp_folder.h"
#include "tests/support/start_process.h"

namespace {

// The text is read from the box's child with id 0xFFFF, where a message box keeps its message; if
// that child is absent the zero-filled buffer leaves the result empty, and longer text is cut to
// 2047 characters.
std::string TextOfBox(HWND box) {
    char text[2048] = {};
    GetWindowTextA(GetDlgItem(box, 0xFFFF), text, sizeof text);
    return text;
}

TEST(DvrZentriProgram, ARecordingThatDoesNotOpenIsShownUntilTheOperatorClosesIt) {
    std::vector<uint8_t> junk(20000);
    // A byte pattern with no header at all: each byte is i*37+11 cut to eight bits, so i=0 gives
    // 11, i=1 gives 48 and i=7 gives 270, kept as 14.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + 11);
    // Both this buffer and the next start with the same 24 header bytes copied into zeros; they
    // differ in size and in one header byte, and the case names say what each is meant to stand
    // for.
    std::vector<uint8_t> cut(5000, 0);
    std::memcpy(cut.data(), "HALVORNIK\0\0\0\0\x01\0\0\x05\0\0\0MJPG", 24);
    std::vector<uint8_t> empty(15316, 0);
    std::memcpy(empty.data(), "HALVORNIK\0\0\0\0\x01\0\0\0\0\0\0MJPG", 24);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } const cases[] = {{"junk", junk}, {"cut after its header", cut}, {"no frames", empty}, {"empty file", {}}};
    const char recording[] = "202403011500Gate.Z360";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zentri_test::TempFolder folder;
        // The player is started from a folder holding only these copies, so it loads the core and
        // its libraries from beside itself.
        for (const char* name : {"Halvornik_003906.dll", "QvDib7.dll", "Qv_Varo4.dll", "ZentriIO64.dll",
                                 "Zentri360_003906.r", "DVRZentri.exe"}) {
            const bool copied = CopyFileA(zentri_test::BinFile(name).c_str(), folder.File(name).c_str(), FALSE) != 0;
            // A failed copy of this one library is tolerated; every other copy must succeed.
            if (std::strcmp(name, "Qv_Varo4.dll") != 0) {
                ASSERT_TRUE(copied) << name;
            }
        }
        ASSERT_TRUE(zentri_test::WriteWholeFile(folder.File(recording), c.bytes.data(), c.bytes.size()));
        // The list holds only the bare file name with no line end, which the player's own trimming
        // would also accept.
        ASSERT_TRUE(zentri_test::WriteWholeFile(folder.File("ZentriDVR.dvr"), recording, std::strlen(recording)));

        // The path is quoted so that spaces in the temporary folder's path do not split the
        // command line.
        std::string command = "\"" + folder.File("DVRZentri.exe") + "\"";
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(zentri_test::StartProcess(nullptr, command, 0, folder.path().c_str(), &process))
            << "error " << GetLastError();
        // Only the process handle is used later, so the thread handle is closed at once.
        CloseHandle(process.hThread);
        HWND box = nullptr;
        // Polls every 50 ms for up to 60 s; a player that exits first stops the wait with no box,
        // and the exit code is then reported in the failure.
        for (int waited = 0; waited < 60000 && !box; waited += 50) {
            if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
            const std::vector<HWND> boxes = zentri_test::VisibleDialogsOf(process.dwProcessId);
            if (!boxes.empty()) box = boxes.front();
        }
        DWORD code = 0;
        if (!box) {
            GetExitCodeProcess(process.hProcess, &code);
            // The player may still be running with no box, so it is ended before the handle is
            // closed.
            TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hProcess);
            FAIL() << "no text on the screen; the player ended with " << code;
        }
        // The player's own text, with the recording that failed.
        const std::string text = TextOfBox(box);
        EXPECT_NE(text.find("DVR file open failed !"), std::string::npos) << text;
        // The player appends the full path after its failure text, so the recording's name must
        // appear in the box.
        EXPECT_NE(text.find(recording), std::string::npos) << text;
        // Above the player's frame, and on the screen: its middle is the box
        // and its face colour is what the screen shows there.
        char ownerClass[32] = {};
        GetClassNameA(GetWindow(box, GW_OWNER), ownerClass, sizeof ownerClass);
        EXPECT_STREQ(ownerClass, "DVR Frame");
        RECT r;
        GetWindowRect(box, &r);
        // The box's middle is the point checked for being on top and sampled on the screen.
        const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        bool onTop = false;
        double face = 0;
        // Retries for up to 10 s, because the box may not be painted or raised at once; the loop
        // ends as soon as both checks pass.
        for (int waited = 0; waited < 10000 && !(onTop && face > 0.3); waited += 100) {
            onTop = zentri_test::OnTopAt(box, middle);
            face = zentri_test::ScreenColourShare(box, GetSysColor(COLOR_BTNFACE), 8);
            Sleep(100);
        }
        EXPECT_TRUE(onTop) << "the text is not the top window at its place";
        EXPECT_GT(face, 0.3) << "the text's box is not what the screen shows";
        // It waits for the operator.
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 1000), static_cast<DWORD>(WAIT_TIMEOUT));
        // Esc is sent as a key press and a key release, the way a keyboard would deliver it.
        PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(box, WM_KEYUP, VK_ESCAPE, 0);
        const DWORD ended = WaitForSingleObject(process.hProcess, 30000);
        EXPECT_EQ(ended, static_cast<DWORD>(WAIT_OBJECT_0)) << "Esc did not close it";
        // A player that did not end is killed so the next case starts with no leftover process.
        if (ended != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
        GetExitCodeProcess(process.hProcess, &code);
        // The player returns 2 on this path; any nonzero code counts as a failure report.
        EXPECT_NE(code, 0u) << "nothing was played, yet the player reported success";
        CloseHandle(process.hProcess);
    }
}

}  // namespace
