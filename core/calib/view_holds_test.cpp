// Dialogs that hold a view across their message loop, in real windows: a
// reload or a layout asked for while the lens correction is open waits for
// it and then comes with the operator's record, in the operator's view mode;
// a view destroyed from outside ends the dialog that held it as its Cancel
// would, and nothing writes into the freed view (the program runs with the
// heap's free checking); a layout with the privacy mask editor open saves
// what the editor's close keeps.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "core/calib/correction_test_support.h"
#include "core/calib/mask_zone_editor.h"
#include "core/picture/snap_window.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/owner_view.h"
#include "core/view/view_capture.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/heap_check.h"

namespace {

using zentri_test::AllHeapsValid;
using zentri_test::CalibWindowTest;
using zentri_test::CorrectionWindows;
using zentri_test::DialogDriver;
using zentri_test::PumpMessages;
using zentri_test::TurnSpin;
using zentri_test::WaitForCorrection;

constexpr UINT kDestroyWindowMessage = WM_APP + 7;

// A window of the test's thread that destroys the window named in wParam
// when told to: a view goes from under a dialog, as a host that replaces
// its frame, or a closed snapshot window, makes it go.
LRESULT CALLBACK DestroyerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kDestroyWindowMessage) {
        DestroyWindow(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The host's side of the layout commands: each is counted, with the camera
// store as it was when it came.
struct HostRecorder {
    std::atomic<int> layouts{0};
    CameraRecord storedAtLayout{};
    std::string storePath;
};
HostRecorder* g_recorder = nullptr;

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && g_recorder && LOWORD(wParam) >= Z360_ID_LAYOUT_1 && LOWORD(wParam) <= Z360_ID_LAYOUT_24) {
        const auto bytes = zentri_test::ReadWholeFile(g_recorder->storePath);
        if (bytes.size() >= sizeof(CameraRecord)) std::memcpy(&g_recorder->storedAtLayout, bytes.data(), sizeof(CameraRecord));
        ++g_recorder->layouts;
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ViewHoldTest : public CalibWindowTest {
protected:
    void SetUp() override {
        CalibWindowTest::SetUp();
        host_ = g_hostWindow;
        WNDCLASSA wc{};
        wc.lpfnWndProc = DestroyerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Zentri Test Destroyer";
        RegisterClassA(&wc);
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = "Zentri Test Layout Host";
        RegisterClassA(&wc);
        destroyer_ = Keep(CreateWindowExA(0, "Zentri Test Destroyer", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          GetModuleHandleA(nullptr), nullptr));
        recorder_.storePath = folder_.File(kCameraStoreFile);
        g_recorder = &recorder_;
    }
    void TearDown() override {
        g_hostWindow = host_;
        g_recorder = nullptr;
        CalibWindowTest::TearDown();
        EXPECT_TRUE(AllHeapsValid()) << "freed memory was written";
    }

    // The host window that takes the layout commands of the views.
    void BeLayoutHost() {
        g_hostWindow = Keep(CreateWindowExA(0, "Zentri Test Layout Host", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            GetModuleHandleA(nullptr), nullptr));
    }

    // Posted from the driver's thread: the window goes on the test's thread,
    // inside whatever message loop runs there.
    void DestroyFromOutside(HWND window) {
        PostMessageA(destroyer_, kDestroyWindowMessage, reinterpret_cast<WPARAM>(window), 0);
    }

    // Pumps the test's messages until done() or a few seconds have passed.
    template <typename Done>
    static bool PumpUntil(Done done) {
        for (int waited = 0; waited < 10000 && !done(); waited += 50) PumpMessages(50);
        return done();
    }

    HWND host_ = nullptr;
    HWND destroyer_ = nullptr;
    HostRecorder recorder_;
};

// The checks below mean something only with the heap's free checking on.
TEST_F(ViewHoldTest, RunsWithTheHeapsFreeChecking) {
    EXPECT_TRUE(zentri_test::HeapFreeCheckingOn()) << "the Wine prefix names this program's GlobalFlag (cmake/wine-run)";
}

class ViewHoldAnswerTest : public ViewHoldTest, public ::testing::WithParamInterface<bool> {};

// View 0 in view mode 4 under its correction, which shows it in mode 1; a
// reload posted to the view meanwhile waits for the dialog. After Cancel (or
// OK) the view is made anew with the operator's record (corrected after OK)
// in mode 4.
TEST_P(ViewHoldAnswerTest, AReloadDuringTheCorrectionComesAfterItWithTheOperatorsRecord) {
    const bool accept = GetParam();
    HWND w = ShowStartedFisheye();
    ASSERT_TRUE(w);
    const uint32_t before = OwnerViewHandle(ViewOf(w));
    const int fov = ViewOf(w)->record.fovHalf;
    bool opened = false, sameViewDuring = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.host || !c.parameters) return;
            opened = true;
            PostMessageA(w, WM_COMMAND, Z360_ID_REFRESH, 0);
            // The test's thread runs the dialog's loop meanwhile.
            Sleep(600);
            sameViewDuring = OwnerViewContext(before) != nullptr;
            if (accept) TurnSpin(c.parameters, Z360_IDC_SPIN_A, 70);
            DialogDriver::Press(c.parameters, accept ? IDOK : IDCANCEL);
            DialogDriver::WaitClosed(c.host);
        });
        SendMessageA(w, WM_COMMAND, Z360_ID_CORRECTION, 0);
    }
    ASSERT_TRUE(opened);
    EXPECT_TRUE(sameViewDuring) << "the view was made anew under the open correction";
    ASSERT_TRUE(PumpUntil([&] { return OwnerViewContext(before) == nullptr; })) << "the reload never came";
    const ViewContext* now = ViewOf(w);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->record.viewMode360, 4) << "the view mode the operator chose";
    EXPECT_EQ(now->record.fovHalf, accept ? 70 : fov);
}

