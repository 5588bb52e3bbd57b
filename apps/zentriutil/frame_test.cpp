// The picture utility's frame in real windows under the test program: the
// core opens the pictures (made by the ffmpeg command), the frame lists
// them in its strip, follows them with its tool bar and forwards its
// commands. Programs and documents the utility would start go to a
// recording runner.
#include "apps/zentriutil/util_test_fixture.h"

#include "tests/support/full_drive.h"
#include "tests/support/system_text.h"

namespace {

using namespace util_test;

TEST_F(UtilFrameTest, CommandsWithNoPictureDoNothing) {
    const int commands[] = {909,  938,  931,  2202, 2207, 2665, 2673, 8099, 2057, 2064, 2065,
                            8000, 8001, 8004, 8005, 8050, 8051, 8053, 8054, 8100};
    // The check given to the driver expects no dialog or message box to appear within 1500 ms
    // while the commands below run.
    DialogDriver driver([](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(1500)) << "no dialog, no message box"; });
    for (int id : commands) {
        // Command 8100 is sent with LBN_SELCHANGE as its notification code and every other command
        // with zero. Each is followed by a short pump, so a window it posts would show before the
        // next command is sent.
        Command(id, id == 8100 ? LBN_SELCHANGE : 0);
        Pump(10);
        // The id is streamed into the failure message, so a failure names the command that hid the
        // frame.
        EXPECT_TRUE(IsWindowVisible(g_util.frame)) << id;
    }
    Pump(100);
    EXPECT_TRUE(Pictures().empty());
    EXPECT_TRUE(runner_.calls.empty());
    // The strip's list box has no entries, so no thumbnail was added for a missing picture.
    EXPECT_EQ(SendMessageA(g_util.thumbList, LB_GETCOUNT, 0, 0), 0);
    // Without a picture only the Language button of the picture buttons is enabled.
    for (int id : {2057, 2064, 2065, 8000, 8001, 8004, 8005}) EXPECT_FALSE(ButtonEnabled(id)) << id;
    EXPECT_TRUE(ButtonEnabled(8098));
    wchar_t line[200];
    wchar_t annotation[kAnnotationChars];
    ToolBarCaption(line, 200, annotation, kAnnotationChars);
    // With no picture the caption line is empty rather than a size or lens text.
    EXPECT_STREQ(line, L"") << "no caption";
}

