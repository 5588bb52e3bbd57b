// A camera file from elsewhere arms no code, judged on the real programs: a
// hostile camera file (".ure") and a ".cctv" whose records switch an event
// library on are imported with MyImport into a fresh store; the host
// program then starts on that store together with a camera of the
// operator's own whose event library is armed. Every library here is a copy
// of one whose entry leaves a mark on disk when a process loads it: the
// operator's loads, the imported cameras' never, and their stored slots hold
// no event fields.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/view/camera_store.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/host_program.h"
#include "tests/support/core_copy.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/start_process.h"

namespace {

using zentri_test::BinFile;
using zentri_test::FileExists;
using zentri_test::TempFolder;

typedef int(__stdcall* MyImportFn)(const char*, const char*);

// A camera whose capture thread starts at once and finds nothing to fetch
// (a server-push camera on a closed loopback port), with its event library
// switched on.
CameraRecord ArmedCamera(int id, const char* name, const char* mac, const char* library) {
    CameraRecord r{};
    r.cameraId = id;
    r.cameraType = 27;
    std::snprintf(r.host, sizeof r.host, "127.0.0.1");
    r.httpPort = 1;
    r.lensType = 1;
    r.sourceWidth = r.referenceWidth = 320;
    r.sourceHeight = r.referenceHeight = 240;
    std::snprintf(r.location, sizeof r.location, "%s", name);
    std::snprintf(r.macText, sizeof r.macText, "%s", mac);
    r.eventOn = 1;
    std::snprintf(r.eventLibrary, sizeof r.eventLibrary, "%s", library);
    std::snprintf(r.eventFunction, sizeof r.eventFunction, "OnMotionEvent");
    return r;
}

class ImportArmsNothing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(zentri_test::CopyHostProgram(folder_), "") << "could not be copied";
        for (const char* name : {"Hostile.dll", "Published.dll", "Own.dll"})
            ASSERT_TRUE(CopyFileA(BinFile("ZentriMarker.dll").c_str(), folder_.File(name).c_str(), FALSE)) << name;
        // No recording: the test is about what the views load.
        zentri_test::SetKey("SCCTV", "DVR", "0");
        zentri_test::SetKey("CCTV", "DVR", "0");
    }
    void TearDown() override {
        if (config_) FreeLibrary(config_);
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 3);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        std::string program = BinFile("");
        program.pop_back();
        SetCurrentDirectoryA(program.c_str());
    }

    // The configuration library's copy in the folder: its own store is the
    // folder's "Config.ure".
    int Import(const std::string& source) {
        if (!config_) config_ = LoadLibraryA(folder_.File("ZentriConfigure_003906.dll").c_str());
        EXPECT_TRUE(config_);
        auto import = config_ ? reinterpret_cast<MyImportFn>(reinterpret_cast<void*>(GetProcAddress(config_, "MyImport")))
                              : nullptr;
        EXPECT_TRUE(import);
        return import ? import(source.c_str(), folder_.File(kCameraStoreFile).c_str()) : 0;
    }

    std::vector<CameraRecord> Store() const {
        std::vector<CameraRecord> records;
        const auto bytes = zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile));
        for (size_t at = 0; at + sizeof(CameraRecord) <= bytes.size(); at += kStoreSlotSize) {
            CameraRecord r;
            std::memcpy(&r, bytes.data() + at, sizeof r);
            records.push_back(r);
        }
        return records;
    }

    void Launch(const std::string& arguments) {
        std::string line = "\"" + folder_.File("ZentriHost.exe") + "\" " + arguments;
        ASSERT_TRUE(zentri_test::StartProcess(nullptr, line, 0, folder_.path().c_str(), &process_))
            << "error " << GetLastError();
    }

    static bool EventFieldsEmpty(const CameraRecord& r) {
        const char empty[32] = {};
        return r.eventOn == 0 && std::memcmp(r.eventLibrary, empty, sizeof empty) == 0 &&
               std::memcmp(r.eventFunction, empty, sizeof empty) == 0;
    }

    TempFolder folder_;
    HMODULE config_ = nullptr;
    PROCESS_INFORMATION process_ = {};
    zentri_test::SettingsKeys keys_{{"CCTV", "CCTV0"}, {"CCTV", "CCTV1"}, {"CCTV", "CCTV2"}, {"CCTV", "CCTV3"},
                                    {"SCCTV", "DVR"},  {"CCTV", "DVR"},   {"DVR", "Protected"},
                                    {"Panorama", "WinPos"}, {"Panorama", "Background"}};
};