INSTANTIATE_TEST_SUITE_P(Answers, ViewHoldAnswerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Ok" : "Cancel"; });

// A layout asked for while the correction is open reaches the host only
// once the correction has closed; the store it leaves for the new frame
// holds the corrected record in the operator's view mode.
TEST_F(ViewHoldTest, ALayoutAskedForDuringTheCorrectionComesAfterIt) {
    HWND w = ShowStartedFisheye();
    ASSERT_TRUE(w);
    BeLayoutHost();
    int layoutsDuring = -1;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.host || !c.parameters) return;
            PostMessageA(w, WM_COMMAND, Z360_ID_LAYOUT_4, 0);
            Sleep(600);
            layoutsDuring = recorder_.layouts;
            TurnSpin(c.parameters, Z360_IDC_SPIN_A, 70);
            DialogDriver::Press(c.parameters, IDOK);
            DialogDriver::WaitClosed(c.host);
        });
        SendMessageA(w, WM_COMMAND, Z360_ID_CORRECTION, 0);
    }
    EXPECT_EQ(layoutsDuring, 0) << "the layout came while the correction was open";
    ASSERT_TRUE(PumpUntil([&] { return recorder_.layouts > 0; })) << "the layout never came";
    EXPECT_EQ(recorder_.layouts, 1);
    EXPECT_EQ(recorder_.storedAtLayout.fovHalf, 70) << "the correction was not stored";
    EXPECT_EQ(recorder_.storedAtLayout.viewMode360, 4) << "the correction's view mode was stored";
}

