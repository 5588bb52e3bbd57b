// The Check dialog and the camera export, driven in real windows through
// the core library's exports.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/storage/file_errors.h"
#include "core/view/camera_store.h"
#include "core/view/root_password.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/core_copy.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/operator_window.h"
#include "tests/support/password_prompt.h"
#include "tests/support/settings_file.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::CoreCopyTest;
using zentri_test::DialogDriver;
using zentri_test::ReadWholeFile;
using zentri_test::WriteWholeFile;

using CheckPasswordFn = INT_PTR(__stdcall*)(HWND);
using CheckDialogTest = CoreCopyTest;

// -2 stands apart from both real results, 1 and 0. The braces end each driver's life before the
// result is read, while CheckPassword blocks in its dialog on this thread.
TEST_F(CheckDialogTest, AcceptsTheExactPasswordOnly) {
    WriteLegacyPassword("Admin");
    Load();
    auto check = Get<CheckPasswordFn>("CheckPassword");
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            GUITHREADINFO gui = {sizeof gui};
            // The focus is read from the dialog's GUI thread, since the driver runs on another
            // thread.
            GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui);
            EXPECT_EQ(GetDlgCtrlID(gui.hwndFocus), Z360_IDC_PASSWORD_OLD) << "the entry has the focus";
            // "admin" differs only in letter case. The wrong-password box appears, and after it
            // closes the dialog stays open for a second try.
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "admin");
            DialogDriver::Press(dialog, IDOK);
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            EXPECT_EQ(DialogDriver::MessageText(box), Text(Z360_IDS_WRONG_PASSWORD));
            DialogDriver::Press(box, IDOK);
            ASSERT_TRUE(DialogDriver::WaitClosed(box));
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "Admin");
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = check(nullptr);
    }
    EXPECT_EQ(result, 1);
    {
        // Cancel closes the dialog and the check returns 0.
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = check(nullptr);
    }
    EXPECT_EQ(result, 0);
}

TEST_F(CheckDialogTest, PassesAtOnceWithoutPassword) {
    Load();
    {
        // With no password file, no window may appear within 500 ms, and the check passes with 1.
        DialogDriver driver([&](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(500)); });
        EXPECT_EQ(Get<CheckPasswordFn>("CheckPassword")(nullptr), 1);
    }
}

// A "User.dat" that a failed write left short (here empty) does not read as
// "no password": the check refuses, and says why.
TEST_F(CheckDialogTest, DamagedPasswordFileRefusesAndSaysSo) {
    // The password file is written with zero bytes.
    ASSERT_TRUE(WriteWholeFile(folder_.File("User.dat"), "", 0));
    Load();
    std::wstring text;
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            text = DialogDriver::MessageText(box);
            DialogDriver::Press(box, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(box));
        });
        result = Get<CheckPasswordFn>("CheckPassword")(nullptr);
    }
    EXPECT_EQ(result, 0);
    EXPECT_NE(text.find(L"User.dat"), std::wstring::npos) << "the message names the damaged file";
}

// The "ExportCamera" list and BuildPackInfo.
class ExportTest : public CoreCopyTest {
protected:
    // Each slot is first filled with byte 0x40 + i so slots differ everywhere, then given id 100 +
    // i, owner 0 and "Camera i". The tests compare the store in 3000-byte steps per slot.
    void WriteStore(int slots) {
        std::vector<unsigned char> bytes;
        for (int i = 0; i < slots; ++i) {
            StoreSlot s;
            std::memset(&s, 0x40 + i, sizeof s);
            s.record.cameraId = 100 + i;
            s.record.ownerView = 0;
            std::snprintf(s.record.location, sizeof s.record.location, "Camera %d", i);
            const auto* p = reinterpret_cast<const unsigned char*>(&s);
            bytes.insert(bytes.end(), p, p + sizeof s);
        }
        ASSERT_TRUE(WriteWholeFile(folder_.File(kCameraStoreFile), bytes.data(), bytes.size()));
    }

