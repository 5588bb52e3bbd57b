// The picture utility's smaller windows in real windows under the test
// program: the tab strip control, the Save dialog writing through the
// picture loader library, the annotation dialog, the splash and the about
// box.
#include "apps/zentriutil/util_test_fixture.h"

#include "apps/zentriutil/about_box.h"
#include "apps/zentriutil/util_about.h"
#include "apps/zentriutil/save_dialog.h"
#include "apps/zentriutil/tab_control.h"
#include "apps/zentriutil/util_resource_ids.h"
#include "core/picture/packed_dib.h"
#include "platform/qvload5/qvload5.h"
#include "tests/support/full_drive.h"
#include "tests/support/system_text.h"

namespace {

using namespace util_test;

// ---- Tab strip control ----

// The parent of a tab control: records its notifications and can refuse
// a change.
struct TabParent {
    // Each notification's code, from the high word of wParam, is paired with the tab current when
    // it arrived. This lets a test tell SELCHANGING, sent before the change, from SELCHANGED, sent
    // after.
    std::vector<std::pair<WORD, int>> notes;  // code, current tab at the time
    // When set, the parent answers TABN_SELCHANGING with -1, and the control then keeps its
    // current tab.
    bool refuse = false;
    HWND tabs = nullptr;
};
// TabParentProc reaches the fixture's record through this pointer. SetUp points it at parent_ and
// TearDown clears it, so later messages go straight to DefWindowProcA.
TabParent* g_tabParent = nullptr;

LRESULT CALLBACK TabParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only commands whose lParam is the tab control are recorded, and the current tab is read at
    // once, inside the notification.
    if (message == WM_COMMAND && g_tabParent && reinterpret_cast<HWND>(lParam) == g_tabParent->tabs) {
        const int current = static_cast<int>(SendMessageA(g_tabParent->tabs, WM_TAB_GETCURRENT, 0, 0));
        g_tabParent->notes.emplace_back(HIWORD(wParam), current);
        // Only a SELCHANGING can be refused; every other notification is answered 0.
        return HIWORD(wParam) == TABN_SELCHANGING && g_tabParent->refuse ? -1 : 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class TabControlTest : public UtilFrameTest {
protected:
    void SetUp() override {
        UtilFrameTest::SetUp();
        g_tabParent = &parent_;
        WNDCLASSA wc{};
        wc.lpfnWndProc = TabParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = "TabParentTest";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "TabParentTest", "tabs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 300, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(window_);
    }
    void TearDown() override {
        if (window_) DestroyWindow(window_);
        // Unregistering lets the next test register the class afresh with this test's procedure.
        UnregisterClassA("TabParentTest", GetModuleHandleA(nullptr));
        g_tabParent = nullptr;
        UtilFrameTest::TearDown();
    }
    HWND Make(const char* text, int width) {
        // The window text is the tab list, separated by semicolons; id 21600 is the control id the
        // parent sees.
        parent_.tabs = CreateWindowExA(0, "Brenvik TAB Control", text, WS_CHILD | WS_VISIBLE, 10, 10, width, 200,
                                       window_, reinterpret_cast<HMENU>(21600), GetModuleHandleA(nullptr), nullptr);
        Pump(20);
        // Notifications from creating and first painting the control are dropped, so each test
        // counts only its own.
        parent_.notes.clear();
        return parent_.tabs;
    }
    static int Current(HWND tabs) { return static_cast<int>(SendMessageA(tabs, WM_TAB_GETCURRENT, 0, 0)); }

    TabParent parent_;
    HWND window_ = nullptr;
};

TEST_F(TabControlTest, MessagesAddFindSelectAndRefuseBadIndexes) {
    HWND tabs = Make("JPEG;BMP;PNG;PCX;TIFF;TGA;GIF", 300);
    ASSERT_TRUE(tabs);
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(Current(tabs), 0) << "the first tab is current from the start";
    // Finding is by name and gives the index, here TIFF at 4; an unknown name gives -1.
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_FIND, 0, reinterpret_cast<LPARAM>("tiff")), 4) << "ignoring case";
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_FIND, 0, reinterpret_cast<LPARAM>("WEBP")), -1);
    // Index 6 is GIF, three characters; index 7 is past the seven tabs and gives 0.
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_GETTEXTLENGTH, 6, 0), 3);
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_GETTEXTLENGTH, 7, 0), 0);
    char text[8] = "";
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_GETTEXT, 4, reinterpret_cast<LPARAM>(text)), 1);
    EXPECT_STREQ(text, "TIFF");
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_SELECT, 7, 0), 0) << "index 7 of 7 tabs";
    // 0x10005 keeps only its low 16 bits, so tab 5 is selected.
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_SELECT, 0x10005, 0), 1) << "indexes are 16-bit";
    EXPECT_EQ(Current(tabs), 5);
    EXPECT_TRUE(parent_.notes.empty()) << "selecting by message tells nothing";

    // From the seven present, each add succeeds until kMaxTabs. The next add returns 0 and the
    // count stays at the limit.
    for (int i = 7; i < kMaxTabs; ++i) EXPECT_NE(SendMessageA(tabs, WM_TAB_ADD, 0, reinterpret_cast<LPARAM>("X")), 0);
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_ADD, 0, reinterpret_cast<LPARAM>("41st")), 0);
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_GETCOUNT, 0, 0), kMaxTabs);
}

