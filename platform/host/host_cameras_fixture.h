// The shipped host program with the core, in a folder of the test's own,
// showing live loopback cameras that it records into a folder of the
// test's own (given as network storage, so nothing lands on the machine's
// drives); a root password is set.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/view/camera_store.h"
#include "core/view/root_password.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/host_program.h"
#include "tests/support/operator_window.h"
#include "tests/support/settings_file.h"
#include "tests/support/start_process.h"
#include "tests/support/temp_folder.h"

namespace zentri_test {

inline constexpr char kPassword[] = "Admin";
inline constexpr char kViewClass[] = "Brenvik Halvornik Classic";
inline constexpr char kFrameClass[] = "Brenvik Halvornik ZentriTop";
inline constexpr char kHostClass[] = "Zentri Host";

// The view with control id 0 among the children of holder.
inline HWND ViewZeroOf(HWND holder) {
    for (HWND c = holder ? GetWindow(holder, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        if (zentri_test::ClassOf(c) == kViewClass && GetDlgCtrlID(c) == 0) return c;
    return nullptr;
}

inline bool IsPasswordPrompt(HWND w) {
    // The core's and the configuration library's prompt: the entry 3400 and
    // no field for a new password.
    return w && GetDlgItem(w, 3400) && !GetDlgItem(w, 3401);
}

class HostCamerasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(zentri_test::CopyHostProgram(folder_), "") << "could not be copied";
        // One live camera, recorded into a folder of the test's own (given
        // as network storage, so that nothing lands on the machine's drives).
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        std::vector<CameraRecord> records;
        for (int i = 0; i < 2; ++i) {
            cameras_[i] = loopback::NewCamera("frames=0,1&interval=100");
            ASSERT_NE(cameras_[i].id, 0);
            CameraRecord r{};
            r.cameraId = 30 + i;
            r.cameraType = 27;  // server push, "--myboundary"
            r.lensType = 1;
            r.sourceWidth = r.referenceWidth = 640;
            r.sourceHeight = r.referenceHeight = 480;
            r.httpPort = cameras_[i].port;
            std::snprintf(r.host, sizeof r.host, "127.0.0.1");
            std::snprintf(r.location, sizeof r.location, "%s", kLocations[i]);
            records.push_back(r);
        }
        ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), records));
        records_ = records;
        store_ = zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile));
        UserDataFile user{};
        std::strcpy(user.rootPassword, kPassword);
        ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File("User.dat"), &user, sizeof user));
        ASSERT_TRUE(CreateDirectoryA(recordings_.c_str(), nullptr));
        zentri_test::SetKey("DVR", "NAS", "1");
        zentri_test::SetKey("DVR", "NASDir", (recordings_ + "\\").c_str());
        zentri_test::SetKey("DVR", "NASLaunch", "0");
        for (const char* section : {"CCTV", "PCCTV", "SCCTV"}) zentri_test::SetKey(section, "DVR", "1");
    }
    void TearDown() override {
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 3);
            WaitForSingleObject(process_.hProcess, 5000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }

    // The host of the caller id with one view (caller id 1: over the host's
    // own window) or two, each recording its camera.
    void Launch(int caller, int layout) {
        shown_ = layout;
        std::string line = "\"" + folder_.File("ZentriHost.exe") + "\" " + std::to_string(layout) + " -caller " +
                           std::to_string(caller);
        ASSERT_TRUE(zentri_test::StartProcess(nullptr, line, 0, folder_.path().c_str(), &process_))
            << "error " << GetLastError();
        for (int waited = 0; waited < 30000 && !view_; waited += 100) {
            // Caller 0's host hides its window behind the frame.
            host_ = TopLevelOf(process_.dwProcessId, kHostClass, false);
            frame_ = caller == 1 ? host_ : TopLevelOf(process_.dwProcessId, kFrameClass);
            view_ = ViewZeroOf(frame_);
            if (!view_) Sleep(100);
        }
        ASSERT_TRUE(view_) << "the view";
        ASSERT_TRUE(host_);
        ASSERT_TRUE(RecordingGrows()) << "the camera is recorded";
    }

    bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

    // The bytes of every recording of a camera in the folder.
    long long RecordedBytes(const char* location) const {
        long long total = 0;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((recordings_ + "\\*" + location + ".Z360").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return 0;
        do total += (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        while (FindNextFileA(h, &found));
        FindClose(h);
        return total;
    }

    // The recording of every camera shown grows within the wait (a recorder
    // writes the frames of a second at a time, or less often on a loaded
    // machine).
    bool RecordingGrows(int timeoutMs = 20000) const {
        long long before[2] = {};
        for (int i = 0; i < shown_; ++i) before[i] = RecordedBytes(kLocations[i]);
        bool grown[2] = {shown_ < 1, shown_ < 2};
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            for (int i = 0; i < shown_; ++i) grown[i] = grown[i] || RecordedBytes(kLocations[i]) > before[i];
            if (grown[0] && grown[1]) return true;
            Sleep(100);
        }
        return false;
    }
    // No camera's recording grows within the wait.
    bool NoRecordingGrows(int timeoutMs) const {
        long long before[2] = {};
        for (int i = 0; i < shown_; ++i) before[i] = RecordedBytes(kLocations[i]);
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            for (int i = 0; i < shown_; ++i)
                if (RecordedBytes(kLocations[i]) > before[i]) return false;
            Sleep(100);
        }
        return true;
    }

    // Posts the message and answers what shows first: it must be the
    // password prompt; entry null cancels it, and then no other window may
    // follow. Returns the prompt's verdict as a failure text ("" for none).
    std::string AnswerPrompt(HWND target, UINT message, WPARAM wParam, const char* entry) {
        PostMessageA(target, message, wParam, 0);
        HWND prompt = zentri_test::WaitForDialogOf(process_.dwProcessId);
        if (!prompt) return "no window";
        if (!IsPasswordPrompt(prompt)) return "the first window is \"" + zentri_test::TitleOf(prompt) + "\"";
        if (entry) SetDlgItemTextA(prompt, 3400, entry);
        PostMessageA(prompt, WM_COMMAND, entry ? IDOK : IDCANCEL, 0);
        for (int waited = 0; waited < 10000 && IsWindow(prompt); waited += 50) Sleep(50);
        if (IsWindow(prompt)) return "the prompt stayed";
        if (!entry) {
            for (int waited = 0; waited < 800; waited += 50) {
                if (HWND next = zentri_test::WaitForDialogOf(process_.dwProcessId, nullptr, 50))
                    return "\"" + zentri_test::TitleOf(next) + "\" opened after Cancel";
            }
        }
        return "";
    }

    // View 0's lens correction, asked for as its menu does: the host dialog
    // (holding the circle editor, control 100) and its parameters, once both
    // are open and stay.
    struct Correction {
        HWND host = nullptr;
        HWND parameters = nullptr;
    };
    Correction OpenCorrection() {
        PostMessageA(view_, WM_COMMAND, Z360_ID_CORRECTION, 0);
        std::vector<HWND> open, was;
        for (int waited = 0, steady = 0; waited < 15000 && steady < 1000; waited += 100, Sleep(100)) {
            open = VisibleDialogsOf(process_.dwProcessId);
            steady = open.size() >= 2 && open == was ? steady + 100 : 0;
            was = open;
        }
        Correction c;
        for (HWND w : open) (GetDlgItem(w, 100) ? c.host : c.parameters) = w;
        return c;
    }

    bool StoreUnchanged() const { return zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile)) == store_; }

    static constexpr const char* kLocations[2] = {"East", "West"};
    zentri_test::TempFolder folder_;
    const std::string recordings_ = folder_.File("recordings");
    std::vector<unsigned char> store_;
    std::vector<CameraRecord> records_;
    loopback::Camera cameras_[2];
    int shown_ = 1;  // cameras on the screen, recording
    PROCESS_INFORMATION process_ = {};
    HWND host_ = nullptr;
    HWND frame_ = nullptr;
    HWND view_ = nullptr;
    zentri_test::SettingsKeys keys_{
        {"DVR", "Protected"}, {"DVR", "NAS"},    {"DVR", "NASDir"},       {"DVR", "NASLaunch"},  {"DVR", "NASConfig"},
        {"CCTV", "DVR"},      {"PCCTV", "DVR"},  {"SCCTV", "DVR"},  {"Panorama", "WinPos"},  {"Panorama", "FullScreen"},
        {"Panorama", "PackFullScreen"},          {"Panorama", "Background"}, {"CCTV", "CCTV0"}, {"PCCTV", "CCTV0"}, {"SCCTV", "CCTV0"},
        {"CCTV", "ShowLocation"}, {"CCTV", "ShowTime"}, {"PCCTV", "ShowLocation"}, {"PCCTV", "ShowTime"},
        {"SCCTV", "ShowLocation"}, {"SCCTV", "ShowTime"}};
};

inline BOOL CALLBACK CollectTopLevel(HWND window, LPARAM parameter) {
    auto* found = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == found->first) found->second.push_back(window);
    return TRUE;
}

// Every top-level window of the process, shown or not, front to back.
inline std::vector<HWND> TopLevelWindowsOf(DWORD process) {
    std::pair<DWORD, std::vector<HWND>> found{process, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

}  // namespace zentri_test
