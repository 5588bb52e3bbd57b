// The picture utility walked through as an operator meets it, judged on the
// screen: every window that its tool buttons, popup menus and keys reach
// shows inside the screen above the frame, has the keyboard and closes
// with Esc, after which the frame has the keyboard again; tooltips are as
// wide as their text and go when a menu or a box opens; a snapshot's
// camera name reads as text.
#include <cstdlib>

#include "apps/zentriutil/util_test_fixture.h"

#include "apps/zentriutil/annotate_dialog.h"
#include "apps/zentriutil/about_box.h"
#include "tests/support/real_input.h"
#include "tests/support/screen_text.h"
#include "tests/support/walkthrough_judge.h"

namespace {

using namespace util_test;
using zentri_walk::Judgement;
using zentri_walk::Walk;

// Expectations of one judged window.
void ExpectOperatorMeetsIt(const Judgement& j, const char* what, bool esc = true) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(j.appeared) << "no window opened";
    EXPECT_TRUE(j.insideScreen);
    EXPECT_GE(j.changedShare, 0.5) << "the screen does not show it";
    EXPECT_GE(j.placedShare, 0.9) << "another window covers it";
    EXPECT_TRUE(j.aboveOwner);
    EXPECT_TRUE(j.keyboard) << "it does not have the keyboard";
    if (esc) {
        EXPECT_TRUE(j.closedByEsc) << "Esc leaves it open";
    }
}

class UtilWalkTest : public UtilFrameTest {
protected:
    void SetUp() override {
        UtilFrameTest::SetUp();
        walk_.SetMessageFilter([](MSG* m) { return TranslateUtilAccelerator(m); });
        // The frame in front, as the operator has it (its MDI client takes
        // the focus).
        for (int i = 0; i < 50 && GetForegroundWindow() != g_util.frame; ++i) {
            SetForegroundWindow(g_util.frame);
            Pump(40);
        }
        ASSERT_EQ(GetForegroundWindow(), g_util.frame);
        Pump(200);
    }

    std::function<void()> Post(int id) {
        return [id] { PostMessageA(g_util.frame, WM_COMMAND, id, 0); };
    }

    // Runs a command that opens one window; judges it and closes it with Esc.
    Judgement OpenAndClose(int command, HWND owner, const char* className = nullptr) {
        Judgement j;
        walk_.Run(Post(command), [&](Walk& w) { j = w.JudgeNewAndEsc(owner, className); });
        Pump(50);
        return j;
    }

    // The frame is in front again, with this thread's messages handled
    // meanwhile. A window of another program (a test running beside this
    // one) may have taken the foreground and gone since: then the frame
    // must still be this thread's active window, which nothing of another
    // program can make it.
    void ExpectFrameHasTheKeyboardAgain(const char* after) {
        HWND now = nullptr;
        for (int waited = 0; waited < 8000; waited += 50) {
            Pump(50);
            now = GetForegroundWindow();
            if (now == g_util.frame) return;
        }
        DWORD process = 0;
        if (now) GetWindowThreadProcessId(now, &process);
        if (process != GetCurrentProcessId()) {
            EXPECT_EQ(GetActiveWindow(), g_util.frame) << "after " << after;
            return;
        }
        EXPECT_EQ(now, g_util.frame) << "after " << after;
    }

    Walk walk_{GetCurrentThreadId()};
};