TEST_F(TabControlTest, DeletingEveryTabLeavesAUsableControl) {
    HWND tabs = Make("A;B;C", 300);
    ASSERT_TRUE(tabs);
    // C is made current so that deleting it shows where the selection moves.
    SendMessageA(tabs, WM_TAB_SELECT, 2, 0);
    // Index 3 of three tabs is refused with 0.
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_DELETE, 3, 0), 0);
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_DELETE, 2, 0), 1);
    EXPECT_EQ(Current(tabs), 1) << "the last tab went: one to the left";
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_DELETE, 0, 0), 1);
    EXPECT_EQ(Current(tabs), 0) << "the current tab stays current";
    char text[4] = "";
    SendMessageA(tabs, WM_TAB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "B");
    // Deleting the only tab leaves a count of 0 and no current tab, reported as -1.
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_DELETE, 0, 0), 1);
    EXPECT_EQ(SendMessageA(tabs, WM_TAB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Current(tabs), -1);
    // Painting, keys, clicks and focus with no tab.
    InvalidateRect(tabs, nullptr, TRUE);
    UpdateWindow(tabs);
    SendMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SetFocus(tabs);
    Pump(20);
    // With no tab, none of these inputs may notify the parent.
    EXPECT_TRUE(parent_.notes.empty());
    // A new first tab becomes current again.
    EXPECT_NE(SendMessageA(tabs, WM_TAB_ADD, 0, reinterpret_cast<LPARAM>("New")), 0);
    EXPECT_EQ(Current(tabs), 0);
    Pump(20);
}

