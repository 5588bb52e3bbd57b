// The "DVRFile" dialog in a real window: the list it shows, what it opens
// in the player, delete, select all and the commands it passes on.
//
// The player's side is this test's own: the definitions below take the
// place of core/startup/pending/pending_dvr_player.cpp (all of its names,
// so that it is never linked) and note every call.
#include "core/dvr/dvr_file_dialog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_player_link.h"
#include "core/dvr/dvr_settings.h"
#include "core/startup/core_state.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "platform/zentriio64/zentri_io64.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/temp_folder.h"

namespace {
// Each player call made by the dialog, as "open <path> <slot>", "play <path> <slot>", with "
// looping" when the flag was up during the call, or "remove <name>".
std::vector<std::string> g_playerCalls;
}  // namespace

// The dialog raises this around PlayDVRFile; tests set it to 1 to act as a running loop.
int g_playLoopRunning = 0;
void OpenDVRFile(HWND, const char* path, int slot) {
    g_playerCalls.push_back("open " + std::string(path) + " " + std::to_string(slot));
}
void PlayDVRFile(HWND, const char* path, int slot) {
    g_playerCalls.push_back("play " + std::string(path) + " " + std::to_string(slot) +
                            (g_playLoopRunning ? " looping" : ""));
}
void RemoveComboFile(DvrFileNode* node) { g_playerCalls.push_back(std::string("remove ") + node->name); }

namespace {

using zentri_test::DialogDriver;
using zentri_test::TempFolder;

std::vector<std::pair<UINT, WPARAM>> g_frameMessages;

// Both messages are noted and answered with 0. Because DefWindowProc never sees WM_CLOSE, the
// frame is not destroyed before TearDown does it.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_CLOSE) {
        g_frameMessages.push_back({message, wParam});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Five rounds of draining with 5 ms pauses, so posted messages such as the dialog's own open
// command and the frame's WM_CLOSE are delivered before the checks.
void Pump() {
    MSG msg;
    for (int round = 0; round < 5; ++round) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
}

// Each item's text, prefixed with "*" when the item is selected, so one comparison checks both
// order and selection.
std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[200] = {};
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        const bool selected = SendMessageA(list, LB_GETSEL, i, 0) > 0;
        out.push_back(std::string(selected ? "*" : "") + text);
    }
    return out;
}

class DvrFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDvrDriveSystem(&drives_);
        EnsureHalvornikStarted();  // loads the language library
        dir_ = folder_.path() + "\\";
        SetDVRNetworkStorage(1, dir_.c_str());
        ScanDVRDrives();
        for (const char* name : {"202403011500Gate.Z360", "202403011600Gate.Z360", "202403011600Yard.Z360"})
            ASSERT_TRUE(zentri_test::WriteWholeFile(dir_ + name, "x", 1));
        WNDCLASSA wc = {};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "DvrFileDialogTestFrame";
        // A second registration of the same class fails, and the result is not checked.
        RegisterClassA(&wc);
        g_dvrFrameWindow = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                         wc.hInstance, nullptr);
        g_playerCalls.clear();
        g_frameMessages.clear();
        // Reset so each test's first delete asks for the password again.
        g_deleteConfirmed = 0;
        g_playLoopRunning = 0;
    }
    // Undoes SetUp in reverse order and closes a dialog a test left open.
    void TearDown() override {
        if (g_dvrFileDialog) DestroyWindow(g_dvrFileDialog);
        DestroyWindow(g_dvrFrameWindow);
        g_dvrFrameWindow = nullptr;
        FreeDVRInfo();
        SetDVRNetworkStorage(0, "");
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
    }
    // Pumps after creating so the posted open command has run before the test looks.
    HWND Open(const char* name) {
        HWND dialog = CreateDVRFileDlg(g_dvrFrameWindow, name);
        Pump();
        return dialog;
    }
    std::string Path(const char* name) const { return dir_ + name; }

    dvrtest::FakeDrives drives_;
    TempFolder folder_;
    std::string dir_;
};

