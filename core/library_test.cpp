// The core library as hosts load it: start-up, exports and settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/view/camera_record.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::GetKey;
using zentri_test::SetKey;

constexpr char kCoreLibrary[] = "Halvornik_003906.dll";
constexpr char kLanguageLibrary[] = "Zentri360_003906.r";

class Library {
public:
    explicit Library(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
    ~Library() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE get() const { return module_; }

    template <typename F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;
};

bool ClassRegistered(HMODULE module, const char* name) {
    WNDCLASSEXA wc = {sizeof wc};
    return GetClassInfoExA(module, name, &wc) != 0;
}

std::string BinFile(const char* name) {
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, sizeof folder);
    *std::strrchr(folder, '\\') = '\0';
    return std::string(folder) + "\\" + name;
}

using IntFn = int(__stdcall*)();
using IntIntFn = int(__stdcall*)(int);

TEST(CoreLibrary, LoadsWithoutItsLanguageLibrary) {
    // A copy of the core in a folder of its own: its language library is
    // looked for there only, never on the search path.
    zentri_test::TempFolder folder;
    const std::string copy = folder.File(kCoreLibrary);
    ASSERT_TRUE(CopyFileA(BinFile(kCoreLibrary).c_str(), copy.c_str(), FALSE));
    Library core(copy);
    ASSERT_TRUE(core.get()) << "the load succeeds without the language library";

    // Nothing beyond the entry's own work ran under the loader lock.
    EXPECT_FALSE(ClassRegistered(core.get(), "Brenvik Halvornik Classic"));
    EXPECT_FALSE(GetModuleHandleA(kLanguageLibrary));

    auto init = core.Get<IntFn>("HalvornikInit");
    ASSERT_TRUE(init);
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(init(), 0) << "the start-up runs once";
    EXPECT_FALSE(ClassRegistered(core.get(), "Brenvik Halvornik Classic")) << "no window of the core can be made";
    EXPECT_FALSE(GetModuleHandleA(kLanguageLibrary));

    auto unload = core.Get<IntFn>("UnloadLanguageResource");
    EXPECT_EQ(unload(), 0);
    EXPECT_EQ(unload(), 0);
}

TEST(CoreLibrary, SmallExports) {
    Library core(BinFile(kCoreLibrary));
    ASSERT_TRUE(core.get());
    auto systemDrive = core.Get<char*(__stdcall*)()>("ZentriGetSystemDrive");
    EXPECT_STREQ(systemDrive(), "C:\\");

    EXPECT_EQ(core.Get<HWND(__stdcall*)()>("GetWndDVR")(), nullptr);
    EXPECT_EQ(core.Get<HWND(__stdcall*)()>("GetDVRWnd")(), nullptr);
    EXPECT_EQ(core.Get<HWND(__stdcall*)()>("GetSnapshotWnd")(), nullptr);
    EXPECT_EQ(core.Get<intptr_t(__stdcall*)(intptr_t)>("SetPackFlag")(0x1234), 0x1234);
    EXPECT_EQ(core.Get<IntFn>("VehicleInspection")(), 1);
    EXPECT_EQ(core.Get<IntFn>("UsingWinINet")(), 0);

    auto motionBlock = core.Get<int*>("gfMotionBlock");
    ASSERT_TRUE(motionBlock);
    EXPECT_EQ(core.Get<IntIntFn>("EnableMotionBlock")(1), 1);
    EXPECT_EQ(*motionBlock, 1);
    EXPECT_EQ(core.Get<IntIntFn>("EnableMotionBlock")(0), 0);
    EXPECT_EQ(*motionBlock, 0);

    char out[140];
    auto encode = core.Get<char*(__stdcall*)(const char*, char*)>("EncodeBase64");
    auto decode = core.Get<char*(__stdcall*)(const char*, char*)>("DecodeBase64");
    EXPECT_STREQ(encode("user:pass", out), "dXNlcjpwYXNz");
    EXPECT_STREQ(decode("dXNlcjpwYXNz", out), "user:pass");

    auto createConfigure = core.Get<CameraRecord*(__stdcall*)(int, int, int, const char*)>("CreateConfigure");
    const CameraRecord* r = createConfigure(8, 1920, 1080, "Hall");
    EXPECT_STREQ(r->location, "Hall_1920_1080");
    EXPECT_EQ(r->referenceWidth, 853);
    EXPECT_EQ(r->lensType, 8);
}

// Settings of the caller id in force land in its own section.
TEST(CoreLibrary, SettingsByCallerId) {
    zentri_test::SettingsKeys keys{{"CCTV", "ShowLocation"},  {"CCTV", "ShowTime"},  {"PCCTV", "ShowLocation"},
                                   {"PCCTV", "ShowTime"},     {"WCCTV", "ShowTime"}, {"WCCTV", "ShowLocation"},
                                   {"SCCTV", "ShowLocation"}, {"SCCTV", "ShowTime"}, {"CCTV", "DVR"}};
    Library core(BinFile(kCoreLibrary));
    ASSERT_TRUE(core.get());
    auto setCallerId = core.Get<IntIntFn>("SetCallerID");
    auto setCallId = core.Get<IntIntFn>("SetCallID");
    auto getSettings = core.Get<int(__stdcall*)(int**, int**, int)>("GetSettings");
    auto setDvr = core.Get<int(__stdcall*)(int, int)>("HalvornikSetDVR");
    auto enableDvr = core.Get<IntIntFn>("EnableDVRRecording");

    int* showTime = nullptr;
    int* showLocation = nullptr;
    EXPECT_EQ(setCallerId(0), 0);
    getSettings(&showTime, &showLocation, 0);
    ASSERT_TRUE(showTime && showLocation);
    *showLocation = 0;  // the host writes the flags directly
    *showTime = 1;
    getSettings(nullptr, nullptr, 1);
    EXPECT_EQ(GetKey("CCTV", "ShowLocation"), "0");
    EXPECT_EQ(GetKey("CCTV", "ShowTime"), "1");

    setCallerId(1);
    *showLocation = 1;
    getSettings(nullptr, nullptr, 1);
    EXPECT_EQ(GetKey("PCCTV", "ShowLocation"), "1");
    EXPECT_EQ(GetKey("CCTV", "ShowLocation"), "0");
    EXPECT_EQ(GetKey("SCCTV", "ShowLocation"), "<absent>");

    // SetCallID reads the new caller's section.
    SetKey("WCCTV", "ShowLocation", "0");
    EXPECT_EQ(setCallId(2), 0) << "no ShowTime key";
    EXPECT_EQ(*showTime, 1);
    EXPECT_EQ(*showLocation, 0);
    SetKey("WCCTV", "ShowTime", "1");
    EXPECT_EQ(setCallId(2), 1);
    int* again = nullptr;
    getSettings(&again, nullptr, 0);
    EXPECT_EQ(again, showTime) << "the addresses stay valid";

    // The recording switch is written to [CCTV] whatever the caller.
    EXPECT_EQ(setDvr(1, 1), 0);
    EXPECT_EQ(GetKey("CCTV", "DVR"), "1");
    EXPECT_EQ(setDvr(0, 0), 1);
    EXPECT_EQ(GetKey("CCTV", "DVR"), "1");
    EXPECT_EQ(enableDvr(0), 0);
    EXPECT_EQ(setDvr(1, 0), 0);
    EXPECT_EQ(GetKey("CCTV", "DVR"), "0");
}

}  // namespace
