// "ZentriConfigure_003906.dll" as a host loads it: its exports by name,
// the language library it needs, the caller id, the static results, the
// makers' logos among its resources, and "Protected" at its exports.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/camera_catalogue.h"
#include "core/dvr/dvr_list.h"
#include "core/view/camera_record.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"
#include "config/config_test_support.h"
#include "core/view/root_password.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/password_prompt.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_pixels.h"

namespace {

using config_test::kWaitMs;
using config_test::SendTo;
using config_test::SetItemText;
using zentri_test::DialogDriver;

std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\'));
}

constexpr char kLibrary[] = "ZentriConfigure_003906.dll";

typedef unsigned(__stdcall* ConfigSetCallerIdFn)(unsigned);
typedef int(__cdecl* UnloadFn)();
typedef int(__stdcall* ConfigureFn)(HWND);
typedef CameraRecord*(__stdcall* ConfigureCctvFn)(HWND);
typedef int(__stdcall* ModifyConfigFn)(HWND, CameraRecord*);
typedef CameraRecord*(__cdecl* DialogConfigureFn)(HWND);
typedef CameraModel*(__cdecl* GetConfiguredCameraFn)();
typedef char*(__cdecl* VendorFn)(int, const char*);
typedef DvrFileNode*(__cdecl* GetDvrInfoFn)();
typedef void(__cdecl* FreeDvrInfoFn)();

class ConfigLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = LoadLibraryA((ProgramFolder() + "\\" + kLibrary).c_str());
        ASSERT_NE(library_, nullptr);
    }
    // The image library stays: its window classes live as long as the
    // process.
    void TearDown() override {
        if (library_) FreeLibrary(library_);
    }
    template <typename T>
    T Export(const char* name) {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
    }
    static void LoadImageLibrary() { ASSERT_NE(LoadLibraryA((ProgramFolder() + "\\QvDib7.dll").c_str()), nullptr); }

    // Picks a catalogue row by double click and accepts the properties.
    CameraRecord* NewCamera(int row, std::vector<uint32_t>* brandPixels = nullptr) {
        CameraRecord* result = nullptr;
        DialogDriver driver([&](DialogDriver& d) {
            HWND picker = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(picker);
            HWND brands = GetDlgItem(picker, ZCFG_IDC_BRAND_LIST);
            if (brandPixels) {
                RedrawWindow(brands, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                Sleep(200);
                *brandPixels = zentri_test::ReadWindowPixels(brands, 100, 34);
            }
            HWND models = GetDlgItem(picker, ZCFG_IDC_CAMERA_LIST);
            SendTo(models, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
            PostMessageA(picker, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_CAMERA_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(models));
            EXPECT_TRUE(DialogDriver::WaitClosed(picker, kWaitMs));
            HWND props = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(props);
            DialogDriver::Press(props, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(props, kWaitMs));
        });
        result = Export<ConfigureCctvFn>("ConfigureCCTV")(nullptr);
        return result;
    }

    HMODULE library_ = nullptr;
};

TEST_F(ConfigLibraryTest, ThirteenExportsByName) {
    for (const char* name : {"ConfigSetCallerID", "UnloadCFGLanguageResource", "Configure", "ConfigureCCTV",
                             "ModifyConfig", "DialogConfigure", "MyImport", "MyExport", "GetConfiguredCamera",
                             "Vendor", "SetConfigEditable", "GetDVRInfo", "FreeDVRInfo"})
        EXPECT_NE(GetProcAddress(library_, name), nullptr) << name;
}

TEST(ConfigLibraryLoadTest, RefusesToLoadWithoutItsLanguageLibrary) {
    zentri_test::TempFolder folder;
    const std::string copy = folder.File(kLibrary);
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\" + kLibrary).c_str(), copy.c_str(), FALSE));
    HMODULE lonely = LoadLibraryA(copy.c_str());
    EXPECT_EQ(lonely, nullptr);
    if (lonely) FreeLibrary(lonely);
}

TEST_F(ConfigLibraryTest, CallerIdDecidesTheLensOfNewCameras) {
    LoadImageLibrary();
    // Without a caller id: the 360-degree fisheye; ids count from 2.
    std::vector<uint32_t> pixels;
    CameraRecord* first = NewCamera(0, &pixels);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lensType, 2);
    EXPECT_EQ(first->cameraId, 2);
    EXPECT_EQ(first->cameraType, 55);
    // The first brand entry ("  List All") shows the program's logo at its
    // top-left corner, from the library's own resources.
    ASSERT_EQ(pixels.size(), 100u * 34u);
    EXPECT_EQ(pixels[15 * 100 + 4], 0x005AA0u);  // the badge colour 0, 90, 160

    EXPECT_EQ(Export<ConfigSetCallerIdFn>("ConfigSetCallerID")(128), 128u);
    CameraRecord* second = NewCamera(5);
    // One static result, overwritten by the next call.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->lensType, 8);
    EXPECT_EQ(second->cameraId, 3);
    EXPECT_EQ(second->cameraType, 130);
}