TEST_F(UtilFrameTest, DroppingThreeFilesWithOneBadGivesTwoPictures) {
    const std::string first = Picture("scene_444_640x480.jpg", "first.jpg");
    const std::string bad = folder_.File("broken.jpg");
    // This is a 13-byte text file with a .jpg name, which the core cannot open as a picture.
    ASSERT_TRUE(WriteWholeFile(bad, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
    const std::string second = Picture("scene_422_333x241.jpg", "second.jpg");
    // The drop handle from MakeDrop lists the files in the order first, bad, second, and the frame
    // receives it as a plain WM_DROPFILES message.
    SendMessageA(g_util.frame, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({first, bad, second})), 0);
    Pump(50);

    const std::vector<HWND> pictures = Pictures();
    // The bad file is skipped: two picture windows, not three, and no error window is counted
    // among them.
    ASSERT_EQ(pictures.size(), 2u);
    const std::vector<const ViewContext*> strip = StripContexts();
    ASSERT_EQ(strip.size(), 2u);
    // The strip keeps the drop order and closes the gap left by the bad file, so second sits at
    // index 1.
    EXPECT_STREQ(strip[0]->picturePath, first.c_str()) << "drop order";
    EXPECT_STREQ(strip[1]->picturePath, second.c_str());
    for (const ViewContext* c : strip) EXPECT_TRUE(PictureWindowOf(c));
    // A drop leaves useFolder at 0; the manuals test shows a command setting it to 1.
    EXPECT_EQ(g_util.useFolder, 0);
    // With a picture open, every one of the seven picture buttons is enabled. These are the same
    // ids that the first test finds disabled.
    for (int id : {2057, 2064, 2065, 8000, 8001, 8004, 8005}) EXPECT_TRUE(ButtonEnabled(id)) << id;
    EXPECT_FALSE(ButtonEnabled(8098)) << "no language switch with a picture open";
}

TEST_F(UtilFrameTest, ClosingAPictureByItsOwnCloseBoxLeavesTheStripConsistent) {
    HWND a = Open("scene_444_640x480.jpg", "a.jpg");
    HWND b = Open("quad_420_101x100.jpg", "b.jpg");
    HWND c = Open("scene_422_333x241.jpg", "c.jpg");
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(StripContexts().size(), 3u);
    // The middle picture's context is taken before closing, so its absence from the strip can be
    // checked afterwards. It is only compared as a pointer from then on, never read.
    const ViewContext* closed = PictureContext(b);

    // Its own close box: the system command of the window itself.
    SendMessageA(b, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump(50);
    EXPECT_FALSE(IsWindow(b));
    std::vector<const ViewContext*> strip = StripContexts();
    ASSERT_EQ(strip.size(), 2u);
    EXPECT_EQ(strip[0], PictureContext(a));
    EXPECT_EQ(strip[1], PictureContext(c));
    // FindThumbnail gives -1 for a context that is no longer in the strip.
    EXPECT_EQ(FindThumbnail(closed), -1);

    // The strip repaints and activates only live pictures.
    RedrawWindow(g_util.thumbList, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    SendMessageA(g_util.thumbList, LB_SETCURSEL, 0, 0);
    // Selecting index 0 and sending the selection-change notification must activate the picture at
    // that index, which is a after b was removed.
    Command(kCmdThumbList, LBN_SELCHANGE);
    Pump(20);
    EXPECT_EQ(ActivePicture(), a);

    // Any other route: the window destroyed outright.
    DestroyWindow(c);
    Pump(50);
    strip = StripContexts();
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(strip[0], PictureContext(a));

    // The frame's own close command.
    Command(ZUTIL_ID_CLOSE);
    Pump(50);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_TRUE(StripContexts().empty());
    EXPECT_TRUE(ButtonEnabled(8098));
    EXPECT_FALSE(ButtonEnabled(2065));
}

TEST_F(UtilFrameTest, ALensOrModeCommandWritesTheRecordBeforeChangingThePicture) {
    const std::string path = Picture("scene_444_640x480.jpg", "scene.jpg");
    // This is the file size before any trailer is appended; the trailer check below measures from
    // it.
    const size_t pictureSize = ReadWholeFile(path).size();
    HWND picture = OpenPicture(path.c_str());
    ASSERT_TRUE(picture);
    ViewContext* view = PictureContext(picture);
    ASSERT_EQ(view->record.lensType, 8) << "the utility's pictures start as 180-degree ones";
    const int before = view->record.wideMode;
    // The command is chosen to move wideMode away from its current value. If it is 5, the 3PTZ
    // command is expected to give 0; otherwise the 2PTZ command is expected to give 5.
    const int command = before == 5 ? ZUTIL_ID_WIDE_PANO_3PTZ : ZUTIL_ID_WIDE_PANO_2PTZ;
    const int after = before == 5 ? 0 : 5;

    Command(command);
    Pump(20);
    EXPECT_EQ(view->record.wideMode, after) << "the picture changed";
    const Bytes file = ReadWholeFile(path);
    // The file grows by exactly kTrailerSize, so the picture bytes before it are untouched in
    // length.
    ASSERT_EQ(file.size(), pictureSize + kTrailerSize) << "the trailer was appended";
    // The trailer starts with a 9-byte marker, and the stored record follows it directly.
    EXPECT_EQ(std::memcmp(file.data() + pictureSize, "Halvornik", 9), 0);
    CameraRecord stored;
    // The record is copied out with memcpy rather than read in place, because the file offset need
    // not suit the struct's alignment.
    std::memcpy(&stored, file.data() + pictureSize + 9, sizeof stored);
    // For example, if wideMode was 0, the picture now has 5 while the file still holds 0. The
    // record is saved before the change is applied.
    EXPECT_EQ(stored.wideMode, before) << "written before the change";
    EXPECT_EQ(stored.lensType, 8);
}

// Settings that do not fit on the picture's drive (it fills for real): a
// mode command and the annotation (cancelled, its settings are written all
// the same) tell the operator which file and why, over the frame, and
// leave the picture byte for byte with no part beside it; the mode command
// still changes the picture. With room again the settings are written.
TEST_F(UtilFrameTest, SettingsThatDoNotFitAreSaidAndThePictureFileStaysAsItWas) {
    zentri_test::FullDriveFolder drive;
    // NotReady gives the reason when the support folder could not make a drive that can be filled.
    ASSERT_TRUE(drive.ready()) << drive.NotReady();
    const std::string path = drive.File("scene.jpg");
    ASSERT_TRUE(WriteWholeFile(path, ReadFixture("scene_444_640x480.jpg")));
    // These exact bytes are kept so that any change to the file, even with the same size, is
    // caught after the failed writes.
    const Bytes picture = ReadWholeFile(path);
    HWND window = OpenPicture(path.c_str());
    ASSERT_TRUE(window);
    // The pump lets the newly opened picture settle before its record is read.
    Pump(20);
    ViewContext* view = PictureContext(window);
    ASSERT_TRUE(view);
    const int mode = view->record.wideMode;
    const int command = mode == 5 ? ZUTIL_ID_WIDE_PANO_3PTZ : ZUTIL_ID_WIDE_PANO_2PTZ;
    struct Case {
        const char* what;
        int command;
        bool annotation;
    };
    const Case cases[] = {{"a mode command", command, false}, {"the annotation, cancelled", ZUTIL_ID_ANNOTATE, true}};
    // The drive is filled only after the picture is open, so opening did not depend on free space.
    ASSERT_TRUE(drive.Fill());
    const std::string fail = kSavePropertiesFailText;
    // The expected message is the failure text, a blank line, the file's path, a line break and
    // the system's text for ERROR_DISK_FULL. The narrow strings are widened one char at a time.
    const std::wstring expected = std::wstring(fail.begin(), fail.end()) + L"\n\n" +
                                  std::wstring(path.begin(), path.end()) + L"\n" +
                                  zentri_test::SystemText(ERROR_DISK_FULL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> said;
        HWND owner = nullptr;
        {
            // In the annotation case, the annotation dialog is cancelled first. After that, every
            // message box that shows is read, its owner noted, and then closed with OK.
            DialogDriver driver([&](DialogDriver& d) {
                if (c.annotation) {
                    HWND dialog = d.WaitForWindow();
                    if (!dialog) return;
                    DialogDriver::Press(dialog, IDCANCEL);
                    DialogDriver::WaitClosed(dialog);
                }
                // The first box may take up to 10 s to come. Later boxes get only 1.5 s, so the
                // loop ends once no further box follows, and a second box would still be caught.
                while (HWND box = d.WaitForWindow(said.empty() ? 10000 : 1500)) {
                    owner = GetWindow(box, GW_OWNER);
                    said.push_back(DialogDriver::MessageText(box));
                    DialogDriver::Press(box, IDOK);
                    DialogDriver::WaitClosed(box);
                }
            });
            // The command runs inside the block that holds the driver, and the results are checked
            // only after the block ends.
            Command(c.command);
        }
        // Exactly one message is expected for each case, and it carries the text built above.
        EXPECT_EQ(said, std::vector<std::wstring>{expected});
        EXPECT_EQ(owner, g_util.frame) << "said over the frame";
        EXPECT_EQ(ReadWholeFile(path), picture) << "the picture file was changed";
        // Names lists only scene.jpg, so no part file from the failed write was left beside the
        // picture.
        EXPECT_EQ(drive.Names(), std::vector<std::string>{"scene.jpg"}) << "a part was left";
    }
    // The failed write did not stop the mode command from changing the picture in memory.
    EXPECT_NE(view->record.wideMode, mode) << "the mode command went on";

    // Once space is free again, the same command writes its trailer without any message, and the
    // file grows by exactly kTrailerSize.
    drive.Unfill();
    {
        DialogDriver driver([&](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(1500)) << "a written trailer says nothing"; });
        Command(command);
        Pump(20);
    }
    EXPECT_EQ(ReadWholeFile(path).size(), picture.size() + kTrailerSize) << "the trailer was appended";
    EXPECT_EQ(drive.Names(), std::vector<std::string>{"scene.jpg"});
}

TEST_F(UtilFrameTest, TheCaptionNamesThePicturesSizeLensAndAnnotation) {
    HWND picture = Open("scene_444_640x480.jpg", "scene.jpg");
    ASSERT_TRUE(picture);
    ViewContext* view = PictureContext(picture);
    wchar_t line[200];
    wchar_t annotation[kAnnotationChars];
    ToolBarCaption(line, 200, annotation, kAnnotationChars);
    // A freshly opened picture's caption is "Picture (W X H)", two spaces, then resource text
    // 2207.
    EXPECT_EQ(std::wstring(line), std::wstring(L"Picture (640 X 480)  ") + LoadResText2(2207));
    EXPECT_STREQ(annotation, L"");

    // Lens type 2 with both flips set gives resource text 2203. Clearing flipV below gives 2202,
    // so the flips choose among the texts.
    view->record.lensType = 2;
    view->record.flipH = 1;
    view->record.flipV = 1;
    // The annotation stored in the record comes back through the caption's second buffer, separate
    // from the line.
    WriteAnnotation(&view->record, L"Lobby, north door");
    ToolBarCaption(line, 200, annotation, kAnnotationChars);
    EXPECT_EQ(std::wstring(line), std::wstring(L"Picture (640 X 480)  ") + LoadResText2(2203));
    EXPECT_STREQ(annotation, L"Lobby, north door");
    view->record.flipV = 0;
    ToolBarCaption(line, 200, annotation, kAnnotationChars);
    EXPECT_EQ(std::wstring(line), std::wstring(L"Picture (640 X 480)  ") + LoadResText2(2202));
    view->record.lensType = 9;
    ToolBarCaption(line, 200, annotation, kAnnotationChars);
    // An unrecognised lens type replaces the whole line with "Unknown", with no size prefix.
    EXPECT_STREQ(line, L"Unknown");
}

// This is an EnumThreadWindows callback. "#32768" is the system class name of popup menu windows,
// and returning FALSE ends the enumeration at the first visible one found.
BOOL CALLBACK FindPopupMenu(HWND w, LPARAM found) {
    // The 16-char buffer holds the class name. A longer name is cut off by GetClassNameA and then
    // fails the compare.
    char cls[16];
    if (IsWindowVisible(w) && GetClassNameA(w, cls, sizeof cls) && std::strcmp(cls, "#32768") == 0) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}

// Finds the popup menu window of the test's thread.
HWND WaitForPopupMenu(DWORD thread, int timeoutMs) {
    // This polls every 20 ms until the timeout and returns nullptr if no visible popup menu
    // appeared on that thread.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        HWND found = nullptr;
        EnumThreadWindows(thread, FindPopupMenu, reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        Sleep(20);
    }
    return nullptr;
}

TEST_F(UtilFrameTest, TheLensPopupShowsBelowItsButtonWithThePicturesLensMarked) {
    HWND picture = Open("scene_444_640x480.jpg", "scene.jpg");
    ASSERT_TRUE(picture);
    ViewContext* view = PictureContext(picture);
    // Lens type 2 with only flipH set is the state whose caption text is 2202, and 2202 is the
    // menu item expected to be marked.
    view->record.lensType = 2;
    view->record.flipH = 1;
    view->record.flipV = 0;
    RECT button;
    GetWindowRect(ToolButton(ZUTIL_ID_PICTURE_MODE), &button);
    // The popup belongs to the thread that runs Command, so the watcher searches the test thread's
    // windows.
    const DWORD thread = GetCurrentThreadId();
    struct Seen {
        RECT place{};
        std::vector<UINT> states;
        std::vector<UINT> ids;
    } seen;
    // The popup is read and then dismissed from a second thread while Command runs on this one.
    // Join waits for that thread before any results are checked.
    std::thread watcher([&] {
        HWND menu = WaitForPopupMenu(thread, 10000);
        if (!menu) return;
        GetWindowRect(menu, &seen.place);
        DWORD_PTR handle = 0;
        // MN_GETHMENU asks the menu window for its menu handle. The 5 s timeout stops the watcher
        // hanging if the owning thread does not answer.
        SendMessageTimeoutA(menu, MN_GETHMENU, 0, 0, SMTO_NORMAL, 5000, &handle);
        HMENU popup = reinterpret_cast<HMENU>(handle);
        for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
            seen.ids.push_back(GetMenuItemID(popup, i));
            seen.states.push_back(GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION));
        }
        // Escape closes the menu, and WM_CANCELMODE to the frame ends any mode still left over.
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(g_util.frame, WM_CANCELMODE, 0, 0);
    });
    Command(ZUTIL_ID_PICTURE_MODE);
    watcher.join();
    ASSERT_EQ(seen.ids.size(), 9u) << "the popup was shown";
    EXPECT_EQ(seen.place.left, button.left);
    // The popup's left edge lines up with the button, and its top is 20 pixels below the button's
    // bottom.
    EXPECT_EQ(seen.place.top, button.bottom + 20);
    for (size_t i = 0; i < seen.ids.size(); ++i) {
        // Separators have id 0 and are skipped.
        if (seen.ids[i] == 0) continue;  // a separator
        // Only the picture's current lens item is both checked and grayed; every other item must
        // be neither.
        const bool marked = seen.ids[i] == 2202;
        EXPECT_EQ((seen.states[i] & MF_CHECKED) != 0, marked) << seen.ids[i];
        EXPECT_EQ((seen.states[i] & MF_GRAYED) != 0, marked) << seen.ids[i];
    }

    // No lens popup for a picture shown as it is.
    view->record.lensType = 1;
    // With lens type 1, the driver waits one second for a popup menu that must not appear, and
    // closes one if it does.
    DialogDriver quiet([thread](DialogDriver&) {
        HWND menu = WaitForPopupMenu(thread, 1000);
        EXPECT_FALSE(menu) << "lens type 1 has no lens popup";
        if (menu) PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    Command(ZUTIL_ID_PICTURE_MODE);
    Command(ZUTIL_ID_VIEW_MODE);
}

TEST_F(UtilFrameTest, ToolButtonTooltipsFollowThePointer) {
    HWND open = ToolButton(ZUTIL_ID_OPEN);
    HWND exit = ToolButton(ZUTIL_ID_EXIT);
    ASSERT_TRUE(open && exit);
    RECT r;
    GetWindowRect(open, &r);
    // A hit test at screen coordinates 5 pixels inside the button is enough to show its tooltip,
    // with no real pointer movement.
    SendMessageA(open, WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5));
    HWND tip = CurrentPopup();
    ASSERT_TRUE(tip);
    EXPECT_STREQ(CurrentPopupText(), LoadResText(ZUTIL_ID_OPEN));
    EXPECT_EQ(CurrentPopupId(), ZUTIL_ID_OPEN);
    RECT place;
    GetWindowRect(tip, &place);
    EXPECT_EQ(place.left, r.left);
    EXPECT_EQ(place.top, r.bottom) << "at the button's bottom-left corner";

    // Another button moves the same tooltip and shows its text.
    GetWindowRect(exit, &r);
    SendMessageA(exit, WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5));
    // The same tooltip window is reused, and only its place and text follow the new button.
    EXPECT_EQ(CurrentPopup(), tip);
    EXPECT_STREQ(CurrentPopupText(), LoadResText(ZUTIL_ID_EXIT));
    GetWindowRect(tip, &place);
    EXPECT_EQ(place.left, r.left);

    // The same button again only extends its time; a key ends it.
    SendMessageA(exit, WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5));
    EXPECT_EQ(CurrentPopup(), tip);
    ReleaseCapture();
    // Any key sent to the tooltip closes it and destroys its window.
    SendMessageA(tip, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(CurrentPopup());
    EXPECT_FALSE(IsWindow(tip));
}

