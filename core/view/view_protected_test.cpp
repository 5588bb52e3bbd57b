// "Protected" and the view's commands in real windows: with a root password
// set and "Protected" on, every command that changes what the view records,
// runs or shows asks for the password first; cancelled, it opens nothing and
// changes nothing; given, it goes ahead; with "Protected" off nothing asks.
// Pausing stops recording; a layout stops the views it drops; the camera
// list and a new camera are the configuration library's to ask for, and the
// view hands them on without touching the camera store.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/startup/core_state.h"
#include "core/view/camera_store.h"
#include "core/view/owner_view.h"
#include "core/view/user_data.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_commands.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/password_prompt.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"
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

// The host window the views hand their host commands to: it records them
// and answers 0, so the views keep running.
std::vector<int> g_hostCommands;
LRESULT CALLBACK RecordingHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_hostCommands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ProtectedViewTest : public zentri_test::StillViewTest {
protected:
    void SetUp() override {
        StillViewTest::SetUp();
        protected_ = g_protected;
        recording_ = g_dvrRecording;
        host_ = g_hostWindow;
        layout_ = g_layoutCount;
        std::memcpy(views_, g_viewWindows, sizeof views_);
        g_dvrRecording = 1;
        ASSERT_EQ(ChangeRootPassword(kPassword), 1);
        g_protected = 1;
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingHost;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Zentri Protected Host";
        RegisterClassA(&wc);
        g_hostWindow = Keep(CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                            wc.hInstance, nullptr));
        g_hostCommands.clear();
    }
    void TearDown() override {
        ChangeRootPassword("");
        g_protected = protected_;
        g_dvrRecording = recording_;
        g_hostWindow = host_;
        g_layoutCount = layout_;
        std::memcpy(g_viewWindows, views_, sizeof views_);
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

    // The view as the frame's only view, its camera in the store and
    // started, with a record that differs from the stored one: whatever
    // saves the views' records changes the store's bytes.
    void MakeItTheFramesView(HWND w) {
        ViewContext* v = ViewOf(w);
        ASSERT_TRUE(v);
        WriteStore({v->record});
        g_layoutCount = 1;
        std::memset(g_viewWindows, 0, sizeof g_viewWindows);
        g_viewWindows[0] = w;
        v->captureStarted = 1;
        std::snprintf(v->record.location, sizeof v->record.location, "Renamed");
        store_ = zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile));
        ASSERT_FALSE(store_.empty());
    }
    bool StoreUnchanged() const { return zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile)) == store_; }

    int protected_ = 0;
    int recording_ = 0;
    HWND host_ = nullptr;
    int layout_ = 1;
    HWND views_[kMaxViews] = {};
    std::vector<uint8_t> store_;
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
        {"900 pause", [](HWND view) { Send(view, Z360_ID_PAUSE); }},
        {"901 pause all", [](HWND view) { Send(view, Z360_ID_PAUSE_ALL); }},
        {"2000 one view", [](HWND view) { Send(view, Z360_ID_LAYOUT_1); }},
        {"2001 two views", [](HWND view) { Send(view, 2001); }},
        {"2002 four views", [](HWND view) { Send(view, Z360_ID_LAYOUT_4); }},
        {"2009 twenty-four views", [](HWND view) { Send(view, Z360_ID_LAYOUT_24); }},
        {"2210 full screen", [](HWND view) { Send(view, 2210); }},
        // A host's own call of the export, which pauses every live view.
        {"the exported lens correction", [](HWND view) { EXPECT_EQ(DoAlignment(ViewOf(view)), 0); }},
    };
    MakeItTheFramesView(w);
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
        EXPECT_EQ(v->pauseState, 0) << "still recording";
        EXPECT_EQ(v->stopRequest, 0);
        EXPECT_EQ(zentri_test::GetKey("SCCTV", "CCTV-1"), "<absent>");
        EXPECT_FALSE(ThreadWindowOfClass("Halvornik Motion Mask"));
        EXPECT_TRUE(g_hostCommands.empty()) << "the host was told " << g_hostCommands.front();
        EXPECT_TRUE(StoreUnchanged()) << "the views' records were saved";
    }
}

// The camera list and a new camera reach the host at once, as every other
// caller's do: the configuration library asks where the list changes. The
// view saves nothing before, so a list closed with Cancel (or a refused
// password) leaves "Config.ure" as it was.
TEST_F(ProtectedViewTest, CameraListCommandsGoToTheHostAndLeaveTheStore) {
    HWND w = Fisheye();
    ASSERT_TRUE(w);
    MakeItTheFramesView(w);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "Protected on" : "Protected off");
        g_protected = on;
        g_hostCommands.clear();
        {
            DialogDriver driver([](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(800)); });
            Send(w, Z360_ID_CAMERA_LIST);
            Send(w, Z360_ID_NEW_CAMERA);
        }
        EXPECT_EQ(g_hostCommands, (std::vector<int>{Z360_ID_CAMERA_LIST, Z360_ID_NEW_CAMERA}));
        EXPECT_TRUE(StoreUnchanged());
    }
}

