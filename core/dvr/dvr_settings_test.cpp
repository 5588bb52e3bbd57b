// The recording settings as the start-up reads them, and the "DVR" dialog
// in a real window from the language library.
#include "core/dvr/dvr_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/dvr/dvr_drives.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/settings_file.h"

namespace {

using zentri_test::CallerIdScope;
using zentri_test::DialogDriver;
using zentri_test::GetKey;
using zentri_test::SetKey;

// Each test starts the core against a fake drive system and puts the shared recording state back
// afterwards; keys_ names the settings keys the tests write, and Clear empties them between cases.
class DvrSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start-up loads the language library; it scans only these
        // drives (none).
        SetDvrDriveSystem(&drives_);
        // The drive system must be installed before this call, because the start-up scans drives
        // and should find none.
        EnsureHalvornikStarted();
    }
    void TearDown() override {
        // Tests set the skip flag to 1, so it is reset here to keep the next test from inheriting
        // it.
        SetDVRSkipSystemDisk(0);
        SetDvrDriveSystem(nullptr);
    }
    dvrtest::FakeDrives drives_;
    zentri_test::SettingsKeys keys_{{"SCCTV", "DVR"},       {"SCCTV", "MotionBlock"}, {"SCCTV", "SkipSystemDisk"},
                                    {"CCTV", "DVR"},        {"CCTV", "MotionBlock"},  {"PCCTV", "DVR"},
                                    {"DVR", "Protected"}};
};

// Each case stores only its own [SCCTV] keys and then reads them back through ReadDVRSettings; for
// example, "DVR" stored as "5" fails the 1-or-less check, so recording stays at 1.
TEST_F(DvrSettingsTest, ReadAtLoad) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;  // in [SCCTV]
        int recording, motionBlock, skip;
    } const cases[] = {
        {"nothing stored", {}, 1, 1, 0},
        {"recording off", {{"DVR", "0"}}, 0, 1, 0},
        {"recording on", {{"DVR", "1"}}, 1, 1, 0},
        {"a value above 1 is not taken", {{"DVR", "5"}}, 1, 1, 0},
        {"motion blocks off", {{"MotionBlock", "0"}}, 1, 0, 0},
        {"motion blocks empty", {{"MotionBlock", ""}}, 1, 0, 0},
        {"skip the system disk", {{"SkipSystemDisk", "1"}}, 1, 1, 1},
    };
    // Under the initial caller id, ReadDVRSettings takes its switches from [SCCTV], which is where
    // the cases store them.
    CallerIdScope caller(kInitialCallerId);
    for (const Case& c : cases) {
        keys_.Clear();
        for (const auto& [key, value] : c.keys) SetKey("SCCTV", key, value);
        // -7 is a value that no read can produce, so a stale value from an earlier case cannot
        // pass for a correct read.
        g_dvrRecording = -7;
        gfMotionBlock = -7;
        ReadDVRSettings();
        EXPECT_EQ(g_dvrRecording, c.recording) << c.name;
        EXPECT_EQ(gfMotionBlock, c.motionBlock) << c.name;
        EXPECT_EQ(IsMotionBlockEnabled(), c.motionBlock) << c.name;
        EXPECT_EQ(GetDVRSkipSystemDisk(), c.skip) << c.name;
    }
    // Another caller reads its own section; "SkipSystemDisk" stays [SCCTV]'s.
    keys_.Clear();
    SetKey("CCTV", "DVR", "0");
    SetKey("SCCTV", "SkipSystemDisk", "1");
    // Caller id 0 reads the recording switch from [CCTV], so the "0" stored there is the value
    // that must come back.
    CallerIdScope host(0);
    ReadDVRSettings();
    EXPECT_EQ(g_dvrRecording, 0);
    EXPECT_EQ(GetDVRSkipSystemDisk(), 1);
}

// Each field is 1 or 0 and reflects a control's check state, or for the two "Enabled" fields,
// whether the control is enabled.
struct DialogState {
    int off, on, advancedEnabled, motionEnabled, motion, skip, protect;
};

