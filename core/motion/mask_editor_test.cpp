// The motion mask editor in real windows: the full-screen picture with its
// "Mask" dialog, mouse drags sent to the window, the shading read back from
// the screen, and what OK and Cancel leave in the mask file, the detector
// and the record. The spin control is the image library's.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/motion/mask_editor.h"
#include "core/motion/motion_frame.h"
#include "core/motion/motion_handoff.h"
#include "core/motion/motion_mask_file.h"
#include "core/picture/dib_blocks.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/base64.h"
#include "core/view/record_text.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/picture_test_support.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/mask_editor_driver.h"
#include "tests/support/on_screen.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_pixels.h"

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
// A flat picture, so every screen pixel of a block has one known colour.
constexpr uint8_t kBlue = 40, kGreen = 100, kRed = 60;

LRESULT CALLBACK PlainWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class MaskEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_moduleHandle = GetModuleHandleA(nullptr);
        // The "Mask" dialog's spin control comes with the image library.
        ASSERT_TRUE(LoadLibraryA("QvDib7.dll"));
        WNDCLASSA wc = {};
        wc.lpfnWndProc = MotionMaskWndProc;
        wc.cbWndExtra = 12;
        wc.hInstance = g_moduleHandle;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "Halvornik Motion Mask";
        ASSERT_TRUE(RegisterClassA(&wc));
        wc.lpfnWndProc = PlainWndProc;
        wc.lpszClassName = "Mask Editor Test View";
        ASSERT_TRUE(RegisterClassA(&wc));
    }

    void SetUp() override {
        GetModuleFolder();
        ASSERT_TRUE(LoadLanguageLibrary("Zentri360_003906.r"));
        std::snprintf(saved_, sizeof saved_, "%s", g_moduleFolder);
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder_.path().c_str());

        view_.reset(new ViewContext);
        std::memset(view_.get(), 0, sizeof(ViewContext));
        CameraRecord& r = view_->record;
        r.cameraType = 61;
        r.motionSensitivity = 20;
        char mac[kBase64EncodedSize];
        EncodeBase64Text("00:1A:2B:3C:4D:5E", 17, mac, sizeof mac);
        SetFieldText(r.macText, mac);
        char name[64];
        ASSERT_TRUE(MotionMaskFileName(r, name, sizeof name));
        maskPath_ = folder_.File("Temp") + "\\" + name;

        BgrImage flat;
        flat.width = kFrameWidth;
        flat.height = kFrameHeight;
        flat.pixels.resize(static_cast<size_t>(kFrameWidth) * kFrameHeight * 3);
        for (size_t i = 0; i < flat.pixels.size(); i += 3) {
            flat.pixels[i] = kBlue;
            flat.pixels[i + 1] = kGreen;
            flat.pixels[i + 2] = kRed;
        }
        view_->currentFrame = BgrToDib(flat);
        view_->viewMutex = CreateMutexA(nullptr, FALSE, nullptr);
        view_->viewWindow = CreateWindowExA(0, "Mask Editor Test View", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                            g_moduleHandle, nullptr);
        ASSERT_TRUE(view_->viewWindow);
        SetWindowLongPtrA(view_->viewWindow, 0, reinterpret_cast<LONG_PTR>(view_.get()));
        ASSERT_EQ(AttachViewMotionDetector(*view_), 1);
        screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
        screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    }

    void TearDown() override {
        if (HWND editor = MotionMaskEditorWindow()) DestroyWindow(editor);
        DeleteViewMotionDetector(*view_);
        FreeDib(view_->currentFrame);
        DestroyWindow(view_->viewWindow);
        CloseHandle(view_->viewMutex);
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", saved_);
        FreeLanguageLibrary();
    }

    // The screen position of a picture position.
    POINT Screen(int x, int y) const { return zentri_test::MaskEditorScreenPoint(x, y, kFrameWidth, kFrameHeight); }

    // A drag on the editor window between two picture positions.
    void Drag(bool left, POINT from, POINT to) {
        zentri_test::DragOnMaskEditor(left, from, to, kFrameWidth, kFrameHeight);
        Pump();
    }

    HWND Dialog() const { return FindWindowExA(nullptr, nullptr, "#32770", "Motion Detection Settings"); }

    void Press(int id) {
        SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        Pump();
    }

    // The colour on the screen at the middle of a block (column, row from the
    // top). The "Mask" dialog covers the top left corner of the screen.
    COLORREF BlockColour(int column, int row) {
        const POINT p = Screen(column * 8 + 4, row * 8 + 4);
        HDC dc = GetDC(MotionMaskEditorWindow());
        const COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(MotionMaskEditorWindow(), dc);
        return c;
    }

    static COLORREF Plain() { return RGB(kRed, kGreen, kBlue); }
    static COLORREF Shaded() { return RGB((kRed >> 1) | 0x80, kGreen >> 1, kBlue >> 1); }

    std::vector<uint8_t> Cells(std::initializer_list<std::pair<int, int>> rects) {
        // Each pair: the inclusive block ranges of one rectangle, packed as
        // (first column * 100 + last column, first row * 100 + last row).
        std::vector<uint8_t> cells(40 * 30);
        for (auto [cols, rows] : rects)
            for (int r = rows / 100; r <= rows % 100; ++r)
                for (int c = cols / 100; c <= cols % 100; ++c) cells[r * 40 + c] = 1;
        return cells;
    }

    zentri_test::TempFolder folder_;
    char saved_[300];
    std::unique_ptr<ViewContext> view_;
    std::string maskPath_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

