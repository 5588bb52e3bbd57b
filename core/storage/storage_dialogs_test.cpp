// The backup and network-storage dialogs in real windows: a backup run
// through the "Backup" dialog into a folder chosen in the shell's folder
// browser, the "Stop" dialog ending the run after the file being copied,
// the message without a backup folder, the "Playback" dialog opening a
// backup copy in the player, the "Advance" dialog writing its keys, and
// the network-storage command kept out of the settings file in the clear.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_list.h"
#include "core/dvr/dvr_player.h"
#include "core/dvr/dvr_player_link.h"
#include "core/dvr/dvr_settings.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/storage/backup_copy.h"
#include "core/storage/storage.h"
#include "core/view/view_context.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/picture_test_support.h"
#include "tests/support/core_in_process.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/bin_file.h"
#include "tests/support/on_screen.h"
#include "tests/support/operator_window.h"
#include "tests/support/real_input.h"
#include "tests/support/settings_file.h"
#include "tests/support/start_process.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"

namespace {

using dvrtest::FakeDrives;
using zentri_test::DialogDriver;
using zentri_test::TempFolder;

const char* const kRecordings[] = {"202403011500Gate.Z360", "202403011600Gate.Z360", "202403011600Yard.Z360"};

std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(((i + seed) * 2654435761u) >> 13);
    return bytes;
}

// A file of the given size with a mark at its start and holes after it.
bool WriteSparse(const std::string& path, int64_t size, const char* mark) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    ::WriteFile(h, mark, static_cast<DWORD>(std::strlen(mark)), &written, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = size;
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

int64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Waits (bounded) until check holds.
bool WaitFor(const std::function<bool()>& check, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (check()) return true;
        Sleep(20);
    }
    return check();
}

std::string ItemText(HWND dialog, int id) {
    char text[MAX_PATH] = "";
    DWORD_PTR ignored;
    SendMessageTimeoutA(GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        5000, &ignored);
    return text;
}

// The text of the tree's selected item in the shell's folder browser.
std::string SelectedTreeText(HWND browser) {
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    if (!tree) return "";
    const LRESULT item = DialogDriver::Send(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (!item) return "";
    char text[MAX_PATH] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = reinterpret_cast<HTREEITEM>(item);
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    DialogDriver::Send(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

// Picks a folder in the shell's folder browser that the press of browseId
// opens, and confirms it. The selection is set again until the browser,
// which fills its tree (every drive) as it starts, shows it: on a busy
// machine that takes seconds.
bool ChooseInFolderBrowser(DialogDriver& d, HWND dialog, int browseId, const std::string& folder) {
    DialogDriver::Press(dialog, browseId);
    HWND browser = d.WaitForWindow();
    if (!browser) return false;
    const std::string name = folder.substr(folder.rfind('\\') + 1);
    bool selected = false;
    for (int attempt = 0; attempt < 400 && !selected; ++attempt) {
        DialogDriver::Send(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
        Sleep(50);
        selected = lstrcmpiA(SelectedTreeText(browser).c_str(), name.c_str()) == 0;
    }
    DialogDriver::Press(browser, selected ? IDOK : IDCANCEL);
    return DialogDriver::WaitClosed(browser) && selected;
}

// True when the dialog's control shows the folder (with a final backslash,
// in any letter case).
bool ShowsFolder(HWND dialog, int id, const std::string& folder) {
    return lstrcmpiA(ItemText(dialog, id).c_str(), (folder + "\\").c_str()) == 0;
}

class StorageDialogTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        if (HasFatalFailure()) return;
        dir_ = recordings_.path() + "\\";
        dvrtest::UseFolderAsOnlySlot(&drives_, dir_);
        g_deleteConfirmed = 0;
    }
    void TearDown() override {
        if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) DestroyWindow(g_dvrFrameWindow);
        FreeDVRInfo();
        SetDVRNetworkStorage(0, "");
        FakeDrives none;
        SetDvrDriveSystem(&none);
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
        g_backupFolder[0] = '\0';
        CoreInProcessTest::TearDown();
    }

    std::string Recording(const char* name) const { return dir_ + name; }

    zentri_test::SettingsKeys keys_{{"Backup", "Dir"}, {"DVR", "NAS"}, {"DVR", "NASDir"}, {"DVR", "NASConfig"},
                                    {"DVR", "NASLaunch"}};
    TempFolder recordings_;
    TempFolder backups_;
    std::string dir_;
    FakeDrives drives_;
};

TEST_F(StorageDialogTest, BacksUpTheSelectedRecordingsIntoTheChosenFolder) {
    // Sizes across the copy's chunk: an empty recording, one byte, several chunks.
    const std::vector<std::vector<uint8_t>> contents = {
        {}, Pattern(1, 1), Pattern(2 * static_cast<size_t>(kBackupChunkBytes) + 17, 2)};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(zentri_test::WriteWholeFile(Recording(kRecordings[i]), contents[i].data(), contents[i].size()));
    // And a large one (sparse): the copies take long enough for the "Stop"
    // dialog to be seen.
    const std::string large = "202403011700Dock.Z360";
    constexpr int64_t kLargeSize = 200 * int64_t(1000000) + 9;
    ASSERT_TRUE(WriteSparse(Recording(large.c_str()), kLargeSize, "Dock"));
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    const std::string chosen = backups_.path();
    std::string shownFolder, failure;
    int copiesListed = -1;
    bool stopShown = false, startEnabled = true;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            if (!dialog) return void(failure = "no Backup dialog");
            startEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
            if (!ChooseInFolderBrowser(d, dialog, Z360_IDC_BACKUP_BROWSE, chosen))
                return void(failure = "the folder browser did not choose the folder");
            shownFolder = ItemText(dialog, Z360_IDC_BACKUP_FOLDER);
            // Never a backup into another folder than the test's own.
            if (!ShowsFolder(dialog, Z360_IDC_BACKUP_FOLDER, chosen)) return void(failure = "another folder was chosen");
            DialogDriver::Press(dialog, Z360_ID_SELECT_ALL);
            if (!WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }))
                return void(failure = "start stayed disabled after select all");
            DialogDriver::Press(dialog, IDOK);
            // The "Stop" dialog lives while the files are copied.
            if (HWND stop = d.WaitForWindow()) {
                stopShown = true;
                DialogDriver::WaitClosed(stop);
            }
            WaitFor([&] { return DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_BACKUP_COPIES), LB_GETCOUNT, 0, 0) == 4; });
            copiesListed = static_cast<int>(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_BACKUP_COPIES), LB_GETCOUNT, 0, 0));
            DialogDriver::Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(Backup(host), 1);
    }
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(startEnabled) << "nothing is selected at first";
    // The browser may give the path in other letter cases.
    EXPECT_EQ(lstrcmpiA(shownFolder.c_str(), (chosen + "\\").c_str()), 0) << shownFolder;
    EXPECT_EQ(lstrcmpiA(zentri_test::GetKey("Backup", "Dir").c_str(), (chosen + "\\").c_str()), 0);
    EXPECT_TRUE(stopShown);
    EXPECT_EQ(copiesListed, 4);
    for (int i = 0; i < 3; ++i) {
        const std::string copy = backups_.File(kRecordings[i]);
        EXPECT_EQ(zentri_test::ReadWholeFile(copy), contents[i]) << kRecordings[i];
        EXPECT_TRUE(zentri_test::FileExists(Recording(kRecordings[i]))) << "the sources stay";
    }
    EXPECT_EQ(SizeOf(backups_.File(large)), kLargeSize);
    EXPECT_EQ(backups_.FileCount(), 4) << "no temporary file stays";
    EXPECT_EQ(g_copyState, kCopyIdle);
    EXPECT_EQ(g_backupStopDialog, nullptr);
}