TEST_F(UtilFrameTest, TheSpinWindowScrollsTheStrip) {
    // A fixed 600 x 400 frame gives the strip a known size for the seven thumbnails opened next.
    SetWindowPos(g_util.frame, nullptr, 20, 20, 600, 400, SWP_NOZORDER);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(Open("quad_420_101x100.jpg", ("p" + std::to_string(i) + ".jpg").c_str()));
    ASSERT_EQ(SendMessageA(g_util.thumbList, LB_GETCOUNT, 0, 0), 7);
    auto top = [] { return SendMessageA(g_util.thumbList, LB_GETTOPINDEX, 0, 0); };
    SendMessageA(g_util.thumbList, LB_SETTOPINDEX, 0, 0);
    HWND spin = g_util.thumbSpin;
    // The spin window keeps its state behind a pointer stored at offset 0 of its window data.
    auto* state = reinterpret_cast<ThumbSpinState*>(GetWindowLongPtrA(spin, 0));

    // The left half scrolls on at once, then on every tick of its timer,
    // also after the pointer left the half.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(top(), 1);
    EXPECT_TRUE(state->timerRunning);
    EXPECT_EQ(state->flags & kSpinLeftPressed, kSpinLeftPressed);
    SendMessageA(spin, WM_TIMER, kSpinTimer, 0);
    EXPECT_EQ(top(), 2);
    SendMessageA(spin, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 10));
    EXPECT_EQ(state->flags & kSpinPointerOut, kSpinPointerOut);
    SendMessageA(spin, WM_TIMER, kSpinTimer, 0);
    EXPECT_EQ(top(), 3);
    // Releasing the button stops the timer and clears every flag, including the pointer-out one.
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(60, 10));
    EXPECT_FALSE(state->timerRunning);
    EXPECT_EQ(state->flags, 0);

    // The right half scrolls back, never past the first item.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 10));
    EXPECT_EQ(top(), 2);
    for (int i = 0; i < 5; ++i) SendMessageA(spin, WM_TIMER, kSpinTimer, 0);
    EXPECT_EQ(top(), 0);
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(60, 10));
}

