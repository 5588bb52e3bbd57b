// Every window of the configuration library, as a host opens it and as the
// operator meets it on the screen: the camera list and the windows its
// buttons open, a new camera, a camera's properties, the export and the new
// configuration. Each is on top of its owner, takes the keyboard, walks its
// controls with Tab and closes with Esc typed on the keyboard.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "config/config_test_support.h"
#include "core/view/camera_record.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/operator_window.h"
#include "tests/support/real_input.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::DialogDriver;
using zentri_test::OperatorMeets;
using zentri_test::TitleOf;

constexpr int kWaitMs = 15000;

std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\'));
}

typedef int(__stdcall* ConfigureFn)(HWND);
typedef CameraRecord*(__stdcall* ConfigureCctvFn)(HWND);
typedef int(__stdcall* ModifyConfigFn)(HWND, CameraRecord*);
typedef CameraRecord*(__cdecl* DialogConfigureFn)(HWND);
typedef int(__stdcall* MyExportFn)(HWND);

// The library in a folder of its own (its camera list lives beside it),
// and a host window under its dialogs.
class ConfigWalkthroughTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"ZentriConfigure_003906.dll", "ZentriConfigure_003906.r"})
            ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\" + name).c_str(), folder_.File(name).c_str(), FALSE)) << name;
        ASSERT_NE(LoadLibraryA((ProgramFolder() + "\\QvDib7.dll").c_str()), nullptr);
        CameraRecord r{};
        r.cameraId = 5;
        r.cameraType = 27;
        r.lensType = 2;
        r.httpPort = 80;
        r.sourceWidth = r.referenceWidth = 640;
        r.sourceHeight = r.referenceHeight = 480;
        std::snprintf(r.host, sizeof r.host, "127.0.0.1");
        std::snprintf(r.location, sizeof r.location, "Entrance");
        record_ = r;
        ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), {r}));
        GetCurrentDirectoryA(sizeof previous_, previous_);
        library_ = LoadLibraryA(folder_.File("ZentriConfigure_003906.dll").c_str());
        ASSERT_NE(library_, nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "Config Walkthrough Host";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, wc.lpszClassName, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 900,
                                nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(host_);
        SetForegroundWindow(host_);
    }
    void TearDown() override {
        if (host_) DestroyWindow(host_);
        if (library_) FreeLibrary(library_);
        SetCurrentDirectoryA(previous_);
    }
    template <typename T>
    T Export(const char* name) {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
    }

    zentri_test::TempFolder folder_;
    char previous_[MAX_PATH] = ".";
    HMODULE library_ = nullptr;
    HWND host_ = nullptr;
    CameraRecord record_{};
};

TEST_F(ConfigWalkthroughTest, EveryWindowIsOnTopTakesTheKeyboardAndClosesWithEsc) {
    // The camera list, and from it a new camera's model picker and the
    // properties of the camera in the list.
    DialogDriver list([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(dialog);
        std::string why;
        EXPECT_TRUE(zentri_test::ShownOnTop(dialog, &why)) << "camera list: " << why;
        EXPECT_TRUE(zentri_test::TakesKeyboard(dialog)) << "camera list";
        EXPECT_TRUE(zentri_test::TabWalks(dialog)) << "camera list";

        PostMessageA(dialog, WM_COMMAND, ZCFG_IDC_NEW, 0);
        HWND picker = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(picker) << "the model picker";
        EXPECT_EQ(OperatorMeets(picker), "") << "model picker " << TitleOf(picker);
        ASSERT_TRUE(DialogDriver::WaitClosed(picker, kWaitMs));

        DialogDriver::Send(GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST), LB_SETCURSEL, 0, 0);
        PostMessageA(dialog, WM_COMMAND, ZCFG_IDC_PROPERTIES, 0);
        HWND properties = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(properties) << "the camera's properties";
        EXPECT_EQ(OperatorMeets(properties), "") << "properties " << TitleOf(properties);
        ASSERT_TRUE(DialogDriver::WaitClosed(properties, kWaitMs));

        // Esc on the list: it asks whether to save (Properties marks the
        // list changed); the question is on top and takes the keyboard.
        EXPECT_TRUE(zentri_test::TakesKeyboard(dialog)) << "the list again, after its windows";
        zentri_test::RealInput::Key(VK_ESCAPE);
        HWND question = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(question) << "save the changes?";
        EXPECT_TRUE(zentri_test::ShownOnTop(question, &why)) << why;
        EXPECT_TRUE(zentri_test::TakesKeyboard(question));
        PostMessageA(question, WM_COMMAND, IDNO, 0);
        EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
    });
    EXPECT_EQ(Export<ConfigureFn>("Configure")(host_), 1);

    // A new camera from the host: the model picker.
    DialogDriver cctv([&](DialogDriver& d) {
        HWND picker = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(picker);
        EXPECT_EQ(OperatorMeets(picker), "") << "model picker " << TitleOf(picker);
    });
    EXPECT_EQ(Export<ConfigureCctvFn>("ConfigureCCTV")(host_), nullptr);

    // A camera's properties, the export and the new configuration.
    struct Window {
        const char* name;
        std::function<void()> open;
    };
    CameraRecord edited = record_;
    const Window windows[] = {
        {"properties", [&] { Export<ModifyConfigFn>("ModifyConfig")(host_, &edited); }},
        {"export", [&] { Export<MyExportFn>("MyExport")(host_); }},
        {"new configuration", [&] { Export<DialogConfigureFn>("DialogConfigure")(host_); }},
    };
    for (const Window& w : windows) {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog) << w.name;
            EXPECT_EQ(OperatorMeets(dialog), "") << w.name << ": " << TitleOf(dialog);
        });
        w.open();
    }
    EXPECT_EQ(std::string(edited.location), "Entrance") << "Esc changed nothing";
}

}  // namespace