// Reads the dialog's live controls rather than the globals, so the test checks what the user would
// see.
DialogState ReadDialog(HWND d) {
    auto checked = [&](int id) {
        return DialogDriver::Send(GetDlgItem(d, id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    };
    return {checked(Z360_IDC_DVR_OFF),
            checked(Z360_IDC_DVR_ON),
            IsWindowEnabled(GetDlgItem(d, Z360_IDC_DVR_ADVANCED)) ? 1 : 0,
            IsWindowEnabled(GetDlgItem(d, Z360_IDC_DVR_MOTION_BLOCK)) ? 1 : 0,
            checked(Z360_IDC_DVR_MOTION_BLOCK),
            checked(Z360_IDC_DVR_SKIP_SYSTEM),
            checked(Z360_IDC_PROTECTED)};
}

// BM_CLICK makes the button send the same WM_COMMAND as a real click, so the radio buttons run
// UpdateDVRDialog.
void Click(HWND dialog, int id) {
    DialogDriver::Send(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Recording starts off, so the advanced button and motion-block box start disabled; clicking On
// must enable them, and OK must store every control.
TEST_F(DvrSettingsTest, DialogShowsAndStoresTheSettings) {
    ASSERT_NE(g_languageLibrary, nullptr);
    CallerIdScope caller(1);
    g_dvrRecording = 0;
    gfMotionBlock = 1;
    g_protected = 0;
    SetDVRSkipSystemDisk(1);
    int result = -1;
    {
        // The driver's function operates the dialog while DVRConfigure waits in its modal loop,
        // and the block is closed before the results are checked.
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogState s = ReadDialog(dialog);
            EXPECT_EQ(s.off, 1);
            EXPECT_EQ(s.on, 0);
            EXPECT_EQ(s.advancedEnabled, 0) << "advanced settings only while recording is on";
            EXPECT_EQ(s.motionEnabled, 0);
            EXPECT_EQ(s.motion, 1);
            EXPECT_EQ(s.skip, 1);
            EXPECT_EQ(s.protect, 0);
            Click(dialog, Z360_IDC_DVR_ON);
            s = ReadDialog(dialog);
            EXPECT_EQ(s.advancedEnabled, 1);
            EXPECT_EQ(s.motionEnabled, 1);
            Click(dialog, Z360_IDC_DVR_MOTION_BLOCK);   // off
            Click(dialog, Z360_IDC_DVR_SKIP_SYSTEM);    // off
            Click(dialog, Z360_IDC_PROTECTED);          // on
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = DVRConfigure(nullptr);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_dvrRecording, 1);
    EXPECT_EQ(gfMotionBlock, 0);
    EXPECT_EQ(GetDVRSkipSystemDisk(), 0);
    EXPECT_EQ(g_protected, 1);
    // Caller 1's recording and motion-block switches land in [PCCTV], but "SkipSystemDisk" always
    // goes to [SCCTV] and "Protected" to [DVR].
    EXPECT_EQ(GetKey("PCCTV", "DVR"), "1");
    EXPECT_EQ(GetKey("PCCTV", "MotionBlock"), "0");
    EXPECT_EQ(GetKey("SCCTV", "SkipSystemDisk"), "0");
    EXPECT_EQ(GetKey("DVR", "Protected"), "1");
    // keys_ does not list [PCCTV] "MotionBlock", so it is removed by hand.
    SetKey("PCCTV", "MotionBlock", nullptr);
}

// Only IDOK reads the controls, so the clicks made before Cancel must leave the globals and the
// settings file untouched.
TEST_F(DvrSettingsTest, CancelChangesNothing) {
    ASSERT_NE(g_languageLibrary, nullptr);
    g_dvrRecording = 1;
    gfMotionBlock = 0;
    g_protected = 1;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            const DialogState s = ReadDialog(dialog);
            EXPECT_EQ(s.on, 1);
            EXPECT_EQ(s.advancedEnabled, 1);
            EXPECT_EQ(s.motion, 0);
            EXPECT_EQ(s.protect, 1);
            Click(dialog, Z360_IDC_DVR_OFF);
            Click(dialog, Z360_IDC_PROTECTED);
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        DVRConfigure(nullptr);
    }
    EXPECT_EQ(g_dvrRecording, 1);
    EXPECT_EQ(g_protected, 1);
    // "<absent>" shows that nothing was written.
    EXPECT_EQ(GetKey("SCCTV", "DVR"), "<absent>");
    EXPECT_EQ(GetKey("DVR", "Protected"), "<absent>");
}

}  // namespace