TEST_F(TabControlTest, ArrowsWrapClicksSelectAndTheParentMayRefuse) {
    HWND tabs = Make("JPEG;BMP;PNG;PCX;TIFF;TGA;GIF", 360);
    ASSERT_TRUE(tabs);
    // One arrow key gives two notifications: SELCHANGING while tab 0 is still current, then
    // SELCHANGED after tab 6 became current.
    SendMessageA(tabs, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(Current(tabs), 6) << "left on the first tab selects the last";
    ASSERT_EQ(parent_.notes.size(), 2u);
    EXPECT_EQ(parent_.notes[0], std::make_pair(TABN_SELCHANGING, 0));
    EXPECT_EQ(parent_.notes[1], std::make_pair(TABN_SELCHANGED, 6));
    SendMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Current(tabs), 0) << "right on the last selects the first";

    // A click on tab 2 of the lowest row; none on the current tab; none below.
    parent_.notes.clear();
    char text[8];
    SendMessageA(tabs, WM_TAB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    RECT client;
    GetClientRect(tabs, &client);
    // Find tab 2 by hit-testing the strip's band along a row.
    POINT onTab2{-1, -1};
    // Scans every other pixel of the top 80 rows, selecting tab 0 before each click, so that a
    // click on tab 2 shows as a change of current tab. The inner break together with the outer
    // condition ends both loops at the first hit.
    for (int y = 1; y < 80 && onTab2.x < 0; y += 2)
        for (int x = 1; x < client.right; x += 2) {
            SendMessageA(tabs, WM_TAB_SELECT, 0, 0);
            SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            if (Current(tabs) == 2) {
                onTab2 = POINT{x, y};
                break;
            }
        }
    ASSERT_GE(onTab2.x, 0) << "tab 2 can be clicked";
    parent_.notes.clear();
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onTab2.x, onTab2.y));
    EXPECT_TRUE(parent_.notes.empty()) << "a click on the current tab sends nothing";
    // A point 5 pixels above the client bottom lies on the page below the strip; WM_NCHITTEST
    // takes screen coordinates, hence ClientToScreen.
    POINT below{client.right / 2, client.bottom - 5};
    ClientToScreen(tabs, &below);
    EXPECT_EQ(SendMessageA(tabs, WM_NCHITTEST, 0, MAKELPARAM(below.x, below.y)), HTTRANSPARENT)
        << "the page lets clicks through";
    POINT onTab{onTab2};
    ClientToScreen(tabs, &onTab);
    EXPECT_EQ(SendMessageA(tabs, WM_NCHITTEST, 0, MAKELPARAM(onTab.x, onTab.y)), HTCLIENT);

    // With refusal on, the right arrow from tab 2 sends only SELCHANGING, and tab 2 stays current.
    parent_.refuse = true;
    parent_.notes.clear();
    SendMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Current(tabs), 2) << "refused";
    ASSERT_EQ(parent_.notes.size(), 1u);
    EXPECT_EQ(parent_.notes[0].first, TABN_SELCHANGING);
    // The control asks the dialog manager for arrow keys, so a dialog passes them on instead of
    // moving focus.
    EXPECT_EQ(SendMessageA(tabs, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(TabControlTest, TheCurrentTabIsPaintedInDarkRedOverItsNeighbours) {
    HWND tabs = Make("JPEG;BMP;PNG", 300);
    ASSERT_TRUE(tabs);
    SendMessageA(tabs, WM_TAB_SELECT, 1, 0);
    InvalidateRect(tabs, nullptr, TRUE);
    UpdateWindow(tabs);
    Pump(50);
    // Counts pixels of the top 300 by 40 area equal to 0x800000; more than five means the current
    // tab's text was drawn in that colour.
    const auto pixels = zentri_test::ReadWindowPixels(tabs, 300, 40);
    int red = 0;
    for (uint32_t p : pixels) red += p == 0x800000u;
    EXPECT_GT(red, 5) << "the current tab's text";
}

// ---- Save dialog ----

struct SavedRun {
    std::vector<std::wstring> boxes;  // texts of the message boxes, in order
};

// Drives one run of the Save dialog: `format` tabs to the right, the depth
// button `depthId` clicked (0: none), OK; then answers each message box
// with `answers` (IDOK when they run out).
void DriveSave(DialogDriver& d, int format, int depthId, SavedRun* run, std::vector<int> answers = {}) {
    HWND dialog = d.WaitForWindow();
    ASSERT_TRUE(dialog);
    HWND tabs = GetDlgItem(dialog, ZUTIL_IDC_SAVE_TABS);
    ASSERT_TRUE(tabs);
    // Each VK_RIGHT moves one tab from tab 0, so format is the tab index in the order JPEG, BMP,
    // PNG, PCX, TIFF, TGA, GIF.
    for (int i = 0; i < format; ++i) DialogDriver::Send(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    if (depthId) DialogDriver::Send(GetDlgItem(dialog, depthId), BM_CLICK, 0, 0);
    DialogDriver::Press(dialog, IDOK);
    for (size_t i = 0;; ++i) {
        // Every box the script answers is waited for as long as a first one:
        // writing the picture may take seconds on a busy machine.
        HWND box = d.WaitForWindow(i == 0 || i < answers.size() ? 10000 : 1500);
        // A run ends when no box appears within the wait. Boxes past the scripted answers get only
        // 1.5 seconds, so a finished run does not linger.
        if (!box) break;
        run->boxes.push_back(DialogDriver::MessageText(box));
        DialogDriver::Press(box, i < answers.size() ? answers[i] : IDOK);
        // Stops when a box does not close after its answer, rather than reading it again.
        if (!DialogDriver::WaitClosed(box)) break;
    }
}

class SaveDialogTest : public UtilFrameTest {
protected:
    void SetUp() override {
        UtilFrameTest::SetUp();
        picture_ = Open("scene_444_640x480.jpg", "scene.jpg");
        ASSERT_TRUE(picture_);
        // The fixture picture becomes the active MDI child before the screen-capture command runs
        // the Save dialog.
        SendMessageA(g_util.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(picture_), 0);
        Pump(50);
        // Saves go into the new, empty folder "out", so later tests can count or compare what was
        // written there.
        ASSERT_TRUE(CreateDirectoryA(folder_.File("out").c_str(), nullptr));
        SetCurrentDirectoryA(folder_.File("out").c_str());
        // The picture's own DIB gives the width and height that every written file must match.
        auto image = reinterpret_cast<HGLOBAL>(SendMessageA(picture_, WM_COMMAND, kCmdGetPictureDib, 0));
        ASSERT_TRUE(image);
        DibLayout layout;
        ASSERT_TRUE(ParsePackedDib(static_cast<const uint8_t*>(GlobalLock(image)), GlobalSize(image), &layout));
        GlobalUnlock(image);
        width_ = layout.width;
        height_ = layout.height;
    }

    // Width, height and depth of a written picture as the loader reads it.
    static bool ReadBack(const std::string& path, int* w, int* h, int* bits) {
        HGLOBAL dib = LoadDIB(path.c_str());
        if (!dib) return false;
        DibLayout layout;
        const bool ok = ParsePackedDib(static_cast<const uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &layout);
        GlobalUnlock(dib);
        // The layout has been copied out before the loader's DIB is freed.
        GlobalFree(dib);
        *w = layout.width;
        *h = layout.height;
        *bits = layout.bitsPerPixel;
        return ok;
    }

    HWND picture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

TEST_F(SaveDialogTest, EachOfTheSevenFormatsIsWrittenAndReadsBack) {
    struct Case {
        int format;
        int depthId;
        const char* file;
        int bits;  // as read back
    };
    // JPEG takes no depth button. The bits are what LoadDIB reports: 2 colours read back as 1 bit,
    // 16 as 4, 256 as 8, true colour as 24.
    const Case cases[] = {
        {0, 0, "Captured.jpg", 24},
        {1, ZUTIL_IDC_SAVE_2, "Captured.bmp", 1},
        {2, ZUTIL_IDC_SAVE_16, "Captured.png", 4},
        {3, ZUTIL_IDC_SAVE_256, "Captured.pcx", 8},
        {4, ZUTIL_IDC_SAVE_256, "Captured.tif", 8},
        {5, ZUTIL_IDC_SAVE_TRUE, "Captured.tga", 24},
        {6, ZUTIL_IDC_SAVE_16, "Captured.gif", 8},  // a GIF reads back with 8-bit pixels
    };
    for (const Case& c : cases) {
        SavedRun run;
        {
            // The driver acts on the windows that Command opens; run is read only after the
            // driver's scope has ended.
            DialogDriver driver([&](DialogDriver& d) { DriveSave(d, c.format, c.depthId, &run); });
            Command(ZUTIL_ID_SCREEN_CAPTURE);
        }
        ASSERT_EQ(run.boxes.size(), 1u) << c.file;
        EXPECT_EQ(run.boxes[0], L"Sae Image Succesful !!!") << c.file;
        int w = 0, h = 0, bits = 0;
        ASSERT_TRUE(ReadBack(folder_.File("out\\") + c.file, &w, &h, &bits)) << c.file;
        EXPECT_EQ(w, width_) << c.file;
        EXPECT_EQ(h, height_) << c.file;
        EXPECT_EQ(bits, c.bits) << c.file;
    }
}

TEST_F(SaveDialogTest, ADepthTheFormatLacksIsRefusedAndTheDialogStays) {
    SavedRun run;
    bool trueColorEnabled = true;
    bool trueColorChecked = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            HWND tabs = GetDlgItem(dialog, ZUTIL_IDC_SAVE_TABS);
            // Six arrows reach GIF, where the true-colour button must be disabled yet still
            // checked.
            for (int i = 0; i < 6; ++i) DialogDriver::Send(tabs, WM_KEYDOWN, VK_RIGHT, 0);  // GIF
            HWND trueColor = GetDlgItem(dialog, ZUTIL_IDC_SAVE_TRUE);
            trueColorEnabled = IsWindowEnabled(trueColor) != 0;
            trueColorChecked = DialogDriver::Send(trueColor, BM_GETCHECK, 0, 0) == BST_CHECKED;
            DialogDriver::Press(dialog, IDOK);
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            run.boxes.push_back(DialogDriver::MessageText(box));
            DialogDriver::Press(box, IDOK);
            ASSERT_TRUE(DialogDriver::WaitClosed(box));
            // After the refusal box the Save dialog is still open; Cancel then ends it.
            EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays";
            DialogDriver::Press(dialog, IDCANCEL);
        });
        Command(ZUTIL_ID_SCREEN_CAPTURE);
    }
    EXPECT_FALSE(trueColorEnabled);
    EXPECT_TRUE(trueColorChecked) << "the selection is kept";
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0], L"Specified Color Not Support!!!");
    WIN32_FIND_DATAA found;
    HANDLE none = FindFirstFileA(folder_.File("out\\*").c_str(), &found);
    int files = 0;
    if (none != INVALID_HANDLE_VALUE) {
        // Directory entries, among them "." and "..", are not counted, so any written file makes
        // the count nonzero.
        do files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
        while (FindNextFileA(none, &found));
        FindClose(none);
    }
    EXPECT_EQ(files, 0) << "nothing written";
}