    // Uses EXPECT, so a missing dialog still returns its null handle. The tests destroy the dialog
    // themselves.
    HWND Open() {
        HWND dialog = Get<HWND(__stdcall*)(HWND)>("CreatePackDlg")(nullptr);
        EXPECT_TRUE(dialog);
        return dialog;
    }

    // Per the tests, the result is 1 when written, 0 when nothing was chosen or replacing was
    // declined, and -1 on failure or a cancelled password.
    int Pack(const std::string& target) {
        return Get<int(__stdcall*)(HWND, const char*)>("BuildPackInfo")(nullptr, target.c_str());
    }
};

TEST_F(ExportTest, ExportsSelectedCamerasInListOrder) {
    WriteStore(4);
    Load();
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);
    char text[100];
    SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Camera 2");
    // Rows are selected as 3, 0, 2, but the export follows list order 0, 2, 3.
    for (int i : {3, 0, 2}) SendMessageA(list, LB_SETSEL, TRUE, i);

    const std::string target = folder_.File("export.ure");
    ASSERT_EQ(Pack(target), 1);
    const auto store = ReadWholeFile(folder_.File(kCameraStoreFile));
    const auto packed = ReadWholeFile(target);
    // Three slots of 3000 bytes give 9000. Chunk i must equal store slot order[i].
    ASSERT_EQ(packed.size(), 9000u);
    const int order[3] = {0, 2, 3};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::equal(packed.begin() + 3000 * i, packed.begin() + 3000 * (i + 1),
                               store.begin() + 3000 * order[i]))
            << i;
    DestroyWindow(dialog);
}

TEST_F(ExportTest, NothingSelectedOrNoStoreOrNoTarget) {
    WriteStore(2);
    Load();
    HWND dialog = Open();
    HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
    const std::string target = folder_.File("export.ure");
    {
        DialogDriver driver(
            [&](DialogDriver& d) {
                HWND box = d.WaitForWindow();
                ASSERT_TRUE(box);
                EXPECT_EQ(DialogDriver::MessageText(box), Text(Z360_IDS_CHOOSE_CAMERA));
                EXPECT_EQ(DialogDriver::Caption(box), L"???");
                DialogDriver::Press(box, IDOK);
            },
            dialog);
        // Nothing is selected yet, so the export asks for a camera and returns 0.
        EXPECT_EQ(Pack(target), 0);
    }
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    {
        DialogDriver driver(
            [&](DialogDriver& d) {
                HWND box = d.WaitForWindow();
                ASSERT_TRUE(box);
                const std::string nowhere = folder_.File("missing\\export.ure");
                EXPECT_EQ(DialogDriver::MessageText(box), L"File Create fail \n\n" +
                                                              std::wstring(nowhere.begin(), nowhere.end()) + L"\n" +
                                                              zentri_test::SystemText(ERROR_PATH_NOT_FOUND));
                EXPECT_EQ(DialogDriver::Caption(box), L"???");
                DialogDriver::Press(box, IDOK);
            },
            dialog);
        // The folder "missing" does not exist. The message carries the path and the system text
        // for path-not-found.
        EXPECT_EQ(Pack(folder_.File("missing\\export.ure")), -1);
    }
    // Without the store, the export reports that there is no configuration and returns -1.
    DeleteFileA(folder_.File(kCameraStoreFile).c_str());
    {
        DialogDriver driver(
            [&](DialogDriver& d) {
                HWND box = d.WaitForWindow();
                ASSERT_TRUE(box);
                EXPECT_EQ(DialogDriver::MessageText(box), Text(Z360_IDS_NO_CONFIG));
                DialogDriver::Press(box, IDOK);
            },
            dialog);
        EXPECT_EQ(Pack(target), -1);
    }
    // None of the three failures wrote the target.
    EXPECT_FALSE(zentri_test::FileExists(target));
    DestroyWindow(dialog);
}