TEST_F(UtilWalkTest, EveryWindowItsButtonsAndMenusReachIsSeenOnTopTakesTheKeyboardAndClosesWithEsc) {
    HWND frame = g_util.frame;
    struct Step {
        const char* what;
        int command;
        const char* className;  // null: any window
        bool menu;
    };
    // With no picture open.
    const Step empty[] = {
        {"language dialog", ZUTIL_ID_LANGUAGE, "#32770", false},
        {"manuals popup", ZUTIL_ID_DOCUMENTS, zentri_walk::kMenuClass, true},
        {"about box", ZUTIL_ID_ABOUT, kAboutClass, false},
        {"open picture dialog", ZUTIL_ID_OPEN, "#32770", false},
    };
    for (const Step& s : empty) {
        const Judgement j = OpenAndClose(s.command, s.menu ? nullptr : frame, s.className);
        ExpectOperatorMeetsIt(j, s.what);
        ExpectFrameHasTheKeyboardAgain(s.what);
    }

    // A 360-degree fisheye picture.
    HWND picture = Open("scene_444_640x480.jpg", "walk.jpg");
    ASSERT_TRUE(picture);
    Command(ZUTIL_ID_LENS_FISHEYE);
    Pump(200);
    const Step withPicture[] = {
        {"lens popup", ZUTIL_ID_PICTURE_MODE, zentri_walk::kMenuClass, true},
        {"mode popup", ZUTIL_ID_VIEW_MODE, zentri_walk::kMenuClass, true},
        {"window popup", ZUTIL_ID_ARRANGE, zentri_walk::kMenuClass, true},
        {"alignment popup", ZUTIL_ID_ALIGN_MENU, zentri_walk::kMenuClass, true},
        {"annotation dialog", ZUTIL_ID_ANNOTATE, "#32770", false},
        {"save dialog", ZUTIL_ID_SCREEN_CAPTURE, "#32770", false},
        {"about box over a picture", ZUTIL_ID_ABOUT, kAboutClass, false},
    };
    for (const Step& s : withPicture) {
        const Judgement j = OpenAndClose(s.command, s.menu ? nullptr : frame, s.className);
        ExpectOperatorMeetsIt(j, s.what);
        ExpectFrameHasTheKeyboardAgain(s.what);
    }

    // The lens corrections (909, 938) run the core's own dialogs over a
    // hidden frame; the core's tests judge them.
}

// The tooltip's text inked on the screen ends where the same text drawn in
// the same font ends: no character is cut off.
TEST_F(UtilWalkTest, TooltipsAreAsWideAsTheirTextAndGoWhenAMenuOrTheAboutBoxOpens) {
    HWND exit = ToolButton(ZUTIL_ID_EXIT);
    ASSERT_TRUE(exit);
    RECT r;
    GetWindowRect(exit, &r);
    SendMessageA(exit, WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5));
    ReleaseCapture();
    HWND tip = CurrentPopup();
    ASSERT_TRUE(tip);
    const std::wstring text = CurrentPopupText();
    ASSERT_EQ(text, LoadResText(ZUTIL_ID_EXIT));
    Pump(300);

    // The text as the font draws it, in black on white.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ oldFont = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
    RECT measured{0, 0, 0, 0};
    DrawTextW(memory, text.c_str(), -1, &measured, DT_CALCRECT | DT_NOPREFIX);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, measured.right, measured.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    RECT all{0, 0, measured.right, measured.bottom};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    DrawTextW(memory, text.c_str(), -1, &all, DT_NOPREFIX);
    const std::vector<uint32_t> drawn = zentri_test::CopyRect(memory, 0, 0, measured.right, measured.bottom);
    SelectObject(memory, oldBitmap);
    SelectObject(memory, oldFont);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    auto lastInkColumn = [](const std::vector<uint32_t>& pixels, int width, int height, uint32_t background) {
        int last = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
                const int dark = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
                const int back = ((background >> 16) & 0xFF) + ((background >> 8) & 0xFF) + (background & 0xFF);
                if (back - dark > 200 && x > last) last = x;
            }
        return last;
    };
    const int drawnLast = lastInkColumn(drawn, measured.right, measured.bottom, 0xFFFFFF);
    ASSERT_GT(drawnLast, 0);

    // The tooltip's inside, on the screen: within its black border.
    RECT client;
    GetClientRect(tip, &client);
    MapWindowPoints(tip, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    const RECT inside{client.left + bx, client.top + by, client.right - bx, client.bottom - by};
    EXPECT_GE(inside.right - inside.left, measured.right) << "the tooltip is narrower than its text";
    const std::vector<uint32_t> shown = zentri_test::ReadScreenPixels(inside);
    const int w = inside.right - inside.left, h = inside.bottom - inside.top;
    ASSERT_EQ(shown.size(), static_cast<size_t>(w) * h);
    const uint32_t infoBack = [] {
        const COLORREF c = GetSysColor(COLOR_INFOBK);
        return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    }();
    EXPECT_EQ(lastInkColumn(shown, w, h, infoBack), drawnLast) << "the text's last character is cut";

    // A menu takes the tooltip away, and none shows while it is open.
    bool tipWhileMenu = true;
    walk_.Run(Post(ZUTIL_ID_DOCUMENTS), [&](Walk& wk) {
        HWND menu = wk.WaitForNew(zentri_walk::kMenuClass);
        ASSERT_TRUE(menu);
        Sleep(200);
        HWND found = FindWindowA(kPopupClass, nullptr);
        tipWhileMenu = found && IsWindowVisible(found);
        wk.EscCloses(menu);
    });
    EXPECT_FALSE(tipWhileMenu) << "the tooltip stays over the menu";
    EXPECT_FALSE(IsWindow(tip));

    // So does the about box.
    SendMessageA(exit, WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5));
    ReleaseCapture();
    ASSERT_TRUE(CurrentPopup());
    bool tipWhileAbout = true;
    walk_.Run(Post(ZUTIL_ID_ABOUT), [&](Walk& wk) {
        HWND about = wk.WaitForNew(kAboutClass);
        ASSERT_TRUE(about);
        Sleep(200);
        HWND found = FindWindowA(kPopupClass, nullptr);
        tipWhileAbout = found && IsWindowVisible(found);
        wk.EscCloses(about);
    });
    EXPECT_FALSE(tipWhileAbout) << "the tooltip stays over the about box";
}

