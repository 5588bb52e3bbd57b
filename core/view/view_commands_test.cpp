// View commands in real windows: each command's effect on the record, the
// view and the settings; the context menu as built; the busy flag; the
// exports that choose, change and re-lens a camera.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_store.h"
#include "core/view/owner_view.h"
#include "core/view/view_calls.h"
#include "core/view/view_commands.h"
#include "core/view/view_menu_model.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/settings_file.h"
#include "tests/support/still_view.h"
#include "tests/support/window_pixels.h"

namespace {

using zentri_test::CallerIdScope;
using zentri_test::DialogDriver;
using zentri_test::LensRecord;
using zentri_test::SettingsKeys;

// Sends the command synchronously, as a menu would, with the id as wParam (notification code 0)
// and lParam passed through. It returns the view procedure's result, which some tests check (0 for
// 2681, 909 and 938).
LRESULT Command(HWND w, int id, LPARAM lParam = 0) { return SendMessageA(w, WM_COMMAND, id, lParam); }

// Each test runs real view windows that change process-wide globals. SetUp saves those globals and
// TearDown puts them back, so one test's commands do not leak into the next.
class CommandTest : public zentri_test::StillViewTest {
protected:
    // After saving, g_protected is cleared so that ChangeCamera is not refused for want of the
    // root password while "Protected" is on.
    void SetUp() override {
        StillViewTest::SetUp();
        layout_ = g_layoutCount;
        // Copies all kMaxViews handles of the view table, because tests overwrite its first
        // entries with their own windows.
        std::memcpy(views_, g_viewWindows, sizeof views_);
        lockScreen_ = g_lockScreen;
        motionBlock_ = gfMotionBlock;
        recording_ = g_dvrRecording;
        protected_ = g_protected;
        background_ = g_backgroundMode;
        g_protected = 0;
    }
    // g_hostWindow and g_soloView are not saved in SetUp; they are reset to empty here. This keeps
    // the host double of LayoutCommandsGoToTheHost and a view left alone by
    // AViewShownAloneAndBackInItsCell from reaching later tests.
    void TearDown() override {
        g_layoutCount = layout_;
        std::memcpy(g_viewWindows, views_, sizeof views_);
        g_lockScreen = lockScreen_;
        gfMotionBlock = motionBlock_;
        g_dvrRecording = recording_;
        g_protected = protected_;
        g_backgroundMode = background_;
        g_hostWindow = nullptr;
        g_soloView = SoloViewState{};
        StillViewTest::TearDown();
    }

    // Makes a 256x256 lens-type-2 view in the given 360 mode and shows a still in it. EXPECT_TRUE
    // does not stop the test, so a failed window comes back as null and ShowStill is skipped.
    HWND Fisheye(int mode = 1) {
        CameraRecord r = LensRecord(2, 256, 256, 120);
        r.viewMode360 = mode;
        HWND w = MakeView(r);
        EXPECT_TRUE(w);
        if (w) ShowStill(w);
        return w;
    }