// The opening name differs in case from the file; it still selects 15:00 Gate and starts the loop
// with it. The flag being 0 afterwards shows it was lowered when PlayDVRFile returned.
TEST_F(DvrFileDialogTest, ListsNewestFirstAndOpensTheNamedRecording) {
    HWND dialog = Open("202403011500GATE.z360");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_dvrFileDialog, dialog);
    HWND list = GetDlgItem(dialog, Z360_IDC_DVRFILE_LIST);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"2024/03/01 16:00  -- Yard", "2024/03/01 16:00  -- Gate",
                                                     "*2024/03/01 15:00  -- Gate"}));
    EXPECT_EQ(g_playerCalls, (std::vector<std::string>{"play " + Path("202403011500Gate.Z360") + " 0 looping"}));
    EXPECT_EQ(g_playLoopRunning, 0);

    // While the player's loop runs, a chosen recording opens in place.
    g_playerCalls.clear();
    // With the loop marked as running, a selection change must open the file in place.
    g_playLoopRunning = 1;
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, LB_SETCARETINDEX, 0, FALSE);
    // The notification is sent the way the list box itself would send it.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(Z360_IDC_DVRFILE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(g_playerCalls, (std::vector<std::string>{"open " + Path("202403011600Yard.Z360") + " 0"}));

    // Exit destroys the dialog and clears the global.
    SendMessageA(dialog, WM_COMMAND, Z360_ID_EXIT, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(g_dvrFileDialog, nullptr);
}

TEST_F(DvrFileDialogTest, PassesThePlayersCommandsToTheFrame) {
    HWND dialog = Open(nullptr);
    ASSERT_NE(dialog, nullptr);
    // Z360_ID_OPEN_FILE is sent but is not one of the forwarded commands, so the expected list
    // leaves it out.
    for (int id : {Z360_ID_SNAPSHOT, 1601, 1602, Z360_ID_OPEN_FILE, 1604, 1605, Z360_ID_STOP, Z360_ID_PLAY, 2020,
                   2025, Z360_ID_EXPORT_DVR})
        SendMessageA(dialog, WM_COMMAND, id, 0);
    std::vector<WPARAM> got;
    for (const auto& [message, wParam] : g_frameMessages) {
        EXPECT_EQ(message, static_cast<UINT>(WM_COMMAND));
        got.push_back(wParam);
    }
    EXPECT_EQ(got, (std::vector<WPARAM>{Z360_ID_SNAPSHOT, 1601, 1602, 1604, 1605, Z360_ID_STOP, Z360_ID_PLAY, 2020,
                                        2025, Z360_ID_EXPORT_DVR}));
    // Select all marks every one of the three items.
    SendMessageA(dialog, WM_COMMAND, Z360_ID_SELECT_ALL, 0);
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, Z360_IDC_DVRFILE_LIST), LB_GETSELCOUNT, 0, 0), 3);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DvrFileDialogTest, DeletesTheSelectionAndShowsANeighbour) {
    HWND dialog = Open(nullptr);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, Z360_IDC_DVRFILE_LIST);
    // The first two (16:00 Yard and Gate); the Gate file is still being
    // recorded, so it stays.
    ZentriIOStream* writer = ZentriIO64.fopen(Path("202403011600Gate.Z360").c_str(), "rb+");
    ASSERT_NE(writer, nullptr);
    // Items 0 (16:00 Yard) and 1 (16:00 Gate) are selected. The file held open with "rb+" cannot
    // be deleted.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    g_playerCalls.clear();
    SendMessageA(dialog, WM_COMMAND, Z360_ID_DELETE_SELECTED, 0);
    ZentriIO64.fclose(writer);

    // The password check passes without a prompt.
    EXPECT_EQ(g_deleteConfirmed, 1) << "no root password is set";
    ASSERT_GE(g_playerCalls.size(), 2u);
    // Trace: the selection starts at index 0, so item 2 (15:00 Gate) is shown. Going down from
    // index 1, Gate is held and kept, while Yard at index 0 is deleted. Index 0, now 16:00 Gate,
    // is selected.
    EXPECT_EQ(g_playerCalls[0], "open " + Path("202403011500Gate.Z360") + " 0") << "the item after the selection";
    EXPECT_EQ(g_playerCalls[1], "remove 202403011600Yard.Z360");
    EXPECT_FALSE(zentri_test::FileExists(Path("202403011600Yard.Z360")));
    EXPECT_TRUE(zentri_test::FileExists(Path("202403011600Gate.Z360")));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"*2024/03/01 16:00  -- Gate", "2024/03/01 15:00  -- Gate"}));
    // The list of recordings lost the node with the item.
    int nodes = 0;
    // Counts the nodes between the list's head and tail.
    for (DvrFileNode* n = DVRFileListHead()->next; n != DVRFileListTail(); n = n->next) ++nodes;
    EXPECT_EQ(nodes, 2);

    // Deleting the last item shows the one before it and selects it.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    g_playerCalls.clear();
    SendMessageA(dialog, WM_COMMAND, Z360_ID_DELETE_SELECTED, 0);
    ASSERT_FALSE(g_playerCalls.empty());
    EXPECT_EQ(g_playerCalls[0], "open " + Path("202403011600Gate.Z360") + " 0");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"*2024/03/01 16:00  -- Gate"}));
    EXPECT_FALSE(zentri_test::FileExists(Path("202403011500Gate.Z360")));
}