// A recording folder on each of the tests' own drives (test_drives.py),
// as the drive scan makes them; removed with everything in it at the end.
class TwoDrives {
public:
    TwoDrives() {
        for (const char* root : {"P:\\", "Q:\\"}) {
            drives_.Add(root, DRIVE_FIXED, 50e9, 100e9);
            const std::string folder = std::string(root) + "ZENTRIDVR";
            ready_ = ready_ && GetDriveTypeA(root) == DRIVE_FIXED &&
                     (CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        }
        SetDVRNetworkStorage(0, "");
        SetDvrDriveSystem(&drives_);
        ScanDVRDrives();
    }
    ~TwoDrives() {
        for (const char* folder : {"P:\\ZENTRIDVR", "Q:\\ZENTRIDVR"}) {
            WIN32_FIND_DATAA found;
            HANDLE h = FindFirstFileA((std::string(folder) + "\\*").c_str(), &found);
            if (h != INVALID_HANDLE_VALUE) {
                do {
                    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                        DeleteFileA((std::string(folder) + "\\" + found.cFileName).c_str());
                } while (FindNextFileA(h, &found));
                FindClose(h);
            }
            RemoveDirectoryA(folder);
        }
    }
    bool ready() const { return ready_ && GetDVRDriveSlotCount() == 2; }

private:
    FakeDrives drives_;
    bool ready_ = true;
};

// Rebuilds the recorded-file list from inside the copy loop (which runs
// the thread's messages after each file), after a newer recording appeared:
// the rows of the recordings list move down by one.
constexpr UINT kRebuildMessage = WM_APP + 7;
bool g_rebuilt = false;
LRESULT CALLBACK RebuildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRebuildMessage) return DefWindowProcA(window, message, wParam, lParam);
    if (g_copyState != kCopyRunning) {
        PostMessageA(window, kRebuildMessage, 0, 0);  // not yet: the copies have not started
        Sleep(5);
        return 0;
    }
    zentri_test::WriteWholeFile("P:\\ZENTRIDVR\\2024030117" "00Dock.Z360", "dock", 4);
    GetDVRInfo();
    g_rebuilt = true;
    return 0;
}