    // The section and key pairs the commands under test may write: the "SCCTV" and "CCTV" sections
    // for the different caller ids, and "Panorama"/"Background" for caller 0.
    SettingsKeys keys_{{"SCCTV", "CCTV-1"},     {"SCCTV", "MotionBlock"}, {"SCCTV", "LockScreen"},
                       {"SCCTV", "ShowLocation"}, {"SCCTV", "ShowTime"},    {"CCTV", "CCTV-1"},
                       {"CCTV", "LockScreen"},    {"CCTV", "ShowLocation"}, {"CCTV", "ShowTime"},
                       {"Panorama", "Background"}};
    int layout_ = 1;
    HWND views_[kMaxViews] = {};
    int lockScreen_ = 0, motionBlock_ = 0, recording_ = 0, protected_ = 0, background_ = 0;
};

// Both views are put in the layout table with a layout count of 2 before the commands that reach
// every view. 900 pauses only the view it is sent to, and 905 resumes it. 901 sent to b pauses
// both, and 908 sent to a resumes both.
TEST_F(CommandTest, PauseAndResumeThisViewOrEveryView) {
    HWND a = Fisheye(), b = Fisheye();
    g_layoutCount = 2;
    g_viewWindows[0] = a;
    g_viewWindows[1] = b;
    ViewContext* va = ViewOf(a);
    ViewContext* vb = ViewOf(b);
    Command(a, 900);
    EXPECT_EQ(va->pauseState, 1);
    EXPECT_EQ(vb->pauseState, 0);
    Command(a, 905);
    EXPECT_EQ(va->pauseState, 0);
    Command(b, 901);
    EXPECT_EQ(va->pauseState, 1);
    EXPECT_EQ(vb->pauseState, 1);
    Command(a, 908);
    EXPECT_EQ(va->pauseState, 0);
    EXPECT_EQ(vb->pauseState, 0);
}

TEST_F(CommandTest, ViewModes) {
    HWND w = Fisheye(1);
    ViewContext* v = ViewOf(w);
    v->selectedSubView = 2;
    // The quadrant picture is the baseline; the panorama must render differently from it.
    const auto quadrants = zentri_test::ReadWindowPixels(w, 641, 481);

    // The full panorama, built for the frame; chosen again it is built
    // again and looks the same.
    Command(w, 2668);
    // The maps are built for the 256-pixel source. Sending 2668 a second time rebuilds them, and
    // the pixels must match exactly.
    EXPECT_EQ(v->record.viewMode360, 6);
    EXPECT_EQ(v->mapWidth, 256) << "built for the frame";
    const auto panorama = zentri_test::ReadWindowPixels(w, 641, 481);
    EXPECT_NE(panorama, quadrants);
    Command(w, 2668);
    EXPECT_EQ(zentri_test::ReadWindowPixels(w, 641, 481), panorama);

    // Automatic panning chosen twice keeps the strip maps.
    Command(w, 2658);
    EXPECT_EQ(v->record.viewMode360, 0);
    // mapWidth is poked to 77 as a marker. If the second 2658 rebuilt the strip maps, it would be
    // overwritten with 256.
    v->mapWidth = 77;
    Command(w, 2658);
    EXPECT_EQ(v->mapWidth, 77);

    // Source picture and three sub-views selects sub-view 0.
    Command(w, 2657);
    // Switching to mode 3 also resets the selected sub-view from 2 to 0.
    EXPECT_EQ(v->record.viewMode360, 3);
    EXPECT_EQ(v->selectedSubView, 0);

    // The 180/90 commands set the wide mode.
    Command(w, 2670);
    EXPECT_EQ(v->record.wideMode, 5);

    // Without a picture the commands do nothing.
    HWND empty = MakeView(LensRecord(2, 256, 256, 120));
    Command(empty, 2668);
    EXPECT_EQ(ViewOf(empty)->record.viewMode360, 1);
}

TEST_F(CommandTest, DisplayAndSettingCommands) {
    HWND w = Fisheye();
    ViewContext* v = ViewOf(w);
    const int shown = g_showLocation;
    // 1901 toggles g_showLocation, so sending it twice must restore the starting value.
    Command(w, 1901);
    EXPECT_NE(g_showLocation, shown);
    Command(w, 1901);
    EXPECT_EQ(g_showLocation, shown);

    gfMotionBlock = 0;
    Command(w, 1805);
    EXPECT_EQ(gfMotionBlock, 1);
    // The default "7" makes a missing entry read as 7 instead of 0. The check therefore proves
    // that 1805 wrote the value, not just that it is false.
    EXPECT_EQ(ReadSettingInt("SCCTV", "MotionBlock", "7"), 1) << "the caller's section (caller id 4)";
    Command(w, 1805);
    EXPECT_EQ(ReadSettingInt("SCCTV", "MotionBlock", "7"), 0);

    Command(w, 3021);
    EXPECT_EQ(g_lockScreen, 1);
    EXPECT_EQ(ReadSettingInt("SCCTV", "LockScreen", "7"), 1);
    Command(w, 3022);
    EXPECT_EQ(g_lockScreen, 0);
    EXPECT_EQ(ReadSettingInt("SCCTV", "LockScreen", "7"), 0);

    // Snapshot: the time goes into the record.
    v->record.snapshotTime = RecordTime{};
    Command(w, 920);
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(v->record.snapshotTime.year, now.wYear);
    EXPECT_EQ(v->busy, 0);

    // Refreshing maps and one sub-view.
    v->rebuildLevel = 0;
    // lParam picks the sub-view to rebuild. Sub-view 1 is rebuilt and its dirty flag cleared.
    // Index 9 is beyond the six sub-views, so that command changes nothing.
    EXPECT_EQ(Command(w, 2681, 1), 0);
    EXPECT_EQ(v->subViewDirty[1], 0) << "rebuilt";
    Command(w, 2681, 9);  // no such sub-view: nothing
    Command(w, 2680);
    EXPECT_EQ(v->rebuildLevel, 0) << "the full rebuild was done";
}

TEST_F(CommandTest, RecordingCommands) {
    HWND w = Fisheye();
    ViewContext* v = ViewOf(w);
    // 2602 creates the motion detector and sets motionRecording; 2601 deletes it and clears the
    // flag.
    Command(w, 2602);
    EXPECT_TRUE(v->motionDetector);
    EXPECT_EQ(v->record.motionRecording, 1);
    Command(w, 2601);
    EXPECT_FALSE(v->motionDetector);
    EXPECT_EQ(v->record.motionRecording, 0);
}

TEST_F(CommandTest, CameraKeysAndReloads) {
    HWND w = Fisheye();
    ViewContext* v = ViewOf(w);
    // 904: the chosen camera's id under "CCTV<view id>", the view made anew.
    g_scratchRecord = LensRecord(2, 256, 256, 120);
    g_scratchRecord.cameraId = 42;
    // The view is made anew by 904, so the test reads the context again through ViewOf afterwards
    // rather than using the old pointer.
    Command(w, 904);
    char text[32] = "";
    GetPrivateProfileStringA("SCCTV", "CCTV-1", "", text, sizeof text, "zentrirc.ini");
    EXPECT_STREQ(text, "42");
    EXPECT_NE(ViewOf(w), nullptr);

    // 918: the view made anew with its own record.
    v = ViewOf(w);
    std::snprintf(v->record.location, sizeof v->record.location, "Refreshed");
    // 918 rebuilds the view from its own record. The edited location survives, and the record's
    // ownerView leads to the new context.
    Command(w, 918);
    ASSERT_TRUE(ViewOf(w));
    EXPECT_STREQ(ViewOf(w)->record.location, "Refreshed");
    EXPECT_EQ(OwnerViewContext(ViewOf(w)->record.ownerView), ViewOf(w));

    // 1311: the view stops showing a camera.
    Command(w, 1311);
    GetPrivateProfileStringA("SCCTV", "CCTV-1", "", text, sizeof text, "zentrirc.ini");
    EXPECT_STREQ(text, "-1, -1");
}

// The layout commands go to the host after the views are saved and stopped.
std::vector<int> g_hostCommands;
// Collects the low word of every WM_COMMAND. Passing the message to DefWindowProc answers it with
// 0, which per the header means the host opened no frame and the views keep running, so the same
// view can send all five commands.
LRESULT CALLBACK HostDouble(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) g_hostCommands.push_back(LOWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(CommandTest, LayoutCommandsGoToTheHost) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostDouble;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Zentri Command Host";
    RegisterClassA(&wc);
    g_hostWindow = Keep(CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        wc.hInstance, nullptr));
    HWND w = Fisheye();
    g_hostCommands.clear();
    // The five commands arrive in order and unchanged: layouts 2000, 2001, 2002 and 2009, then
    // full screen 2210.
    for (int id : {2000, 2001, 2002, 2009, 2210}) Command(w, id);
    EXPECT_EQ(g_hostCommands, (std::vector<int>{2000, 2001, 2002, 2009, 2210}));
}