TEST_F(SaveDialogTest, TheOverwriteQuestionAndTheWriteNameTheSameFile) {
    SavedRun first;
    {
        DialogDriver driver([&](DialogDriver& d) { DriveSave(d, 1, 0, &first); });
        Command(ZUTIL_ID_SCREEN_CAPTURE);
    }
    const std::string saved = folder_.File("out\\Captured.bmp");
    // The first save, as true-colour BMP, gives the bytes the declined overwrite must leave
    // unchanged.
    const Bytes before = ReadWholeFile(saved);
    ASSERT_FALSE(before.empty());

    // The current directory moves elsewhere: the file still goes where the
    // first one went, and the question is asked about it.
    ASSERT_TRUE(CreateDirectoryA(folder_.File("elsewhere").c_str(), nullptr));
    SetCurrentDirectoryA(folder_.File("elsewhere").c_str());
    SavedRun declined;
    {
        // IDNO answers the overwrite question, so the file must keep the first save's bytes.
        DialogDriver driver([&](DialogDriver& d) { DriveSave(d, 1, ZUTIL_IDC_SAVE_2, &declined, {IDNO}); });
        Command(ZUTIL_ID_SCREEN_CAPTURE);
    }
    ASSERT_EQ(declined.boxes.size(), 1u);
    EXPECT_EQ(declined.boxes[0], L"Exist File, Overwrite ?");
    EXPECT_EQ(ReadWholeFile(saved), before) << "declined: nothing written";

    SavedRun accepted;
    {
        // IDYES answers the question, then IDOK closes the success box.
        DialogDriver driver([&](DialogDriver& d) { DriveSave(d, 1, ZUTIL_IDC_SAVE_2, &accepted, {IDYES, IDOK}); });
        Command(ZUTIL_ID_SCREEN_CAPTURE);
    }
    ASSERT_EQ(accepted.boxes.size(), 2u);
    EXPECT_EQ(accepted.boxes[1], L"Sae Image Succesful !!!");
    int w = 0, h = 0, bits = 0;
    ASSERT_TRUE(ReadBack(saved, &w, &h, &bits));
    EXPECT_EQ(bits, 1) << "the 2-colour copy replaced the true-colour one";
    WIN32_FIND_DATAA found;
    // The new current directory must hold no BMP at all.
    HANDLE none = FindFirstFileA(folder_.File("elsewhere\\*.bmp").c_str(), &found);
    EXPECT_EQ(none, INVALID_HANDLE_VALUE) << "nothing went into the current directory";
    if (none != INVALID_HANDLE_VALUE) FindClose(none);
}