TEST_F(UtilFrameTest, ThumbnailsAreLetterboxedOverTheStripsBackground) {
    ASSERT_TRUE(Open("scene_444_640x480.jpg", "scene.jpg"));
    RECT item;
    SendMessageA(g_util.thumbList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // The thumbnail box is the item height less 2 pixels. It is the width that the 640 x 480
    // picture is scaled into.
    const int box = item.bottom - item.top - 2;
    // This is 480 * box / 640, rounded. For example, box 58 gives (55680 + 640) / 1280 = 44 rows.
    const int height = (box * 480 * 2 + 640) / (2 * 640);  // MulDiv(480, box, 640)
    // The picture is centred vertically. For box 58 and height 44, top is (58 - 44 + 1) / 2 + 1 =
    // 8, so 7 tile rows lie above it.
    const int top = (box - height + 1) / 2 + 1;
    // The strip as the screen shows it, once its paint has reached it.
    RECT strip{0, 0, 70, item.bottom};
    MapWindowPoints(g_util.thumbList, nullptr, reinterpret_cast<POINT*>(&strip), 2);
    // The strip is read 70 pixels wide, so one pixel row of the returned data spans 70 entries.
    const int stride = 70;
    int pictureRows = 0, tileRowsAbove = 0;
    for (int waited = 0; waited < 5000; waited += 50) {
        Pump(50);
        const auto pixels = zentri_test::ReadScreenPixels(strip);
        // An incomplete screen read is skipped, and the loop tries again after the next pump.
        if (pixels.size() != static_cast<size_t>(stride) * item.bottom) continue;
        // The scene's picture inside, the tile's grey above it.
        pictureRows = tileRowsAbove = 0;
        for (int y = item.top; y < item.bottom; ++y) {
            // Only the column at the middle of the box is sampled, from the item's top to its
            // bottom.
            const uint32_t p = pixels[static_cast<size_t>(y) * stride + box / 2];
            const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            // Either of the two greys counts as the strip's tile background; anything else counts
            // as picture.
            const bool tile = (r == 70 && g == 70 && b == 76) || (r == 95 && g == 95 && b == 100);
            if (y < item.top + top - 1 && tile) ++tileRowsAbove;
            if (!tile) ++pictureRows;
        }
        // The loop stops once the paint has reached the screen. Up to 3 rows fewer or 1 row more
        // than the computed height are accepted.
        if (tileRowsAbove == top - 1 && pictureRows >= height - 3 && pictureRows <= height + 1) break;
    }
    EXPECT_EQ(tileRowsAbove, top - 1) << "background above the picture";
    EXPECT_GE(pictureRows, height - 3);
    EXPECT_LE(pictureRows, height + 1);
}

TEST_F(UtilFrameTest, AStoredPlacementIsUsedOnlyWhenPlausible) {
    // The fixture's running utility is ended, so each case below starts it again with its own
    // stored placement.
    EndZentriUtil();
    struct Case {
        const char* stored;
        bool used;
    };
    // The stored text gives left, top, width, height and a fifth value. The cases are accepted,
    // too narrow (399) and too low (349).
    const Case cases[] = {{"100 100 800 600 0", true}, {"100 100 399 600 0", false}, {"100 100 800 349 0", false}};
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const int ww = work.right - work.left;
    const int wh = work.bottom - work.top;
    for (const Case& c : cases) {
        zentri_test::SetKey("Panorama", "UtilPos", c.stored);
        // In this test, a successful start returns -1.
        ASSERT_EQ(StartZentriUtil(GetModuleHandleA(nullptr), SW_SHOWNORMAL), -1);
        RECT r;
        GetWindowRect(g_util.frame, &r);
        if (c.used) {
            EXPECT_EQ(r.left, 100);
            EXPECT_EQ(r.top, 100);
            EXPECT_EQ(r.right - r.left, 800);
            EXPECT_EQ(r.bottom - r.top, 600);
        } else {
            // The first window: inside the work area, its top from its height.
            EXPECT_EQ(r.left, work.left + ww / 8) << c.stored;
            EXPECT_EQ(r.top, work.top + wh / 8);
            EXPECT_EQ(r.right - r.left, ww * 4 / 5);
            EXPECT_EQ(r.bottom - r.top, wh * 7 / 8);
            EXPECT_LE(r.bottom, work.bottom);
            EXPECT_LE(r.right, work.right);
        }
        EndZentriUtil();
    }
    ASSERT_EQ(StartZentriUtil(GetModuleHandleA(nullptr), SW_SHOWNORMAL), -1);
    // Moving the frame keeps its place; a frame lower than 400 is not kept.
    SetWindowPos(g_util.frame, nullptr, 50, 60, 700, 500, SWP_NOZORDER);
    Pump(20);
    EXPECT_EQ(zentri_test::GetKey("Panorama", "UtilPos"), "50 60 700 500 0");
    SetWindowPos(g_util.frame, nullptr, 70, 80, 700, 380, SWP_NOZORDER);
    Pump(20);
    // The 380-high frame was not stored, so the key still holds the earlier 700 x 500 placement.
    EXPECT_EQ(zentri_test::GetKey("Panorama", "UtilPos"), "50 60 700 500 0");
}

TEST_F(UtilFrameTest, ManualsAreOpenedByTheirFullPathsFromTheProgramFolder) {
    const char* manuals[] = {"ZentriUtil.pdf", "Alignment.pdf", "WebPublish.pdf", "Galleries.pdf",
                             "PartnerProgram.pdf"};
    // Both forms of the program folder, with and without the trailing backslash, point at the
    // test's folder, so the manuals are looked up there.
    std::snprintf(g_util.programFolder, sizeof g_util.programFolder, "%s", folder_.path().c_str());
    std::snprintf(g_util.programFolderSlash, sizeof g_util.programFolderSlash, "%s\\", folder_.path().c_str());
    for (const char* m : manuals) ASSERT_TRUE(WriteWholeFile(folder_.File(m), Bytes{'%', 'P', 'D', 'F'}));
    // The five command ids go with the manuals in the same order, which the check below relies on.
    for (int id : {8002, 1071, 1069, 8006, 8007}) Command(id);
    ASSERT_EQ(runner_.calls.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(runner_.calls[i], "open " + folder_.File(manuals[i]) + " | " + folder_.path());
    // Opening a manual sets useFolder to 1.
    EXPECT_EQ(g_util.useFolder, 1);

    // A missing manual is reported, nothing is started.
    DeleteFileA(folder_.File("Galleries.pdf").c_str());
    DialogDriver driver([](DialogDriver& d) {
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        EXPECT_NE(DialogDriver::MessageText(box).find(L"Galleries.pdf"), std::wstring::npos);
        DialogDriver::Press(box, IDOK);
    });
    Command(8006);
    // The missing manual is reported in a message box naming the file, and the runner's count
    // stays at five.
    EXPECT_EQ(runner_.calls.size(), 5u);
}

// A "Language.di": 250 x 40 pixels of 8 bits, every pixel of colour
// index 1 (pixel rows only when `pixels`), colour 1 given as red, green,
// blue; colour 0 black. The header's depth can be made wrong.
Bytes LanguagePicture(uint8_t r, uint8_t g, uint8_t b, bool pixels, uint16_t depth = 8) {
    // The header takes 40 bytes and the colour table follows it. When pixels is false, the bytes
    // end at the pixel offset.
    Bytes bytes(pixels ? kLanguagePictureBytes : kLanguagePixelOffset, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 250;
    h.biHeight = 40;
    h.biPlanes = 1;
    h.biBitCount = depth;
    std::memcpy(bytes.data(), &h, sizeof h);
    // Colour table entries are blue, green, red and reserved, so entry 1 starts at byte 44. Entry
    // 0 stays all zero, which is black.
    bytes[40 + 4] = b;
    bytes[40 + 5] = g;
    bytes[40 + 6] = r;
    // Every pixel byte is colour index 1, so the whole picture shows colour 1.
    if (pixels) std::fill(bytes.begin() + kLanguagePixelOffset, bytes.end(), 1);
    return bytes;
}

class LanguageSwitchTest : public UtilFrameTest {
protected:
    void SetUp() override {
        UtilFrameTest::SetUp();
        // The program folder is the test's own.
        std::snprintf(g_util.programFolder, sizeof g_util.programFolder, "%s", folder_.path().c_str());
        std::snprintf(g_util.programFolderSlash, sizeof g_util.programFolderSlash, "%s\\", folder_.path().c_str());
        // Missing gets no Language.di, Broken gets a 24-bit header, and English gets one with no
        // pixel rows.
        for (const char* name : {"Deutsch", "Missing", "Broken", "English"})
            CreateDirectoryA(folder_.File(name).c_str(), nullptr);
        ASSERT_TRUE(WriteWholeFile(folder_.File("Deutsch\\Language.di"), LanguagePicture(255, 0, 0, true)));
        ASSERT_TRUE(WriteWholeFile(folder_.File("Broken\\Language.di"), LanguagePicture(0, 0, 255, true, 24)));
        // Pixels missing: padded with colour 0.
        ASSERT_TRUE(WriteWholeFile(folder_.File("English\\Language.di"), LanguagePicture(0, 255, 0, false)));
        // The list uses CRLF between names, and the last name has no line break. "..\\Deutsch" is
        // not a plain name in the program folder, and the tests expect it to be rejected.
        const std::string list = "Deutsch\r\nMissing\r\nBroken\r\n..\\Deutsch\r\nEnglish";
        ASSERT_TRUE(WriteWholeFile(folder_.File("Language.lst"), Bytes(list.begin(), list.end())));
    }
};

TEST_F(LanguageSwitchTest, CancelChangesNothing) {
    int listed = -1;
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow();
        ASSERT_TRUE(dialog);
        // Only Deutsch and English qualify: Missing has no picture, Broken has the wrong depth,
        // and the "..\\" entry is refused.
        listed = static_cast<int>(DialogDriver::Send(GetDlgItem(dialog, ZUTIL_IDC_LANGUAGE_LIST), LB_GETCOUNT, 0, 0));
        DialogDriver::Press(dialog, IDCANCEL);
    });
    Command(ZUTIL_ID_LANGUAGE);
    EXPECT_EQ(listed, 2) << "only the languages with a usable picture";
    EXPECT_TRUE(IsWindow(g_util.frame));
    EXPECT_EQ(g_util.restart, 0);
    EXPECT_EQ(g_util.useFolder, 1);
    // Finishing runs whatever the utility left to start at its end. After a cancel that is
    // nothing.
    FinishZentriUtil();
    EXPECT_TRUE(runner_.calls.empty());
}

TEST_F(LanguageSwitchTest, AFailedCopyIsReported) {
    // The recording runner reports exit code 4 for the copy it runs, and the first message quotes
    // that code.
    runner_.runExitCode = 4;
    std::vector<std::wstring> texts;
    {
        DialogDriver driver([&](DialogDriver& d) {
            for (int i = 0; i < 3; ++i) {
                HWND box = d.WaitForWindow();
                ASSERT_TRUE(box) << i;
                texts.push_back(DialogDriver::MessageText(box));
                DialogDriver::Press(box, IDOK);
            }
        });
        // Only the first call reaches the runner. The missing folder and the "..\\" name are
        // refused before anything runs, each with its own message.
        EXPECT_FALSE(CopyLanguageFiles("English")) << "the copy ran and reported an error";
        EXPECT_EQ(runner_.calls.size(), 1u);
        EXPECT_FALSE(CopyLanguageFiles("Missing2")) << "no such folder: nothing runs";
        EXPECT_EQ(runner_.calls.size(), 1u);
        EXPECT_FALSE(CopyLanguageFiles("..\\Deutsch")) << "not a name of the program folder";
        EXPECT_EQ(runner_.calls.size(), 1u);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find(L"could not be copied (error 4)"), std::wstring::npos);
    EXPECT_NE(texts[1].find(L"was not found"), std::wstring::npos);
    EXPECT_NE(texts[2].find(L"not usable"), std::wstring::npos);
}

// A language file that another program holds (as a running host holds the
// core's library) stops the switch before anything is copied; the message
// comes from the language library also while the libraries are unloaded.
TEST_F(LanguageSwitchTest, FilesHeldByAnotherProgramAreReportedAndNothingIsCopied) {
    // These are small three-byte files; the last byte tells the English copies apart from the
    // program folder's own.
    ASSERT_TRUE(WriteWholeFile(folder_.File("English\\Zentri360_003906.r"), Bytes{'M', 'Z', 1}));
    ASSERT_TRUE(WriteWholeFile(folder_.File("English\\ZentriUtil.R"), Bytes{'M', 'Z', 2}));
    ASSERT_TRUE(WriteWholeFile(folder_.File("Zentri360_003906.r"), Bytes{'M', 'Z', 0}));
    ASSERT_TRUE(WriteWholeFile(folder_.File("ZentriUtil.R"), Bytes{'M', 'Z', 0}));
    std::string held;
    // With no handle open, nothing is held. The held string is printed if the check fails.
    EXPECT_FALSE(LanguageFilesHeld("English", &held)) << held;

    const std::wstring expected = ResTextWithString(ZUTIL_IDS_LANGUAGE_IN_USE, L"", L"Zentri360_003906.r");
    ASSERT_NE(expected.find(L"Zentri360_003906.r"), std::wstring::npos);
    // Held the way a loaded library holds its file: open, shared for reading only.
    HANDLE hold = CreateFileA(folder_.File("Zentri360_003906.r").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(LanguageFilesHeld("English", &held));
    EXPECT_EQ(held, "Zentri360_003906.r");
    std::wstring text;
    // Keep and Forget bracket the switch, so its message can still be produced while the language
    // libraries are unloaded.
    KeepSwitchTexts();
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            text = DialogDriver::MessageText(box);
            DialogDriver::Press(box, IDOK);
        });
        EXPECT_FALSE(SwitchLanguageFiles("English"));
    }
    ForgetSwitchTexts();
    CloseHandle(hold);
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(runner_.calls.empty()) << "nothing is copied";
    // The program folder's file still has its own bytes, so no file was copied.
    EXPECT_EQ(ReadWholeFile(folder_.File("ZentriUtil.R")), (Bytes{'M', 'Z', 0}));

    // Free again: the copy runs.
    EXPECT_TRUE(SwitchLanguageFiles("English"));
    ASSERT_EQ(runner_.calls.size(), 1u);
    // With the handle closed, the switch runs exactly one program through the runner.
    EXPECT_EQ(runner_.calls[0].rfind("run ", 0), 0u);
}