// A file at the export's name is replaced only when the operator says so:
// he is asked over the screen, with the keyboard; No and Cancel (Esc typed
// on the keyboard) leave it byte for byte and nothing is written.
TEST_F(ExportTest, AsksBeforeReplacingAFile) {
    WriteStore(3);
    Load();
    HWND dialog = Open();
    SendMessageA(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_SETSEL, TRUE, 1);
    const std::string target = folder_.File("export.ure");
    const std::string earlier = "another program's file";
    ASSERT_TRUE(WriteWholeFile(target, earlier.data(), earlier.size()));
    const auto store = ReadWholeFile(folder_.File(kCameraStoreFile));
    const struct {
        const char* what;
        int answer;
        int result;
    } cases[] = {{"No", IDNO, 0}, {"Esc", IDCANCEL, 0}, {"Yes", IDYES, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring asked, caption;
        // The "<not met>" start makes the empty-result check fail if the driver never reached the
        // question.
        std::string met = "<not met>";
        int result = -2;
        {
            DialogDriver driver(
                [&](DialogDriver& d) {
                    HWND question = d.WaitForWindow();
                    ASSERT_TRUE(question) << "nothing asked";
                    asked = DialogDriver::MessageText(question);
                    caption = DialogDriver::Caption(question);
                    if (c.answer == IDCANCEL) {
                        // Esc is typed rather than pressed as a button, and an empty result means
                        // it was met.
                        met = zentri_test::OperatorMeets(question);
                    } else {
                        DialogDriver::Press(question, c.answer);
                        met = "";
                    }
                    EXPECT_TRUE(DialogDriver::WaitClosed(question));
                    // No further window may follow the answer within 500 ms.
                    EXPECT_TRUE(d.NoWindowFor(500)) << "a message after the answer";
                },
                dialog);
            result = Pack(target);
        }
        EXPECT_EQ(asked, std::wstring(target.begin(), target.end()) + L" already exists.\nDo you want to replace it?");
        EXPECT_EQ(caption, L"???");
        EXPECT_EQ(met, "");
        EXPECT_EQ(result, c.result);
        const auto now = ReadWholeFile(target);
        if (c.answer == IDYES)
            EXPECT_TRUE(std::equal(now.begin(), now.end(), store.begin() + 3000, store.begin() + 6000) &&
                        now.size() == 3000u);
        else
            EXPECT_EQ(std::string(now.begin(), now.end()), earlier) << "the file changed";
        EXPECT_EQ(folder_.FileCount(), 4) << "the core, its language library, the store and the file";
    }
    DestroyWindow(dialog);
}

// The cameras, their accounts among them, leave the store: while "Protected"
// is on the export asks for the root password first; cancelled, no file is
// written.
TEST_F(ExportTest, AsksForTheRootPasswordUnderProtected) {
    zentri_test::SettingsKeys keys{{"DVR", "Protected"}};
    zentri_test::SetKey("DVR", "Protected", "1");
    WriteLegacyPassword("Admin");
    WriteStore(2);
    Load();
    HWND dialog = Open();
    SendMessageA(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_SETSEL, TRUE, 1);
    const std::string target = folder_.File("export.ure");
    {
        // The prompt is cancelled, so -1 is returned and no file is written. The correct password
        // then lets one 3000-byte slot out.
        DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, nullptr); }, dialog);
        EXPECT_EQ(Pack(target), -1);
    }
    EXPECT_FALSE(zentri_test::FileExists(target));
    {
        DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, "Admin"); }, dialog);
        EXPECT_EQ(Pack(target), 1);
    }
    EXPECT_EQ(ReadWholeFile(target).size(), 3000u);
    DestroyWindow(dialog);
}

}  // namespace