TEST_F(CommandTest, AViewShownAloneAndBackInItsCell) {
    HWND a = Fisheye();
    HWND b = Fisheye();
    // Gives a and b side-by-side 320x240 grid cells, so that 917 has a cell to put b back into.
    SetViewCell(a, 0, 0, 0, 320, 240);
    SetViewCell(b, 0, 320, 0, 320, 240);
    MoveWindow(a, 0, 0, 320, 240, TRUE);
    MoveWindow(b, 320, 0, 320, 240, TRUE);
    Command(b, 916);
    RECT r;
    GetWindowRect(b, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
    // The solo view covers the whole screen in screen coordinates. Its origin is 0,0 even though
    // the parent may be elsewhere.
    EXPECT_EQ(r.left, 0) << "over the screen, not over the parent";
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(g_soloView.active, 1);
    EXPECT_EQ(g_soloView.view, b);
    Command(a, 916);
    EXPECT_EQ(g_soloView.view, b) << "one view alone at a time";
    // 917 ends solo mode even when sent to a view other than the one shown alone. b returns to its
    // cell at client x 320 with its 320x240 size.
    Command(a, 917);
    EXPECT_EQ(g_soloView.active, 0);
    GetWindowRect(b, &r);
    POINT topLeft{r.left, r.top};
    ScreenToClient(parent_, &topLeft);
    EXPECT_EQ(topLeft.x, 320);
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 240);
    // A view outside the grid has no cell to come back to.
    HWND loose = Fisheye();
    Command(loose, 916);
    EXPECT_EQ(g_soloView.active, 0);
}

