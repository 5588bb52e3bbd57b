// Caller id sections, "zentrirc.ini" keys, window placements, system
// paths, proxy settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/network_check.h"
#include "core/startup/proxy_settings.h"
#include "core/startup/settings.h"
#include "core/startup/system_paths.h"
#include "core/startup/window_placement.h"
#include "core/view/view_context.h"
#include "tests/support/settings_file.h"
#include "tests/support/caller_id_scope.h"

namespace {

using zentri_test::GetKey;
using zentri_test::SetKey;
using zentri_test::SettingsKeys;

using zentri_test::CallerIdScope;

// Each id is checked twice: through SettingsSectionFor directly, and through CallerSection once
// CallerIdScope has set it. Only ids 1, 2 and 4 have sections of their own. Every other id,
// including 3, large and negative ones, falls back to "CCTV".
TEST(CallerId, SectionTable) {
    // This check must see the global before any scope changes it; by the table below, an id of 4
    // reads from "SCCTV".
    EXPECT_EQ(GetCallerId(), 4) << "until a host sets it";
    const struct {
        int id;
        const char* section;
    } cases[] = {{0, "CCTV"}, {1, "PCCTV"}, {2, "WCCTV"},  {3, "CCTV"},  {4, "SCCTV"},
                 {5, "CCTV"}, {16, "CCTV"}, {128, "CCTV"}, {-1, "CCTV"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(SettingsSectionFor(c.id), c.section) << c.id;
        CallerIdScope caller(c.id);
        EXPECT_STREQ(CallerSection(), c.section) << c.id;
    }
}

// A CallerSectionPin with kInitialCallerId switches CallerSection to "SCCTV" only for its own
// scope, leaving GetCallerId alone. EnsureHalvornikStarted wraps its start-up reads in the same
// pin.
TEST(CallerId, StartUpPinsTheLoadTimeSection) {
    CallerIdScope caller(0);
    EXPECT_STREQ(CallerSection(), "CCTV");
    {
        CallerSectionPin pin(kInitialCallerId);
        EXPECT_STREQ(CallerSection(), "SCCTV");
        EXPECT_EQ(GetCallerId(), 0) << "the id itself is the host's";
    }
    EXPECT_STREQ(CallerSection(), "CCTV");
}

// The tests read an unset key back as "<absent>". keys_.Clear() lets each case in a loop start
// with no stored values.
class SettingsFileTest : public ::testing::Test {
protected:
    SettingsKeys keys_{{"SCCTV", "ShowLocation"}, {"SCCTV", "ShowTime"}, {"SCCTV", "LockScreen"},
                       {"CCTV", "ShowLocation"},  {"CCTV", "ShowTime"},  {"CCTV", "LockScreen"},
                       {"PCCTV", "ShowLocation"}, {"PCCTV", "ShowTime"}, {"WCCTV", "ShowLocation"},
                       {"WCCTV", "ShowTime"},     {"DVR", "Speed"},      {"DVR", "Protected"},
                       {"Halvornik", "MouseInvert"}, {"Panorama", "WinPos"}, {"Panorama", "SnapPos"},
                       {"Panorama", "UtilPos"}};
};

TEST_F(SettingsFileTest, DisplaySettingsDefaults) {
    CallerIdScope caller(0);
    // 7 is no field's default, so each expectation proves that the reader wrote that global.
    g_showLocation = g_showTime = 7;
    g_lockScreen = g_protected = g_playbackSpeed = 7;
    ReadDisplaySettings();
    EXPECT_EQ(g_showLocation, 1);
    EXPECT_EQ(g_showTime, 1);
    EXPECT_EQ(g_lockScreen, 0);
    EXPECT_EQ(g_protected, 0);
    EXPECT_EQ(g_playbackSpeed, 0);
}

// The same reader is called twice. Under the pin it takes ShowLocation and LockScreen from [SCCTV]
// (0 and 1), and Speed and Protected from [DVR] (3 and 1). With only caller id 0 in force it takes
// [CCTV] (1 and 0).
TEST_F(SettingsFileTest, LoadTimeReadsComeFromSCCTV) {
    SetKey("SCCTV", "ShowLocation", "0");
    SetKey("SCCTV", "LockScreen", "1");
    SetKey("CCTV", "ShowLocation", "1");
    SetKey("CCTV", "LockScreen", "0");
    SetKey("DVR", "Speed", "3");
    SetKey("DVR", "Protected", "1");
    CallerIdScope caller(0);
    {
        CallerSectionPin pin(kInitialCallerId);
        ReadDisplaySettings();
    }
    EXPECT_EQ(g_showLocation, 0);
    EXPECT_EQ(g_lockScreen, 1);
    EXPECT_EQ(g_playbackSpeed, 3);
    EXPECT_EQ(g_protected, 1);
    // After the host's id is in force, the same reader uses [CCTV].
    ReadDisplaySettings();
    EXPECT_EQ(g_showLocation, 1);
    EXPECT_EQ(g_lockScreen, 0);
}

// For each caller id, WriteShowSettings writes only to that id's section, and ReadShowSettings
// reads the same values back.
TEST_F(SettingsFileTest, ShowSettingsOfEachCaller) {
    const struct {
        int id;
        const char* section;
    } cases[] = {{0, "CCTV"}, {1, "PCCTV"}, {2, "WCCTV"}, {3, "CCTV"}, {4, "SCCTV"}, {16, "CCTV"}, {128, "CCTV"}};
    for (const auto& c : cases) {
        keys_.Clear();
        CallerIdScope caller(c.id);
        g_showLocation = 0;
        g_showTime = 1;
        WriteShowSettings();
        EXPECT_EQ(GetKey(c.section, "ShowLocation"), "0") << c.id;
        EXPECT_EQ(GetKey(c.section, "ShowTime"), "1") << c.id;
        // The other caller sections must still lack ShowTime, which shows the write did not spill
        // into them.
        for (const char* other : {"CCTV", "PCCTV", "WCCTV", "SCCTV"}) {
            if (std::strcmp(other, c.section) != 0) {
                EXPECT_EQ(GetKey(other, "ShowTime"), "<absent>") << c.id;
            }
        }

        // The globals are set to sentinels again, so the read-back 0 and 1 must come from the
        // file.
        g_showLocation = g_showTime = 7;
        EXPECT_EQ(ReadShowSettings(), 1) << c.id;
        EXPECT_EQ(g_showLocation, 0);
        EXPECT_EQ(g_showTime, 1);
    }
}

// The return value follows the ShowTime read, with an absent key counting as 0. g_showTime is
// forced to 1 when the key is absent and takes the stored 0 once the key exists. ShowLocation is
// read in both cases.
TEST_F(SettingsFileTest, ShowTimeAbsentReadsAsZeroAndStaysOn) {
    CallerIdScope caller(0);
    SetKey("CCTV", "ShowLocation", "0");
    g_showTime = 0;
    EXPECT_EQ(ReadShowSettings(), 0);
    EXPECT_EQ(g_showTime, 1);
    EXPECT_EQ(g_showLocation, 0);
    SetKey("CCTV", "ShowTime", "0");
    EXPECT_EQ(ReadShowSettings(), 0);
    EXPECT_EQ(g_showTime, 0);
}

// With no [Halvornik] MouseInvert key the reader gives 0. WriteMouseInvert(1) stores "1" there
// without any caller scope, and the next read picks it up.
TEST_F(SettingsFileTest, MouseInvert) {
    g_mouseInvert = 1;
    ReadMouseInvert();
    EXPECT_EQ(g_mouseInvert, 0);
    WriteMouseInvert(1);
    EXPECT_EQ(GetKey("Halvornik", "MouseInvert"), "1");
    g_mouseInvert = 0;
    ReadMouseInvert();
    EXPECT_EQ(g_mouseInvert, 1);
}

// Ids 0 and 4 see g_lockScreen and every other id gets 0. IsInputLocked is 1 only for id 0. The
// final checks show that it needs both the view's inputLock and g_lockScreen to be set.
TEST(Settings, LockScreenByCaller) {
    g_lockScreen = 1;
    auto view = std::make_unique<ViewContext>();
    view->inputLock = 1;
    const struct {
        int id;
        int lockScreen, inputLocked;
    } cases[] = {{0, 1, 1}, {4, 1, 0}, {1, 0, 0}, {2, 0, 0}, {128, 0, 0}};
    for (const auto& c : cases) {
        CallerIdScope caller(c.id);
        EXPECT_EQ(GetLockScreen(), c.lockScreen) << c.id;
        EXPECT_EQ(IsInputLocked(view.get()), c.inputLocked) << c.id;
    }
    CallerIdScope caller(0);
    view->inputLock = 0;
    EXPECT_EQ(IsInputLocked(view.get()), 0);
    view->inputLock = 1;
    g_lockScreen = 0;
    EXPECT_EQ(IsInputLocked(view.get()), 0);
    EXPECT_EQ(GetLockScreen(), 0);
}

// Every row is parsed against a 1024 x 768 screen. Negative positions pass because the parser sets
// no lower bound on x or y.
TEST(WindowPlacement, AcceptedOnlyOnScreen) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"10 , 10 , 800 , 600 , 0", true},
        {"10 10 800 600 1", true},
        {"10,10,800,600,1", true},
        {" , 10 ,, 10 , 800 , 600 , 0 , 9", true},  // empty tokens are skipped; extra ones ignored
        {"10 , 10 , 800 , 600", false},             // four numbers
        {"10 , 10 , 0 , 600 , 0", false},           // width 0
        {"10 , 10 , 800 , 0 , 0", false},
        {"1014 , 10 , 800 , 600 , 0", true},         // x at the limit: width - 10
        {"1015 , 10 , 800 , 600 , 0", false},
        {"10 , 758 , 800 , 600 , 0", true},
        {"10 , 759 , 800 , 600 , 0", false},
        {"0 , 0 , 1124 , 868 , 0", true},            // size at the limit: screen + 100
        {"0 , 0 , 1125 , 600 , 0", false},
        {"0 , 0 , 800 , 869 , 0", false},
        {"-500 , -500 , 800 , 600 , 0", true},
        {"", false},
    };
    for (const auto& c : cases) {
        WindowPlacementValues v{-1, -1, -1, -1, -1};
        EXPECT_EQ(ParseWindowPlacement(c.text, 1024, 768, &v), c.accepted) << c.text;
    }
    // A successful parse copies all five numbers into the output in their stored order.
    WindowPlacementValues v{};
    ASSERT_TRUE(ParseWindowPlacement("10 , 20 , 800 , 600 , 1", 1024, 768, &v));
    EXPECT_EQ(v.x, 10);
    EXPECT_EQ(v.y, 20);
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 600);
    EXPECT_EQ(v.maximized, 1);
}