// Two recordings of one name on two drives (an hour split by a restart),
// backed up with "delete the sources once copied": both survive, byte for
// byte, under two names, and only then are the sources gone. A list rebuilt
// while the copies run changes nothing of what was chosen at Start.
TEST_F(StorageDialogTest, TwoRecordingsOfOneNameOnTwoDrivesBothSurviveABackupThatDeletesTheSources) {
    TwoDrives drives;
    ASSERT_TRUE(drives.ready()) << "the tests' drives P: and Q: (test_drives.py) are not mapped";
    const std::string gateP = "P:\\ZENTRIDVR\\2024030115" "00Gate.Z360";
    const std::string gateQ = "Q:\\ZENTRIDVR\\2024030115" "00Gate.Z360";
    const std::string yard = "Q:\\ZENTRIDVR\\2024030116" "00Yard.Z360";
    const std::vector<uint8_t> bytesP = Pattern(3 * static_cast<size_t>(kBackupChunkBytes) / 2, 11),
                               bytesQ = Pattern(static_cast<size_t>(kBackupChunkBytes) / 2, 12), bytesYard = Pattern(777, 13);
    ASSERT_TRUE(zentri_test::WriteWholeFile(gateP, bytesP.data(), bytesP.size()));
    ASSERT_TRUE(zentri_test::WriteWholeFile(gateQ, bytesQ.data(), bytesQ.size()));
    ASSERT_TRUE(zentri_test::WriteWholeFile(yard, bytesYard.data(), bytesYard.size()));
    zentri_test::SetKey("Backup", "Dir", (backups_.path() + "\\").c_str());
    g_deleteConfirmed = 1;  // the root password was given before

    WNDCLASSA wc{};
    wc.lpfnWndProc = RebuildWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Zentri Test Rebuild";
    RegisterClassA(&wc);
    HWND rebuilder = Keep(CreateWindowA("Zentri Test Rebuild", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr));
    g_rebuilt = false;
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    std::string failure;
    std::vector<std::string> listed;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            if (!dialog) return void(failure = "no Backup dialog");
            HWND sources = GetDlgItem(dialog, Z360_IDC_BACKUP_SOURCES);
            if (DialogDriver::Send(sources, LB_GETCOUNT, 0, 0) != 3) return void(failure = "not three recordings listed");
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_BACKUP_DELETE_AFTER), BM_CLICK, 0, 0);
            DialogDriver::Press(dialog, Z360_ID_SELECT_ALL);
            if (!WaitFor([&] { return DialogDriver::Send(sources, LB_GETSELCOUNT, 0, 0) == 3; }))
                return void(failure = "select all did not select");
            PostMessageA(rebuilder, kRebuildMessage, 0, 0);
            DialogDriver::Press(dialog, IDOK);
            if (HWND stop = d.WaitForWindow()) DialogDriver::WaitClosed(stop, 60000);
            HWND copies = GetDlgItem(dialog, Z360_IDC_BACKUP_COPIES);
            WaitFor([&] { return DialogDriver::Send(copies, LB_GETCOUNT, 0, 0) == 3; });
            const int count = static_cast<int>(DialogDriver::Send(copies, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[MAX_PATH] = "";
                DialogDriver::Send(copies, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                listed.push_back(text);
            }
            DialogDriver::Press(dialog, IDCANCEL);
        });
        Backup(host);
    }
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(g_rebuilt) << "the list was rebuilt while the copies ran";
    // Both recordings of the name are in the backup, each whole.
    const std::vector<uint8_t> first = zentri_test::ReadWholeFile(backups_.File("2024030115" "00Gate.Z360"));
    const std::vector<uint8_t> second = zentri_test::ReadWholeFile(backups_.File("2024030115" "00Gate (2).Z360"));
    EXPECT_TRUE((first == bytesP && second == bytesQ) || (first == bytesQ && second == bytesP))
        << first.size() << " and " << second.size() << " bytes";
    EXPECT_EQ(zentri_test::ReadWholeFile(backups_.File("2024030116" "00Yard.Z360")), bytesYard);
    EXPECT_EQ(backups_.FileCount(), 3) << "nothing else, no temporary file";
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"2024/03/01 15:00 -- Gate", "2024/03/01 15:00 -- Gate (2)",
                                                "2024/03/01 16:00 -- Yard"}));
    // The copied sources are gone; the recording that appeared meanwhile was
    // neither chosen, copied nor deleted.
    for (const std::string& source : {gateP, gateQ, yard}) EXPECT_FALSE(zentri_test::FileExists(source)) << source;
    EXPECT_TRUE(zentri_test::FileExists("P:\\ZENTRIDVR\\2024030117" "00Dock.Z360"));
    EXPECT_FALSE(zentri_test::FileExists(backups_.File("2024030117" "00Dock.Z360")));
}

TEST_F(StorageDialogTest, StopEndsTheBackupAfterTheFileBeingCopied) {
    // Files large enough that the stop arrives while the first is copied.
    constexpr int64_t kSize = 200 * int64_t(1000000) + 3;
    for (const char* name : kRecordings) ASSERT_TRUE(WriteSparse(Recording(name), kSize, name));
    zentri_test::SetKey("Backup", "Dir", (backups_.path() + "\\").c_str());
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    std::string failure;
    std::vector<std::string> order;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            if (!dialog) return void(failure = "no Backup dialog");
            HWND sources = GetDlgItem(dialog, Z360_IDC_BACKUP_SOURCES);
            DialogDriver::Press(dialog, Z360_ID_SELECT_ALL);
            if (!WaitFor([&] { return DialogDriver::Send(sources, LB_GETSELCOUNT, 0, 0) == 3; }))
                return void(failure = "select all did not select");
            DialogDriver::Press(dialog, IDOK);
            HWND stop = d.WaitForWindow();
            if (!stop) return void(failure = "no Stop dialog");
            DialogDriver::Press(stop, IDCANCEL);
            if (!DialogDriver::WaitClosed(stop, 60000)) return void(failure = "the Stop dialog stayed");
            DialogDriver::Press(dialog, IDCANCEL);
        });
        Backup(host);
    }
    ASSERT_EQ(failure, "");
    int copied = 0;
    for (const char* name : kRecordings) {
        const std::string copy = backups_.File(name);
        if (!zentri_test::FileExists(copy)) continue;
        ++copied;
        EXPECT_EQ(SizeOf(copy), kSize) << name << " was copied whole";
    }
    EXPECT_GE(copied, 1) << "the file being copied is finished";
    EXPECT_LT(copied, 3) << "the stop ended the run";
    EXPECT_EQ(backups_.FileCount(), copied) << "no partial file";
    EXPECT_EQ(g_copyState, kCopyIdle);
}

// A screen patch over a control, as the screen shows it.
std::vector<uint32_t> ScreenOfControl(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    return zentri_test::ReadScreenPixels(r);
}