TEST_F(CommandTest, BackgroundModeOfCallerZero) {
    HWND w = Fisheye();
    {
        // The inner scope ends before caller 0 is set, so 914 under caller 1 must leave background
        // mode at 0.
        CallerIdScope caller(1);
        Command(w, 914);
        EXPECT_EQ(g_backgroundMode, 0) << "caller id 0 only";
    }
    CallerIdScope caller(0);
    Command(w, 914);
    EXPECT_EQ(g_backgroundMode, 1);
    EXPECT_EQ(ReadSettingInt("Panorama", "Background", "7"), 1);
    Command(w, 915);
    EXPECT_EQ(g_backgroundMode, 0);
    EXPECT_EQ(ReadSettingInt("Panorama", "Background", "7"), 0);
}

// Lens correction: cancelled (no correction dialog in this build), the
// record is put back whole and the view mode restored.
TEST_F(CommandTest, LensCorrectionPutsTheRecordBackWhenCancelled) {
    HWND w = Fisheye(4);
    ViewContext* v = ViewOf(w);
    const CameraRecord before = v->record;
    // The lens-correction commands run no correction dialog in this build and return 0. The memcmp
    // demands the whole record byte for byte as before, not only the view mode.
    EXPECT_EQ(Command(w, 909), 0);
    EXPECT_EQ(Command(w, 938), 0);
    EXPECT_EQ(v->record.viewMode360, 4);
    EXPECT_EQ(std::memcmp(&before, &v->record, sizeof before), 0);
    EXPECT_EQ(v->busy, 0);
    // The capture thread's hold is released, advanced correction is off and the view became the
    // active one.
    EXPECT_EQ(v->holdRequest, 0);
    EXPECT_EQ(g_advancedCorrection, 0);
    EXPECT_EQ(g_activeView, v);
}

