// The core's start-up and window classes inside a test program that links
// the core's static libraries: the program is the core's module (the
// language library beside it is loaded), and the core's folder ("Config.ure",
// "User.dat") becomes a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/startup.h"
#include "core/view/camera_record.h"
#include "core/view/camera_store.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/temp_folder.h"

namespace zentri_test {

// A camera record of a plain picture (no dewarping) of the given size.
inline CameraRecord PlainCameraRecord(int cameraId, const char* location, int width = 320, int height = 240) {
    CameraRecord r{};
    r.cameraType = 1;
    r.cameraId = cameraId;
    r.lensType = 1;
    r.sourceWidth = width;
    r.sourceHeight = height;
    r.referenceWidth = width;
    r.referenceHeight = height;
    std::snprintf(r.location, sizeof r.location, "%s", location);
    std::snprintf(r.host, sizeof r.host, "127.0.0.1");
    r.httpPort = 80;
    return r;
}

class CoreInProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_moduleHandle = GetModuleHandleA(nullptr);
        GetModuleFolder();
        program_folder_ = g_moduleFolder;
        ASSERT_EQ(EnsureHalvornikStarted(), 1) << "language library and window classes";
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder_.path().c_str());
        ChangeToModuleSubdir(".");
        // Snapshots a test takes go into its own folder, never into the
        // shared prefix's "ZentriDVR" folder where other tests look.
        std::memcpy(snapshot_folder_, g_snapshotFolder, sizeof snapshot_folder_);
        std::snprintf(g_snapshotFolder, sizeof g_snapshotFolder, "%s\\", folder_.path().c_str());
    }

    void TearDown() override {
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
        SetCurrentDirectoryA(program_folder_.c_str());
        std::memcpy(g_snapshotFolder, snapshot_folder_, sizeof snapshot_folder_);
    }

    // Writes "Config.ure" with one slot per record.
    void WriteStore(const std::vector<CameraRecord>& records) {
        ASSERT_TRUE(WriteCameraStore(folder_.File(kCameraStoreFile), records));
    }

    CameraRecord StoredRecord(int slot) const {
        CameraRecord r{};
        const auto bytes = ReadWholeFile(folder_.File(kCameraStoreFile));
        const size_t at = static_cast<size_t>(slot) * sizeof(StoreSlot);
        if (bytes.size() >= at + sizeof r) std::memcpy(&r, bytes.data() + at, sizeof r);
        return r;
    }

    // A window the test owns, destroyed at the end.
    HWND Keep(HWND window) {
        if (window) windows_.push_back(window);
        return window;
    }

    // A plain top-level window to be a host or a parent.
    HWND MakeHost(int x, int y, int width, int height, bool visible = true) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Zentri Test Host";
        RegisterClassA(&wc);
        HWND w = CreateWindowExA(WS_EX_TOPMOST, "Zentri Test Host", "host", WS_POPUP | (visible ? WS_VISIBLE : 0), x, y,
                                 width, height, nullptr, nullptr, wc.hInstance, nullptr);
        return Keep(w);
    }

    TempFolder folder_;
    std::string program_folder_;
    char snapshot_folder_[sizeof g_snapshotFolder] = {};
    std::vector<HWND> windows_;
};

// Removes and dispatches the messages of the calling thread for a while.
inline void PumpMessages(int milliseconds = 50) {
    const DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(5);
    } while (GetTickCount() - start < static_cast<DWORD>(milliseconds));
}

}  // namespace zentri_test