// The product's language ships as a listed language folder beside the
// programs, so the language dialog lists it.
TEST_F(UtilFrameTest, TheProductsLanguageShipsAsAListedFolderBesideThePrograms) {
    // This test uses the real program folder that the fixture set, not the test folder.
    const std::string bin = g_util.programFolder;
    const Bytes list = ReadWholeFile(bin + "\\Language.lst");
    const std::vector<std::string> names = ParseLanguageList(list.data(), list.size());
    ASSERT_EQ(names, std::vector<std::string>{"English"});
    const Bytes picture = ReadWholeFile(bin + "\\English\\Language.di");
    EXPECT_EQ(picture.size(), kLanguagePictureBytes);
    EXPECT_TRUE(LanguagePictureValid(picture.data(), picture.size()));
    for (const char* name : {"Zentri360_003906.r", "Zentri360Web_003906.r", "ZentriConfigure_003906.r", "ZentriUtil.R",
                             "Trovebox_003906.R"}) {
        const Bytes shipped = ReadWholeFile(bin + "\\" + name);
        ASSERT_FALSE(shipped.empty()) << name;
        // Each shipped language file in the English folder matches the top-level copy byte for
        // byte.
        EXPECT_TRUE(ReadWholeFile(bin + "\\English\\" + name) == shipped) << name << " is the program's own";
    }
    int listed = -1;
    std::vector<uint32_t> item;
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow();
        ASSERT_TRUE(dialog);
        HWND listBox = GetDlgItem(dialog, ZUTIL_IDC_LANGUAGE_LIST);
        listed = static_cast<int>(DialogDriver::Send(listBox, LB_GETCOUNT, 0, 0));
        // The pause gives the dialog time to paint before the screen is read.
        Sleep(300);
        RECT inList;
        GetClientRect(listBox, &inList);
        MapWindowPoints(listBox, nullptr, reinterpret_cast<POINT*>(&inList), 2);
        item = zentri_test::ReadScreenPixels(RECT{inList.left, inList.top, inList.left + 250, inList.top + 40});
        DialogDriver::Press(dialog, IDCANCEL);
    });
    Command(ZUTIL_ID_LANGUAGE);
    EXPECT_EQ(listed, 1);
    // The language's picture on the screen: its label's ink on white.
    int ink = 0;
    // The low byte is blue, so this counts dark pixels as the label's ink against the white
    // background.
    for (uint32_t p : item) ink += (p & 0xFF) < 128 ? 1 : 0;
    EXPECT_GT(ink, 200) << "the language's picture is not shown";
}