// The RECT is stored as left, top, width (840 - 40 = 800), height (630 - 30 = 600) and the flag,
// and reading it back gives the same five values.
TEST_F(SettingsFileTest, PlacementRoundTripThroughPanorama) {
    const RECT r = {40, 30, 840, 630};
    WriteWindowPlacement("SnapPos", &r, 1);
    EXPECT_EQ(GetKey("Panorama", "SnapPos"), "40 , 30 , 800 , 600 , 1");
    int x = 0, y = 0, w = 0, h = 0, m = 0;
    ASSERT_EQ(ReadWindowPlacement("SnapPos", &x, &y, &w, &h, &m), 1);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(m, 1);

    // Off the screen: rejected, the outputs kept.
    SetKey("Panorama", "WinPos", "5000 , 30 , 800 , 600 , 0");
    // The sentinel shows that a rejected read leaves its outputs untouched. The x of 5000 is
    // expected to exceed the full-screen width.
    x = -7;
    EXPECT_EQ(ReadWindowPlacement("WinPos", &x, &y, &w, &h, &m), 0);
    EXPECT_EQ(x, -7);
    // UtilPos was never written, so its empty text is rejected.
    EXPECT_EQ(ReadWindowPlacement("UtilPos", &x, &y, &w, &h, &m), 0);
}

