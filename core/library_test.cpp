// The core library as hosts load it: start-up, exports and settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/view/camera_record.h"
#include "tests/support/core_copy.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::GetKey;
using zentri_test::SetKey;

using zentri_test::BinFile;
using zentri_test::kCoreLibrary;
using zentri_test::kLanguageLibrary;

// Loads a module by path and frees it when the object goes. Get casts an export through void* to a
// function or data pointer, or returns null if the export is missing.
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
    // cbSize must be filled in before GetClassInfoExA accepts the structure.
    WNDCLASSEXA wc = {sizeof wc};
    return GetClassInfoExA(module, name, &wc) != 0;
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
    // The language library stays unloaded after the core's own load.
    EXPECT_FALSE(GetModuleHandleA(kLanguageLibrary));

    auto init = core.Get<IntFn>("HalvornikInit");
    ASSERT_TRUE(init);
    EXPECT_EQ(init(), 0);
    // A second HalvornikInit returns the same 0, so the start-up's result is repeated and the
    // start-up is not run again.
    EXPECT_EQ(init(), 0) << "the start-up runs once";
    EXPECT_FALSE(ClassRegistered(core.get(), "Brenvik Halvornik Classic")) << "no window of the core can be made";
    EXPECT_FALSE(GetModuleHandleA(kLanguageLibrary));

    auto unload = core.Get<IntFn>("UnloadLanguageResource");
    // With no language library loaded, both unloads answer 0.
    EXPECT_EQ(unload(), 0);
    EXPECT_EQ(unload(), 0);
    // The start-up made the copy's folder the current directory, which
    // would keep the folder from going with the test.
    SetCurrentDirectoryA(BinFile("").c_str());
}

TEST(CoreLibrary, StartsWithItsLanguageLibrary) {
    // What the core reads while it loads comes from [SCCTV], even when the
    // host sets its own id before the start-up has run.
    zentri_test::SettingsKeys keys{{"SCCTV", "ShowLocation"}, {"CCTV", "ShowLocation"}, {"CCTV", "ShowTime"}};
    SetKey("SCCTV", "ShowLocation", "0");
    SetKey("CCTV", "ShowLocation", "1");
    Library core(BinFile(kCoreLibrary));
    ASSERT_TRUE(core.get());
    EXPECT_FALSE(GetModuleHandleA(kLanguageLibrary)) << "not loaded under the loader lock";

    // The caller id is set to 0 before start-up, yet the start-up still reads [SCCTV], as the
    // later check of ShowLocation shows.
    EXPECT_EQ(core.Get<IntIntFn>("SetCallerID")(0), 0);
    // With the language library beside the core the start-up answers 1, and it answers 1 again
    // when repeated.
    EXPECT_EQ(core.Get<IntFn>("HalvornikInit")(), 1);
    EXPECT_EQ(core.Get<IntFn>("HalvornikInit")(), 1);
    HMODULE language = GetModuleHandleA(kLanguageLibrary);
    ASSERT_TRUE(language);
    char path[MAX_PATH];
    GetModuleFileNameA(language, path, sizeof path);
    EXPECT_EQ(std::string(path), BinFile(kLanguageLibrary)) << "found in the core's own folder";

    for (const char* name :
         {"Halvornik New Static", "Halvornik Motion Mask", "Halvornik MaskZome", "Brenvik Halvornik Button",
          "Brenvik Halvornik Classic", "Brenvik Halvornik MDI Class", "Brenvik Halvornik ZentriTop",
          "Brenvik Halvornik Example", "Brenvik Ray Curve", "Halvornik Transparent", "Halvornik SysTray",
          "DVR Frame", "DVR Player", "Brenvik Snapshot MainFrame", "Halvornik MDI Client"})
        EXPECT_TRUE(ClassRegistered(core.get(), name)) << name;
    WNDCLASSEXA view = {sizeof view};
    ASSERT_TRUE(GetClassInfoExA(core.get(), "Brenvik Halvornik Classic", &view));
    // The view class keeps 12 bytes of window extra data.
    EXPECT_EQ(view.cbWndExtra, 12);
    EXPECT_EQ(view.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW | CS_PARENTDC));
    EXPECT_TRUE(view.hIcon) << "the core's own icon";
    EXPECT_TRUE(ClassRegistered(core.get(), "Brenvik ToolTip Class"));
    // The floating tool bar's five buttons with their closing divider.
    HBITMAP toolbar = LoadBitmapA(core.get(), "Toolbar");
    ASSERT_TRUE(toolbar);
    BITMAP bar{};
    GetObjectA(toolbar, sizeof bar, &bar);
    // The bitmap is 5 * 32 + 1 = 161 pixels wide: five 32-pixel buttons and a 1-pixel divider.
    EXPECT_EQ(bar.bmWidth, 5 * 32 + 1);
    EXPECT_EQ(bar.bmHeight, 32);
    DeleteObject(toolbar);

    int* showTime = nullptr;
    int* showLocation = nullptr;
    auto getSettings = core.Get<int(__stdcall*)(int**, int**, int)>("GetSettings");
    getSettings(&showTime, &showLocation, 0);
    ASSERT_TRUE(showLocation);
    EXPECT_EQ(*showLocation, 0) << "read from [SCCTV] at start-up";
    // SetCallID rereads the flags through the same addresses, and this time the value comes from
    // [CCTV].
    core.Get<IntIntFn>("SetCallID")(0);
    EXPECT_EQ(*showLocation, 1) << "the host's own section afterwards";

    auto unload = core.Get<IntFn>("UnloadLanguageResource");
    // The first unload frees the library and answers 1. The second has nothing to free and answers
    // 0.
    EXPECT_EQ(unload(), 1);
    EXPECT_EQ(unload(), 0);
    EXPECT_FALSE(GetModuleHandleA(kLanguageLibrary));
}