// The auto-pan speed dialog changes the speed while it is open; Cancel puts
// it back. While it is open the view is busy: a second dialog command and
// the view-mode commands are ignored.
TEST_F(CommandTest, CruiseDialogAndTheBusyView) {
    HWND w = Fisheye();
    ViewContext* v = ViewOf(w);
    v->record.autoPanSpeed = 3;
    int seenSpeed = 0, seenMode = -1, dialogs = 0;
    {
        // The driver's function works the modal dialog while Command(w, 2660) waits inside it. It
        // starts from speed 3, sets -40 (passed as a 16-bit spin value) and applies it with the
        // spin's command.
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            ++dialogs;
            EXPECT_EQ(d.Send(GetDlgItem(dialog, Z360_IDC_SPIN_A), WM_SPIN_GETVALUE, 0, 0), 3);
            d.Send(GetDlgItem(dialog, Z360_IDC_SPIN_A), WM_SPIN_SETVALUE, static_cast<WORD>(-40), 1);
            d.Send(dialog, WM_COMMAND, Z360_IDC_SPIN_A, 1);
            seenSpeed = v->record.autoPanSpeed;
            char text[16] = "";
            GetDlgItemTextA(dialog, Z360_IDC_SPIN_A_TEXT, text, sizeof text);
            EXPECT_STREQ(text, "-40");
            // The view is busy: these are ignored.
            d.Send(w, WM_COMMAND, 2660, 0);
            d.Send(w, WM_COMMAND, 2668, 0);
            seenMode = v->record.viewMode360;
            if (!d.NoWindowFor(300)) ++dialogs;
            d.Press(dialog, IDCANCEL);
        });
        Command(w, 2660);
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(seenSpeed, -40) << "in force while the dialog is open";
    EXPECT_EQ(seenMode, 1);
    EXPECT_EQ(v->record.autoPanSpeed, 3) << "Cancel puts the speed back";
    EXPECT_EQ(v->busy, 0);

    {
        // The second run sets speed 12 and presses OK instead of Cancel, so the new speed stays
        // after the dialog closes.
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            d.Send(GetDlgItem(dialog, Z360_IDC_SPIN_A), WM_SPIN_SETVALUE, 12, 1);
            d.Send(dialog, WM_COMMAND, Z360_IDC_SPIN_A, 1);
            d.Press(dialog, IDOK);
        });
        Command(w, 2660);
    }
    EXPECT_EQ(v->record.autoPanSpeed, 12);

    // A view marked busy ignores the dialog and view-mode commands.
    v->busy = 1;
    Command(w, 2668);
    Command(w, 935);
    Command(w, 909);
    EXPECT_EQ(v->record.viewMode360, 1);
    v->busy = 0;
}

// The menu built for a view is the model of its state, with the language
// library's texts.
std::string Describe(HMENU menu) {
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (!out.empty()) out += ' ';
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
        GetMenuItemInfoA(menu, i, TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            out += '|';
            continue;
        }
        if (info.hSubMenu) {
            out += "[" + Describe(info.hSubMenu) + "]";
            continue;
        }
        if (info.fState & MFS_CHECKED) out += '*';
        if (info.fState & MFS_GRAYED) out += '~';
        out += std::to_string(info.wID);
    }
    return out;
}

// Renders the menu model in the same grammar as Describe. A TrackMenu node becomes the two layout
// lists without the current layout: with n.id 2002 it gives "[2000 2004 2007] [2001 2003 2005 2006
// 2008 2009]".
std::string WithoutTexts(const std::vector<MenuNode>& menu) {
    std::string out;
    for (const MenuNode& n : menu) {
        if (!out.empty()) out += ' ';
        switch (n.kind) {
            case MenuNode::Kind::Separator: out += '|'; break;
            case MenuNode::Kind::Submenu: out += "[" + WithoutTexts(n.children) + "]"; break;
            case MenuNode::Kind::TrackMenu: {
                // The language library's layouts by the shape of their
                // cells, the one left out removed.
                std::string lists;
                for (const auto& list : {std::vector<int>{2000, 2002, 2004, 2007},
                                         std::vector<int>{2001, 2003, 2005, 2006, 2008, 2009}}) {
                    std::string items;
                    for (int id : list)
                        if (id != n.id) items += (items.empty() ? "" : " ") + std::to_string(id);
                    lists += (lists.empty() ? "[" : " [") + items + "]";
                }
                out += lists;
                break;
            }
            case MenuNode::Kind::Item:
                if (n.checked) out += '*';
                if (n.grayed) out += '~';
                out += std::to_string(n.id);
                break;
        }
    }
    return out;
}