// A backup of large recordings, judged from the driver's thread while it
// runs: the dialog and the other windows of its thread answer within a
// second, the "Stop" dialog is on the screen, and the progress bar moves
// on the screen within the files, not only between them. Afterwards the
// "Backup" dialog is in front again, with the keyboard.
TEST_F(StorageDialogTest, WhileABackupCopiesItsProgressMovesAndTheWindowsAnswer) {
    constexpr int64_t kSize = 300 * int64_t(1000000) + 5;
    const char* const names[] = {kRecordings[0], kRecordings[1]};
    for (const char* name : names) ASSERT_TRUE(WriteSparse(Recording(name), kSize, name));
    zentri_test::SetKey("Backup", "Dir", (backups_.path() + "\\").c_str());
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    const DWORD uiThread = GetCurrentThreadId();
    std::string failure;
    int asked = 0, unanswered = 0, barDistinct = 0, samples = 0;
    double stopShown = 0, dialogShown = 0;
    bool dialogActive = false;
    std::vector<std::string> bytesShown;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            if (!dialog) return void(failure = "no Backup dialog");
            HWND sources = GetDlgItem(dialog, Z360_IDC_BACKUP_SOURCES);
            DialogDriver::Press(dialog, Z360_ID_SELECT_ALL);
            if (!WaitFor([&] { return DialogDriver::Send(sources, LB_GETSELCOUNT, 0, 0) == 2; }))
                return void(failure = "select all did not select");
            DialogDriver::Press(dialog, IDOK);
            HWND stop = d.WaitForWindow();
            if (!stop) return void(failure = "no Stop dialog");
            std::vector<uint32_t> last;
            for (int waited = 0; IsWindow(stop) && waited < 60000; waited += 150) {
                for (HWND w : {dialog, host}) {
                    DWORD_PTR result = 0;
                    ++asked;
                    if (!SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++unanswered;
                }
                const double shown = zentri_test::ShownShare(stop);
                if (shown > stopShown) stopShown = shown;
                const std::vector<uint32_t> bar = ScreenOfControl(dialog, Z360_IDC_BACKUP_PROGRESS);
                ++samples;
                if (bar != last) ++barDistinct;
                last = bar;
                const std::string bytes = ItemText(dialog, Z360_IDC_BACKUP_BYTES);
                if (bytesShown.empty() || bytesShown.back() != bytes) bytesShown.push_back(bytes);
                Sleep(150);
            }
            if (IsWindow(stop)) return void(failure = "the copies did not end");
            // In front again, as the screen shows it, for a few seconds at most.
            WaitFor([&] {
                dialogShown = zentri_test::ShownShare(dialog);
                dialogActive = zentri_test::TakesTheKeyboard(dialog, uiThread);
                return dialogShown >= 0.9 && dialogActive;
            }, 5000);
            DialogDriver::Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(Backup(host), 1);
    }
    ASSERT_EQ(failure, "");
    EXPECT_GE(asked, 10);
    EXPECT_EQ(unanswered, 0) << "a window of the thread did not answer while the files were copied";
    EXPECT_GE(stopShown, 0.9) << "the Stop dialog is not what the screen shows";
    // Two files: a bar that moved only between them would show three
    // pictures at most.
    EXPECT_GE(barDistinct, 5) << "the progress bar did not move on the screen (" << samples << " samples)";
    EXPECT_GE(bytesShown.size(), 4u) << "the bytes copied were not shown as they grew";
    EXPECT_GE(dialogShown, 0.9) << "the Backup dialog is not in front after the copies";
    EXPECT_TRUE(dialogActive) << "the Backup dialog does not have the keyboard after the copies";
    for (const char* name : names) EXPECT_EQ(SizeOf(backups_.File(name)), kSize) << name;
    EXPECT_EQ(g_copyState, kCopyIdle);
}

// A click as the operator gives it, on a control's middle.
void ClickOn(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    zentri_test::RealInput::LeftDown(at);
    zentri_test::RealInput::LeftUp(at);
}

// Esc typed on the keyboard closes the "Backup" dialog before a backup, and
// as well once a backup started with the mouse has run, straight away or
// after Tab; the keyboard walks its controls then as before.
TEST_F(StorageDialogTest, EscClosesTheBackupDialogAfterABackupAsBefore) {
    for (const char* name : kRecordings) ASSERT_TRUE(zentri_test::WriteWholeFile(Recording(name), name, 8));
    zentri_test::SetKey("Backup", "Dir", (backups_.path() + "\\").c_str());
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    const DWORD uiThread = GetCurrentThreadId();
    struct Case {
        const char* name;
        bool backUp;
        bool tabFirst;
    } cases[] = {{"before a backup", false, false},
                 {"after a backup", true, false},
                 {"after a backup, Tab first", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        int closed = 0;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND dialog = d.WaitForWindow();
                if (!dialog) return void(failure = "no Backup dialog");
                if (!zentri_test::TakesKeyboard(dialog)) return void(failure = "the dialog does not take the keyboard");
                if (c.backUp) {
                    ClickOn(GetDlgItem(dialog, Z360_ID_SELECT_ALL));
                    if (!WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }))
                        return void(failure = "start stayed disabled after select all");
                    ClickOn(GetDlgItem(dialog, IDOK));
                    HWND copies = GetDlgItem(dialog, Z360_IDC_BACKUP_COPIES);
                    if (!WaitFor([&] {
                            return DialogDriver::Send(copies, LB_GETCOUNT, 0, 0) == 3 && IsWindowEnabled(dialog) &&
                                   !g_backupStopDialog;
                        }))
                        return void(failure = "the backup did not run");
                    if (!zentri_test::TakesKeyboard(dialog))
                        return void(failure = "the dialog does not take the keyboard after the backup");
                    if (c.tabFirst && !zentri_test::TabWalks(dialog))
                        return void(failure = "Tab does not walk the controls after the backup");
                }
                if (!zentri_test::ClosesWithEsc(dialog)) {
                    failure = std::string("Esc did not close it; the focus is on \"") +
                              zentri_test::ClassOf(zentri_test::InputOf(uiThread).focus) + "\"";
                    DialogDriver::Press(dialog, IDCANCEL);
                    return;
                }
                closed = 1;
            });
            EXPECT_EQ(Backup(host), 1);
        }
        EXPECT_EQ(failure, "");
        EXPECT_EQ(closed, 1);
    }
    for (const char* name : kRecordings) EXPECT_TRUE(zentri_test::FileExists(backups_.File(name))) << name;
}