// The drive keeps text up to and including the last backslash. The root keeps text up to the first
// backslash, or the whole text when there is none. An empty input gives empty results.
TEST(SystemPaths, DriveAndRootOfWindowsFolder) {
    const struct {
        const char* folder;
        const char* drive;
        const char* root;
    } cases[] = {
        {"C:\\Windows", "C:\\", "C:\\"},
        {"D:\\OS\\Windows", "D:\\OS\\", "D:\\"},
        {"C:\\", "C:\\", "C:\\"},
        {"Windows", "", "Windows"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        char out[100];
        SystemDriveOfWindowsFolder(c.folder, out, sizeof out);
        EXPECT_STREQ(out, c.drive) << c.folder;
        RootOfWindowsFolder(c.folder, out, sizeof out);
        EXPECT_STREQ(out, c.root) << c.folder;
    }
    // A three-byte buffer cuts "D:\OS\" to two characters and a terminator.
    char small[3];
    SystemDriveOfWindowsFolder("D:\\OS\\Windows", small, sizeof small);
    EXPECT_STREQ(small, "D:");
    // Expects the test machine's Windows folder to sit directly under "C:\".
    EXPECT_STREQ(ZentriGetSystemDrive(), "C:\\");
}

// The proxy reader against a key of the test's own.
class ProxySettingsTest : public ::testing::Test {
protected:
    // The key name includes the process id, so test processes running at the same time use
    // separate keys.
    void SetUp() override {
        key_ = "Software\\ZentriTest\\Proxy" + std::to_string(GetCurrentProcessId());
        RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle_, nullptr);
    }
    void TearDown() override {
        RegCloseKey(handle_);
        RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    }
    void SetDword(const char* name, DWORD value) {
        RegSetValueExA(handle_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    // Stored as REG_SZ with exactly the given byte count, so a test can leave out the terminator
    // on purpose.
    void SetBytes(const char* name, const void* data, DWORD size) {
        RegSetValueExA(handle_, name, 0, REG_SZ, static_cast<const BYTE*>(data), size);
    }

    std::string key_;
    HKEY handle_ = nullptr;
};

TEST_F(ProxySettingsTest, EnabledProxy) {
    SetDword("ProxyEnable", 1);
    // 11 and 8 bytes include each text's terminator.
    SetBytes("ProxyServer", "proxy:8080", 11);
    SetBytes("ProxyOverride", "<local>", 8);
    ProxySettings p = {};
    EXPECT_EQ(ReadProxySettingsFrom(HKEY_CURRENT_USER, key_.c_str(), &p), 1);
    EXPECT_EQ(p.enable, 1u);
    EXPECT_STREQ(p.server, "proxy:8080");
    EXPECT_STREQ(p.override_, "<local>");
}

TEST_F(ProxySettingsTest, TextsWithoutTerminatorAreTerminated) {
    SetDword("ProxyEnable", 1);
    SetBytes("ProxyServer", "abc", 3);  // stored without its terminator
    const std::string full(119, 'o');
    SetBytes("ProxyOverride", full.data(), static_cast<DWORD>(full.size()));
    ProxySettings p;
    // The 'x' fill means a text the reader did not terminate would not compare equal. The 119-byte
    // override coming back whole shows that override_ holds at least 120 characters.
    std::memset(&p, 'x', sizeof p);
    EXPECT_EQ(ReadProxySettingsFrom(HKEY_CURRENT_USER, key_.c_str(), &p), 1);
    EXPECT_STREQ(p.server, "abc");
    EXPECT_EQ(std::string(p.override_), full);
}

// With ProxyEnable 0 the read returns 1 and keeps the old texts. With ProxyEnable 1 it fails and
// clears enable and both texts when the server value is missing, when the server is 300 characters
// long, or when the key does not exist.
TEST_F(ProxySettingsTest, SwitchedOffKeepsTextsAndFailuresClearThem) {
    SetDword("ProxyEnable", 0);
    ProxySettings p = {1, "old", "old override"};
    EXPECT_EQ(ReadProxySettingsFrom(HKEY_CURRENT_USER, key_.c_str(), &p), 1);
    EXPECT_EQ(p.enable, 0u);
    EXPECT_STREQ(p.server, "old");

    SetDword("ProxyEnable", 1);  // no server value: the read fails
    p = {1, "old", "old override"};
    EXPECT_EQ(ReadProxySettingsFrom(HKEY_CURRENT_USER, key_.c_str(), &p), 0);
    EXPECT_EQ(p.enable, 0u);
    EXPECT_STREQ(p.server, "");
    EXPECT_STREQ(p.override_, "");

    const std::string tooLong(300, 's');
    SetBytes("ProxyServer", tooLong.c_str(), static_cast<DWORD>(tooLong.size() + 1));
    SetBytes("ProxyOverride", "", 1);
    p = {1, "old", "old override"};
    EXPECT_EQ(ReadProxySettingsFrom(HKEY_CURRENT_USER, key_.c_str(), &p), 0);
    EXPECT_STREQ(p.server, "");

    p = {1, "old", "x"};
    EXPECT_EQ(ReadProxySettingsFrom(HKEY_CURRENT_USER, (key_ + "\\missing").c_str(), &p), 0);
    EXPECT_EQ(p.enable, 0u);
    EXPECT_STREQ(p.server, "");
}

// Repeated EnsureSocketsStarted calls all succeed. "localhost" resolves, while an empty or null
// name does not.
TEST(NetworkCheck, ResolvesThroughTheSystemResolver) {
    EXPECT_TRUE(EnsureSocketsStarted());
    EXPECT_TRUE(EnsureSocketsStarted());
    EXPECT_TRUE(HostNameResolves("localhost"));
    EXPECT_FALSE(HostNameResolves(""));
    EXPECT_FALSE(HostNameResolves(nullptr));
}

}  // namespace