TEST_F(CommandTest, TheContextMenuAsBuilt) {
    HWND w = Fisheye(2);
    ViewContext* v = ViewOf(w);
    // For each caller id, the built menu must equal the model built from the same state. The state
    // mirrors the globals and the view, including lens type 2 and mode 2 from Fisheye(2).
    for (int caller : {0, 2, 4, 128}) {
        CallerIdScope scope(caller);
        HMENU menu = CreateViewContextMenu(w);
        ASSERT_TRUE(menu);
        ViewMenuState s;
        s.callerId = caller;
        s.layoutCount = g_layoutCount;
        s.fullScreen = g_fullScreen != 0;
        s.showLocation = g_showLocation != 0;
        s.hasFrame = s.hasOutput = true;
        s.lensType = 2;
        s.mode360 = 2;
        s.recording = g_dvrRecording != 0;
        EXPECT_EQ(Describe(menu), WithoutTexts(BuildViewMenuModel(s))) << caller;
        DestroyMenu(menu);
    }
    // Texts: a command's own, and the two that are not.
    CallerIdScope scope(0);
    HMENU menu = CreateViewContextMenu(w);
    wchar_t text[128];
    // Item 903 carries its own resource string, while 920 and 910 carry other strings. The first
    // item by position must have some text.
    GetMenuStringW(menu, 903, text, 128, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), std::wstring(LoadResString(903)));
    GetMenuStringW(menu, 920, text, 128, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), std::wstring(LoadResString(Z360_IDS_SURVEILLANCE_PICTURE)));
    GetMenuStringW(menu, 910, text, 128, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), std::wstring(LoadResString(Z360_IDS_DVR_PLAYBACK)));
    GetMenuStringW(menu, 0, text, 128, MF_BYPOSITION);
    EXPECT_GT(lstrlenW(text), 0);
    DestroyMenu(menu);

    // Caller id 1: the host's layouts without the current one.
    CallerIdScope host(1);
    // With four layouts the current one is 2002. It is missing from the menu (GetMenuState returns
    // -1 for an absent item), while 2000 and 2009 are present.
    g_layoutCount = 4;
    menu = CreateViewContextMenu(w);
    EXPECT_EQ(GetMenuState(menu, 2002, MF_BYCOMMAND), static_cast<UINT>(-1)) << "the current layout";
    EXPECT_NE(GetMenuState(menu, 2000, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(GetMenuState(menu, 2009, MF_BYCOMMAND), static_cast<UINT>(-1));
    DestroyMenu(menu);
    (void)v;
}

// A right click makes the view active and tracks its menu (closed here by
// a timer inside the menu's loop).
int g_menuOpenSeen = -1;
// A thread timer is dispatched by the menu's own modal loop. It records the open flag while the
// menu is tracked, kills itself so it fires only once, and closes the menu with EndMenu.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
    g_menuOpenSeen = g_contextMenuOpen;
    KillTimer(nullptr, id);
    EndMenu();
}

TEST_F(CommandTest, RightClickOpensTheMenu) {
    HWND a = Fisheye();
    HWND b = Fisheye();
    g_activeView = ViewOf(a);
    SetForegroundWindow(parent_);
    // The timer is killed again after the send in case the menu never opened and the timer never
    // fired.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, CloseMenu);
    SendMessageA(b, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 40));
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_activeView, ViewOf(b));
    EXPECT_EQ(g_menuOpenSeen, 1) << "the menu was open";
    EXPECT_EQ(g_contextMenuOpen, 0);
}