// The camera report opens in the system's Notepad and is gone afterwards.
namespace {

struct FoundWindow {
    const char* part;
    HWND window;
};

// Untitled windows give 0 and are skipped. Returning FALSE stops the enumeration at the first
// title containing the text.
BOOL CALLBACK FindTitle(HWND w, LPARAM param) {
    auto* found = reinterpret_cast<FoundWindow*>(param);
    char title[256];
    if (GetWindowTextA(w, title, sizeof title) && std::strstr(title, found->part)) {
        found->window = w;
        return FALSE;
    }
    return TRUE;
}

// Notepad may take long to come up on a loaded machine.
HWND WaitForTitle(const char* part) {
    // Polls every 50 ms, up to 1200 times (60000 ms), and returns null if the window never comes
    // up.
    for (int waited = 0; waited < 60000; waited += 50) {
        FoundWindow found{part, nullptr};
        EnumWindows(FindTitle, reinterpret_cast<LPARAM>(&found));
        if (found.window) return found.window;
        Sleep(50);
    }
    return nullptr;
}

// Ends every Notepad left running: one that outlives the test would keep
// the test runner's output pipe open.
void EndNotepads() {
    // Ends every process named notepad.exe, compared without letter case, whoever started it.
    // Processes that cannot be opened for termination are passed over.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, "notepad.exe") != 0) continue;
        if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(p, 0);
            CloseHandle(p);
        }
    }
    CloseHandle(snapshot);
}

// Notepads are ended before the base TearDown runs.
struct ReportTest : CoreCopyTest {
    void TearDown() override {
        EndNotepads();
        CoreCopyTest::TearDown();
    }
};

// Reports in folders of their own in the temporary folder.
int ReportFolderCount() {
    // Counts temporary-folder entries matching "ZentriReport.*", returning 0 when there are none.
    // The do-while counts the first match too.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((std::string(temp) + "ZentriReport.*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n; while (FindNextFileA(h, &found));
    FindClose(h);
    return n;
}

TEST_F(ReportTest, OpensInNotepadAndIsDeleted) {
    Load();
    // A report of that name that another program showed, in the temporary
    // folder itself: it stays as it was.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string other = std::string(temp) + "Zentri_CCTV_Info.tmp";
    // 14 is the length of "another report".
    ASSERT_TRUE(zentri_test::WriteWholeFile(other, "another report", 14));
    const int folders = ReportFolderCount();
    CameraRecord r{};
    std::strcpy(r.host, "10.0.0.7");
    auto browse = Get<int(__stdcall*)(HWND, const CameraRecord*)>("BrowseConfigureInfo");
    EXPECT_EQ(browse(nullptr, &r), 1);
    const auto kept = zentri_test::ReadWholeFile(other);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "another report");
    DeleteFileA(other.c_str());
    // The count of report folders is unchanged after the call.
    EXPECT_EQ(ReportFolderCount(), folders) << "the report's folder stays";
    HWND notepad = WaitForTitle("Zentri_CCTV_Info");
    ASSERT_TRUE(notepad) << "Notepad shows the report";
    DWORD process = 0;
    GetWindowThreadProcessId(notepad, &process);
    EXPECT_NE(process, GetCurrentProcessId());
    // Notepad is gone before the test ends: the next test's windows are
    // judged on the same screen.
    HANDLE running = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process);
    PostMessageA(notepad, WM_CLOSE, 0, 0);
    if (running) {
        EXPECT_EQ(WaitForSingleObject(running, 10000), WAIT_OBJECT_0) << "Notepad closes";
        TerminateProcess(running, 1);
        CloseHandle(running);
    }
}

TEST_F(ReportTest, FileThatCannotBeCreatedIsReported) {
    Load();
    // The temporary folder of this process points nowhere.
    SetEnvironmentVariableA("TMP", folder_.File("missing").c_str());
    SetEnvironmentVariableA("TEMP", folder_.File("missing").c_str());
    CameraRecord r{};
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            const std::wstring text = DialogDriver::MessageText(box);
            // rfind at position 0 tests that the message begins with this text.
            EXPECT_EQ(text.rfind(L"Can not open file for Write Camera Info\n\n", 0), 0u);
            EXPECT_NE(text.find(WidenAnsi(folder_.File("missing").c_str())), std::wstring::npos)
                << "the message does not name the folder";
            EXPECT_NE(text.find(zentri_test::SystemText(ERROR_PATH_NOT_FOUND)), std::wstring::npos)
                << "the message does not say why";
            DialogDriver::Press(box, IDOK);
        });
        // The export reports the failure yet returns IDOK.
        EXPECT_EQ(Get<int(__stdcall*)(HWND, const CameraRecord*)>("BrowseConfigureInfo")(nullptr, &r), IDOK);
    }
}

}  // namespace