// Last of the file: the switch unloads the language libraries of the core
// and the configuration library.
TEST_F(LanguageSwitchTest, ChoosingALanguageCopiesItsFilesAndStartsTheUtilityAgain) {
    std::vector<uint32_t> firstItem;
    std::vector<uint32_t> secondItem;
    std::wstring hint;
    std::wstring hintCaption;
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow();
        ASSERT_TRUE(dialog);
        HWND list = GetDlgItem(dialog, ZUTIL_IDC_LANGUAGE_LIST);
        ASSERT_EQ(DialogDriver::Send(list, LB_GETCOUNT, 0, 0), 2);
        // The list's first entry starts out selected.
        EXPECT_EQ(DialogDriver::Send(list, LB_GETCURSEL, 0, 0), 0) << "the first is selected";
        Sleep(300);
        RECT item;
        DialogDriver::Send(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
        // The list is read 250 wide down to the second item's bottom, so both items' rows are
        // included.
        const auto pixels = zentri_test::ReadWindowPixels(list, 250, item.bottom);
        // Each item contributes pixel row 10 from its own top. The second item's row is offset by
        // its top, taken from LB_GETITEMRECT.
        firstItem.assign(pixels.begin() + 10 * 250, pixels.begin() + 11 * 250);
        secondItem.assign(pixels.begin() + (item.top + 10) * 250, pixels.begin() + (item.top + 11) * 250);
        DialogDriver::Send(list, LB_SETCURSEL, 1, 0);
        DialogDriver::Press(dialog, IDOK);
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        hint = DialogDriver::MessageText(box);
        hintCaption = DialogDriver::Caption(box);
        DialogDriver::Press(box, IDOK);
    });
    Command(ZUTIL_ID_LANGUAGE);
    ASSERT_EQ(firstItem.size(), 250u);
    // In 0xRRGGBB form, Deutsch's colour 1 is pure red. English has no pixel rows, so it shows
    // colour 0, which is black.
    EXPECT_EQ(firstItem[100], 0xFF0000u) << "Deutsch's picture";
    EXPECT_EQ(secondItem[100], 0x000000u) << "English's picture, padded with colour 0";
    // Before the switch, a hint box whose caption is "!!!" mentions "Administrator" in quotes.
    EXPECT_NE(hint.find(L"\"Administrator\""), std::wstring::npos);
    EXPECT_EQ(hintCaption, L"!!!");
    // Choosing a language sets the restart flag and the folder name, and then ends the frame.
    EXPECT_EQ(g_util.restart, 1);
    EXPECT_STREQ(g_util.restartFolder, "English");
    EXPECT_FALSE(IsWindow(g_util.frame)) << "the frame ends for the switch";

    // Finishing performs the deferred work in order: the copy first, then the new start.
    FinishZentriUtil();
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const std::string xcopy = std::string(system) + "\\xcopy.exe";
    const std::string& f = folder_.path();
    ASSERT_EQ(runner_.calls.size(), 2u);
    // xcopy.exe from the system folder is run with /Y, copying English's *.r files into the
    // program folder. The program folder is also the working folder.
    EXPECT_EQ(runner_.calls[0], "run " + xcopy + " | \"" + xcopy + "\" /Y \"" + f + "\\English\\*.r\" \"" + f +
                                    "\\.\" | " + f);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    // The second call starts the running module's own file again, from the program folder.
    EXPECT_EQ(runner_.calls[1], "start " + std::string(self) + " | \"" + self + "\" | " + f)
        << "the picture utility itself starts again";
    EXPECT_FALSE(g_util.language) << "its own language library was freed";
}

}  // namespace