TEST_F(StorageDialogTest, WithoutABackupFolderNothingIsCopied) {
    for (const char* name : kRecordings) ASSERT_TRUE(zentri_test::WriteWholeFile(Recording(name), "x", 1));
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    std::wstring text;
    bool stopShown = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            if (!dialog) return;
            DialogDriver::Press(dialog, Z360_ID_SELECT_ALL);
            DialogDriver::Press(dialog, IDOK);
            HWND box = d.WaitForWindow();
            if (!box) return;
            text = DialogDriver::MessageText(box);
            DialogDriver::Press(box, IDOK);
            DialogDriver::WaitClosed(box);
            stopShown = !d.NoWindowFor(300);
            DialogDriver::Press(dialog, IDCANCEL);
        });
        Backup(host);
    }
    EXPECT_EQ(text, LoadResString(Z360_IDS_CHOOSE_BACKUP));
    EXPECT_FALSE(stopShown) << "no copy started";
    // Nothing landed in the current (module) folder.
    for (const char* name : kRecordings) EXPECT_FALSE(zentri_test::FileExists(folder_.File(name))) << name;
    EXPECT_EQ(recordings_.FileCount(), 3);
}

// A recording of `frames` frames as the recorder leaves it: frame n holds
// the same bytes in every state of the file, so one with more frames is the
// same recording grown.
bool WriteRecording(const std::string& path, int32_t frames, const char* location, size_t frameBytes) {
    CameraRecord record{};
    std::snprintf(record.location, sizeof record.location, "%s", location);
    record.lensType = 1;
    record.sourceWidth = 640;
    record.sourceHeight = 480;
    return dvrtest::MakeHourFile(path, frames, RecordTime{2026, 12, 3, 16, 21, 0, 0, 0}, record,
                                 [frameBytes](uint32_t n) { return Pattern(frameBytes + n % 7, n); });
}

// Each file of a folder with its last write time.
std::vector<std::pair<std::string, uint64_t>> Written(const std::string& folder) {
    std::vector<std::pair<std::string, uint64_t>> files;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        files.emplace_back(found.cFileName,
                           (uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, uint64_t>>& files) {
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.first);
    return names;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// What one backup of every recording, made through the "Backup" dialog as
// the operator makes it, showed: a message said after Start, and whether
// it was over the dialog.
struct BackupSeen {
    std::string failure;
    std::wstring message;
    bool overDialog = false;
};

// beforeStart runs once the recordings are listed and chosen.
BackupSeen BackUpEverything(HWND host, bool messageExpected, const std::function<void()>& beforeStart = nullptr) {
    BackupSeen seen;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            if (!dialog) return void(seen.failure = "no Backup dialog");
            DialogDriver::Press(dialog, Z360_ID_SELECT_ALL);
            if (!WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }))
                return void(seen.failure = "start stayed disabled after select all");
            if (beforeStart) beforeStart();
            DialogDriver::Press(dialog, IDOK);
            // Start is greyed once the copies are done.
            if (!WaitFor([&] { return !IsWindowEnabled(GetDlgItem(dialog, IDOK)); }, 120000))
                return void(seen.failure = "the copies did not end");
            for (;;) {
                HWND w = d.WaitForWindow(messageExpected ? 30000 : 1500);
                if (!w) break;
                if (!GetDlgItem(w, 0xFFFF)) continue;  // the "Stop" dialog, gone by now
                seen.message = DialogDriver::MessageText(w);
                seen.overDialog = GetWindow(w, GW_OWNER) == dialog;
                DialogDriver::Press(w, IDOK);
                DialogDriver::WaitClosed(w);
                break;
            }
            DialogDriver::Press(dialog, IDCANCEL);
        });
        Backup(host);
    }
    return seen;
}

// A later backup of a recording that grew (the recorder appends) replaces
// its earlier copy; a different recording of a name keeps its file and the
// copy takes a numbered name; an unchanged recording is not copied again.
TEST_F(StorageDialogTest, ABackupOfARecordingThatGrewReplacesItsEarlierCopy) {
    const std::string demoName = "202612162100Demo_960_960.Z360", yardName = "202612162000Yard.Z360";
    const std::string demo = Recording(demoName.c_str()), yard = Recording(yardName.c_str());
    // Across the first index block's end, so that the grown file's second
    // block holds more entries than the copy's.
    ASSERT_TRUE(WriteRecording(demo, 1000, "Demo", 3000));
    ASSERT_TRUE(WriteRecording(yard, 40, "Yard", 2000));
    ASSERT_TRUE(WriteRecording(backups_.File(yardName), 30, "Another yard", 2000));
    const std::vector<uint8_t> otherYard = zentri_test::ReadWholeFile(backups_.File(yardName));
    zentri_test::SetKey("Backup", "Dir", (backups_.path() + "\\").c_str());
    HWND host = Keep(MakeHost(50, 50, 200, 150));

    BackupSeen first = BackUpEverything(host, false);
    ASSERT_EQ(first.failure, "");
    EXPECT_EQ(first.message, L"");
    EXPECT_EQ(zentri_test::ReadWholeFile(backups_.File(demoName)), zentri_test::ReadWholeFile(demo));
    EXPECT_EQ(zentri_test::ReadWholeFile(backups_.File("202612162000Yard (2).Z360")), zentri_test::ReadWholeFile(yard));

    ASSERT_TRUE(WriteRecording(demo, 1500, "Demo", 3000));
    BackupSeen second = BackUpEverything(host, false);
    ASSERT_EQ(second.failure, "");
    EXPECT_EQ(second.message, L"");
    EXPECT_EQ(zentri_test::ReadWholeFile(backups_.File(demoName)), zentri_test::ReadWholeFile(demo))
        << "the earlier copy of the grown recording was not replaced";
    EXPECT_EQ(zentri_test::ReadWholeFile(backups_.File(yardName)), otherYard) << "another recording's file changed";
    const auto afterSecond = Written(backups_.path());
    EXPECT_EQ(Names(afterSecond), (std::vector<std::string>{"202612162000Yard (2).Z360", "202612162000Yard.Z360",
                                                            "202612162100Demo_960_960.Z360"}))
        << "a doubled copy or a temporary file stays";

    BackupSeen third = BackUpEverything(host, false);
    ASSERT_EQ(third.failure, "");
    EXPECT_EQ(third.message, L"");
    EXPECT_EQ(Written(backups_.path()), afterSecond) << "unchanged recordings were copied again";
}