// A snapshot that a view took keeps its camera's name as ANSI text where
// the utility keeps its annotation: the caption and the annotation editor
// show the name, and OK without a change keeps the name's bytes.
TEST_F(UtilWalkTest, ASnapshotsCameraNameReadsAsText) {
    const std::string path = Picture("scene_444_640x480.jpg", "201102231405093Gate.jpg");
    Bytes bytes = ReadWholeFile(path);
    CameraRecord record{};
    record.lensType = 2;
    record.sourceWidth = 640;
    record.sourceHeight = 480;
    record.outerRadius = 240;
    record.innerRadius = 60;
    record.centerX = 320;
    record.centerY = 240;
    record.referenceWidth = 640;
    record.referenceHeight = 480;
    record.viewMode360 = 5;
    std::snprintf(record.location, sizeof record.location, "%s", "Gate 3 North");
    const char tag[] = "Halvornik";
    bytes.insert(bytes.end(), tag, tag + 9);
    const auto* raw = reinterpret_cast<const uint8_t*>(&record);
    bytes.insert(bytes.end(), raw, raw + sizeof record);
    ASSERT_TRUE(WriteWholeFile(path, bytes));

    HWND picture = OpenPicture(path.c_str());
    ASSERT_TRUE(picture);
    Pump(100);
    ViewContext* context = PictureContext(picture);
    ASSERT_TRUE(context);
    wchar_t line[200];
    wchar_t annotation[kAnnotationChars];
    ToolBarCaption(line, 200, annotation, kAnnotationChars);
    EXPECT_STREQ(annotation, L"Gate 3 North") << "the caption's second line";

    // On the screen: the caption's second line is the name drawn in the
    // tool bar's font (not a row of boxes).
    InvalidateRect(g_util.toolBar, nullptr, TRUE);
    UpdateWindow(g_util.toolBar);
    Pump(200);
    {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ oldFont = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        GetTextExtentPoint32W(memory, L"Gate 3 North", 12, &size);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        RECT all{0, 0, size.cx, size.cy};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(memory, TRANSPARENT);
        TextOutW(memory, 0, 0, L"Gate 3 North", 12);
        const std::vector<uint32_t> drawn = zentri_test::CopyRect(memory, 0, 0, size.cx, size.cy);
        SelectObject(memory, oldBitmap);
        SelectObject(memory, oldFont);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        POINT at{510, 24};
        ClientToScreen(g_util.toolBar, &at);
        const std::vector<uint32_t> shown =
            zentri_test::ReadScreenPixels(RECT{at.x, at.y, at.x + size.cx, at.y + size.cy});
        ASSERT_EQ(shown.size(), drawn.size());
        int ink = 0, same = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const bool drawnInk = (drawn[i] & 0xFF) < 100;
            const bool shownInk = (shown[i] & 0xFF) < 100 && ((shown[i] >> 8) & 0xFF) < 100;
            if (drawnInk) ++ink;
            if (drawnInk && shownInk) ++same;
        }
        ASSERT_GT(ink, 20);
        EXPECT_GE(static_cast<double>(same) / ink, 0.9) << "the name is not drawn as text";
    }

    // The annotation editor shows the name; OK without a change keeps it.
    std::wstring edited;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            wchar_t text[100] = L"";
            GetDlgItemTextW(dialog, ZUTIL_IDC_ANNOTATION, text, 100);
            edited = text;
            DialogDriver::Press(dialog, IDOK);
        });
        Command(ZUTIL_ID_ANNOTATE);
    }
    EXPECT_EQ(edited, L"Gate 3 North");
    EXPECT_STREQ(context->record.location, "Gate 3 North") << "the name's ANSI bytes stay";

    // A new annotation is kept as the utility's text and reads back so.
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, ZUTIL_IDC_ANNOTATION, "North gate, second post");
            DialogDriver::Press(dialog, IDOK);
        });
        Command(ZUTIL_ID_ANNOTATE);
    }
    wchar_t back[kAnnotationChars];
    ReadRecordText(context->record, back);
    EXPECT_STREQ(back, L"North gate, second post");
    const Bytes file = ReadWholeFile(path);
    CameraRecord trailer{};
    ASSERT_TRUE(ParseSnapshotTrailer(file.data(), file.size(), &trailer));
    ReadRecordText(trailer, back);
    EXPECT_STREQ(back, L"North gate, second post") << "the file keeps it";
}