TEST_F(MaskEditor, OpensFullScreenOverTheFrame) {
    ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
    Pump();
    HWND editor = MotionMaskEditorWindow();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(IsMotionMaskEditorOpen());
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_TRUE(GetWindowLongA(editor, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r;
    GetWindowRect(editor, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, screenWidth_);
    EXPECT_EQ(r.bottom, screenHeight_);
    EXPECT_EQ(SendMessageA(editor, WM_NCHITTEST, 0, MAKELPARAM(5, 5)), HTCLIENT);
    HWND dialog = Dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), editor);
    char text[16] = "";
    GetDlgItemTextA(dialog, Z360_IDC_SPIN_A_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "20");
    // A click on the spin's upper half steps the sensitivity up by one.
    HWND spin = GetDlgItem(dialog, Z360_IDC_SPIN_A);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
    GetDlgItemTextA(dialog, Z360_IDC_SPIN_A_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "21");
    UpdateWindow(editor);
    EXPECT_EQ(BlockColour(20, 20), Plain());
    // One editor at a time.
    EXPECT_EQ(OpenMotionMaskEditor(view_.get()), 0);
    EXPECT_EQ(MotionMaskEditorWindow(), editor);
    Press(IDCANCEL);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_FALSE(IsMotionMaskEditorOpen());
}

TEST_F(MaskEditor, NothingWithoutDetectorOrFrame) {
    DeleteViewMotionDetector(*view_);
    EXPECT_EQ(OpenMotionMaskEditor(view_.get()), 0);
    ASSERT_EQ(AttachViewMotionDetector(*view_), 1);
    DibHandle frame = view_->currentFrame;
    view_->currentFrame = nullptr;
    EXPECT_EQ(OpenMotionMaskEditor(view_.get()), 0);
    view_->currentFrame = frame;
    EXPECT_FALSE(IsMotionMaskEditorOpen());
}

// The left button masks, the right one unmasks; the picture shows the
// masked blocks shaded; OK stores the file, the sensitivity and the
// detector's mask.
TEST_F(MaskEditor, DragsMaskAndUnmaskThenOkStores) {
    ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
    Pump();
    // Picture 100..130 x 60..80: grown to 96..133 x 56..83, blocks 12..16 x 7..10.
    Drag(true, {100, 60}, {130, 80});
    EXPECT_EQ(BlockColour(12, 7), Shaded());
    EXPECT_EQ(BlockColour(16, 10), Shaded());
    EXPECT_EQ(BlockColour(11, 7), Plain());
    EXPECT_EQ(BlockColour(17, 10), Plain());
    EXPECT_EQ(BlockColour(12, 11), Plain());
    // Unmask the point (115, 70): 111..118 x 66..73, blocks 13..14 x 8..9.
    Drag(false, {115, 70}, {115, 70});
    EXPECT_EQ(BlockColour(13, 8), Plain());
    EXPECT_EQ(BlockColour(12, 8), Shaded());

    SendDlgItemMessageA(Dialog(), Z360_IDC_SPIN_A, WM_SPIN_SETVALUE, 33, 1);
    char text[16] = "";
    GetDlgItemTextA(Dialog(), Z360_IDC_SPIN_A_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "33");
    EXPECT_EQ(view_->record.motionSensitivity, 20);  // until OK
    ASSERT_FALSE(zentri_test::FileExists(folder_.File("Temp")));
    Press(IDOK);
    EXPECT_FALSE(IsMotionMaskEditorOpen());

    EXPECT_EQ(view_->record.motionSensitivity, 33);
    std::vector<uint8_t> want = Cells({{1216, 710}});
    for (int r = 8; r <= 9; ++r)
        for (int c = 13; c <= 14; ++c) want[r * 40 + c] = 0;
    const auto file = zentri_test::ReadWholeFile(maskPath_);
    ASSERT_EQ(file.size(), 20u + want.size());
    MotionMaskFileHeader h{};
    const uint8_t* cells = nullptr;
    ASSERT_TRUE(ParseMotionMaskFile(file.data(), file.size(), 61, &h, &cells));
    EXPECT_EQ(h.width, kFrameWidth);
    EXPECT_EQ(h.height, kFrameHeight);
    EXPECT_EQ(std::vector<uint8_t>(cells, cells + want.size()), want);
    const MotionDetector* d = view_->motionDetector;
    ASSERT_TRUE(d->mask());
    EXPECT_EQ(d->maskColumns, 40);
    EXPECT_EQ(d->maskRows, 30);
    EXPECT_EQ(d->maskWidth, kFrameWidth);
    EXPECT_EQ(std::vector<uint8_t>(d->mask(), d->mask() + want.size()), want);
}