// How a dialog on the view is opened, and what the operator does in it
// when it stays open after its view has gone.
struct GoneCase {
    const char* name;
    bool snapshot;  // the correction of a snapshot window made of the view
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool saysNotKept;  // the correction says that it was not kept
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class ViewGoneTest : public ViewHoldTest, public ::testing::WithParamInterface<GoneCase> {};

// The view (or snapshot window) is destroyed while its dialog is open: the
// dialog ends by itself, as cancelled, the correction says that it was not
// kept, and nothing is written into the freed context afterwards (also not
// when the operator goes on in a dialog that stayed).
TEST_P(ViewGoneTest, TheDialogEndsWithItsView) {
    const GoneCase& c = GetParam();
    HWND w = ShowStartedFisheye();
    ASSERT_TRUE(w);
    HWND target = w;
    if (c.snapshot) {
        target = Keep(Snapshot(parent_, ViewOf(w)));
        ASSERT_TRUE(target) << "the snapshot window";
    }
    bool opened = false, closedByItself = false;
    std::wstring said;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            if (!dialog) return;
            opened = true;
            // The correction's second window, its parameters.
            HWND second = d.WaitForWindow(1500);
            DestroyFromOutside(target);
            closedByItself = DialogDriver::WaitClosed(dialog, 5000) && (!second || DialogDriver::WaitClosed(second, 5000));
            if (!closedByItself) {
                // The operator goes on in the dialog that stayed.
                HWND go = second ? second : dialog;
                DialogDriver::Send(go, WM_COMMAND, MAKEWPARAM(Z360_IDC_SPIN_A, 0), 0);
                DialogDriver::Press(go, IDCANCEL);
                DialogDriver::WaitClosed(go);
            }
            if (c.saysNotKept) {
                if (HWND box = d.WaitForWindow(5000)) {
                    said = DialogDriver::MessageText(box);
                    DialogDriver::Press(box, IDOK);
                    DialogDriver::WaitClosed(box);
                }
            }
        });
        SendMessageA(target, c.message, c.wParam, c.lParam);
    }
    ASSERT_TRUE(opened);
    EXPECT_TRUE(closedByItself) << "the dialog stayed open on a view that had gone";
    EXPECT_FALSE(IsWindow(target));
    if (c.saysNotKept) EXPECT_EQ(said, LoadResString(Z360_IDS_CORRECTION_VIEW_GONE));
    PumpMessages(200);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ViewGoneTest,
    ::testing::Values(GoneCase{"Correction", false, WM_COMMAND, Z360_ID_CORRECTION, 0, true},
                      GoneCase{"SnapshotCorrection", true, WM_COMMAND, Z360_ID_CORRECTION, 0, true},
                      GoneCase{"EventDialog", false, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL,
                               MAKELPARAM(100, 100), false},
                      GoneCase{"CruiseDialog", false, WM_COMMAND, Z360_ID_AUTOPAN_SPEED, 0, false}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// A layout that comes while the privacy mask editor is open: the editor
// closes as either of its buttons closes it, and the store the new frame
// reads holds the zones drawn, as after the editor's own Cancel.
TEST_F(ViewHoldTest, ALayoutWithTheMaskZoneEditorOpenSavesTheZonesDrawn) {
    HWND w = ShowStartedFisheye();
    ASSERT_TRUE(w);
    BeLayoutHost();
    ViewContext* v = ViewOf(w);
    v->record.maskZoneFlags = 1;
    const auto drawZone = [&] {
        SendMessageA(w, WM_COMMAND, Z360_ID_MASK_ZONES, 0);
        HWND editor = MaskZoneEditorWindow();
        if (!editor) return false;
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(sw / 8, sh / 8));
        SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(sw / 3, sh / 4));
        SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(sw / 3, sh / 4));
        return true;
    };
    // What the editor's Cancel keeps.
    ASSERT_TRUE(drawZone()) << "the editor";
    SendMessageA(MaskZoneOptionsDialog(), WM_COMMAND, IDCANCEL, 0);
    ASSERT_FALSE(MaskZoneEditorWindow());
    CameraRecord kept = ViewOf(w)->record;
    int cellsKept = 0;
    for (uint8_t byte : kept.maskCells) cellsKept += byte != 0;
    ASSERT_GT(cellsKept, 0) << "Cancel keeps the zones drawn";

    // The same zone drawn anew, the layout asked for with the editor open.
    v = ViewOf(w);
    std::memset(v->record.maskCells, 0, sizeof v->record.maskCells);
    std::memset(v->maskZones.cells, 0, sizeof v->maskZones.cells);
    ASSERT_TRUE(drawZone());
    SendMessageA(w, WM_COMMAND, Z360_ID_LAYOUT_4, 0);
    EXPECT_FALSE(MaskZoneEditorWindow()) << "the editor stayed open over the new frame";
    ASSERT_EQ(recorder_.layouts, 1);
    EXPECT_EQ(std::memcmp(recorder_.storedAtLayout.maskCells, kept.maskCells, sizeof kept.maskCells), 0)
        << "the store lost the zones drawn";
    EXPECT_EQ(recorder_.storedAtLayout.maskZoneFlags, kept.maskZoneFlags);
}

}  // namespace
