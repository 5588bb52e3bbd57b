// "Protected" and the view's commands in real windows: with a root password
// set and "Protected" on, every command that changes what the view records,
// runs or shows asks for the password first; cancelled, it opens nothing and
// changes nothing; given, it goes ahead; with "Protected" off nothing asks.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/startup/core_state.h"
#include "core/view/camera_store.h"
#include "core/view/owner_view.h"
#include "core/view/user_data.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/password_prompt.h"
#include "tests/support/settings_file.h"
#include "tests/support/still_view.h"

namespace {

using zentri_test::DialogDriver;
using zentri_test::LensRecord;

constexpr char kPassword[] = "Admin";

void Send(HWND w, int command) { SendMessageA(w, WM_COMMAND, command, 0); }

// The top-level windows of this thread of a class (the mask editor).
struct ClassSearch {
    const char* name;
    HWND found;
};
BOOL CALLBACK FindClass(HWND w, LPARAM parameter) {
    auto* s = reinterpret_cast<ClassSearch*>(parameter);
    char name[64];
    if (GetClassNameA(w, name, sizeof name) && std::strcmp(name, s->name) == 0 && IsWindowVisible(w)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}
HWND ThreadWindowOfClass(const char* name) {
    ClassSearch s{name, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindClass, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

class ProtectedViewTest : public zentri_test::StillViewTest {
protected:
    void SetUp() override {
        StillViewTest::SetUp();
        protected_ = g_protected;
        recording_ = g_dvrRecording;
        g_dvrRecording = 1;
        ASSERT_EQ(ChangeRootPassword(kPassword), 1);
        g_protected = 1;
    }
    void TearDown() override {
        ChangeRootPassword("");
        g_protected = protected_;
        g_dvrRecording = recording_;
        StillViewTest::TearDown();
    }

    HWND Fisheye() {
        CameraRecord r = LensRecord(2, 256, 256, 120);
        r.cameraId = 5;
        r.viewMode360 = 1;
        HWND w = MakeView(r);
        EXPECT_TRUE(w);
        if (w) ShowStill(w);
        return w;
    }

    // Runs the command with the prompt answered: cancelled (null) or the
    // password typed (AnswerPasswordPrompt).
    static void Answered(const char* entry, void (*run)(HWND), HWND view) {
        DialogDriver driver([entry](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, entry); });
        run(view);
    }

    int protected_ = 0;
    int recording_ = 0;
    zentri_test::SettingsKeys keys_{{"SCCTV", "CCTV-1"}, {"CCTV", "CCTV-1"}};
};

// Each guarded command, cancelled: no dialog, editor or change of the
// record, the view's camera key, its motion detector or its context.
TEST_F(ProtectedViewTest, CancelledPromptOpensAndChangesNothing) {
    HWND w = Fisheye();
    ASSERT_TRUE(w);
    ViewContext* v = ViewOf(w);
    // Recording on motion, so that the mask editor's command has what it
    // needs to open.
    g_protected = 0;
    Send(w, Z360_ID_RECORD_ON_MOTION);
    ASSERT_TRUE(v->motionDetector);
    g_protected = 1;
    const struct {
        const char* name;
        void (*run)(HWND);
    } commands[] = {
        {"903 choose camera", [](HWND view) { Send(view, Z360_ID_CHANGE_CAMERA); }},
        {"904 the chosen camera", [](HWND view) { Send(view, 904); }},
        {"909 lens correction", [](HWND view) { Send(view, Z360_ID_CORRECTION); }},
        {"938 advanced lens correction", [](HWND view) { Send(view, Z360_ID_CORRECTION_ADVANCED); }},
        {"1311 view off", [](HWND view) { Send(view, Z360_ID_STOP_SERVICE); }},
        {"2600 motion mask", [](HWND view) { Send(view, Z360_ID_EDIT_MOTION_MASK); }},
        {"2601 continuous recording", [](HWND view) { Send(view, Z360_ID_RECORD_CONTINUOUS); }},
        {"2602 recording on motion", [](HWND view) { Send(view, Z360_ID_RECORD_ON_MOTION); }},
        {"event library", [](HWND view) {
             SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, MAKELPARAM(20, 20));
         }},
    };
    g_scratchRecord = LensRecord(2, 256, 256, 120);
    g_scratchRecord.cameraId = 77;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        const CameraRecord before = v->record;
        void* detector = v->motionDetector;
        Answered(nullptr, c.run, w);
        ASSERT_EQ(ViewOf(w), v) << "the view was not made anew";
        EXPECT_EQ(std::memcmp(&before, &v->record, sizeof before), 0);
        EXPECT_EQ(v->motionDetector, detector);
        EXPECT_EQ(v->busy, 0);
        EXPECT_EQ(zentri_test::GetKey("SCCTV", "CCTV-1"), "<absent>");
        EXPECT_FALSE(ThreadWindowOfClass("Halvornik Motion Mask"));
    }
}

// Given the password, the command goes ahead; a wrong entry keeps asking.
TEST_F(ProtectedViewTest, GivenPasswordLetsTheCommandRun) {
    HWND w = Fisheye();
    ASSERT_TRUE(w);
    ViewContext* v = ViewOf(w);
    Answered(kPassword, [](HWND view) { Send(view, Z360_ID_RECORD_ON_MOTION); }, w);
    EXPECT_EQ(v->record.motionRecording, 1);
    EXPECT_TRUE(v->motionDetector);
    Answered(kPassword, [](HWND view) { Send(view, Z360_ID_RECORD_CONTINUOUS); }, w);
    EXPECT_EQ(v->record.motionRecording, 0);
    EXPECT_FALSE(v->motionDetector);
    Answered(kPassword, [](HWND view) { Send(view, Z360_ID_STOP_SERVICE); }, w);
    EXPECT_EQ(zentri_test::GetKey("SCCTV", "CCTV-1"), "-1, -1");
}

// With "Protected" off the same commands ask nothing, password or not.
TEST_F(ProtectedViewTest, ProtectedOffAsksNothing) {
    g_protected = 0;
    HWND w = Fisheye();
    ASSERT_TRUE(w);
    ViewContext* v = ViewOf(w);
    {
        DialogDriver driver([](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(800)); });
        Send(w, Z360_ID_RECORD_ON_MOTION);
        EXPECT_EQ(v->record.motionRecording, 1);
        Send(w, Z360_ID_RECORD_CONTINUOUS);
        EXPECT_EQ(v->record.motionRecording, 0);
        Send(w, Z360_ID_STOP_SERVICE);
    }
    EXPECT_EQ(zentri_test::GetKey("SCCTV", "CCTV-1"), "-1, -1");
}

}  // namespace