// A grown recording whose new copy does not fit on the backup drive (the
// tests' small drive fills for real): the earlier copy stays as it was, no
// part is left, and the message over the Backup dialog says which file and
// that the disk is full.
TEST_F(StorageDialogTest, ABackupThatDoesNotFitKeepsTheEarlierCopyAndSaysWhy) {
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("R:\\", &free, nullptr, nullptr))
        << "the tests' small drive R: (test_drives.py) is not mapped";
    const std::string name = "202612162100Demo_960_960.Z360";
    const std::string demo = Recording(name.c_str()), copy = "R:\\" + name;
    ASSERT_TRUE(WriteRecording(demo, 1000, "Demo", 6000));
    zentri_test::SetKey("Backup", "Dir", "R:\\");
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    BackupSeen first = BackUpEverything(host, false);
    ASSERT_EQ(first.failure, "");
    EXPECT_EQ(first.message, L"");
    const std::vector<uint8_t> earlier = zentri_test::ReadWholeFile(copy);
    ASSERT_EQ(earlier, zentri_test::ReadWholeFile(demo));

    ASSERT_TRUE(WriteRecording(demo, 3500, "Demo", 6000));
    ASSERT_TRUE(GetDiskFreeSpaceExA("R:\\", &free, nullptr, nullptr));
    ASSERT_LT(int64_t(free.QuadPart), SizeOf(demo)) << "R: is not small: test_drives.py mounts it when run as root";
    BackupSeen second = BackUpEverything(host, true);
    ASSERT_EQ(second.failure, "");
    EXPECT_EQ(second.message.rfind(L"Backup failed.", 0), 0u) << Narrow(second.message);
    EXPECT_NE(second.message.find(L"R:\\" + std::wstring(name.begin(), name.end())), std::wstring::npos)
        << Narrow(second.message);
    EXPECT_NE(second.message.find(zentri_test::SystemText(ERROR_DISK_FULL)), std::wstring::npos) << Narrow(second.message);
    EXPECT_TRUE(second.overDialog) << "the message is not over the Backup dialog";
    const auto left = Written("R:");
    EXPECT_EQ(Names(left), std::vector<std::string>{name}) << "a part stays on the drive";
    EXPECT_TRUE(zentri_test::ReadWholeFile(copy) == earlier) << "the earlier copy was changed";
    for (const auto& f : left) DeleteFileA(("R:\\" + f.first).c_str());
}

// A backup whose process is killed while it copies a large recording: the
// part it was writing stays only until the next backup into the folder,
// which removes it and leaves the copies there as they were; the folder
// then holds the copies alone.
TEST_F(StorageDialogTest, ABackupKilledMidCopyLeavesNoPartOnceTheNextBackupRan) {
    // The killed backup's recording: large (sparse), so it is killed while
    // it copies.
    TempFolder killedRecordings;
    const std::string demo = "202612162000Demo.Z360";
    ASSERT_TRUE(WriteSparse(killedRecordings.File(demo), 1000 * int64_t(1000000), "Demo"));
    // A copy an earlier backup made.
    const std::string yard = "202612161900Yard.Z360";
    const std::vector<uint8_t> yardBytes = Pattern(777777, 21);
    ASSERT_TRUE(zentri_test::WriteWholeFile(backups_.File(yard), yardBytes.data(), yardBytes.size()));
    zentri_test::SetKey("Backup", "Dir", (backups_.path() + "\\").c_str());

    // The Backup dialog of another process copies it, until that process
    // is killed with a part of some megabytes written.
    const std::string helper = zentri_test::BinFile("pack_recipient_helper.exe");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(zentri_test::StartProcess(helper.c_str(), "\"" + helper + "\" backup \"" + killedRecordings.path() + "\"",
                                          0, killedRecordings.path().c_str(), &pi));
    std::string part;
    for (int waited = 0; waited < 120000 && part.empty(); waited += 20) {
        for (const auto& f : Written(backups_.path()))
            if (f.first.rfind(demo + ".", 0) == 0 && f.first.size() > 5 &&
                f.first.compare(f.first.size() - 5, 5, ".part") == 0 && SizeOf(backups_.File(f.first)) >= (8 << 20))
                part = backups_.File(f.first);
        if (part.empty() && WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
    }
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_FALSE(part.empty()) << "the other process was not seen copying";
    ASSERT_TRUE(zentri_test::FileExists(part)) << "killed after its copy was done";
    EXPECT_FALSE(zentri_test::FileExists(backups_.File(demo)));

    // The next backup into the folder, of another recording.
    const std::string gate = "202612162100Gate.Z360";
    const std::vector<uint8_t> gateBytes = Pattern(2500000, 22);
    ASSERT_TRUE(zentri_test::WriteWholeFile(Recording(gate.c_str()), gateBytes.data(), gateBytes.size()));
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    const BackupSeen next = BackUpEverything(host, false);
    ASSERT_EQ(next.failure, "");
    EXPECT_EQ(next.message, L"");
    EXPECT_EQ(Names(Written(backups_.path())), (std::vector<std::string>{yard, gate}))
        << "the killed backup's part (or its lock) stays";
    EXPECT_TRUE(zentri_test::ReadWholeFile(backups_.File(yard)) == yardBytes) << "the earlier copy changed";
    EXPECT_TRUE(zentri_test::ReadWholeFile(backups_.File(gate)) == gateBytes);
}

// A backup that cannot be made says so over the Backup dialog, with the
// file and the system's reason: a backup folder whose copies' names would
// be too long, a recording deleted after it was listed.
TEST_F(StorageDialogTest, ABackupThatCannotBeMadeSaysWhichFileAndWhy) {
    const std::string name = "202612162100Gate.Z360";
    // A backup folder almost as deep as a folder may be, too deep for the
    // copy's name.
    std::string deep = backups_.path();
    while (deep.size() < 240) {
        deep += "\\" + std::string(std::min<size_t>(60, 240 - deep.size() - 1), 'd');
        ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
    }
    struct Case {
        const char* what;
        std::string folder;
        std::string file;  // named in the message
        DWORD error;
        bool deleteRecording;
    } cases[] = {
        {"a name too long", deep + "\\", deep + "\\" + name, ERROR_FILENAME_EXCED_RANGE, false},
        {"a recording deleted after it was listed", backups_.path() + "\\", Recording(name.c_str()),
         ERROR_FILE_NOT_FOUND, true},
    };
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(zentri_test::WriteWholeFile(Recording(name.c_str()), "recording", 9));
        zentri_test::SetKey("Backup", "Dir", c.folder.c_str());
        const BackupSeen seen =
            BackUpEverything(host, true, [&] { if (c.deleteRecording) DeleteFileA(Recording(name.c_str()).c_str()); });
        ASSERT_EQ(seen.failure, "");
        const std::wstring file(c.file.begin(), c.file.end());
        EXPECT_EQ(seen.message, L"Backup failed.\n\n" + file + L"\n" + zentri_test::SystemText(c.error));
        EXPECT_TRUE(seen.overDialog) << "the message is not over the Backup dialog";
    }
    EXPECT_EQ(Written(deep), (std::vector<std::pair<std::string, uint64_t>>{})) << "nothing was written";
}