// The detector's mask is shown when the editor opens; the default button
// puts the sensitivity back to 15; Cancel changes nothing.
TEST_F(MaskEditor, ShowsTheCurrentMaskAndCancelKeepsIt) {
    const std::vector<uint8_t> before = Cells({{2223, 1415}});
    ASSERT_TRUE(WriteMotionMaskFile(view_->record, kFrameWidth, kFrameHeight, before.data()));
    LoadMotionMask(view_->motionDetector);
    ASSERT_TRUE(view_->motionDetector->mask());
    ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
    UpdateWindow(MotionMaskEditorWindow());
    Pump();
    EXPECT_EQ(BlockColour(22, 14), Shaded());
    EXPECT_EQ(BlockColour(23, 15), Shaded());
    EXPECT_EQ(BlockColour(24, 15), Plain());
    Press(Z360_IDC_DEFAULT);
    char text[16] = "";
    GetDlgItemTextA(Dialog(), Z360_IDC_SPIN_A_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "15");
    Drag(true, {200, 200}, {260, 220});
    Press(IDCANCEL);
    EXPECT_FALSE(IsMotionMaskEditorOpen());
    EXPECT_EQ(view_->record.motionSensitivity, 20);
    EXPECT_EQ(zentri_test::ReadWholeFile(maskPath_).size(), 20u + before.size());
    ASSERT_TRUE(view_->motionDetector->mask());
    EXPECT_EQ(std::vector<uint8_t>(view_->motionDetector->mask(), view_->motionDetector->mask() + before.size()), before);
}

// Unmasking every block and OK deletes the file and the detector's mask.
TEST_F(MaskEditor, EmptyMaskDeletesItsFile) {
    const std::vector<uint8_t> before = Cells({{2223, 1415}});
    ASSERT_TRUE(WriteMotionMaskFile(view_->record, kFrameWidth, kFrameHeight, before.data()));
    const std::string other = folder_.File("Temp") + "\\other";
    ASSERT_TRUE(zentri_test::WriteWholeFile(other, "x", 1));
    LoadMotionMask(view_->motionDetector);
    ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
    Pump();
    Drag(false, {0, 0}, {kFrameWidth - 1, kFrameHeight - 1});
    EXPECT_EQ(BlockColour(22, 14), Plain());
    Press(IDOK);
    EXPECT_FALSE(zentri_test::FileExists(maskPath_));
    EXPECT_TRUE(zentri_test::FileExists(other));
    EXPECT_EQ(view_->motionDetector->mask(), nullptr);
}

