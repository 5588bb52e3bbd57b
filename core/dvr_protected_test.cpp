// "Protected" and the DVR commands, through the core library's exports as a
// host calls them, in real windows: with a root password set and [DVR]
// "Protected" on, the DVR settings, the player (every way of opening it),
// the backup, the publishing of a camera as a web page and a host's switch
// that turns recording off ask for the password first; cancelled, nothing
// opens, recording stays on and "Protected" stays on; given, the command
// goes ahead; with "Protected" off nothing asks.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/core_copy.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/password_prompt.h"
#include "tests/support/settings_file.h"

namespace {

using zentri_test::AnswerPasswordPrompt;
using zentri_test::DialogDriver;
using zentri_test::IsPasswordPrompt;

using DVRConfigureFn = int(__stdcall*)(HWND);
using PlayDVRFn = HWND(__stdcall*)(HWND, const char*);
using DVRManagementFn = HWND(__stdcall*)(HWND);
using BackupPlayFn = int(__stdcall*)(HWND);
using BackupFn = int(__stdcall*)(HWND);
using GenerateWebPageFn = INT_PTR(__stdcall*)(HWND);
using HalvornikSetDVRFn = int(__stdcall*)(int, int);
using EnableDVRRecordingFn = int(__stdcall*)(int);

constexpr char kPassword[] = "Admin";

bool IsDVRSettingsDialog(HWND w) { return w && GetDlgItem(w, Z360_IDC_DVR_ON) && GetDlgItem(w, Z360_IDC_PROTECTED); }

// A plain function: the 32-bit build cannot make a lambda a stdcall callback.
BOOL CALLBACK FindDVRFrame(HWND w, LPARAM found) {
    char name[32];
    if (GetClassNameA(w, name, sizeof name) && std::strcmp(name, "DVR Frame") == 0) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}

HWND DVRFrameOfThisThread() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDVRFrame, reinterpret_cast<LPARAM>(&found));
    return found;
}

class DvrProtectedTest : public zentri_test::CoreCopyTest {
protected:
    // Loads the core with [DVR] "Protected" as given and the root password
    // set (the entry reads both).
    void LoadWith(const char* protectedValue) {
        zentri_test::SetKey("DVR", "Protected", protectedValue);
        WriteLegacyPassword(kPassword);
        Load();
    }

    zentri_test::SettingsKeys keys_{{"DVR", "Protected"}, {"SCCTV", "DVR"}, {"CCTV", "DVR"}, {"DVR", "NASConfig"}};
};

// Every DVR command of the library, cancelled at the prompt: nothing opens,
// nothing is written, recording stays on.
TEST_F(DvrProtectedTest, CancelledPromptOpensNothing) {
    LoadWith("1");
    const std::string missing = folder_.File("none.Z360");
    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        {"DVRConfigure", [&] { EXPECT_EQ(Get<DVRConfigureFn>("DVRConfigure")(nullptr), 0); }},
        {"PlayDVR", [&] { EXPECT_EQ(Get<PlayDVRFn>("PlayDVR")(nullptr, nullptr), nullptr); }},
        {"PlayDVR of a file", [&] { EXPECT_EQ(Get<PlayDVRFn>("PlayDVR")(nullptr, missing.c_str()), nullptr); }},
        {"DVRManagement", [&] { EXPECT_EQ(Get<DVRManagementFn>("DVRManagement")(nullptr), nullptr); }},
        {"BackupPlay", [&] { EXPECT_EQ(Get<BackupPlayFn>("BackupPlay")(nullptr), 0); }},
        {"Backup", [&] { EXPECT_EQ(Get<BackupFn>("Backup")(nullptr), 0); }},
        {"GenerateWebPage", [&] { EXPECT_EQ(Get<GenerateWebPageFn>("GenerateWebPage")(nullptr), -1); }},
        {"HalvornikSetDVR switching recording off",
         [&] { EXPECT_EQ(Get<HalvornikSetDVRFn>("HalvornikSetDVR")(1, 0), 1); }},
        {"EnableDVRRecording switching recording off",
         [&] { EXPECT_EQ(Get<EnableDVRRecordingFn>("EnableDVRRecording")(0), 1) << "the switch in force"; }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        {
            DialogDriver driver([](DialogDriver& d) { AnswerPasswordPrompt(d, nullptr); });
            c.run();
        }
        EXPECT_FALSE(DVRFrameOfThisThread());
        EXPECT_EQ(zentri_test::GetKey("DVR", "Protected"), "1");
        EXPECT_EQ(zentri_test::GetKey("SCCTV", "DVR"), "<absent>") << "recording not switched";
        EXPECT_EQ(zentri_test::GetKey("CCTV", "DVR"), "<absent>");
        EXPECT_EQ(Get<HalvornikSetDVRFn>("HalvornikSetDVR")(0, 0), 1) << "still recording";
    }
    // Switching recording on asks nothing.
    {
        DialogDriver driver([](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(800)); });
        EXPECT_EQ(Get<EnableDVRRecordingFn>("EnableDVRRecording")(1), 1);
        EXPECT_EQ(Get<HalvornikSetDVRFn>("HalvornikSetDVR")(1, 1), 1);
    }
}