// The exports that change a view's camera (ChangeCamera) or write it into
// the camera list (SaveCameraConfigure): cancelled, 0 and nothing changes;
// given, they act.
TEST_F(ProtectedViewTest, CameraExportsAskFirst) {
    HWND w = Fisheye();
    ASSERT_TRUE(w);
    ViewContext* v = ViewOf(w);
    MakeItTheFramesView(w);
    HWND other = MakeView(LensRecord(8, 640, 480, 240));
    ASSERT_TRUE(other);
    ViewContext* o = ViewOf(other);
    const CameraRecord before = v->record;
    {
        DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, nullptr); });
        EXPECT_EQ(ChangeCamera(v, &o->record), 0);
    }
    EXPECT_EQ(std::memcmp(&before, &v->record, sizeof before), 0);
    {
        DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, nullptr); });
        EXPECT_EQ(SaveCameraConfigure(v), 0);
    }
    EXPECT_TRUE(StoreUnchanged());
    {
        DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, kPassword); });
        EXPECT_EQ(SaveCameraConfigure(v), 1);
    }
    EXPECT_EQ(StoredRecord(0).location, std::string("Renamed"));
    {
        DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, kPassword); });
        EXPECT_EQ(ChangeCamera(v, &o->record), 1);
    }
    EXPECT_EQ(v->record.lensType, 8);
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

// The lens correction, given the password: the view's command asks once
// (the export it runs takes the answer); a host's own call of the export
// asks the same way. Whatever window follows the prompt is no second one.
TEST_F(ProtectedViewTest, GivenPasswordTheCorrectionAsksOnce) {
    HWND w = Fisheye();
    ASSERT_TRUE(w);
    MakeItTheFramesView(w);
    const struct {
        const char* name;
        void (*run)(HWND);
    } ways[] = {
        {"909 lens correction", [](HWND view) { Send(view, Z360_ID_CORRECTION); }},
        {"the exported lens correction", [](HWND view) { DoAlignment(ViewOf(view)); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        {
            DialogDriver driver([](DialogDriver& d) {
                if (!zentri_test::AnswerPasswordPrompt(d, kPassword)) return;
                HWND next = d.WaitForWindow(1500);
                EXPECT_FALSE(zentri_test::IsPasswordPrompt(next)) << "asked once";
                if (next) DialogDriver::Press(next, IDCANCEL);
            });
            way.run(w);
        }
        EXPECT_EQ(ViewOf(w)->pauseState, 0) << "the views run again";
    }
}

// Pausing and a layout, given the password: the view pauses; the layout is
// saved and handed to the host (which keeps the views here).
TEST_F(ProtectedViewTest, GivenPasswordPausesAndChangesTheLayout) {
    HWND w = Fisheye();
    ASSERT_TRUE(w);
    ViewContext* v = ViewOf(w);
    MakeItTheFramesView(w);
    Answered(kPassword, [](HWND view) { Send(view, Z360_ID_PAUSE); }, w);
    EXPECT_EQ(v->pauseState, 1);
    Send(w, Z360_ID_RESTART);
    EXPECT_EQ(v->pauseState, 0) << "resuming asks nothing";
    Answered(kPassword, [](HWND view) { Send(view, Z360_ID_PAUSE_ALL); }, w);
    EXPECT_EQ(v->pauseState, 1);
    Send(w, Z360_ID_RESTART_ALL);
    Answered(kPassword, [](HWND view) { Send(view, Z360_ID_LAYOUT_4); }, w);
    EXPECT_EQ(g_hostCommands, std::vector<int>{Z360_ID_LAYOUT_4});
    EXPECT_FALSE(StoreUnchanged()) << "the views' records were saved for the new layout";
}

// With "Protected" off the same commands ask nothing, password or not.
TEST_F(ProtectedViewTest, ProtectedOffAsksNothing) {
    g_protected = 0;
    HWND w = Fisheye();
    ASSERT_TRUE(w);
    ViewContext* v = ViewOf(w);
    MakeItTheFramesView(w);
    {
        DialogDriver driver([](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(800)); });
        Send(w, Z360_ID_RECORD_ON_MOTION);
        EXPECT_EQ(v->record.motionRecording, 1);
        Send(w, Z360_ID_RECORD_CONTINUOUS);
        EXPECT_EQ(v->record.motionRecording, 0);
        Send(w, Z360_ID_PAUSE);
        EXPECT_EQ(v->pauseState, 1);
        Send(w, Z360_ID_RESTART);
        Send(w, Z360_ID_PAUSE_ALL);
        EXPECT_EQ(v->pauseState, 1);
        Send(w, Z360_ID_LAYOUT_4);
        Send(w, Z360_ID_STOP_SERVICE);
    }
    EXPECT_EQ(g_hostCommands, std::vector<int>{Z360_ID_LAYOUT_4});
    EXPECT_EQ(zentri_test::GetKey("SCCTV", "CCTV-1"), "-1, -1");
}

}  // namespace