// A picture saved onto a drive that fills for real: the failure names the
// file and says that the disk is full; the drive keeps what it had, the
// earlier file the operator agreed to replace byte for byte, or no file,
// and no part. With room again the same save succeeds.
TEST_F(SaveDialogTest, APictureThatDoesNotFitSaysWhichFileAndWhyAndKeepsTheEarlierOne) {
    zentri_test::FullDriveFolder drive;
    // The test stops with the drive's reason when the fillable folder cannot be prepared.
    ASSERT_TRUE(drive.ready()) << drive.NotReady();
    // The folder is the current directory until the drive's folder goes.
    struct CurrentDirectory {
        explicit CurrentDirectory(const std::string& folder) { SetCurrentDirectoryA(folder.c_str()); }
        ~CurrentDirectory() { SetCurrentDirectoryA(before.c_str()); }
        // before is read when current is built, ahead of the constructor body, so the old
        // directory is restored on every way out of the test.
        std::string before = BinFolder();
    } current(drive.path());
    struct Case {
        const char* file;
        int format;
        int depthId;
        bool earlier;  // a file of that name, which the operator agrees to replace
    };
    // A new JPEG, and a 256-colour PCX and a true-colour PNG that each replace an earlier file.
    const Case cases[] = {
        {"Captured.jpg", 0, 0, false},
        {"Captured.pcx", 3, ZUTIL_IDC_SAVE_256, true},
        {"Captured.png", 2, ZUTIL_IDC_SAVE_TRUE, true},
    };
    // 3000 bytes of 0x33 are written before the drive fills, so a replaced file can be compared
    // byte for byte.
    const Bytes earlier(3000, 0x33);
    for (const Case& c : cases)
        if (c.earlier) ASSERT_TRUE(WriteWholeFile(drive.File(c.file), earlier));
    // Saved as asked, replacing the earlier file when there is one.
    const auto save = [&](const Case& c) {
        SavedRun run;
        {
            DialogDriver driver([&](DialogDriver& d) {
                DriveSave(d, c.format, c.depthId, &run,
                          c.earlier ? std::vector<int>{IDYES, IDOK} : std::vector<int>{IDOK});
            });
            Command(ZUTIL_ID_SCREEN_CAPTURE);
        }
        return run;
    };
    // The drive's names before filling; after the failed saves the list must be the same.
    const std::vector<std::string> before = drive.Names();
    ASSERT_TRUE(drive.Fill());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const SavedRun run = save(c);
        ASSERT_EQ(run.boxes.size(), c.earlier ? 2u : 1u);
        if (c.earlier) EXPECT_EQ(run.boxes[0], L"Exist File, Overwrite ?");
        const std::string path = drive.File(c.file);
        // The failure box reads "Save Image Failed", a blank line, the full path, then the
        // system's text for ERROR_DISK_FULL; the path is widened character by character.
        EXPECT_EQ(run.boxes.back(), L"Save Image Failed\n\n" + std::wstring(path.begin(), path.end()) + L"\n" +
                                        zentri_test::SystemText(ERROR_DISK_FULL));
        if (c.earlier) EXPECT_EQ(ReadWholeFile(path), earlier) << "the earlier file was changed";
    }
    EXPECT_EQ(drive.Names(), before) << "a part or a new file was left";

    drive.Unfill();
    // With room again the same saves, answers included, end in the success box, and each file
    // reads back at the picture's width.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const SavedRun run = save(c);
        ASSERT_FALSE(run.boxes.empty());
        EXPECT_EQ(run.boxes.back(), L"Sae Image Succesful !!!");
        int w = 0, h = 0, bits = 0;
        EXPECT_TRUE(ReadBack(drive.File(c.file), &w, &h, &bits));
        EXPECT_EQ(w, width_);
    }
}