// The player's loop dispatches a timer that runs the script step by step.
std::vector<std::function<bool()>> g_steps;
size_t g_step = 0;
DWORD g_deadline = 0;
std::string g_failure;

void CALLBACK RunScript(HWND, UINT, UINT_PTR, DWORD) {
    static bool inside = false;
    if (inside || g_step >= g_steps.size()) return;
    inside = true;
    if (GetTickCount() > g_deadline) {
        g_failure = "step " + std::to_string(g_step) + " did not finish in time";
        g_step = g_steps.size();
        if (g_dvrFrameWindow) DestroyWindow(g_dvrFrameWindow);
    } else if (g_steps[g_step]()) {
        ++g_step;
    }
    inside = false;
}

TEST_F(StorageDialogTest, ThePlaybackDialogOpensABackupCopyInThePlayer) {
    // A recording of real frames, frame i 100 + 4 i pixels wide, copied
    // into the backup folder and removed from the recordings.
    dvrtest::FakeSystem clock;
    ViewContext* writer = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
    std::strcpy(writer->record.location, "Gate");
    writer->record.lensType = 1;
    writer->record.sourceWidth = 320;
    writer->record.sourceHeight = 240;
    writer->dvrFile = CreateDVRFileObject(writer, nullptr, &clock);
    for (int i = 0; i < 5; ++i) {
        const Bytes jpeg = MakeJpeg(MakeScene(100 + 4 * i, 100), JpegMakeOptions{});
        ASSERT_EQ(RecordDVRFrame(writer, jpeg.data(), static_cast<int>(jpeg.size())), 1);
    }
    const std::string recorded = writer->dvrFile->path;
    ReleaseDVRFileObject(writer->dvrFile);
    std::free(writer);
    const std::string name = recorded.substr(recorded.rfind('\\') + 1);
    const std::string copy = backups_.File(name);
    ASSERT_TRUE(CopyFileA(recorded.c_str(), copy.c_str(), FALSE));
    ASSERT_TRUE(DeleteFileA(recorded.c_str()));
    // A second recording keeps the player's list from being empty.
    ASSERT_TRUE(zentri_test::WriteWholeFile(Recording(kRecordings[0]), "x", 1));
    zentri_test::SetKey("Backup", "Dir", backups_.path().c_str());
    GetDVRInfo();

    HWND host = Keep(MakeHost(50, 50, 200, 150));
    HWND dialog = nullptr;
    std::string listed;
    g_step = 0;
    g_failure.clear();
    g_steps = {
        [&] {
            dialog = g_backupPlayDialog;
            return dialog != nullptr;
        },
        [&] {
            char text[MAX_PATH] = "";
            HWND copies = GetDlgItem(dialog, Z360_IDC_BACKUP_COPIES);
            if (SendMessageA(copies, LB_GETCOUNT, 0, 0) != 1) {
                g_failure = "the backup copy is not listed";
                return true;
            }
            SendMessageA(copies, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
            listed = text;
            SendMessageA(copies, LB_SETSEL, TRUE, 0);
            SendMessageA(copies, LB_SETCARETINDEX, 0, FALSE);
            // Posted: the player's loop that it starts runs the next steps.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(Z360_IDC_BACKUP_COPIES, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(copies));
            return true;
        },
        [&] {
            ViewContext* view = PlayerContext();
            return view && view->currentFrame && view->frameWidth >= 100 + 4 * 2;
        },
        [&] {
            ViewContext* view = PlayerContext();
            if (lstrcmpiA(view->dvrPath, copy.c_str()) != 0) g_failure = "the player shows " + std::string(view->dvrPath);
            SendMessageA(g_dvrFrameWindow, WM_COMMAND, 907, 0);
            return true;
        },
    };
    g_deadline = GetTickCount() + 30000;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunScript);
    EXPECT_EQ(BackupPlay(host), 1);
    // The frame of backup play runs in the host's loop until it closes.
    for (MSG msg; g_dvrFrameWindow && GetTickCount() < g_deadline + 2000;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
    KillTimer(nullptr, timer);
    g_backupPlayMode = 0;
    EXPECT_EQ(g_failure, "");
    EXPECT_EQ(g_step, g_steps.size());
    char expected[MAX_PATH];
    FormatBackupText(name.c_str(), expected, sizeof expected);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(g_dvrFrameWindow, nullptr);
    EXPECT_EQ(g_backupPlayDialog, nullptr) << "the dialog goes with the player";
}

TEST_F(StorageDialogTest, TheAdvanceDialogWritesTheNetworkKeys) {
    const NASSettings saved = g_nas;
    ReadNASSettings();
    HWND host = Keep(MakeHost(50, 50, 200, 150));
    const std::string share = backups_.path();
    const std::string command = "net use Q: \\\\127.0.0.1\\recordings";
    std::string failure, shownFolder;
    bool browseAtFirst = true, connectShort = true, connectLong = false, autoAtFirst = false;
    INT_PTR result = -1;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            if (!dialog) return void(failure = "no Advance dialog");
            // Local storage at first: the network controls are disabled.
            browseAtFirst = IsWindowEnabled(GetDlgItem(dialog, Z360_IDC_NAS_BROWSE));
            autoAtFirst = DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_NAS_AUTO), BM_GETCHECK, 0, 0) == BST_CHECKED;
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_NAS_REMOTE), BM_CLICK, 0, 0);
            DialogDriver::SetText(dialog, Z360_IDC_NAS_COMMAND, "net");
            connectShort = IsWindowEnabled(GetDlgItem(dialog, Z360_IDC_NAS_CONNECT));
            DialogDriver::SetText(dialog, Z360_IDC_NAS_COMMAND, command.c_str());
            connectLong = IsWindowEnabled(GetDlgItem(dialog, Z360_IDC_NAS_CONNECT));
            if (!ChooseInFolderBrowser(d, dialog, Z360_IDC_NAS_BROWSE, share))
                return void(failure = "the folder browser did not choose the folder");
            shownFolder = ItemText(dialog, Z360_IDC_NAS_FOLDER);
            if (!ShowsFolder(dialog, Z360_IDC_NAS_FOLDER, share)) return void(failure = "another folder was chosen");
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_NAS_AUTO), BM_CLICK, 0, 0);
            DialogDriver::Press(dialog, IDOK);
            DialogDriver::WaitClosed(dialog);
        });
        result = DialogBoxParamA(g_languageLibrary, Z360_DLG_ADVANCE, host, AdvanceDlgProc, 0);
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(browseAtFirst);
    EXPECT_TRUE(autoAtFirst) << "connecting at start is on by default";
    EXPECT_FALSE(connectShort) << "a command of 3 characters cannot be run";
    EXPECT_TRUE(connectLong);
    EXPECT_EQ(lstrcmpiA(shownFolder.c_str(), (share + "\\").c_str()), 0) << shownFolder;
    EXPECT_EQ(zentri_test::GetKey("DVR", "NAS"), "1");
    EXPECT_EQ(lstrcmpiA(zentri_test::GetKey("DVR", "NASDir").c_str(), (share + "\\").c_str()), 0);
    // The command is kept, but not in the clear.
    const std::string stored = zentri_test::GetKey("DVR", "NASConfig", 8192);
    EXPECT_EQ(stored.find("127.0.0.1"), std::string::npos) << stored;
    EXPECT_EQ(stored.rfind("{DPAPI}", 0), 0u) << stored;
    EXPECT_EQ(zentri_test::GetKey("DVR", "NASLaunch"), "0");
    // The network folder is now where recordings go.
    ASSERT_GE(GetDVRDriveSlotCount(), 1);
    g_nas.command[0] = '\0';
    ReadNASSettings();
    EXPECT_STREQ(g_nas.command, command.c_str()) << "read back for the start-up's connection";
    g_nas = saved;
}