TEST(CoreLibrary, SmallExports) {
    Library core(BinFile(kCoreLibrary));
    ASSERT_TRUE(core.get());
    auto systemDrive = core.Get<char*(__stdcall*)()>("ZentriGetSystemDrive");
    // The expected drive assumes the test machine's system drive is C:.
    EXPECT_STREQ(systemDrive(), "C:\\");

    EXPECT_EQ(core.Get<HWND(__stdcall*)()>("GetWndDVR")(), nullptr);
    EXPECT_EQ(core.Get<HWND(__stdcall*)()>("GetDVRWnd")(), nullptr);
    EXPECT_EQ(core.Get<HWND(__stdcall*)()>("GetSnapshotWnd")(), nullptr);
    // SetPackFlag answers with the value it was given.
    EXPECT_EQ(core.Get<intptr_t(__stdcall*)(intptr_t)>("SetPackFlag")(0x1234), 0x1234);
    EXPECT_EQ(core.Get<IntFn>("VehicleInspection")(), 1);
    // Lens correction needs a view with a picture: none, no dialog.
    auto doAlignment = core.Get<int(__stdcall*)(void*)>("DoAlignment");
    ASSERT_TRUE(doAlignment);
    EXPECT_EQ(doAlignment(nullptr), 0);
    EXPECT_EQ(core.Get<IntFn>("UsingWinINet")(), 0);

    // gfMotionBlock is exported data, so Get yields the int's address and not a function.
    auto motionBlock = core.Get<int*>("gfMotionBlock");
    ASSERT_TRUE(motionBlock);
    // EnableMotionBlock returns the value it stores, and the stored value is read back through the
    // export.
    EXPECT_EQ(core.Get<IntIntFn>("EnableMotionBlock")(1), 1);
    EXPECT_EQ(*motionBlock, 1);
    EXPECT_EQ(core.Get<IntIntFn>("EnableMotionBlock")(0), 0);
    EXPECT_EQ(*motionBlock, 0);

    // The buffer is large enough for the short strings below and their terminators.
    char out[140];
    auto encode = core.Get<char*(__stdcall*)(const char*, char*)>("EncodeBase64");
    auto decode = core.Get<char*(__stdcall*)(const char*, char*)>("DecodeBase64");
    EXPECT_STREQ(encode("user:pass", out), "dXNlcjpwYXNz");
    EXPECT_STREQ(decode("dXNlcjpwYXNz", out), "user:pass");

    auto createConfigure = core.Get<CameraRecord*(__stdcall*)(int, int, int, const char*)>("CreateConfigure");
    // The location becomes name_width_height. The returned record is read only and never freed by
    // the test.
    const CameraRecord* r = createConfigure(8, 1920, 1080, "Hall");
    EXPECT_STREQ(r->location, "Hall_1920_1080");
    EXPECT_EQ(r->referenceWidth, 853);
    EXPECT_EQ(r->lensType, 8);
}

// Settings of the caller id in force land in its own section.
TEST(CoreLibrary, SettingsByCallerId) {
    // The caller sections in use are caller 0 → [CCTV], caller 1 → [PCCTV] and caller 2 → [WCCTV].
    // [SCCTV] is the section read at start-up.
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
    // Called with null addresses and 1, GetSettings only writes, and the values go to caller 0's
    // [CCTV].
    getSettings(nullptr, nullptr, 1);
    EXPECT_EQ(GetKey("CCTV", "ShowLocation"), "0");
    EXPECT_EQ(GetKey("CCTV", "ShowTime"), "1");

    setCallerId(1);
    *showLocation = 1;
    getSettings(nullptr, nullptr, 1);
    EXPECT_EQ(GetKey("PCCTV", "ShowLocation"), "1");
    EXPECT_EQ(GetKey("CCTV", "ShowLocation"), "0");
    // A write for caller 1 leaves [CCTV] as it was and adds nothing to [SCCTV].
    EXPECT_EQ(GetKey("SCCTV", "ShowLocation"), "<absent>");

    // SetCallID reads the new caller's section.
    SetKey("WCCTV", "ShowLocation", "0");
    // The answer follows the ShowTime key, which is 0 when the key is absent. *showTime keeps its
    // earlier 1 while ShowLocation is read as 0.
    EXPECT_EQ(setCallId(2), 0) << "no ShowTime key";
    EXPECT_EQ(*showTime, 1);
    EXPECT_EQ(*showLocation, 0);
    SetKey("WCCTV", "ShowTime", "1");
    EXPECT_EQ(setCallId(2), 1);
    int* again = nullptr;
    getSettings(&again, nullptr, 0);
    // Every call hands out the same addresses, so a host may keep the pointers.
    EXPECT_EQ(again, showTime) << "the addresses stay valid";

    // The recording switch is written to [CCTV] whatever the caller; the
    // load read it as 1, its value when absent.
    EXPECT_EQ(setDvr(1, 1), 1);
    EXPECT_EQ(GetKey("CCTV", "DVR"), "1");
    EXPECT_EQ(setDvr(0, 0), 1);
    EXPECT_EQ(GetKey("CCTV", "DVR"), "1");
    EXPECT_EQ(enableDvr(0), 0);
    // After EnableDVRRecording(0) the switch is off, so the write stores 0 even though the second
    // argument is 0.
    EXPECT_EQ(setDvr(1, 0), 0);
    EXPECT_EQ(GetKey("CCTV", "DVR"), "0");
}

}  // namespace