// ---- Annotation ----

TEST_F(UtilFrameTest, ASeventyNineCharacterAnnotationLeavesTheBytesPastItsFieldAlone) {
    const std::string path = Picture("scene_444_640x480.jpg", "annotated.jpg");
    HWND picture = OpenPicture(path.c_str());
    ASSERT_TRUE(picture);
    Pump(20);
    ViewContext* context = PictureContext(picture);
    ASSERT_TRUE(context);
    auto* bytes = reinterpret_cast<uint8_t*>(&context->record);
    // A pattern past the field, as another program may have left there.
    for (size_t i = kAnnotationOffset + kAnnotationBytes; i < kAnnotationOffset + kAnnotationBytes + 16; ++i)
        bytes[i] = static_cast<uint8_t>(0xA0 + i % 16);
    // Everything from the field's end to the record's end, kept to prove the write stays within
    // its 160 bytes.
    const std::vector<uint8_t> after(bytes + kAnnotationOffset + kAnnotationBytes, bytes + sizeof(CameraRecord));

    std::string text(79, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    // Eight characters beyond the 79 are typed; only the first 79 may reach the record.
    const std::string typed = text + "OVERFLOW";
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, ZUTIL_IDC_ANNOTATION, typed.c_str());
            DialogDriver::Press(dialog, IDOK);
        });
        Command(ZUTIL_ID_ANNOTATE);
    }
    wchar_t stored[kAnnotationChars];
    ASSERT_EQ(ReadAnnotation(context->record, stored), 79u);
    EXPECT_EQ(std::wstring(stored), std::wstring(text.begin(), text.end()));
    // 79 UTF-16 characters take 158 bytes, so bytes 158 and 159 hold the terminating zero
    // character.
    EXPECT_EQ(bytes[kAnnotationOffset + 158], 0);
    EXPECT_EQ(bytes[kAnnotationOffset + 159], 0) << "terminated";
    EXPECT_EQ(std::vector<uint8_t>(bytes + kAnnotationOffset + kAnnotationBytes, bytes + sizeof(CameraRecord)), after)
        << "nothing past the 160 bytes";
    // The settings trailer of the file holds it.
    const Bytes file = ReadWholeFile(path);
    CameraRecord trailer{};
    // The trailer is parsed into a fresh record, so the annotation found there comes from the
    // file.
    ASSERT_TRUE(ParseSnapshotTrailer(file.data(), file.size(), &trailer));
    wchar_t inFile[kAnnotationChars];
    ReadAnnotation(trailer, inFile);
    EXPECT_STREQ(inFile, stored);
    wchar_t line[200];
    wchar_t annotation[kAnnotationChars];
    // ToolBarCaption's second buffer receives the annotation shown on the caption's second line.
    ToolBarCaption(line, 200, annotation, kAnnotationChars);
    EXPECT_STREQ(annotation, stored) << "the caption's second line";

    // Cancel keeps the annotation, and the trailer is written all the same.
    WriteWholeFile(path, ReadFixture("scene_444_640x480.jpg"));
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, ZUTIL_IDC_ANNOTATION, "changed");
            DialogDriver::Press(dialog, IDCANCEL);
        });
        Command(ZUTIL_ID_ANNOTATE);
    }
    ReadAnnotation(context->record, inFile);
    EXPECT_STREQ(inFile, stored);
    const Bytes rewritten = ReadWholeFile(path);
    ASSERT_TRUE(ParseSnapshotTrailer(rewritten.data(), rewritten.size(), &trailer));
}