// An annotation typed in the utility ("Gate north") is kept in the
// picture as the utility's text; the snapshot browser of the core shows it
// whole over the picture, not its first letter.
TEST_F(UtilWalkTest, AnAnnotationTypedHereReadsWholeInTheSnapshotBrowser) {
    // The operator has the location shown (the setting absent: shown), read
    // again as the core reads it when a host sets its caller id.
    zentri_test::SettingsKeys shown{{"CCTV", "ShowLocation"}, {"SCCTV", "ShowLocation"}};
    using ReadShowSettingsProc = int(__stdcall*)();
    const auto readShowSettings = reinterpret_cast<ReadShowSettingsProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Halvornik_003906.dll"), "ReadShowSettings")));
    ASSERT_TRUE(readShowSettings);
    readShowSettings();
    const std::string path = Picture("scene_444_640x480.jpg", "201102231405094Gate.jpg");
    HWND picture = OpenPicture(path.c_str());
    ASSERT_TRUE(picture);
    Pump(100);
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, ZUTIL_IDC_ANNOTATION, "Gate north");
            DialogDriver::Press(dialog, IDOK);
        });
        Command(ZUTIL_ID_ANNOTATE);
    }
    const Bytes file = ReadWholeFile(path);
    CameraRecord trailer{};
    ASSERT_TRUE(ParseSnapshotTrailer(file.data(), file.size(), &trailer));
    ASSERT_TRUE(AnnotationIsWide(trailer)) << "kept as the utility's text";

    HWND browser = OpenSnapshot(g_util.frame, path.c_str());
    ASSERT_TRUE(browser);
    const int whole = zentri_test::DefaultFontWidth(L"Gate north");
    RECT band{0, 0, 300, 16};
    MapWindowPoints(browser, nullptr, reinterpret_cast<POINT*>(&band), 2);
    int end = 0;
    for (int waited = 0; waited < 8000 && std::abs(end - whole) > 3; waited += 100) {
        Pump(100);
        end = zentri_test::InkRightEnd(band, RGB(255, 255, 255));
    }
    EXPECT_NEAR(end, whole, 3) << "the browser shows the whole annotation";
    DestroyWindow(browser);
}

}  // namespace