// The password given, the settings dialog opens (and its Cancel leaves
// everything); the player goes on to the recording it was given.
TEST_F(DvrProtectedTest, GivenPasswordOpensTheCommand) {
    LoadWith("1");
    {
        DialogDriver driver([](DialogDriver& d) {
            if (!AnswerPasswordPrompt(d, kPassword)) return;
            HWND settings = d.WaitForWindow();
            ASSERT_TRUE(IsDVRSettingsDialog(settings)) << "the DVR settings after the password";
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(settings, Z360_IDC_PROTECTED), BM_GETCHECK, 0, 0), BST_CHECKED);
            DialogDriver::Press(settings, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(settings));
        });
        Get<DVRConfigureFn>("DVRConfigure")(nullptr);
    }
    EXPECT_EQ(zentri_test::GetKey("DVR", "Protected"), "1");
    const std::string missing = folder_.File("none.Z360");
    {
        DialogDriver driver([](DialogDriver& d) {
            if (!AnswerPasswordPrompt(d, kPassword)) return;
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box) << "the player's own answer after the password";
            EXPECT_EQ(DialogDriver::MessageText(box), L"No DVR File Found !!!");
            DialogDriver::Press(box, IDOK);
        });
        EXPECT_EQ(Get<PlayDVRFn>("PlayDVR")(nullptr, missing.c_str()), nullptr);
    }
}

TEST_F(DvrProtectedTest, ProtectedOffAsksNothing) {
    LoadWith("0");
    {
        DialogDriver driver([](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(800)); });
        EXPECT_EQ(Get<HalvornikSetDVRFn>("HalvornikSetDVR")(1, 0), 1);
        EXPECT_EQ(Get<EnableDVRRecordingFn>("EnableDVRRecording")(1), 1);
        EXPECT_EQ(Get<EnableDVRRecordingFn>("EnableDVRRecording")(0), 0);
        EXPECT_EQ(Get<HalvornikSetDVRFn>("HalvornikSetDVR")(0, 0), 0) << "recording off";
    }
    EXPECT_EQ(zentri_test::GetKey("CCTV", "DVR"), "0");
    {
        DialogDriver driver([](DialogDriver& d) {
            HWND first = d.WaitForWindow();
            ASSERT_TRUE(IsDVRSettingsDialog(first)) << "the settings at once";
            DialogDriver::Press(first, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(first));
        });
        Get<DVRConfigureFn>("DVRConfigure")(nullptr);
    }
    const std::string missing = folder_.File("none.Z360");
    {
        DialogDriver driver([](DialogDriver& d) {
            HWND first = d.WaitForWindow();
            ASSERT_TRUE(first);
            EXPECT_FALSE(IsPasswordPrompt(first));
            EXPECT_EQ(DialogDriver::MessageText(first), L"No DVR File Found !!!");
            DialogDriver::Press(first, IDOK);
        });
        Get<PlayDVRFn>("PlayDVR")(nullptr, missing.c_str());
    }
}