// ---- Splash and about box ----

TEST_F(UtilFrameTest, TheSplashDisablesItsOwnerUntilClicked) {
    // While the splash shows, its owner is disabled, and the splash's client area takes the
    // bitmap's size.
    HWND logo = ShowLogo(g_util.frame, GetModuleHandleA(nullptr), "Logo");
    ASSERT_TRUE(logo);
    EXPECT_FALSE(IsWindowEnabled(g_util.frame));
    RECT r;
    GetClientRect(logo, &r);
    BITMAP info{};
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), "Logo");
    GetObjectA(bitmap, sizeof info, &info);
    DeleteObject(bitmap);
    EXPECT_EQ(r.right, info.bmWidth);
    EXPECT_EQ(r.bottom, info.bmHeight);
    Pump(50);
    // A button-up on the splash closes it and enables the frame again.
    SendMessageA(logo, WM_LBUTTONUP, 0, 0);
    Pump(20);
    EXPECT_FALSE(IsWindow(logo));
    EXPECT_TRUE(IsWindowEnabled(g_util.frame));

    // A bitmap that cannot be loaded gives null and leaves the owner as it was.
    EXPECT_FALSE(ShowLogo(g_util.frame, GetModuleHandleA(nullptr), "NoSuchPicture"));
    EXPECT_TRUE(IsWindowEnabled(g_util.frame)) << "nothing shown, the owner stays enabled";
}