// UpdateViewMenu sets the frame menu from view 0 of the table, so the single view is entered there
// and the layout count set to 1.
TEST_F(CommandTest, TheFrameMenuFollowsViewZero) {
    HWND w = Fisheye();
    g_layoutCount = 1;
    g_viewWindows[0] = w;
    HMENU menu = CreatePopupMenu();
    for (int id : {900, 905, 910, 1901, 1805, 2600, 2601, 2602}) AppendMenuA(menu, MF_STRING, id, "x");
    auto grey = [&](int id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    auto checked = [&](int id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };

    g_dvrRecording = 1;
    g_showLocation = 1;
    gfMotionBlock = 0;
    ViewOf(w)->pauseState = 1;
    // The view is paused, so 900 is grey and 905 enabled. Recording is on and motionRecording is
    // 0, so 2602 is enabled while 2600 and 2601 are grey.
    UpdateViewMenu(menu);
    EXPECT_FALSE(grey(905));
    EXPECT_TRUE(grey(900));
    EXPECT_TRUE(checked(1901));
    EXPECT_FALSE(checked(1805));
    EXPECT_FALSE(grey(1805));
    EXPECT_TRUE(grey(2601));
    EXPECT_TRUE(grey(2600));
    EXPECT_FALSE(grey(2602));
    EXPECT_FALSE(grey(910));

    ViewOf(w)->pauseState = 0;
    ViewOf(w)->record.motionRecording = 1;
    g_showLocation = 0;
    gfMotionBlock = 1;
    {
        CallerIdScope caller(1);
        UpdateViewMenu(menu);
    }
    EXPECT_TRUE(grey(905));
    EXPECT_FALSE(grey(900));
    EXPECT_FALSE(checked(1901));
    EXPECT_TRUE(checked(1805));
    EXPECT_FALSE(grey(2601));
    EXPECT_FALSE(grey(2600));
    EXPECT_TRUE(grey(2602));
    EXPECT_TRUE(grey(910)) << "caller id 1";

    // With the recorder off, all four recording items are grey, 1805 among them.
    g_dvrRecording = 0;
    UpdateViewMenu(menu);
    for (int id : {2600, 2601, 2602, 1805}) EXPECT_TRUE(grey(id)) << id;
    DestroyMenu(menu);
}

TEST_F(CommandTest, SelectCameraRunsTheSourceDialog) {
    CameraRecord north = LensRecord(2, 256, 256, 120);
    north.cameraId = 31;
    std::snprintf(north.location, sizeof north.location, "North");
    // The store holds one camera, id 31 "North". Cancel yields null; OK on row 0 yields the
    // scratch record with that camera's fields.
    WriteStore({north});
    {
        DialogDriver driver([](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            d.Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(SelectCamera(parent_), nullptr);
    }
    {
        DialogDriver driver([](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            d.Send(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_SETCURSEL, 0, 0);
            d.Press(dialog, IDOK);
        });
        CameraRecord* chosen = SelectCamera(parent_);
        ASSERT_EQ(chosen, &g_scratchRecord);
        EXPECT_EQ(chosen->cameraId, 31);
        EXPECT_STREQ(chosen->location, "North");
    }
}

TEST_F(CommandTest, ChangeCameraAndSetLensType) {
    HWND w = Fisheye();
    ViewContext* v = ViewOf(w);
    // A record of the store names no view: refused, nothing changes.
    CameraRecord stored = LensRecord(8, 640, 480, 240);
    // A record with ownerView 0 belongs to the store, not to a view. It is refused, as are null
    // arguments, and the view keeps lens type 2 and its frame.
    stored.ownerView = 0;
    EXPECT_EQ(ChangeCamera(v, &stored), 0);
    EXPECT_EQ(ChangeCamera(v, nullptr), 0);
    EXPECT_EQ(ChangeCamera(nullptr, &stored), 0);
    EXPECT_EQ(v->record.lensType, 2);
    EXPECT_TRUE(v->currentFrame);
    // A handle that no longer leads to a view is no owner either.
    stored.ownerView = 0x7fff1234;
    EXPECT_EQ(ChangeCamera(v, &stored), 0);

    // The record of another view: the view shows it, frames dropped.
    HWND other = MakeView(LensRecord(8, 640, 480, 240));
    ViewContext* o = ViewOf(other);
    // Taking another view's record makes v its owner and drops v's frame. The stride is 640 * 3 =
    // 1920 bytes for the 24-bit frames, and preset slot 16 points at the first wide preset.
    ASSERT_EQ(ChangeCamera(v, &o->record), 1);
    EXPECT_EQ(v->record.lensType, 8);
    EXPECT_EQ(OwnerViewContext(v->record.ownerView), v);
    EXPECT_FALSE(v->currentFrame);
    EXPECT_EQ(v->frameWidth, 640);
    EXPECT_EQ(v->frameHeight, 480);
    EXPECT_EQ(v->sourceStride, 1920);
    EXPECT_TRUE(v->engine);
    EXPECT_EQ(v->holdRequest, 0);
    EXPECT_EQ(v->presetSlots[16], &v->record.widePresets[0]);
    // The view renders the new camera's frames.
    ASSERT_EQ(MakeFrameCurrent(v, zentri_test::GradientStill(640, 480)), 1);
    Rebuild(w);

    // SetLensType: the view's own record changes lens and maps.
    EXPECT_EQ(SetLensType(&v->record, 2), 1);
    EXPECT_EQ(v->record.lensType, 2);
    EXPECT_EQ(RefreshView(w), 1);
    // A record of no view just takes the type.
    EXPECT_EQ(SetLensType(&stored, 9), 1);
    EXPECT_EQ(stored.lensType, 9);
    EXPECT_EQ(SetLensType(nullptr, 9), 1);
}

}  // namespace