// Each case loads the core once in its own process (a library loaded again
// in one process finds its window classes still registered).
class DvrProtectedSwitchTest : public DvrProtectedTest, public ::testing::WithParamInterface<bool> {
protected:
    const char* Switch() const { return GetParam() ? "1" : "0"; }
};

// DVRConfigure as a process's first call into the core: the core starts
// (it reads "Protected" and loads its language library), asks for the
// password under "Protected", and the dialog opens.
TEST_P(DvrProtectedSwitchTest, DVRConfigureAsTheFirstCallStartsTheCore) {
    zentri_test::SetKey("DVR", "Protected", Switch());
    WriteLegacyPassword(kPassword);
    core_ = LoadLibraryA(folder_.File(zentri_test::kCoreLibrary).c_str());
    ASSERT_TRUE(core_);
    bool opened = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            if (GetParam() && !AnswerPasswordPrompt(d, kPassword)) return;
            HWND settings = d.WaitForWindow();
            opened = IsDVRSettingsDialog(settings);
            if (settings) DialogDriver::Press(settings, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(settings));
        });
        EXPECT_EQ(Get<DVRConfigureFn>("DVRConfigure")(nullptr), 0);
    }
    EXPECT_TRUE(opened) << "the DVR settings";
}

// The network-storage command may hold the storage's password: the
// "Advance" dialog shows it only after the root password. Under "Protected"
// the DVR settings asked already; without "Protected" the dialog asks
// itself (cancelled: it does not open). A command stored in the clear
// before is shown as it stands, and Cancel stores nothing.
TEST_P(DvrProtectedSwitchTest, TheNetworkCommandShowsOnlyAfterTheRootPassword) {
    const char command[] = "net use N: \\\\nas\\rec /user:nvr S3cret";
    zentri_test::SetKey("DVR", "NASConfig", command);
    LoadWith(Switch());
    const bool settingsAsk = GetParam();
    // Without "Protected": the Advance dialog's own prompt, cancelled, then
    // given. Under it: the settings' prompt, given.
    std::vector<const char*> entries{kPassword};
    if (!settingsAsk) entries.insert(entries.begin(), nullptr);
    for (const char* entry : entries) {
        SCOPED_TRACE(entry ? "given" : "cancelled");
        std::string shown = "<none>";
        {
            DialogDriver driver([&](DialogDriver& d) {
                if (settingsAsk && !AnswerPasswordPrompt(d, kPassword)) return;
                HWND settings = d.WaitForWindow();
                if (!IsDVRSettingsDialog(settings)) return;
                DialogDriver::Press(settings, Z360_IDC_DVR_ADVANCED);
                if (!settingsAsk && !AnswerPasswordPrompt(d, entry)) return;
                if (entry) {
                    HWND advance = d.WaitForWindow();
                    EXPECT_FALSE(zentri_test::IsPasswordPrompt(advance)) << "asked once";
                    if (!advance) return;
                    char text[600] = "";
                    DialogDriver::Send(GetDlgItem(advance, Z360_IDC_NAS_COMMAND), WM_GETTEXT, sizeof text,
                                       reinterpret_cast<LPARAM>(text));
                    shown = text;
                    DialogDriver::Press(advance, IDCANCEL);
                    DialogDriver::WaitClosed(advance);
                }
                DialogDriver::Press(settings, IDCANCEL);
                DialogDriver::WaitClosed(settings);
            });
            Get<DVRConfigureFn>("DVRConfigure")(nullptr);
        }
        EXPECT_EQ(shown, entry ? command : "<none>");
    }
    EXPECT_EQ(zentri_test::GetKey("DVR", "NASConfig"), command) << "Cancel stores nothing";
}

INSTANTIATE_TEST_SUITE_P(Protected, DvrProtectedSwitchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