struct FoundWindow {
    DWORD process;
    HWND window;
};
BOOL CALLBACK FindView(HWND window, LPARAM parameter) {
    auto* f = reinterpret_cast<FoundWindow*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64];
    if (process == f->process && GetClassNameA(window, name, sizeof name) &&
        std::strcmp(name, "Brenvik Halvornik Classic") == 0) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}
BOOL CALLBACK FindViewInFrames(HWND top, LPARAM parameter) {
    EnumChildWindows(top, FindView, parameter);
    return reinterpret_cast<FoundWindow*>(parameter)->window ? FALSE : TRUE;
}

TEST_F(ImportArmsNothing, ImportedCamerasLoadNoLibraryTheOperatorsDoes) {
    // The attacker's camera file and a camera file of a published page,
    // both naming a library in the program's folder.
    const std::string hostile = folder_.File("cameras.ure");
    ASSERT_TRUE(zentri_test::WriteCameraStore(hostile, {ArmedCamera(3, "Gate", "QUE6QUE=", "Hostile.dll")}));
    const CameraRecord published = ArmedCamera(4, "Lobby", "QkI6QkI=", "Published.dll");
    const std::string cctv = folder_.File("Lobby.cctv");
    ASSERT_TRUE(zentri_test::WriteWholeFile(cctv, &published, sizeof published));
    ASSERT_EQ(Import(hostile), 1);
    ASSERT_EQ(Import(cctv), 1);
    std::vector<CameraRecord> store = Store();
    ASSERT_EQ(store.size(), 2u);
    for (const CameraRecord& r : store) {
        EXPECT_TRUE(EventFieldsEmpty(r)) << r.location;
        EXPECT_EQ(r.cameraType, 27) << "the camera itself came in";
    }
    // The operator's own camera, armed in this store.
    store.push_back(ArmedCamera(9, "Yard", "Q0M6Q0M=", "Own.dll"));
    ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), store));

    // Four views: slots 0, 1, 2 and 0 again.
    Launch("4 -caller 0");
    const std::string ownMark = folder_.File("Own.dll.loaded");
    for (int waited = 0; waited < 30000 && !FileExists(ownMark); waited += 50) Sleep(50);
    ASSERT_TRUE(FileExists(ownMark)) << "the operator's library was loaded by its view";
    // Every view's capture thread has started by now; the views end with
    // the process.
    FoundWindow view{process_.dwProcessId, nullptr};
    EnumWindows(FindViewInFrames, reinterpret_cast<LPARAM>(&view));
    ASSERT_TRUE(view.window);
    PostMessageA(view.window, WM_COMMAND, 907, 0);
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 30000), WAIT_OBJECT_0);

    EXPECT_FALSE(FileExists(folder_.File("Hostile.dll.loaded"))) << "the imported camera file armed its library";
    EXPECT_FALSE(FileExists(folder_.File("Published.dll.loaded"))) << "the imported .cctv armed its library";
    store = Store();
    ASSERT_EQ(store.size(), 3u);
    EXPECT_TRUE(EventFieldsEmpty(store[0]));
    EXPECT_TRUE(EventFieldsEmpty(store[1]));
    EXPECT_EQ(store[2].eventOn, 1);
    EXPECT_STREQ(store[2].eventLibrary, "Own.dll");
}

}  // namespace