TEST_F(ConfigLibraryTest, CatalogueThroughTheExport) {
    auto get = Export<GetConfiguredCameraFn>("GetConfiguredCamera");
    CameraModel* rows = get();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(get(), rows);
    int n = 0;
    while (rows[n].name[0] != u'\0') ++n;
    EXPECT_EQ(n, kCameraModelCount);
    EXPECT_EQ(rows[51].typeCode, 4);
    EXPECT_EQ(rows[97].httpPort, 8008);
    // The rows are numbered once a picker has opened.
    EXPECT_EQ(rows[111].index, 0);
    LoadImageLibrary();
    ASSERT_NE(NewCamera(111), nullptr);
    for (int i = 0; i < n; ++i) ASSERT_EQ(rows[i].index, i);
}

TEST_F(ConfigLibraryTest, LogosOfTheMakersWithAnEntry) {
    // Bitmaps are found by name ignoring case; five makers have none.
    for (const CameraBrand* b = g_cameraBrands; b->key != -1; ++b) {
        HBITMAP logo = LoadBitmapA(library_, b->bitmapName);
        const bool none = b->key == 4 || b->key == 15 || b->key == 17 || b->key == 20 || b->key == 27;
        EXPECT_EQ(logo == nullptr, none) << b->bitmapName;
        if (logo) DeleteObject(logo);
    }
}

TEST_F(ConfigLibraryTest, HostSettingsAndTheEmptyRecordingList) {
    auto vendor = Export<VendorFn>("Vendor");
    char* text = vendor(7, "A vendor name that is longer than thirty-one characters");
    EXPECT_STREQ(text, std::string("A vendor name that is longer than thirty-one characters").substr(0, 31).c_str());
    EXPECT_EQ(vendor(8, "Short"), text);
    EXPECT_STREQ(text, "Short");
    reinterpret_cast<void(__cdecl*)()>(reinterpret_cast<void*>(GetProcAddress(library_, "SetConfigEditable")))();

    // Nothing fills this library's drive table: the list is empty (the
    // first node is the end of the list).
    DvrFileNode* first = Export<GetDvrInfoFn>("GetDVRInfo")();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(first->name[0], '\0');
    Export<FreeDvrInfoFn>("FreeDVRInfo")();
}

TEST_F(ConfigLibraryTest, DialogsFailWithoutTheirLibraries) {
    CameraRecord mine{};
    mine.cameraId = 42;
    // Without the image library the properties dialog cannot be made: the
    // record stays as it was. (Each case runs in a process of its own; run
    // after a case that loaded the image library, this part has nothing to
    // show.)
    WNDCLASSA spin;
    if (!GetClassInfoA(nullptr, "Brenvik DIB Spin", &spin)) {
        EXPECT_EQ(Export<ModifyConfigFn>("ModifyConfig")(nullptr, &mine), -1);
    }
    EXPECT_EQ(mine.cameraId, 42);

    auto unload = Export<UnloadFn>("UnloadCFGLanguageResource");
    EXPECT_EQ(unload(), 1);
    EXPECT_EQ(unload(), 0);
    EXPECT_EQ(Export<ConfigureFn>("Configure")(nullptr), -1);
    EXPECT_EQ(Export<ConfigureCctvFn>("ConfigureCCTV")(nullptr), nullptr);
    EXPECT_EQ(Export<DialogConfigureFn>("DialogConfigure")(nullptr), nullptr);
    EXPECT_EQ(Export<ConfigureFn>("MyExport")(nullptr), -1);
}

// "Protected" at the library's exports: a copy of the library in a folder
// of its own, with "User.dat" holding a root password and "Config.ure" two
// cameras. While [DVR] "Protected" is on, every export that changes the
// camera list or writes cameras out asks for the password first:
// cancelled, nothing else shows, the export gives its refusal and
// "Config.ure" keeps every byte; given, it goes on; with "Protected" off
// none asks.
typedef int(__stdcall* MyImportFn)(const char*, const char*);
typedef int(__stdcall* MyExportFn)(HWND);

constexpr char kRootPassword[] = "Admin";

CameraRecord StoreCamera(int id, const char* name, const char* mac) {
    CameraRecord r{};
    r.cameraId = id;
    r.cameraType = 1;
    r.lensType = 2;
    std::snprintf(r.location, sizeof r.location, "%s", name);
    std::snprintf(r.macText, sizeof r.macText, "%s", mac);
    return r;
}

class ConfigProtectedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LoadLibraryA((ProgramFolder() + "\\QvDib7.dll").c_str()), nullptr);
        for (const char* name : {kLibrary, "ZentriConfigure_003906.r"})
            ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\" + name).c_str(), folder_.File(name).c_str(), FALSE)) << name;
        UserDataFile user{};
        std::strcpy(user.rootPassword, kRootPassword);
        ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File("User.dat"), &user, sizeof user));
        ASSERT_TRUE(zentri_test::WriteCameraStore(store_, {StoreCamera(3, "Gate", "QUE="), StoreCamera(4, "Yard", "QUI=")}));
        ASSERT_TRUE(zentri_test::WriteCameraStore(import_, {StoreCamera(9, "Roof", "QUM=")}));
        before_ = zentri_test::ReadWholeFile(store_);
        library_ = LoadLibraryA(folder_.File(kLibrary).c_str());
        ASSERT_NE(library_, nullptr);
    }
    void TearDown() override {
        if (library_) FreeLibrary(library_);
    }
    template <typename T>
    T Export(const char* name) {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library_, name)));
    }
    bool StoreUnchanged() const { return zentri_test::ReadWholeFile(store_) == before_; }

    zentri_test::TempFolder folder_;
    const std::string store_ = folder_.File("Config.ure");
    const std::string import_ = folder_.File("import.cctv");
    std::vector<unsigned char> before_;
    HMODULE library_ = nullptr;
    zentri_test::SettingsKeys keys_{{"DVR", "Protected"}};
};

TEST_F(ConfigProtectedTest, EveryExportThatChangesOrSendsTheCamerasAsksFirst) {
    zentri_test::SetKey("DVR", "Protected", "1");
    CameraRecord edited = StoreCamera(3, "Gate", "QUE=");
    const CameraRecord original = edited;
    const struct {
        const char* name;
        std::function<void()> run;
    } exports[] = {
        {"Configure (the camera list)", [&] { EXPECT_EQ(Export<ConfigureFn>("Configure")(nullptr), 0); }},
        {"ConfigureCCTV (a new camera)", [&] { EXPECT_EQ(Export<ConfigureCctvFn>("ConfigureCCTV")(nullptr), nullptr); }},
        {"ModifyConfig (a camera's properties)",
         [&] { EXPECT_EQ(Export<ModifyConfigFn>("ModifyConfig")(nullptr, &edited), 0); }},
        {"MyImport", [&] { EXPECT_EQ(Export<MyImportFn>("MyImport")(import_.c_str(), store_.c_str()), 0); }},
        {"MyExport", [&] { EXPECT_EQ(Export<MyExportFn>("MyExport")(nullptr), 0); }},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        {
            DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, nullptr); });
            e.run();
        }
        EXPECT_TRUE(StoreUnchanged());
        EXPECT_EQ(std::memcmp(&edited, &original, sizeof edited), 0);
    }
    // Given: the camera list opens (and closes with Cancel, the list as it
    // was); the import goes ahead.
    bool listed = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            if (!zentri_test::AnswerPasswordPrompt(d, kRootPassword)) return;
            HWND list = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(list);
            listed = !zentri_test::IsPasswordPrompt(list) && GetDlgItem(list, ZCFG_IDC_CAMERA_LIST) &&
                     SendTo(GetDlgItem(list, ZCFG_IDC_CAMERA_LIST), LB_GETCOUNT, 0, 0) == 2;
            DialogDriver::Press(list, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(list, kWaitMs));
        });
        EXPECT_EQ(Export<ConfigureFn>("Configure")(nullptr), 1);
    }
    EXPECT_TRUE(listed) << "the camera list with the store's two cameras";
    {
        DialogDriver driver([](DialogDriver& d) {
            zentri_test::AnswerPasswordPrompt(d, kRootPassword);
            EXPECT_TRUE(d.NoWindowFor(800)) << "asked once";
        });
        EXPECT_EQ(Export<MyImportFn>("MyImport")(import_.c_str(), store_.c_str()), 1);
    }
    EXPECT_EQ(zentri_test::ReadWholeFile(store_).size(), 3u * sizeof(StoreSlot)) << "the imported camera added";
}

TEST_F(ConfigProtectedTest, NothingAsksWhileProtectedIsOff) {
    zentri_test::SetKey("DVR", "Protected", "0");
    bool listed = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND list = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(list);
            listed = GetDlgItem(list, ZCFG_IDC_CAMERA_LIST) && !zentri_test::IsPasswordPrompt(list);
            DialogDriver::Press(list, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(list, kWaitMs));
        });
        EXPECT_EQ(Export<ConfigureFn>("Configure")(nullptr), 1);
    }
    EXPECT_TRUE(listed) << "the camera list at once";
    EXPECT_TRUE(StoreUnchanged()) << "Cancel keeps the list";
    {
        DialogDriver driver([](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(800)); });
        EXPECT_EQ(Export<MyImportFn>("MyImport")(import_.c_str(), store_.c_str()), 1);
    }
    EXPECT_EQ(zentri_test::ReadWholeFile(store_).size(), 3u * sizeof(StoreSlot));
}

}  // namespace