// The list is rebuilt while the dialog is open (another dialog, the
// exported ImportDVRInfo): the dialog's list shows the new list, holds only
// its live nodes, keeps what was selected, and works on as before.
TEST_F(DvrFileDialogTest, ARebuildWhileOpenRefillsTheList) {
    HWND dialog = Open("202403011600Gate.Z360");
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, Z360_IDC_DVRFILE_LIST);
    // Written after the dialog opened, so it can only appear through a rebuild.
    ASSERT_TRUE(zentri_test::WriteWholeFile(Path("202403011700Dock.Z360"), "x", 1));
    auto liveNodes = [&] {
        std::vector<LPARAM> nodes;
        for (DvrFileNode* n = DVRFileListHead()->next; n != DVRFileListTail(); n = n->next)
            nodes.push_back(reinterpret_cast<LPARAM>(n));
        return nodes;
    };
    // Every item's data must be a node still in the list, not one freed by the rebuild.
    auto itemsHoldLiveNodes = [&] {
        const std::vector<LPARAM> nodes = liveNodes();
        const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const LPARAM data = SendMessageA(list, LB_GETITEMDATA, i, 0);
            if (std::find(nodes.begin(), nodes.end(), data) == nodes.end()) return false;
        }
        return true;
    };
    // Three rebuilds in a row must keep the same items and the 16:00 Gate selection.
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(ImportDVRInfo(), nullptr);
        EXPECT_TRUE(itemsHoldLiveNodes()) << round;
        EXPECT_EQ(Items(list), (std::vector<std::string>{"2024/03/01 17:00  -- Dock", "2024/03/01 16:00  -- Yard",
                                                         "*2024/03/01 16:00  -- Gate", "2024/03/01 15:00  -- Gate"}))
            << round;
    }
    // The refilled items open their recordings.
    g_playerCalls.clear();
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, LB_SETCARETINDEX, 0, FALSE);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(Z360_IDC_DVRFILE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    // The loop flag is 0 here, so the refilled item starts playback.
    EXPECT_EQ(g_playerCalls, (std::vector<std::string>{"play " + Path("202403011700Dock.Z360") + " 0 looping"}));
    // Freeing the list leaves no item behind that names a freed node.
    FreeDVRInfo();
    // The dialog's list box is emptied along with the list.
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    // A closed dialog's list is not followed any more.
    DestroyWindow(dialog);
    // Rebuilding after the dialog is destroyed must not touch its list box.
    EXPECT_NE(GetDVRInfo(), nullptr);
}

TEST_F(DvrFileDialogTest, HostsWithoutDeleteGetItGreyed) {
    // IDs 1 and 2 grey delete and 0 leaves it enabled; the scope sets the ID for one round.
    for (int caller : {1, 2, 0}) {
        zentri_test::CallerIdScope scope(caller);
        HWND dialog = Open(nullptr);
        ASSERT_NE(dialog, nullptr);
        const UINT state = GetMenuState(GetMenu(dialog), Z360_ID_DELETE_SELECTED, MF_BYCOMMAND);
        EXPECT_EQ((state & MF_GRAYED) != 0, caller != 0) << caller;
        DestroyWindow(dialog);
    }
}

TEST_F(DvrFileDialogTest, NoRecordingsClosesThePlayer) {
    for (const char* name : {"202403011500Gate.Z360", "202403011600Gate.Z360", "202403011600Yard.Z360"})
        DeleteFileA(Path(name).c_str());
    // Starts as -1 so the check below shows that CreateDVRFileDlg returned null.
    HWND dialog = reinterpret_cast<HWND>(-1);
    std::wstring text;
    {
        // The message box blocks creation, so the driver finds the box, records its text and
        // caption, and presses OK.
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            text = DialogDriver::MessageText(box);
            EXPECT_EQ(DialogDriver::Caption(box), L"");
            DialogDriver::Press(box, IDOK);
        });
        dialog = CreateDVRFileDlg(g_dvrFrameWindow, nullptr);
    }
    // Delivers the WM_CLOSE the dialog posted to the frame.
    Pump();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(g_dvrFileDialog, nullptr);
    EXPECT_EQ(text, LoadResString(Z360_IDS_NO_RECORDING));
    ASSERT_EQ(g_frameMessages.size(), 1u);
    EXPECT_EQ(g_frameMessages[0].first, static_cast<UINT>(WM_CLOSE));
}

}  // namespace