// "NASConfig" as the settings file holds it, and what the start-up reads
// from it: a command written before in the clear is read as it stands and
// is protected at the next save; a protected value never holds the text and
// reads back whole; one that cannot be read back (damaged, or another
// user's) is no command, and nothing of it is run.
TEST_F(StorageDialogTest, TheNetworkCommandIsKeptProtected) {
    const NASSettings saved = g_nas;
    const std::string command = "net use N: \\\\nas\\rec /user:nvr S3cret-pw";
    const std::string longest(sizeof g_nas.command - 1, 'x');
    struct Case {
        const char* name;
        std::string command;
    };
    for (const Case& c : {Case{"a command with a password", command}, Case{"the longest command", longest},
                          Case{"a command of one character", "x"}}) {
        SCOPED_TRACE(c.name);
        // Written in the clear, as before.
        zentri_test::SetKey("DVR", "NASConfig", c.command.c_str());
        ReadNASSettings();
        EXPECT_EQ(std::string(g_nas.command), c.command) << "an old value is still read";
        // The next save protects it.
        ASSERT_TRUE(WriteNASSettings());
        const std::string stored = zentri_test::GetKey("DVR", "NASConfig", 8192);
        if (c.command.size() > 8) {
            EXPECT_EQ(stored.find(c.command), std::string::npos);
        }
        EXPECT_EQ(stored.find("S3cret"), std::string::npos);
        EXPECT_EQ(stored.rfind("{DPAPI}", 0), 0u);
        g_nas.command[0] = '\0';
        ReadNASSettings();
        EXPECT_EQ(std::string(g_nas.command), c.command) << "read back whole";
        // Another save makes another protected form of the same command.
        ASSERT_TRUE(WriteNASSettings());
        ReadNASSettings();
        EXPECT_EQ(std::string(g_nas.command), c.command);
    }
    // Damaged protected values: no command (and so nothing to run at start).
    ASSERT_TRUE(WriteNASSettings());
    std::string damaged = zentri_test::GetKey("DVR", "NASConfig", 8192);
    ASSERT_GT(damaged.size(), 40u);
    // A character of its last bytes, which seal the rest.
    char& changed = damaged[damaged.size() - 8];
    changed = changed == 'A' ? 'B' : 'A';
    for (const std::string& value : {damaged, std::string("{DPAPI}"), std::string("{DPAPI}!!!!"),
                                     std::string("{DPAPI}") + std::string(3000, 'Q')}) {
        SCOPED_TRACE(value.substr(0, 40));
        zentri_test::SetKey("DVR", "NASConfig", value.c_str());
        std::strcpy(g_nas.command, "before");
        ReadNASSettings();
        EXPECT_STREQ(g_nas.command, "");
    }
    // No command: nothing to protect, an empty value.
    g_nas.command[0] = '\0';
    ASSERT_TRUE(WriteNASSettings());
    EXPECT_EQ(zentri_test::GetKey("DVR", "NASConfig"), "");
    g_nas = saved;
}

}  // namespace