// A mask file another program holds open can be neither replaced nor
// deleted: OK says so over the "Mask" dialog, with the file and the
// system's reason, and leaves the editor open with the blocks as drawn;
// the file, the detector's mask and the record's sensitivity stay as they
// were. Once the file is let go, OK again stores the mask.
TEST_F(MaskEditor, AHeldMaskFileIsKeptAndTheEditorSaysWhyAndStaysOpen) {
    struct Case {
        const char* name;
        bool left;     // the drag masks (left button) or unmasks (right)
        POINT from, to;
        DWORD error;   // what the system says of the file held
    };
    const Case cases[] = {
        {"more blocks masked: the file is not replaced", true, {100, 60}, {130, 80}, ERROR_ACCESS_DENIED},
        {"every block unmasked: the file is not deleted", false, {0, 0}, {kFrameWidth - 1, kFrameHeight - 1},
         ERROR_SHARING_VIOLATION},
    };
    const std::vector<uint8_t> before = Cells({{2223, 1415}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteMotionMaskFile(view_->record, kFrameWidth, kFrameHeight, before.data()));
        const std::vector<unsigned char> earlier = zentri_test::ReadWholeFile(maskPath_);
        LoadMotionMask(view_->motionDetector);
        ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
        Pump();
        Drag(c.left, c.from, c.to);
        SendDlgItemMessageA(Dialog(), Z360_IDC_SPIN_A, WM_SPIN_SETVALUE, 33, 1);
        HANDLE held = CreateFileA(maskPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        HWND dialog = Dialog();
        std::wstring said, caption;
        HWND owner = nullptr;
        {
            zentri_test::DialogDriver driver(
                [&](zentri_test::DialogDriver& d) {
                    HWND box = d.WaitForWindow();
                    if (!box) return;
                    said = zentri_test::DialogDriver::MessageText(box);
                    caption = zentri_test::DialogDriver::Caption(box);
                    owner = GetWindow(box, GW_OWNER);
                    zentri_test::DialogDriver::Press(box, IDOK);
                },
                dialog);
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            for (int i = 0; i < 500 && said.empty(); ++i) {
                Pump();
                Sleep(10);
            }
            Pump();
        }
        EXPECT_EQ(said, std::wstring(maskPath_.begin(), maskPath_.end()) + L"\n" + zentri_test::SystemText(c.error))
            << std::string(said.begin(), said.end());
        EXPECT_EQ(caption, L"Motion Detection Settings");
        EXPECT_EQ(owner, dialog) << "the message is not over the \"Mask\" dialog";
        // Open, with the blocks as drawn.
        ASSERT_TRUE(IsMotionMaskEditorOpen());
        EXPECT_TRUE(IsWindow(dialog));
        UpdateWindow(MotionMaskEditorWindow());
        EXPECT_EQ(BlockColour(14, 8), c.left ? Shaded() : Plain());
        EXPECT_EQ(BlockColour(22, 14), c.left ? Shaded() : Plain());
        // Nothing changed.
        EXPECT_TRUE(zentri_test::ReadWholeFile(maskPath_) == earlier) << "the mask file was changed";
        EXPECT_EQ(zentri_test::NamesIn(folder_.File("Temp")),
                  std::vector<std::string>{maskPath_.substr(maskPath_.rfind('\\') + 1)});
        ASSERT_TRUE(view_->motionDetector->mask());
        EXPECT_EQ(std::vector<uint8_t>(view_->motionDetector->mask(), view_->motionDetector->mask() + before.size()),
                  before);
        EXPECT_EQ(view_->record.motionSensitivity, 20);

        // Let go, OK stores.
        CloseHandle(held);
        Press(IDOK);
        EXPECT_FALSE(IsMotionMaskEditorOpen());
        EXPECT_EQ(view_->record.motionSensitivity, 33);
        EXPECT_EQ(zentri_test::FileExists(maskPath_), c.left);
        EXPECT_EQ(view_->motionDetector->mask() != nullptr, c.left);
        if (c.left) {
            const std::vector<uint8_t> want = Cells({{1216, 710}, {2223, 1415}});
            EXPECT_EQ(zentri_test::ReadWholeFile(maskPath_).size(), 20u + want.size());
            EXPECT_EQ(std::vector<uint8_t>(view_->motionDetector->mask(), view_->motionDetector->mask() + want.size()),
                      want);
        }
        view_->record.motionSensitivity = 20;
    }
}

// A view reloaded while the editor is open has a new context: OK still
// stores the file, but touches neither the old context nor a new one of
// another camera.
TEST_F(MaskEditor, ReloadedViewIsNotTouched) {
    ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
    Pump();
    Drag(true, {10, 10}, {10, 10});
    SetWindowLongPtrA(view_->viewWindow, 0, 0);
    SendDlgItemMessageA(Dialog(), Z360_IDC_SPIN_A, WM_SPIN_SETVALUE, 50, 1);
    Press(IDOK);
    EXPECT_TRUE(zentri_test::FileExists(maskPath_));
    EXPECT_EQ(view_->record.motionSensitivity, 20);
    EXPECT_EQ(view_->motionDetector->mask(), nullptr);
}

// A view made anew while the editor is open (a reload: a new context of the
// same camera in the same window) is the one OK stores into: its record
// takes the sensitivity and its detector the mask; the old context is left
// alone.
TEST_F(MaskEditor, AViewMadeAnewMeanwhileTakesWhatOkStores) {
    ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
    Pump();
    Drag(true, {10, 10}, {10, 10});
    std::unique_ptr<ViewContext> fresh(new ViewContext);
    std::memset(fresh.get(), 0, sizeof(ViewContext));
    fresh->record = view_->record;
    fresh->viewWindow = view_->viewWindow;
    fresh->viewMutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_EQ(AttachViewMotionDetector(*fresh), 1);
    SetWindowLongPtrA(view_->viewWindow, 0, reinterpret_cast<LONG_PTR>(fresh.get()));
    SendDlgItemMessageA(Dialog(), Z360_IDC_SPIN_A, WM_SPIN_SETVALUE, 50, 1);
    Press(IDOK);
    EXPECT_TRUE(zentri_test::FileExists(maskPath_));
    EXPECT_EQ(fresh->record.motionSensitivity, 50) << "the view in the window lost the sensitivity";
    EXPECT_NE(fresh->motionDetector->mask(), nullptr) << "the view in the window detects without the mask";
    EXPECT_EQ(view_->record.motionSensitivity, 20) << "the context that went was written";
    EXPECT_EQ(view_->motionDetector->mask(), nullptr);
    SetWindowLongPtrA(view_->viewWindow, 0, reinterpret_cast<LONG_PTR>(view_.get()));
    DeleteViewMotionDetector(*fresh);
    CloseHandle(fresh->viewMutex);
}

// What the screen shows at a point, whichever window it belongs to.
uint32_t ScreenPixel(POINT p) {
    const auto pixels = zentri_test::ReadScreenPixels(RECT{p.x, p.y, p.x + 1, p.y + 1});
    return pixels.empty() ? 0xFFFFFFFFu : pixels[0];
}

POINT CentreOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The settings dialog over the full-screen topmost editor, as the operator
// meets it: its face is on the screen, a click where OK is lands on OK (not
// on the picture), and it has the keyboard. Esc (from the host's message
// loop) closes dialog and editor storing nothing; Enter stores as OK does.
TEST_F(MaskEditor, ItsDialogIsOnTheScreenAboveTheEditorAndKeysCloseBoth) {
    struct Case {
        WPARAM key;
        bool stores;
    } cases[] = {{VK_ESCAPE, false}, {VK_RETURN, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key == VK_ESCAPE ? "Esc" : "Enter");
        ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
        HWND editor = MotionMaskEditorWindow();
        HWND dialog = Dialog();
        ASSERT_TRUE(editor && dialog);
        for (int i = 0; i < 20; ++i) {
            Pump();
            Sleep(10);
        }
        Drag(true, {100, 60}, {130, 80});
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();

        RECT box{};
        GetWindowRect(dialog, &box);
        const POINT face{box.left + 6, box.bottom - 6};
        EXPECT_TRUE(zentri_test::OnTopAt(dialog, face)) << "the dialog lies above the editor";
        EXPECT_EQ(ScreenPixel(face), 0xC0C0C0u) << "its face is on the screen";
        HWND ok = GetDlgItem(dialog, IDOK);
        EXPECT_EQ(WindowFromPoint(CentreOf(ok)), ok) << "a click where OK is reaches OK";
        EXPECT_NE(ScreenPixel(CentreOf(ok)), Plain()) << "OK is drawn, not the picture";
        EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(GetActiveWindow(), dialog);
        HWND focus = GetFocus();
        ASSERT_TRUE(zentri_test::IsOrHolds(dialog, focus)) << "the dialog has the keyboard";

        PostMessageA(focus, WM_KEYDOWN, c.key, 0);
        PostMessageA(focus, WM_KEYUP, c.key, 0xC0000001);
        for (int i = 0; i < 100 && IsWindow(editor); ++i) {
            Pump();
            Sleep(10);
        }
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_FALSE(IsMotionMaskEditorOpen());
        EXPECT_EQ(zentri_test::FileExists(maskPath_), c.stores);
        EXPECT_EQ(view_->motionDetector->mask() != nullptr, c.stores);
    }
}

TEST_F(MaskEditor, NoMaskFileWithoutAnAddress) {
    std::memset(view_->record.macText, 0, sizeof view_->record.macText);
    SetFieldText(view_->record.macText, "..\\..\\x");
    ASSERT_EQ(OpenMotionMaskEditor(view_.get()), 1);
    Pump();
    Drag(true, {10, 10}, {100, 100});
    Press(IDOK);
    EXPECT_FALSE(zentri_test::FileExists(folder_.File("Temp")));
    EXPECT_EQ(view_->motionDetector->mask(), nullptr);
    EXPECT_EQ(view_->record.motionSensitivity, 20);
}

}  // namespace