TEST_F(UtilFrameTest, TheSplashEndsByItselfAfterThreeSeconds) {
    HWND logo = ShowLogo(g_util.frame, GetModuleHandleA(nullptr), "Logo");
    ASSERT_TRUE(logo);
    // Waits for up to 200 calls of Pump(50) for the splash to close on its own.
    for (int i = 0; i < 200 && IsWindow(logo); ++i) Pump(50);
    EXPECT_FALSE(IsWindow(logo));
    EXPECT_TRUE(IsWindowEnabled(g_util.frame));
}

TEST_F(UtilFrameTest, TheAboutBoxShowsItsVersionInItselfAndOpensThePartnerDocument) {
    std::snprintf(g_util.programFolder, sizeof g_util.programFolder, "%s", folder_.path().c_str());
    // Both forms of the program folder point at the test folder, where the partner document is
    // placed.
    std::snprintf(g_util.programFolderSlash, sizeof g_util.programFolderSlash, "%s\\", folder_.path().c_str());
    ASSERT_TRUE(WriteWholeFile(folder_.File("PartnerProgram.pdf"), Bytes{'%', 'P', 'D', 'F'}));
    Command(ZUTIL_ID_ABOUT);
    HWND box = CurrentAboutBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(IsWindowEnabled(g_util.frame));
    RECT client;
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, kAboutSize);
    EXPECT_EQ(client.bottom, kAboutSize);
    wchar_t text[400];
    GetWindowTextW(AboutTextWindow(), text, 400);
    EXPECT_NE(std::wstring(text).find(L"Picture Utility"), std::wstring::npos);

    // The red version lines lie over the text's lower right corner.
    InvalidateRect(box, nullptr, TRUE);
    UpdateWindow(box);
    Pump(100);
    const auto pixels = zentri_test::ReadWindowPixels(box, kAboutSize, kAboutSize);
    int red = 0;
    // Checks rows 284 to 306 and columns 280 to 349. A pixel counts when its low 16 bits are zero
    // and the bits above them exceed 0xC0.
    for (int y = 307 - 23; y < 307; ++y)
        for (int x = 350 - 70; x < 350; ++x) red += (pixels[y * kAboutSize + x] & 0xFFFF) == 0 && (pixels[y * kAboutSize + x] >> 16) > 0xC0;
    EXPECT_GT(red, 10);

    // The link button sends its command to the box.
    HWND link = GetDlgItem(box, kCmdPartnerLink);
    ASSERT_TRUE(link);
    POINT at{5, 5};
    ClientToScreen(link, &at);
    // The hit test marks the link hot, which the button-up needs before it posts its command.
    SendMessageA(link, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump(50);
    ASSERT_EQ(runner_.calls.size(), 1u);
    // The recorded request is the verb, the document's path, then the folder it is opened in.
    EXPECT_EQ(runner_.calls[0], "open " + folder_.File("PartnerProgram.pdf") + " | " + folder_.path());

    // A click on the box closes it and gives the frame back.
    SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    Pump(50);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_FALSE(CurrentAboutBox());
    EXPECT_TRUE(IsWindowEnabled(g_util.frame));
}

}  // namespace
