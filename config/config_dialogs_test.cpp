// The configuration library's dialogs in real windows, from its language
// library, with the image library loaded for the spin control: the model
// picker, the camera properties, the new configuration, the camera list and
// the export.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/camera_catalogue.h"
#include "config/config_dialogs.h"
#include "config/config_exports.h"
#include "config/config_messages.h"
#include "config/config_state.h"
#include "config/config_test_support.h"
#include "core/startup/caller_id.h"
#include "core/startup/text_loaders.h"
#include "core/view/base64.h"
#include "core/view/record_defaults.h"
#include "imagelib/controls.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/full_drive.h"
#include "tests/support/system_text.h"

namespace {

// Polls until the condition holds (what the dialog's thread does after a
// modal window closes runs on after the window is gone).
bool Eventually(const std::function<bool()>& condition, int timeoutMs = config_test::kWaitMs) {
    // Checks every 20 ms. The final check after the loop lets a condition that became true during
    // the last sleep still count, so the wait lasts at most about timeoutMs plus one more call of
    // the condition.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (condition()) return true;
        Sleep(20);
    }
    return condition();
}

using config_test::Camera;
using config_test::LibraryFolder;
using config_test::Slice;
using config_test::StoreBytes;
using config_test::kWaitMs;
using config_test::SendTo;
using config_test::SetItemText;
using zentri_test::DialogDriver;

// Fixture for every dialog test. Each test opens a dialog modally on this thread while a
// DialogDriver callback, running beside that modal loop, finds and works the windows it opens.
// Each driver lives in its own block, so the driver is finished before the test reads the dialog's
// result or the files it left.
class ConfigDialogsTest : public ::testing::Test {
protected:
    // GetModuleFolder runs first so ModuleFilePath can find the image library beside the program.
    // The image library must be loaded before any dialog opens, since a dialog whose spin control
    // is not registered cannot be created and its Run function gives -1. The caller id and the id
    // counter are zeroed because they are globals kept from earlier tests.
    void SetUp() override {
        // The language library and the image library from the program's
        // folder; the store in a folder of the test's own.
        GetModuleFolder();
        char path[MAX_PATH];
        ASSERT_TRUE(ModuleFilePath("QvDib7.dll", path, sizeof path));
        imageLibrary_ = LoadLibraryA(path);
        ASSERT_NE(imageLibrary_, nullptr);
        ASSERT_TRUE(LoadLanguageLibrary("ZentriConfigure_003906.r"));
        folder_ = std::make_unique<LibraryFolder>();
        SetCallerIdValue(0);
        g_cameraIdCounter = 0;
    }
    // Drops the test's store folder, then frees the language library that SetUp loaded. The image
    // library handle is kept in imageLibrary_ and is not freed here.
    void TearDown() override {
        folder_.reset();
        FreeLanguageLibrary();
    }

    // Reinterprets a char16_t text as wchar_t. This is only valid where wchar_t is 16-bit UTF-16,
    // as on Windows. It lets catalogue names be compared with list texts.
    static std::wstring Text(const char16_t* t) { return reinterpret_cast<const wchar_t*>(t); }
    // Reads entry i of a list as wide text. For an index the list does not hold, LB_GETTEXT writes
    // nothing, so the result is the empty initial text.
    static std::wstring ListText(HWND list, LRESULT i) {
        wchar_t text[200] = L"";
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // ANSI text of a dialog control, cut to 199 characters; for a control id the dialog lacks, the
    // result is empty.
    static std::string ItemText(HWND dialog, int id) {
        char text[200] = "";
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    // Looks the control up by id on each call, so it works on whichever dialog the driver
    // currently holds.
    static LRESULT Send(HWND dialog, int id, UINT message, WPARAM w = 0, LPARAM l = 0) {
        return SendTo(GetDlgItem(dialog, id), message, w, l);
    }
    // A notification from a list as the list itself sends it; handled when
    // this returns.
    static void Notify(HWND dialog, int id, int code) {
        // Builds the WM_COMMAND a list box sends its parent: id and code packed into wParam, the
        // list's own handle in lParam. The dialog procedure cannot tell it from a real click, and
        // SendTo returns only after the procedure has handled it.
        SendTo(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // A button whose command opens no window, handled when this returns.
    static void Click(HWND dialog, int id) { SendTo(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // LB_FINDSTRINGEXACT with wParam -1 searches the whole list and ignores case. LB_SETCURSEL
    // raises no notification, so LBN_SELCHANGE is sent by hand. The model list is refilled by the
    // time this returns.
    static void SelectBrand(HWND dialog, const wchar_t* text) {
        const LRESULT at = SendMessageW(GetDlgItem(dialog, ZCFG_IDC_BRAND_LIST), LB_FINDSTRINGEXACT,
                                        static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        ASSERT_NE(at, LB_ERR) << text;
        Send(dialog, ZCFG_IDC_BRAND_LIST, LB_SETCURSEL, static_cast<WPARAM>(at));
        Notify(dialog, ZCFG_IDC_BRAND_LIST, LBN_SELCHANGE);
    }
    // Loads a string of the language library into 400 wide characters. An id the library lacks
    // gives an empty text, which would make a check against it expect an empty message.
    static std::wstring LibraryText(int id) {
        wchar_t text[400] = L"";
        LoadStringW(g_languageLibrary, static_cast<UINT>(id), text, 400);
        return text;
    }
    // Answers the next message box: checks its text and caption, presses a
    // button.
    static void Answer(DialogDriver& d, const std::wstring& text, const std::wstring& caption, int button) {
        HWND box = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(box);
        EXPECT_EQ(DialogDriver::MessageText(box), text);
        EXPECT_EQ(DialogDriver::Caption(box), caption);
        DialogDriver::Press(box, button);
        EXPECT_TRUE(DialogDriver::WaitClosed(box, kWaitMs));
    }

    // The same for a message that carries a value: its text holds
    // `fragment`.
    static void AnswerContaining(DialogDriver& d, const std::wstring& fragment, const std::wstring& caption,
                                 int button, std::wstring* text = nullptr) {
        // The shown text is handed back through `text` when asked, so the caller can look for a
        // second fragment, as the locked-store case does with the system's reason.
        HWND box = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(box);
        const std::wstring shown = DialogDriver::MessageText(box);
        EXPECT_NE(shown.find(fragment), std::wstring::npos) << Narrow(shown);
        EXPECT_EQ(DialogDriver::Caption(box), caption);
        if (text) *text = shown;
        DialogDriver::Press(box, button);
        EXPECT_TRUE(DialogDriver::WaitClosed(box, kWaitMs));
    }
    // Used only for gtest failure output. The text is converted to the ANSI code page into a fixed
    // 1024-byte buffer.
    static std::string Narrow(const std::wstring& text) {
        char out[1024] = "";
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
        return out;
    }
    // A message of a file that could not be written: the library's text,
    // then the file and the system's reason.
    static std::wstring Failed(int textId, const std::string& file, DWORD error) {
        // Builds the expected message whole: library text, a blank line, the path widened from
        // ANSI, a line break, then the system's text for the error code. Answer compares it
        // exactly, so the order and separators matter.
        return LibraryText(textId) + L"\n\n" + WideFromAnsi(file.c_str()) + L"\n" + zentri_test::SystemText(error);
    }
    // The library's text up to its conversion: what every message of it
    // starts with.
    static std::wstring LibraryTextBefore(int id, const wchar_t* conversion) {
        // Keeps the text before the first occurrence of the conversion. When the conversion is
        // absent, find gives npos and substr keeps the whole text.
        const std::wstring text = LibraryText(id);
        return text.substr(0, text.find(conversion));
    }

    // Loaded in SetUp so the spin control exists for every dialog that needs it.
    HMODULE imageLibrary_ = nullptr;
    // The test's own store folder. Tests that need the store on the small full drive replace it.
    std::unique_ptr<LibraryFolder> folder_;
};

// ---- Model picker ----

TEST_F(ConfigDialogsTest, PickerOpensWithEveryModelAndFiltersByBrand) {
    // Starts at -2, a value RunModelPicker does not give (a row, or -1), so a run that never set
    // it shows in the check.
    int result = -2;
    {
        // The lambda runs while RunModelPicker holds this thread in its modal loop. It must end
        // the picker itself, or the call never returns.
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(IsWindowUnicode(dialog));
            HWND brands = GetDlgItem(dialog, ZCFG_IDC_BRAND_LIST);
            HWND models = GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST);
            // 22 brand entries in the list's own order; the blanks put the
            // all-models entry first (selected) and " BV Security" second.
            ASSERT_EQ(SendTo(brands, LB_GETCOUNT, 0, 0), 22);
            EXPECT_EQ(ListText(brands, 0), L"  List All");
            EXPECT_EQ(ListText(brands, 1), L" BV Security");
            EXPECT_EQ(SendTo(brands, LB_GETCURSEL, 0, 0), 0);
            // Item heights and item data are read straight from the list. Brand item data is the
            // address of the g_cameraBrands entry, not an index.
            EXPECT_EQ(SendTo(brands, LB_GETITEMHEIGHT, 0, 0), 34);
            EXPECT_EQ(SendTo(brands, LB_GETITEMDATA, 0, 0), reinterpret_cast<LRESULT>(&g_cameraBrands[0]));
            // Brand 0 carries the language library's text while the picker runs.
            EXPECT_EQ(Text(g_cameraBrands[0].displayName), LibraryText(ZCFG_IDS_SHOW_ALL_MODELS));

            // Every model in catalogue order, row 0 selected.
            ASSERT_EQ(SendTo(models, LB_GETCOUNT, 0, 0), kCameraModelCount);
            // Each unfiltered row's item data is the address of its catalogue entry, so a row of a
            // filtered list can still be traced to its catalogue model.
            for (int i = 0; i < kCameraModelCount; ++i) {
                ASSERT_EQ(ListText(models, i), Text(g_cameraModels[i].name)) << i;
                ASSERT_EQ(SendTo(models, LB_GETITEMDATA, static_cast<WPARAM>(i), 0),
                          reinterpret_cast<LRESULT>(&g_cameraModels[i]));
            }
            EXPECT_EQ(SendTo(models, LB_GETCURSEL, 0, 0), 0);

            // Pelkar's rows are 0 to 13.
            SelectBrand(dialog, L"Pelkar");
            // Filtering keeps catalogue order and moves the selection back to row 0 of the new
            // list.
            ASSERT_EQ(SendTo(models, LB_GETCOUNT, 0, 0), 14);
            for (int i = 0; i < 14; ++i) EXPECT_EQ(ListText(models, i), Text(g_cameraModels[i].name));
            EXPECT_EQ(SendTo(models, LB_GETCURSEL, 0, 0), 0);

            // A model with a description shows it.
            SelectBrand(dialog, L"Global-View");
            // A brand change also selects the first model and fills the description text from it.
            EXPECT_EQ(SendTo(models, LB_GETCOUNT, 0, 0), 7);
            wchar_t description[200] = L"";
            GetDlgItemTextW(dialog, ZCFG_IDC_MODEL_TEXT, description, 200);
            EXPECT_STREQ(description, L"Global-View 2 Mega 1600 X 1200 MJPEG");

            // A brand without models empties the list; OK then does nothing.
            SelectBrand(dialog, L" BV Security");
            EXPECT_EQ(SendTo(models, LB_GETCOUNT, 0, 0), 0);
            // With the model list empty there is no selection, so OK leaves the picker open.
            Click(dialog, IDOK);
            EXPECT_TRUE(IsWindow(dialog));

            // A double click on a model ends the picker with its row.
            SelectBrand(dialog, L"AXIS");
            ASSERT_EQ(SendTo(models, LB_GETCOUNT, 0, 0), 9);
            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETCURSEL, 3);  // "AXIS HDTV 1080P(1920X1080)(JPEG)"
            // The double click ends the dialog from inside the handler, so the window goes during
            // or just after this send.
            Notify(dialog, ZCFG_IDC_CAMERA_LIST, LBN_DBLCLK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        result = RunModelPicker(nullptr);
    }
    // Row 3 of the filtered list comes back as 51. The picker returns the model's catalogue row,
    // not its place in the filtered list.
    EXPECT_EQ(result, 51);
    // Checked after the picker has closed: every model's index field still equals its place in the
    // catalogue.
    for (int i = 0; i < kCameraModelCount; ++i) ASSERT_EQ(g_cameraModels[i].index, i);
}

TEST_F(ConfigDialogsTest, PickerCancelAndOk) {
    // Cancel gives -1 whatever is selected. OK gives the selected row, which in the unfiltered
    // list is the catalogue row itself, 0 or 111 here.
    const struct {
        int button;
        int select;
        int result;
    } cases[] = {{IDCANCEL, 5, -1}, {IDOK, 0, 0}, {IDOK, 111, 111}};
    for (const auto& c : cases) {
        int result = -2;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND dialog = d.WaitForWindow(kWaitMs);
                ASSERT_TRUE(dialog);
                // The picker opens unfiltered, so this index is a catalogue row.
                Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETCURSEL, static_cast<WPARAM>(c.select));
                DialogDriver::Press(dialog, c.button);
                EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
            });
            result = RunModelPicker(nullptr);
        }
        EXPECT_EQ(result, c.result) << c.button << " " << c.select;
    }
}

// The pixels of a window's client area as the screen shows them, rows
// top-down, 0x00RRGGBB.
std::vector<uint32_t> ScreenPixels(HWND window, int* width, int* height) {
    // Maps the client rectangle to screen coordinates. MapWindowPoints with a count of 2 treats
    // the RECT as its top-left and bottom-right points.
    RECT r;
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    std::vector<uint32_t> pixels;
    if (*width <= 0 || *height <= 0) return pixels;
    // Copies from the screen DC, so only what is visible is read; a window lying over the list
    // would be read instead.
    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = *width;
    // A negative height makes the DIB top-down. Buffer row 0 is then the top of the area, and
    // pixel (x, y) sits at y × width + x.
    info.bmiHeader.biHeight = -*height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, *width, *height, screen, r.left, r.top, SRCCOPY);
    // Makes sure the blit has finished writing the section before its bits are read through the
    // pointer.
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    pixels.assign(first, first + static_cast<size_t>(*width) * *height);
    // Clears the top byte, which a 32-bit RGB DIB does not use for colour, so only red, green and
    // blue are compared.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    // The old bitmap is selected back before the DC and section are deleted, since GDI will not
    // delete a bitmap still selected into a DC.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(section);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The rightmost column of a row band that holds a pixel unlike the band's
// background (its most frequent colour); -1 for none.
int RightmostInk(const std::vector<uint32_t>& pixels, int width, int top, int bottom) {
    // Counts every colour over the band's full width. The most frequent counts as background. Only
    // a strictly larger count replaces it, and std::map goes in key order, so a tie goes to the
    // lowest colour value.
    std::map<uint32_t, int> counts;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x) ++counts[pixels[static_cast<size_t>(y) * width + x]];
    uint32_t background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            background = colour;
        }
    // Scans each row from the right edge down to the best column found so far, so later rows only
    // look further right. For example, with width 300 and ink at 180 in the first row, later rows
    // scan 299 down to 181.
    int rightmost = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = width - 1; x > rightmost; --x)
            if (pixels[static_cast<size_t>(y) * width + x] != background) rightmost = x;
    return rightmost;
}

// Every model name reads whole on the screen: the list is as wide as the
// widest name needs (the picker grows to the right and stays on the work
// area), so every row's text ends inside the list while the list stands
// unscrolled sideways. Page by page, with the selected row off the page.
TEST_F(ConfigDialogsTest, PickerShowsWholeModelNames) {
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(dialog);
        HWND models = GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST);
        RECT window, work;
        GetWindowRect(dialog, &window);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // The work area excludes the taskbar, so growing to the right must stop where the taskbar
        // begins.
        EXPECT_TRUE(window.left >= work.left && window.right <= work.right) << "the picker leaves the work area";
        // Its other controls are where they were: OK and Cancel inside it.
        for (int id : {IDOK, IDCANCEL, ZCFG_IDC_MODEL_TEXT, ZCFG_IDC_BRAND_LIST}) {
            RECT r;
            GetWindowRect(GetDlgItem(dialog, id), &r);
            EXPECT_TRUE(r.left >= window.left && r.right <= window.right) << id;
        }

        // All models must be present before paging, so every catalogue name is checked.
        const int count = static_cast<int>(Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_GETCOUNT, 0));
        ASSERT_EQ(count, kCameraModelCount);
        RECT client;
        GetClientRect(models, &client);
        const int rowHeight = static_cast<int>(Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_GETITEMHEIGHT, 0));
        ASSERT_GT(rowHeight, 0);
        // Rounds down, so a partly visible last row is not counted as on the page. For example, a
        // 250-pixel client with 24-pixel rows gives 10 rows.
        const int perPage = client.bottom / rowHeight;
        // Needs at least three rows so a selected row can be kept off the page being read.
        ASSERT_GT(perPage, 2);
        for (int top = 0; top < count; top += perPage) {
            // The highlight's colour would change what counts as background or ink. So the first
            // page selects the last row and every other page selects row 0, keeping the highlight
            // elsewhere.
            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETCURSEL, top == 0 ? count - 1 : 0);
            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETTOPINDEX, static_cast<WPARAM>(top));
            const int last = std::min(count, top + perPage);
            std::string cut;
            // Retried for up to 5 seconds because the list repaints after the scroll on its own
            // time. A non-zero horizontal scroll makes the check fail, since a cut name could then
            // look whole.
            EXPECT_TRUE(Eventually([&] {
                if (GetScrollPos(models, SB_HORZ) != 0) return false;
                int width = 0, height = 0;
                const std::vector<uint32_t> pixels = ScreenPixels(models, &width, &height);
                cut.clear();
                for (int row = top; row < last; ++row) {
                    RECT r;
                    Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_GETITEMRECT, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&r));
                    // The row rectangle is clipped to the captured height, because the last row of
                    // a page can reach below the client area. Ink under column 10 means the row
                    // drew nothing; ink within 5 pixels of the right edge counts as reaching it.
                    const int ink = RightmostInk(pixels, width, std::max<int>(r.top, 0), std::min<int>(r.bottom, height));
                    // Drawn, and ended before the list's edge.
                    if (ink < 10 || ink >= width - 5)
                        cut += " row " + std::to_string(row) + " ink to " + std::to_string(ink) + " of " +
                               std::to_string(width) + ";";
                }
                return cut.empty();
            }, 5000)) << cut;
        }
        DialogDriver::Press(dialog, IDCANCEL);
        EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
    });
    // Cancel ends the picker with -1.
    EXPECT_EQ(RunModelPicker(nullptr), -1);
}

// ---- Camera properties ----

struct PropsView {
    // Counts as shown only when both the port edit and its label are enabled.
    bool videoPortEnabled;
    std::string videoPort;
    // Item data of every lens entry in combo order, not the entries' texts.
    std::vector<int> lensEntries;
    // Item data of the selected entry, or -1 when nothing is selected.
    int selectedLens;
    std::string delay;
    std::string alias, location, user, password, mac;
    // EM_GETLIMITTEXT of the account edit: the most characters typing can enter.
    int accountLimit;
};

// Opens "Video2100" on g_currentRecord, reads what it shows, lets `act`
// work on it and returns the dialog's result.
int RunProps(PropsView* view, const std::function<void(DialogDriver&, HWND)>& act) {
    // All fields are read before act runs, so later edits do not change the snapshot. act must
    // close the dialog, or RunCameraProperties never returns.
    int result = -2;
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow(kWaitMs);
        ASSERT_TRUE(dialog);
        char text[100];
        view->videoPortEnabled = IsWindowEnabled(GetDlgItem(dialog, ZCFG_IDC_VIDEO_PORT)) &&
                                 IsWindowEnabled(GetDlgItem(dialog, ZCFG_IDC_VIDEO_PORT_LABEL));
        GetDlgItemTextA(dialog, ZCFG_IDC_VIDEO_PORT, text, sizeof text);
        view->videoPort = text;
        HWND combo = GetDlgItem(dialog, ZCFG_IDC_LENS_TYPE);
        const LRESULT count = SendTo(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            view->lensEntries.push_back(static_cast<int>(SendTo(combo, CB_GETITEMDATA, i, 0)));
        const LRESULT sel = SendTo(combo, CB_GETCURSEL, 0, 0);
        // CB_ERR becomes -1; any other selection is mapped through lensEntries to its item data.
        view->selectedLens = sel == CB_ERR ? -1 : view->lensEntries[static_cast<size_t>(sel)];
        GetDlgItemTextA(dialog, ZCFG_IDC_DELAY_TEXT, text, sizeof text);
        view->delay = text;
        GetDlgItemTextA(dialog, ZCFG_IDC_ALIAS, text, sizeof text);
        view->alias = text;
        GetDlgItemTextA(dialog, ZCFG_IDC_CAMERA_NAME, text, sizeof text);
        view->location = text;
        GetDlgItemTextA(dialog, ZCFG_IDC_ACCOUNT, text, sizeof text);
        view->user = text;
        GetDlgItemTextA(dialog, ZCFG_IDC_PASSWORD, text, sizeof text);
        view->password = text;
        GetDlgItemTextA(dialog, ZCFG_IDC_MAC, text, sizeof text);
        view->mac = text;
        view->accountLimit = static_cast<int>(SendTo(GetDlgItem(dialog, ZCFG_IDC_ACCOUNT), EM_GETLIMITTEXT, 0, 0));
        act(d, dialog);
    });
    // The dialog runs modally here while the driver reads it; the driver ends when this function
    // returns.
    result = RunCameraProperties(nullptr);
    return result;
}

// Only fit where OK meets no message box; otherwise WaitClosed fails.
void PressOk(DialogDriver&, HWND dialog) {
    DialogDriver::Press(dialog, IDOK);
    EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
}

// Selects by item data, not by position. When no entry carries that value, the selection is left
// as it was.
void SelectLens(HWND dialog, int entry) {
    HWND combo = GetDlgItem(dialog, ZCFG_IDC_LENS_TYPE);
    const LRESULT count = SendTo(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendTo(combo, CB_GETITEMDATA, i, 0) == entry) SendTo(combo, CB_SETCURSEL, i, 0);
}

// A record as a new camera of that row would start: the defaults, then the row applied with the
// flag set. It also sets the chosen type code and new-record mode, the two globals these tests set
// before every properties run.
CameraRecord NewRecordOfRow(int row) {
    CameraRecord r = *DefaultCameraRecord();
    ApplyCatalogueRow(&r, g_cameraModels[row], true);
    g_chosenTypeCode = g_cameraModels[row].typeCode;
    g_newRecordMode = true;
    return r;
}

TEST_F(ConfigDialogsTest, PropertiesVideoPortRules) {
    // Columns: camera type, new-record mode, port stored before, whether the port controls are
    // enabled, the text shown, and the port stored after OK.
    const struct {
        int type;
        bool newRecord;
        int storedPort;
        bool shown;
        const char* text;
        int afterOk;
    } cases[] = {
        {110, true, 7000, true, "6002", 6002},  // a new ACTi camera always shows 6002
        {111, false, 7000, true, "7000", 7000}, // an edited one keeps a positive port
        {111, false, -1, true, "6002", 6002},
        {250, false, 0, true, "554", 554},      // RTSP types
        {340, true, 8554, true, "8554", 8554},
        {55, true, 554, false, "", 0},          // others: no video port, 0 stored
    };
    // Each case starts from the defaults, with the type set both in the record and as the chosen
    // type code.
    for (const auto& c : cases) {
        g_currentRecord = *DefaultCameraRecord();
        g_currentRecord.cameraType = c.type;
        g_currentRecord.videoPort = c.storedPort;
        g_chosenTypeCode = c.type;
        g_newRecordMode = c.newRecord;
        PropsView view;
        EXPECT_EQ(RunProps(&view, PressOk), 1) << c.type;
        EXPECT_EQ(view.videoPortEnabled, c.shown) << c.type;
        EXPECT_EQ(view.videoPort, c.text) << c.type;
        // Type 55 had 554 stored and ends with 0: for a type without a video port, OK clears it.
        EXPECT_EQ(g_currentRecord.videoPort, c.afterOk) << c.type;
        EXPECT_EQ(g_currentRecord.cameraType, c.type);
    }
}

TEST_F(ConfigDialogsTest, PropertiesLensRules) {
    // Item data of the nine lens entries in combo order. 102 is the reversed fisheye, which is
    // stored as type 2 with both flips.
    const std::vector<int> nine = {1, 2, 102, 8, 3, 4, 5, 6, 7};
    // A new pan-tilt-zoom camera offers only the PTZ entry and is stored
    // with lens type 10.
    g_currentRecord = NewRecordOfRow(4);
    // Row 4 is a pan-tilt-zoom model, so a new record of it gets the single entry 10.
    PropsView view;
    EXPECT_EQ(RunProps(&view, PressOk), 1);
    EXPECT_EQ(view.lensEntries, std::vector<int>{10});
    EXPECT_EQ(view.selectedLens, 10);
    EXPECT_EQ(g_currentRecord.lensType, 10);
    // The model's default names came with its type code.
    EXPECT_EQ(view.alias, "HUNT Mechanical PTZ Camera");
    EXPECT_EQ(view.location, "HUNT Mechanical PTZ Camera");

    // The reversed fisheye is stored as lens type 2 with both flips set,
    // and shows as the reversed entry again.
    g_currentRecord = NewRecordOfRow(0);
    view = {};
    EXPECT_EQ(RunProps(&view, [](DialogDriver& d, HWND dialog) {
                  SelectLens(dialog, 102);
                  PressOk(d, dialog);
              }),
              1);
    EXPECT_EQ(view.lensEntries, nine);
    // A new record of row 0 opens on the plain entry 2; choosing 102 is what sets both flips.
    EXPECT_EQ(view.selectedLens, 2);
    EXPECT_EQ(g_currentRecord.lensType, 2);
    EXPECT_EQ(g_currentRecord.flipH, 1);
    EXPECT_EQ(g_currentRecord.flipV, 1);
    // Reopened as an edit, the dialog shows entry 102 again from type 2 together with both flips
    // set.
    g_newRecordMode = false;
    view = {};
    EXPECT_EQ(RunProps(&view, PressOk), 1);
    EXPECT_EQ(view.selectedLens, 102);
    EXPECT_EQ(g_currentRecord.lensType, 2);

    // A ring lens gets its angles; an unknown lens type selects nothing and
    // OK then stores the fisheye.
    const struct {
        int entry;
        int lensType;
        double fovHalf, effectiveAngle;
    } rings[] = {{3, 3, 112, 70}, {6, 6, 100, 55}, {7, 7, 90, 70}, {8, 8, 90, 60}};
    for (const auto& ring : rings) {
        g_currentRecord = *DefaultCameraRecord();
        view = {};
        RunProps(&view, [&](DialogDriver& d, HWND dialog) {
            SelectLens(dialog, ring.entry);
            PressOk(d, dialog);
        });
        EXPECT_EQ(g_currentRecord.lensType, ring.lensType);
        EXPECT_EQ(g_currentRecord.fovHalf, ring.fovHalf);
        EXPECT_EQ(g_currentRecord.effectiveAngle, ring.effectiveAngle);
    }
    g_currentRecord = *DefaultCameraRecord();
    // 11 is neither one of the nine entries nor 10, so nothing is selected and OK falls back to
    // type 2.
    g_currentRecord.lensType = 11;
    view = {};
    RunProps(&view, PressOk);
    EXPECT_EQ(view.selectedLens, -1);
    EXPECT_EQ(g_currentRecord.lensType, 2);
}

TEST_F(ConfigDialogsTest, PropertiesTextsAndChecks) {
    g_currentRecord = *DefaultCameraRecord();
    g_newRecordMode = false;
    // The delay is kept in milliseconds and shown in seconds with two decimals: 250 shows as
    // "0.25".
    g_currentRecord.frameDelay = 250;
    // User and address are kept base64-encoded in the record. The dialog shows them decoded and
    // encodes what it stores.
    EncodeBase64("admin", g_currentRecord.user);
    EncodeBase64("00:11:22:33:44:55", g_currentRecord.macText);
    PropsView view;
    const std::wstring badName = LibraryText(ZCFG_IDS_BAD_NAME);
    EXPECT_EQ(RunProps(&view,
                       [&](DialogDriver& d, HWND dialog) {
                           SetItemText(dialog, ZCFG_IDC_HOST, "10.1.2.3");
                           // A port that is not a number leaves httpPort at 80 after OK.
                           SetItemText(dialog, ZCFG_IDC_HTTP_PORT, "abc");
                           SetItemText(dialog, ZCFG_IDC_PASSWORD, "secret");
                           // Twelve hex digits without separators come back as six colon-separated
                           // pairs, already written into the edit by the refused OK.
                           SetItemText(dialog, ZCFG_IDC_MAC, "a1b2c3d4e5f6");
                           // A name that cannot be part of a file name is refused.
                           SetItemText(dialog, ZCFG_IDC_CAMERA_NAME, "Gate\\West");
                           DialogDriver::Press(dialog, IDOK);
                           // The box's caption is the refused name itself.
                           Answer(d, badName, L"Gate\\West", IDOK);
                           EXPECT_TRUE(IsWindow(dialog));
                           EXPECT_EQ(ItemText(dialog, ZCFG_IDC_MAC), "a1:b2:c3:d4:e5:f6");
                           SetItemText(dialog, ZCFG_IDC_CAMERA_NAME, "Gate West");
                           PressOk(d, dialog);
                       }),
              1);
    EXPECT_EQ(view.delay, "0.25");
    EXPECT_EQ(view.user, "admin");
    // The password edit opens empty; only what is typed reaches the record.
    EXPECT_EQ(view.password, "");
    EXPECT_EQ(view.mac, "00:11:22:33:44:55");
    EXPECT_EQ(view.accountLimit, 12);
    EXPECT_EQ(view.location, "Unknown - Camera");
    EXPECT_EQ(g_currentRecord.frameDelay, 250);
    EXPECT_STREQ(g_currentRecord.host, "10.1.2.3");
    EXPECT_EQ(g_currentRecord.httpPort, 80);
    EXPECT_STREQ(g_currentRecord.location, "Gate West");
    char text[kBase64DecodedSize];
    EXPECT_STREQ(DecodeBase64(g_currentRecord.password, text), "secret");
    EXPECT_STREQ(DecodeBase64(g_currentRecord.user, text), "admin");
    EXPECT_STREQ(DecodeBase64(g_currentRecord.macText, text), "a1:b2:c3:d4:e5:f6");

    // Thirteen characters of address stay as typed; an account longer than
    // its field holds is refused (typing stops at 12; a pasted text could
    // hold more) and the dialog stays open.
    view = {};
    // A thirteen-character address is not reshaped. The account refusal's text is not checked,
    // only that the dialog stays open until twelve characters are given.
    EXPECT_EQ(RunProps(&view,
                       [&](DialogDriver& d, HWND dialog) {
                           SetItemText(dialog, ZCFG_IDC_MAC, "a1b2c3d4e5f60");
                           SetItemText(dialog, ZCFG_IDC_ACCOUNT, "operator12345");
                           DialogDriver::Press(dialog, IDOK);
                           HWND box = d.WaitForWindow(kWaitMs);
                           ASSERT_TRUE(box);
                           DialogDriver::Press(box, IDOK);
                           EXPECT_TRUE(DialogDriver::WaitClosed(box, kWaitMs));
                           EXPECT_TRUE(IsWindow(dialog));
                           SetItemText(dialog, ZCFG_IDC_ACCOUNT, "operator1234");
                           PressOk(d, dialog);
                       }),
              1);
    EXPECT_STREQ(DecodeBase64(g_currentRecord.macText, text), "a1b2c3d4e5f60");
    EXPECT_STREQ(DecodeBase64(g_currentRecord.user, text), "operator1234");
    EXPECT_EQ(g_currentRecord.videoPort, 0);  // no video port for this type
}

TEST_F(ConfigDialogsTest, PropertiesDelaySpinAndCancel) {
    g_currentRecord = *DefaultCameraRecord();
    g_newRecordMode = false;
    g_currentRecord.frameDelay = 500;
    PropsView view;
    EXPECT_EQ(RunProps(&view,
                       [](DialogDriver& d, HWND dialog) {
                           // The spin's step notifications show the delay; the
                           // release (0) stores it.
                           HWND spin = GetDlgItem(dialog, ZCFG_IDC_DELAY_SPIN);
                           // WM_SPIN_SETVALUE puts the spin at 73, in hundredths of a second. A
                           // WM_COMMAND carrying the spin id and lParam 73 is a step, which only
                           // updates the shown text while the record keeps 500 ms.
                           SendTo(spin, WM_SPIN_SETVALUE, 73, 0);
                           SendTo(dialog, WM_COMMAND, ZCFG_IDC_DELAY_SPIN, 73);
                           EXPECT_EQ(ItemText(dialog, ZCFG_IDC_DELAY_TEXT), "0.73");
                           EXPECT_EQ(g_currentRecord.frameDelay, 500);
                           // lParam 0 is the release: the spin's 73 is stored as 730 ms. Cancel
                           // follows, and the dialog still returns 0.
                           SendTo(dialog, WM_COMMAND, ZCFG_IDC_DELAY_SPIN, 0);
                           EXPECT_EQ(g_currentRecord.frameDelay, 730);
                           DialogDriver::Press(dialog, IDCANCEL);
                           EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
                       }),
              0);
    // Read at open, before the spin moved: 500 ms shows as "0.50".
    EXPECT_EQ(view.delay, "0.50");
}

// The camera's picture size: shown from the record; another accepted size
// lays the lens circle out anew for it (round in the 480-line reference);
// a size no picture has is refused and changes nothing; a record without a
// size keeps it while the operator leaves the size alone.
TEST_F(ConfigDialogsTest, PropertiesPictureSize) {
    // The expected reference widths follow 480 × width ÷ height, cut to a whole number, with the
    // centre at half of it. For 960 × 960 that is 480 and 240; for 1920 × 1080, 853.3 gives 853
    // and 853 / 2 gives 426.
    const struct {
        const char* what;
        int storedWidth, storedHeight;
        const char* width;  // typed, or null to leave the edits as shown
        const char* height;
        bool refused;
        int wantWidth, wantHeight, wantReferenceWidth, wantCenterX;
    } cases[] = {
        {"a 960 x 960 camera on a 1280 x 960 model", 1280, 960, "960", "960", false, 960, 960, 480, 240},
        {"a 1920 x 1080 camera", 640, 480, "1920", "1080", false, 1920, 1080, 853, 426},
        {"the size left alone", 1280, 960, nullptr, nullptr, false, 1280, 960, 640, 320},
        {"a record without a size", 0, 0, nullptr, nullptr, false, 0, 0, 640, 320},
        {"too small", 1280, 960, "99", "960", true, 1280, 960, 640, 320},
        {"too large", 1280, 960, "960", "16001", true, 1280, 960, 640, 320},
        {"empty", 1280, 960, "", "960", true, 1280, 960, 640, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_currentRecord = *DefaultCameraRecord();
        g_newRecordMode = false;
        g_currentRecord.sourceWidth = c.storedWidth;
        g_currentRecord.sourceHeight = c.storedHeight;
        // Before the dialog: a 640 × 480 reference, centre (320, 240) and radius 230. A laid-out
        // size brings radius 240, half of 480, so a radius still at 230 shows the size was left
        // alone.
        g_currentRecord.referenceWidth = 640;
        g_currentRecord.referenceHeight = 480;
        g_currentRecord.centerX = 320;
        g_currentRecord.centerY = 240;
        g_currentRecord.outerRadius = 230;
        std::strcpy(g_currentRecord.location, "Gate");
        // Kept whole so a refused OK can be checked to have written no byte of the record.
        const CameraRecord before = g_currentRecord;
        std::string shownWidth, shownHeight;
        PropsView view;
        const int result = RunProps(&view, [&](DialogDriver& d, HWND dialog) {
            shownWidth = ItemText(dialog, ZCFG_IDC_PICTURE_WIDTH);
            shownHeight = ItemText(dialog, ZCFG_IDC_PICTURE_HEIGHT);
            // A null text leaves the edit as the dialog filled it.
            if (c.width) SetItemText(dialog, ZCFG_IDC_PICTURE_WIDTH, c.width);
            if (c.height) SetItemText(dialog, ZCFG_IDC_PICTURE_HEIGHT, c.height);
            // Every case also renames, so an accepted OK shows in location and a refused one can
            // be seen not to.
            SetItemText(dialog, ZCFG_IDC_CAMERA_NAME, "Gate north");
            DialogDriver::Press(dialog, IDOK);
            if (c.refused) {
                Answer(d, L"Bad Image Width or Image Height!!", L"", IDOK);
                EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
                // Compared byte for byte: even the typed name must not have reached the record
                // before the size was refused.
                EXPECT_EQ(std::memcmp(&g_currentRecord, &before, sizeof before), 0) << "nothing was taken";
                DialogDriver::Press(dialog, IDCANCEL);
            }
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        // A stored 0 shows as an empty edit, not as "0".
        EXPECT_EQ(shownWidth, c.storedWidth ? std::to_string(c.storedWidth) : "");
        EXPECT_EQ(shownHeight, c.storedHeight ? std::to_string(c.storedHeight) : "");
        EXPECT_EQ(result, c.refused ? 0 : 1);
        const CameraRecord& r = g_currentRecord;
        EXPECT_EQ(r.sourceWidth, c.wantWidth);
        EXPECT_EQ(r.sourceHeight, c.wantHeight);
        EXPECT_EQ(r.referenceWidth, c.wantReferenceWidth);
        EXPECT_EQ(r.referenceHeight, 480);
        EXPECT_EQ(r.centerX, c.wantCenterX);
        EXPECT_EQ(r.centerY, 240);
        // A new layout is expected exactly when the wanted size differs from the stored one.
        const bool laidOut = c.wantWidth != c.storedWidth || c.wantHeight != c.storedHeight;
        EXPECT_EQ(r.outerRadius, laidOut ? 240 : 230) << "a kept size keeps the operator's circle";
        if (!c.refused) {
            EXPECT_STREQ(r.location, "Gate north");
        }
    }
}

// ---- Exports around the properties dialog ----

TEST_F(ConfigDialogsTest, ModifyConfigCancelLeavesTheRecord) {
    // The dialog edits g_currentRecord. `mine` is left untouched on Cancel and takes the edits on
    // OK, as the two runs check.
    CameraRecord mine = *DefaultCameraRecord();
    std::strcpy(mine.location, "Mine");
    mine.frameDelay = 100;
    const CameraRecord before = mine;
    int result = -2;
    {
        DialogDriver driver([](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            // Spin at 40 and released: 400 ms is in the working record at once, yet Cancel still
            // leaves `mine` as it was.
            SendTo(GetDlgItem(dialog, ZCFG_IDC_DELAY_SPIN), WM_SPIN_SETVALUE, 40, 0);
            SendTo(dialog, WM_COMMAND, ZCFG_IDC_DELAY_SPIN, 0);
            EXPECT_EQ(g_currentRecord.frameDelay, 400);
            SetItemText(dialog, ZCFG_IDC_CAMERA_NAME, "Changed");
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        result = ModifyConfig(nullptr, &mine);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::memcmp(&mine, &before, sizeof mine), 0);

    {
        DialogDriver driver([](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            SetItemText(dialog, ZCFG_IDC_CAMERA_NAME, "Changed");
            PressOk(d, dialog);
        });
        result = ModifyConfig(nullptr, &mine);
    }
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(mine.location, "Changed");
    EXPECT_STREQ(mine.alias, before.alias);  // not a new record: no default names
}

TEST_F(ConfigDialogsTest, ConfigureCctvBuildsANewCameraFromTheChosenModel) {
    CameraRecord* result = nullptr;
    {
        DialogDriver driver([](DialogDriver& d) {
            HWND picker = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(picker);
            SendTo(GetDlgItem(picker, ZCFG_IDC_CAMERA_LIST), LB_SETCURSEL, 97, 0);  // DynaColor
            // Posted rather than sent, so this thread does not wait on the picker's procedure.
            // WaitClosed then checks that the picker ended before the properties dialog is looked
            // for.
            PostMessageA(picker, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_CAMERA_LIST, LBN_DBLCLK),
                         reinterpret_cast<LPARAM>(GetDlgItem(picker, ZCFG_IDC_CAMERA_LIST)));
            EXPECT_TRUE(DialogDriver::WaitClosed(picker, kWaitMs));
            HWND props = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(props);
            EXPECT_EQ(ItemText(props, ZCFG_IDC_ALIAS), "DynaColor Mega Camera(MJPEG)");
            EXPECT_EQ(ItemText(props, ZCFG_IDC_HTTP_PORT), "80");
            EXPECT_EQ(ItemText(props, ZCFG_IDC_VIDEO_PORT), "554");
            PressOk(d, props);
        });
        result = ConfigureCCTV(nullptr);
    }
    // The result is the address of the global g_cctvResult itself, not a record the caller owns.
    ASSERT_EQ(result, &g_cctvResult);
    EXPECT_EQ(result->cameraType, 250);
    EXPECT_EQ(result->httpPort, 80);  // the row's 8008 is not taken here
    EXPECT_EQ(result->videoPort, 554);
    EXPECT_EQ(result->cameraId, 2);
    EXPECT_EQ(result->sourceWidth, 1280);
    EXPECT_EQ(result->sourceHeight, 960);
    EXPECT_EQ(result->centerX, 320);
    EXPECT_EQ(result->outerRadius, 240);
    EXPECT_EQ(result->innerRadius, 60);
    EXPECT_EQ(result->lensType, 2);
    // Presets come with the model's layout; this one is checked as a sample.
    EXPECT_EQ(result->presets360[1].pan, -120);
    EXPECT_TRUE(g_listModified);

    // Cancel in the picker: nothing, and the list is not marked.
    {
        DialogDriver driver([](DialogDriver& d) {
            HWND picker = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(picker);
            DialogDriver::Press(picker, IDCANCEL);
        });
        // The flag that the first call set is false again after this call, so each call sets it
        // anew rather than adding to the last one's.
        EXPECT_EQ(ConfigureCCTV(nullptr), nullptr);
    }
    EXPECT_FALSE(g_listModified);
}

// One name rule wherever a name is stored: what cannot be part of a file
// name is refused, and the message names each refused character; full
// stops, apostrophes and blanks are names' own.
TEST_F(ConfigDialogsTest, NameRuleAndItsMessage) {
    // The library's message must name all nine refused characters, each looked up on its own as a
    // wide character.
    const std::wstring badName = LibraryText(ZCFG_IDS_BAD_NAME);
    const char refused[] = "<>:\"/\\|?*";
    for (const char* c = refused; *c; ++c)
        EXPECT_NE(badName.find(static_cast<wchar_t>(*c)), std::wstring::npos) << "the message names " << *c;

    g_currentRecord = *DefaultCameraRecord();
    g_newRecordMode = false;
    PropsView view;
    EXPECT_EQ(RunProps(&view,
                       [&](DialogDriver& d, HWND dialog) {
                           // Each refused character alone, between two allowed parts, is refused
                           // with the name as the box's caption, and the dialog stays open for the
                           // next try.
                           for (const char* c = refused; *c; ++c) {
                               const std::string name = std::string("Gate") + *c + "West";
                               SetItemText(dialog, ZCFG_IDC_CAMERA_NAME, name.c_str());
                               DialogDriver::Press(dialog, IDOK);
                               Answer(d, badName, WideFromAnsi(name.c_str()), IDOK);
                               EXPECT_TRUE(IsWindow(dialog)) << name;
                           }
                           // An apostrophe, full stop and blanks together pass the rule.
                           SetItemText(dialog, ZCFG_IDC_CAMERA_NAME, "Gate's cam. 2");
                           PressOk(d, dialog);
                       }),
              1);
    EXPECT_STREQ(g_currentRecord.location, "Gate's cam. 2");

    // The new-configuration dialog stores a name by the same rule.
    CameraRecord* result = nullptr;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            SetItemText(dialog, ZCFG_IDC_NEW_NAME, "Hall|2");
            DialogDriver::Press(dialog, IDOK);
            Answer(d, badName, L"Hall|2", IDOK);
            EXPECT_TRUE(IsWindow(dialog));
            SetItemText(dialog, ZCFG_IDC_NEW_NAME, "Hall 2.");
            PressOk(d, dialog);
        });
        // DialogConfigure shows the same library text with the refused name as caption.
        result = DialogConfigure(nullptr);
    }
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result->location, "Hall 2.");
}

TEST_F(ConfigDialogsTest, NewConfigurationSizes) {
    // Width 99 and height 16001 are refused, width 100 with height 16000 is accepted, and a
    // non-number is refused like a size out of range.
    const struct {
        const char* width;
        const char* height;
        bool accepted;
    } cases[] = {{"99", "480", false}, {"640", "16001", false}, {"x", "480", false}, {"100", "16000", true}};
    for (const auto& c : cases) {
        CameraRecord* result = nullptr;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND dialog = d.WaitForWindow(kWaitMs);
                ASSERT_TRUE(dialog);
                // Every run opens on the same defaults, whatever the last run stored.
                EXPECT_EQ(ItemText(dialog, ZCFG_IDC_IMAGE_WIDTH), "1280");
                EXPECT_EQ(ItemText(dialog, ZCFG_IDC_IMAGE_HEIGHT), "1024");
                EXPECT_EQ(ItemText(dialog, ZCFG_IDC_NEW_NAME), "New Camera");
                SetItemText(dialog, ZCFG_IDC_IMAGE_WIDTH, c.width);
                SetItemText(dialog, ZCFG_IDC_IMAGE_HEIGHT, c.height);
                DialogDriver::Press(dialog, IDOK);
                if (!c.accepted) {
                    Answer(d, L"Bad Image Width or Image Height!!", L"", IDOK);
                    // After a refusal the test cancels, and DialogConfigure then returns null.
                    DialogDriver::Press(dialog, IDCANCEL);
                }
                EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
            });
            result = DialogConfigure(nullptr);
        }
        EXPECT_EQ(result != nullptr, c.accepted) << c.width << "x" << c.height;
    }
    // The defaults, and the reversed fisheye stored as what it is.
    CameraRecord* result = nullptr;
    {
        DialogDriver driver([](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            HWND combo = GetDlgItem(dialog, ZCFG_IDC_NEW_LENS_TYPE);
            // The new-configuration combo has the same nine entries, with entry 2 selected at
            // open.
            EXPECT_EQ(SendTo(combo, CB_GETCOUNT, 0, 0), 9);
            EXPECT_EQ(SendTo(combo, CB_GETITEMDATA, SendTo(combo, CB_GETCURSEL, 0, 0), 0), 2);
            // Index 2 of the nine is the reversed fisheye, 102.
            SendTo(combo, CB_SETCURSEL, 2, 0);  // 102
            PressOk(d, dialog);
        });
        result = DialogConfigure(nullptr);
    }
    // The result is the address of the global g_newConfigResult.
    ASSERT_EQ(result, &g_newConfigResult);
    EXPECT_EQ(result->referenceWidth, 600);
    EXPECT_EQ(result->sourceWidth, 1280);
    EXPECT_STREQ(result->location, "New Camera");
    EXPECT_STREQ(result->alias, "New Camera");
    EXPECT_EQ(result->lensType, 2);
    EXPECT_EQ(result->flipH, 1);
    EXPECT_EQ(result->flipV, 1);
    EXPECT_EQ(result->centerX, 320);
    EXPECT_EQ(result->presets180[0].zoom, 0.6);  // the presentations applied
}

// ---- Camera list ----

int RunList() { return static_cast<int>(Configure(nullptr)); }

// ANSI texts of the camera list, read into 100 characters each.
std::vector<std::string> ListNames(HWND dialog) {
    std::vector<std::string> names;
    HWND list = GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST);
    const LRESULT n = SendTo(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[100] = "";
        SendTo(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        names.push_back(text);
    }
    return names;
}

TEST_F(ConfigDialogsTest, ListSaveMakesNamesUniqueAndKeepsSlots) {
    // Three slots named alike, with ids 4, 6 and 9.
    const std::vector<uint8_t> store = StoreBytes({{4, "Gate"}, {6, "Gate"}, {9, "Gate"}});
    ASSERT_TRUE(folder_->WriteStore(store));
    int result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(ListNames(dialog), (std::vector<std::string>{"Gate", "Gate", "Gate"}));
            // The list opens with its last entry selected.
            EXPECT_EQ(Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_GETCURSEL), 2);
            // Save renames duplicates before writing. Per the expectation below they become Gate0,
            // Gate1 and Gate, the last keeping its name.
            Click(dialog, ZCFG_IDC_SAVE);
            DialogDriver::Press(dialog, ZCFG_IDC_EXIT);  // saved: no question
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        result = RunList();
    }
    EXPECT_EQ(result, 1);
    // After the run the id counter holds 9, the highest id loaded.
    EXPECT_EQ(g_cameraIdCounter, 9);
    const std::vector<uint8_t> saved = folder_->ReadStore();
    // Saving keeps the size: the same slots, with the names changed in place.
    ASSERT_EQ(saved.size(), store.size());
    const char* names[] = {"Gate0", "Gate1", "Gate"};
    for (int i = 0; i < 3; ++i) {
        CameraRecord r{};
        ASSERT_TRUE(ReadSlotRecord(saved, i, &r));
        EXPECT_STREQ(r.location, names[i]);
        // Each slot's 16 further bytes are the loaded ones.
        EXPECT_EQ(Slice(saved, i * kStoreSlotSize + sizeof r, 16), Slice(store, i * kStoreSlotSize + sizeof r, 16));
    }
    // Only the store is left in the folder; saving leaves no other file beside it.
    EXPECT_EQ(folder_->FileCount(), 1);
}

TEST_F(ConfigDialogsTest, ListEditMovesTheCameraToTheEndAndDeleteRemoves) {
    const std::vector<uint8_t> store = StoreBytes({{1, "Gate"}, {2, "Yard"}, {3, "Roof"}});
    ASSERT_TRUE(folder_->WriteStore(store));
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETCURSEL, 0);
            // Properties on row 0 opens that camera's record for editing.
            DialogDriver::Press(dialog, ZCFG_IDC_PROPERTIES);
            HWND props = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(props);
            EXPECT_EQ(ItemText(props, ZCFG_IDC_CAMERA_NAME), "Gate");
            SetItemText(props, ZCFG_IDC_CAMERA_NAME, "Gate North");
            PressOk(d, props);
            // Polled because the list is rebuilt on the dialog's thread after the properties
            // dialog closes. The edited camera is moved to the end and selected.
            EXPECT_TRUE(Eventually([&] {
                return ListNames(dialog) == std::vector<std::string>{"Yard", "Roof", "Gate North"};
            }));
            EXPECT_EQ(Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_GETCURSEL), 2);

            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETCURSEL, 1);
            Click(dialog, ZCFG_IDC_DELETE);  // no question asked
            EXPECT_EQ(ListNames(dialog), (std::vector<std::string>{"Yard", "Gate North"}));
            // Leaving asks whether to save.
            DialogDriver::Press(dialog, ZCFG_IDC_EXIT);
            // Yes saves before closing; the caption is "Query".
            Answer(d, LibraryText(ZCFG_IDS_SAVE_CHANGES), L"Query", IDYES);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        EXPECT_EQ(RunList(), 1);
    }
    const std::vector<uint8_t> saved = folder_->ReadStore();
    // Two slots remain: Yard's slot unchanged, then the edited camera, which keeps id 1 and the 16
    // bytes after its record from its old slot.
    ASSERT_EQ(saved.size(), 2u * kStoreSlotSize);
    EXPECT_EQ(Slice(saved, 0, kStoreSlotSize), Slice(store, kStoreSlotSize, kStoreSlotSize));
    CameraRecord moved{};
    ASSERT_TRUE(ReadSlotRecord(saved, 1, &moved));
    EXPECT_STREQ(moved.location, "Gate North");
    EXPECT_EQ(moved.cameraId, 1);
    EXPECT_EQ(Slice(saved, kStoreSlotSize + sizeof moved, 16), Slice(store, sizeof moved, 16));
}

TEST_F(ConfigDialogsTest, ListNewCameraGetsTheNextIdAndTheRowsPort) {
    // Ids 7 and 3, so the highest is not the last.
    ASSERT_TRUE(folder_->WriteStore(StoreBytes({{7, "Gate"}, {3, "Yard"}})));
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            DialogDriver::Press(dialog, ZCFG_IDC_NEW);
            HWND picker = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(picker);
            // Catalogue row 98. Here its HTTP port 8008 is taken, unlike in ConfigureCCTV, which
            // keeps 80.
            SendTo(GetDlgItem(picker, ZCFG_IDC_CAMERA_LIST), LB_SETCURSEL, 98, 0);
            DialogDriver::Press(picker, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(picker, kWaitMs));
            HWND props = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(props);
            EXPECT_EQ(ItemText(props, ZCFG_IDC_HTTP_PORT), "8008");
            PressOk(d, props);
            EXPECT_TRUE(Eventually([&] {
                return ListNames(dialog) ==
                       std::vector<std::string>{"Gate", "Yard", "DynaColor 2 Mega Camera(MJPEG)"};
            }));
            // Cancel in the properties adds nothing (but the list counts as changed).
            DialogDriver::Press(dialog, ZCFG_IDC_NEW);
            picker = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(picker);
            DialogDriver::Press(picker, IDOK);
            props = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(props);
            DialogDriver::Press(props, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(props, kWaitMs));
            DialogDriver::Press(dialog, ZCFG_IDC_SAVE);  // queued behind the end of New
            // Cancel closes without a question, since Save ran just before.
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        EXPECT_EQ(RunList(), 1);
    }
    const std::vector<uint8_t> saved = folder_->ReadStore();
    ASSERT_EQ(saved.size(), 3u * kStoreSlotSize);
    CameraRecord added{};
    ASSERT_TRUE(ReadSlotRecord(saved, 2, &added));
    EXPECT_EQ(added.cameraId, 9);  // highest 7, plus 2
    EXPECT_EQ(added.cameraType, 253);
    EXPECT_EQ(added.httpPort, 8008);
    EXPECT_EQ(added.sourceWidth, 1920);
    // 1920 wide, so the reference is 480 × 1920 ÷ 1080, cut to 853, with centre 426 as in the
    // picture-size test.
    EXPECT_EQ(added.referenceWidth, 853);
    EXPECT_EQ(added.centerX, 426);
    // A new camera's slot holds zeros after its record.
    for (size_t k = sizeof added; k < kStoreSlotSize; ++k) EXPECT_EQ(saved[2 * kStoreSlotSize + k], 0);
}

// A list that cannot be saved (the store is read-only; the drive has no
// room, the tests' small drive filled for real): each try says which file
// and why, the dialog keeps its list, and the store stays byte for byte with
// no part left beside it.
TEST_F(ConfigDialogsTest, ListThatCannotBeSavedSaysWhyAndKeepsEverything) {
    // An empty Problem() means the small drive is available; otherwise the test fails before
    // either case runs.
    ASSERT_EQ(zentri_test::FullDrive::Problem(), "");
    const struct {
        const char* what;
        bool fullDrive;
        DWORD error;
    } cases[] = {{"a read-only store", false, ERROR_ACCESS_DENIED}, {"a full drive", true, ERROR_DISK_FULL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder_.reset();
        // In the full-drive case the store lives on the small drive; otherwise the folder is made
        // where the default puts it.
        folder_ = std::make_unique<LibraryFolder>(c.fullDrive ? zentri_test::FullDrive::kRoot : nullptr);
        std::unique_ptr<zentri_test::FullDrive> drive;
        const std::vector<uint8_t> store = StoreBytes({{1, "Gate"}, {2, "Yard"}});
        ASSERT_TRUE(folder_->WriteStore(store));
        if (c.fullDrive) {
            drive = std::make_unique<zentri_test::FullDrive>();
            ASSERT_TRUE(drive->Fill());
        } else {
            SetFileAttributesA(folder_->Store().c_str(), FILE_ATTRIBUTE_READONLY);
        }
        // Both tries must show this exact text: library text, the store's path, and the system's
        // text for the case's error.
        const std::wstring failed = Failed(ZCFG_IDS_NO_CONFIG_FOUND, folder_->Store(), c.error);
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND dialog = d.WaitForWindow(kWaitMs);
                ASSERT_TRUE(dialog);
                Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETCURSEL, 0);
                // Deleting a camera marks the list changed, so Save and leaving both try to write.
                Click(dialog, ZCFG_IDC_DELETE);
                DialogDriver::Press(dialog, ZCFG_IDC_SAVE);
                Answer(d, failed, L"", IDOK);
                // Still unsaved: leaving asks, the save fails again and the
                // dialog stays with its list.
                DialogDriver::Press(dialog, ZCFG_IDC_EXIT);
                Answer(d, LibraryText(ZCFG_IDS_SAVE_CHANGES), L"Query", IDYES);
                Answer(d, failed, L"", IDOK);
                EXPECT_TRUE(IsWindow(dialog));
                // After the failed save the deleted camera stays gone from the list; only the file
                // is unchanged.
                EXPECT_EQ(ListNames(dialog), std::vector<std::string>{"Yard"});
                // Leaving without saving.
                DialogDriver::Press(dialog, ZCFG_IDC_EXIT);
                Answer(d, LibraryText(ZCFG_IDS_SAVE_CHANGES), L"Query", IDNO);
                EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
            });
            // The list dialog gives 1 even when left without saving.
            EXPECT_EQ(RunList(), 1);
        }
        // The drive is emptied and the store made writable before reading, so the check can read
        // it and the next case can write.
        drive.reset();
        SetFileAttributesA(folder_->Store().c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(folder_->ReadStore() == store) << "the store changed";
        EXPECT_EQ(folder_->FileCount(), 1) << "a part stays";
    }
}

TEST_F(ConfigDialogsTest, ListWithoutStore) {
    {
        DialogDriver driver([&](DialogDriver& d) {
            Answer(d, LibraryText(ZCFG_IDS_NO_CONFIG), L"???", IDOK);
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(ListNames(dialog).empty());
            DialogDriver::Press(dialog, ZCFG_IDC_EXIT);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        EXPECT_EQ(RunList(), 1);
    }
    // Leaving an empty list writes no store.
    EXPECT_FALSE(zentri_test::FileExists(folder_->Store()));
}

// A store the list cannot show whole (more cameras than a store holds,
// locked by another program, ending in bytes too few to be a camera) is
// reported with its reason, and New, Delete, Properties and Save do nothing
// to it: its bytes are as they were after the operator has tried them all.
TEST_F(ConfigDialogsTest, ListKeepsAStoreItCannotShowWhole) {
    enum Kind { Oversized, Locked, Damaged };
    const struct {
        Kind kind;
        const char* what;
    } cases[] = {{Oversized, "oversized"}, {Locked, "locked"}, {Damaged, "damaged"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> store = StoreBytes({{1, "Gate"}, {2, "Yard"}});
        // Each case changes a store of two cameras only in the way its name says.
        if (c.kind == Oversized) {
            // 10,002 slots of zeros behind the two cameras.
            store.resize((kMaxStoreSlots + 2) * static_cast<size_t>(kStoreSlotSize), 0);
        } else if (c.kind == Damaged) {
            // 1500 bytes after the two slots, too few to be a camera. The store counts as damaged,
            // yet its two cameras still show.
            store.insert(store.end(), 1500, 0x5A);
        }
        ASSERT_TRUE(folder_->WriteStore(store));
        HANDLE lock = INVALID_HANDLE_VALUE;
        if (c.kind == Locked) {
            // Held with no sharing, as another program may hold it.
            lock = CreateFileA(folder_->Store().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        }
        // The system's own text for a sharing violation, so the expected reason matches the
        // language of the machine.
        wchar_t sharing[256] = L"";
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_SHARING_VIOLATION,
                       0, sharing, 256, nullptr);
        // Trailing blanks, line breaks and full stops are cut, so the reason can be found inside
        // the shown message whatever follows it. If FormatMessage gave nothing, npos + 1 wraps to
        // 0 and the reason is empty.
        std::wstring reason = sharing;
        reason = reason.substr(0, reason.find_last_not_of(L" \r\n.") + 1);
        {
            DialogDriver driver([&](DialogDriver& d) {
                switch (c.kind) {
                    case Oversized:
                        Answer(d, LibraryText(ZCFG_IDS_STORE_TOO_LARGE), L"???", IDOK);
                        break;
                    case Locked: {
                        std::wstring text;
                        AnswerContaining(d, LibraryTextBefore(ZCFG_IDS_STORE_UNREADABLE, L"%s"), L"???", IDOK, &text);
                        EXPECT_NE(text.find(reason), std::wstring::npos) << Narrow(text);
                        break;
                    }
                    case Damaged:
                        // The count of extra bytes, 1500, is expected right after the text that
                        // comes before %u.
                        AnswerContaining(d, LibraryTextBefore(ZCFG_IDS_STORE_DAMAGED, L"%u") + L"1500 ", L"???", IDOK);
                        break;
                }
                HWND dialog = d.WaitForWindow(kWaitMs);
                ASSERT_TRUE(dialog);
                // The damaged store's cameras are shown; the others show none.
                const std::vector<std::string> shown =
                    c.kind == Damaged ? std::vector<std::string>{"Gate", "Yard"} : std::vector<std::string>{};
                EXPECT_EQ(ListNames(dialog), shown);
                // None of the four commands may be enabled; Exit alone stays enabled.
                for (int id : {ZCFG_IDC_NEW, ZCFG_IDC_DELETE, ZCFG_IDC_PROPERTIES, ZCFG_IDC_SAVE})
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, ZCFG_IDC_EXIT)));
                // Commands sent all the same change nothing and open nothing.
                Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETCURSEL, 0);
                // Press sends the commands all the same; none may open a window within the next
                // second.
                for (int id : {ZCFG_IDC_DELETE, ZCFG_IDC_NEW, ZCFG_IDC_PROPERTIES, ZCFG_IDC_SAVE})
                    DialogDriver::Press(dialog, id);
                EXPECT_TRUE(d.NoWindowFor(1000));
                EXPECT_EQ(ListNames(dialog).size(), c.kind == Damaged ? 2u : 0u);
                // Leaving asks nothing.
                DialogDriver::Press(dialog, ZCFG_IDC_EXIT);
                EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
                // Nothing could change, so leaving raises no question.
                EXPECT_TRUE(d.NoWindowFor(500));
            });
            EXPECT_EQ(RunList(), 1);
        }
        // The lock is released before reading, or the read would meet the same sharing violation.
        if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
        EXPECT_TRUE(folder_->ReadStore() == store);
        EXPECT_EQ(folder_->FileCount(), 1);
    }
}

// A store that turns bad after the list was read is not replaced either.
TEST_F(ConfigDialogsTest, ListSaveKeepsAStoreThatTurnedBad) {
    const std::vector<uint8_t> store = StoreBytes({{1, "Gate"}, {2, "Yard"}});
    ASSERT_TRUE(folder_->WriteStore(store));
    std::vector<uint8_t> grown = store;
    // 700 bytes appended after the two slots make the store damaged by the time Save runs.
    grown.insert(grown.end(), 700, 0x33);
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETCURSEL, 0);
            Click(dialog, ZCFG_IDC_DELETE);
            ASSERT_TRUE(folder_->WriteStore(grown));  // another program appended to it meanwhile
            DialogDriver::Press(dialog, ZCFG_IDC_SAVE);
            // Save reads the store again, reports the 700 extra bytes and writes nothing.
            AnswerContaining(d, LibraryTextBefore(ZCFG_IDS_STORE_DAMAGED, L"%u") + L"700 ", L"???", IDOK);
            DialogDriver::Press(dialog, ZCFG_IDC_EXIT);
            // No leaves without another try, so the grown store stays as written.
            Answer(d, LibraryText(ZCFG_IDS_SAVE_CHANGES), L"Query", IDNO);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        EXPECT_EQ(RunList(), 1);
    }
    EXPECT_EQ(folder_->ReadStore(), grown);
}

// A last slot that lacks up to 100 bytes is a camera in the list as for
// every other reader, and survives a save: the bytes it had, then zeros.
TEST_F(ConfigDialogsTest, ListShortLastSlotRoundTrips) {
    std::vector<uint8_t> store = StoreBytes({{1, "Gate"}, {2, "Yard"}, {3, "Roof"}});
    // 60 bytes are cut from the last slot, within the 100 a reader may lack.
    store.resize(store.size() - 60);
    ASSERT_TRUE(folder_->WriteStore(store));
    // Two rounds: the second opens the zero-padded store the first saved and must give the same
    // result.
    for (int round = 0; round < 2; ++round) {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(ListNames(dialog), (std::vector<std::string>{"Gate", "Yard", "Roof"}));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, ZCFG_IDC_SAVE)));
            Click(dialog, ZCFG_IDC_SAVE);
            DialogDriver::Press(dialog, ZCFG_IDC_EXIT);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        EXPECT_EQ(RunList(), 1);
        const std::vector<uint8_t> saved = folder_->ReadStore();
        // The short slot is written out to full size.
        ASSERT_EQ(saved.size(), 3u * kStoreSlotSize);
        EXPECT_EQ(Slice(saved, 0, store.size()), store);
        for (size_t k = store.size(); k < saved.size(); ++k) ASSERT_EQ(saved[k], 0) << k;
        // The core finds the camera in the same slot.
        EXPECT_EQ(FindCameraSlotIn(folder_->Store().c_str(), 3), 2);
    }
}

// A hostile store whose highest id leaves no room above: a new camera gets
// an id in range that no camera of the list has.
TEST_F(ConfigDialogsTest, ListNewCameraIdWhenNoneIsLeftAbove) {
    // INT32_MAX leaves no id above it and 0 is taken; the new camera is expected to get 1.
    ASSERT_TRUE(folder_->WriteStore(StoreBytes({{INT32_MAX, "Gate"}, {0, "Yard"}})));
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            DialogDriver::Press(dialog, ZCFG_IDC_NEW);
            HWND picker = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(picker);
            DialogDriver::Press(picker, IDOK);
            HWND props = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(props);
            SetItemText(props, ZCFG_IDC_CAMERA_NAME, "Roof");
            PressOk(d, props);
            EXPECT_TRUE(Eventually([&] { return ListNames(dialog).size() == 3; }));
            DialogDriver::Press(dialog, ZCFG_IDC_SAVE);
            DialogDriver::Press(dialog, ZCFG_IDC_EXIT);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        EXPECT_EQ(RunList(), 1);
    }
    const std::vector<uint8_t> saved = folder_->ReadStore();
    ASSERT_EQ(saved.size(), 3u * kStoreSlotSize);
    const int want[] = {INT32_MAX, 0, 1};
    for (int i = 0; i < 3; ++i) {
        CameraRecord r{};
        ASSERT_TRUE(ReadSlotRecord(saved, i, &r));
        EXPECT_EQ(r.cameraId, want[i]) << i;
    }
}

// ---- Export ----

TEST_F(ConfigDialogsTest, ExportWritesTheChosenSlotsWhole) {
    const std::vector<uint8_t> store = StoreBytes({{1, "Gate"}, {2, "Yard"}, {3, "Roof"}});
    ASSERT_TRUE(folder_->WriteStore(store));
    const std::string target = folder_->File("export.ure");
    int result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            // The target edit opens on "C:\Config.ure", and no camera is selected.
            EXPECT_EQ(ItemText(dialog, ZCFG_IDC_EXPORT_TARGET), "C:\\Config.ure");
            EXPECT_EQ(Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_GETSELCOUNT), 0);
            SetItemText(dialog, ZCFG_IDC_EXPORT_TARGET, target.c_str());
            // Nothing chosen: text 1022, nothing written.
            DialogDriver::Press(dialog, IDOK);
            Answer(d, LibraryText(ZCFG_IDS_NONE_SELECTED), L"", IDOK);
            EXPECT_FALSE(zentri_test::FileExists(target));

            Click(dialog, ZCFG_IDC_SELECT_ALL);
            EXPECT_EQ(Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_GETSELCOUNT), 3);
            Click(dialog, ZCFG_IDC_UNSELECT_ALL);
            EXPECT_EQ(Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_GETSELCOUNT), 0);
            // The list takes several selections: LB_SETSEL with TRUE selects the entry whose index
            // is in lParam, here 2 and then 0.
            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETSEL, TRUE, 2);
            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETSEL, TRUE, 0);
            DialogDriver::Press(dialog, IDOK);
            // Caption "OK"; the dialog stays open for another export.
            Answer(d, LibraryText(ZCFG_IDS_EXPORT_OK), L"OK", IDOK);
            EXPECT_TRUE(IsWindow(dialog));

            // A target that cannot be written: text 1023 with the file and
            // why, the file as it was.
            SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
            DialogDriver::Press(dialog, IDOK);
            AnswerContaining(d, L"already exists", LibraryText(ZCFG_IDS_EXPORT_TITLE), IDYES);
            Answer(d, Failed(ZCFG_IDS_EXPORT_FAILED, target, ERROR_ACCESS_DENIED), L"", IDOK);
            SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        result = MyExport(nullptr);
    }
    // MyExport gives 0 after Cancel, even though an export was written.
    EXPECT_EQ(result, 0);
    // The file holds the chosen slots whole, in list order: slot 0, then slot 2.
    std::vector<uint8_t> want = Slice(store, 0, kStoreSlotSize);
    const std::vector<uint8_t> third = Slice(store, 2 * kStoreSlotSize, kStoreSlotSize);
    want.insert(want.end(), third.begin(), third.end());
    EXPECT_EQ(LibraryFolder::ToBytes(zentri_test::ReadWholeFile(target)), want);
    EXPECT_EQ(folder_->ReadStore(), store);
}

// The live list is never an export's target, however its path is spelled;
// an existing file is replaced only when the operator says so.
TEST_F(ConfigDialogsTest, ExportRefusesTheLiveListAndAsksBeforeReplacing) {
    const std::vector<uint8_t> store = StoreBytes({{1, "Gate"}, {2, "Yard"}, {3, "Roof"}});
    ASSERT_TRUE(folder_->WriteStore(store));
    const std::string other = folder_->File("other.ure");
    // An eight-byte file, so a refused replace can be seen to leave it.
    ASSERT_TRUE(zentri_test::WriteWholeFile(other, "previous", 8));
    // The store's path spelled with ".\" and in capitals.
    const std::string respelled = folder_->File(".\\CONFIG.URE");
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            Send(dialog, ZCFG_IDC_CAMERA_LIST, LB_SETSEL, TRUE, 1);
            // Both spellings are refused with a message naming the path as typed, and no question
            // follows.
            for (const std::string& live : {folder_->Store(), respelled}) {
                SetItemText(dialog, ZCFG_IDC_EXPORT_TARGET, live.c_str());
                DialogDriver::Press(dialog, IDOK);
                AnswerContaining(d, WideFromAnsi(live.c_str()), L"", IDOK);
                EXPECT_TRUE(d.NoWindowFor(300));
            }
            // An existing file: No keeps it, Yes replaces it.
            SetItemText(dialog, ZCFG_IDC_EXPORT_TARGET, other.c_str());
            DialogDriver::Press(dialog, IDOK);
            // No keeps the file and asks nothing more.
            AnswerContaining(d, WideFromAnsi(other.c_str()), LibraryText(ZCFG_IDS_EXPORT_TITLE), IDNO);
            EXPECT_TRUE(d.NoWindowFor(300));
            EXPECT_EQ(LibraryFolder::ToBytes(zentri_test::ReadWholeFile(other)),
                      std::vector<uint8_t>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
            // OK again asks again; Yes replaces the file with the chosen slot 1.
            DialogDriver::Press(dialog, IDOK);
            AnswerContaining(d, WideFromAnsi(other.c_str()), LibraryText(ZCFG_IDS_EXPORT_TITLE), IDYES);
            Answer(d, LibraryText(ZCFG_IDS_EXPORT_OK), L"OK", IDOK);
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        EXPECT_EQ(MyExport(nullptr), 0);
    }
    EXPECT_EQ(folder_->ReadStore(), store);
    EXPECT_EQ(LibraryFolder::ToBytes(zentri_test::ReadWholeFile(other)), Slice(store, kStoreSlotSize, kStoreSlotSize));
    // Only the store and the other file are in the folder.
    EXPECT_EQ(folder_->FileCount(), 2);
}

// An export onto a drive without room (the tests' small drive fills for
// real) over an earlier export the operator lets it replace: the earlier
// file stays byte for byte, no part is left beside it, and the message says
// which file and that the disk is full.
TEST_F(ConfigDialogsTest, ExportOnAFullDriveKeepsTheEarlierFileAndSaysWhy) {
    ASSERT_EQ(zentri_test::FullDrive::Problem(), "");
    ASSERT_TRUE(folder_->WriteStore(StoreBytes({{1, "Gate"}, {2, "Yard"}, {3, "Roof"}})));
    zentri_test::FullDrive drive;
    const std::string target = drive.File("export.ure");
    const std::vector<uint8_t> earlier = StoreBytes({{7, "Earlier"}});
    // The earlier export is written before the drive is filled, so only the replacement lacks
    // room.
    ASSERT_TRUE(zentri_test::WriteWholeFile(target, earlier.data(), earlier.size()));
    ASSERT_TRUE(drive.Fill());
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow(kWaitMs);
            ASSERT_TRUE(dialog);
            SetItemText(dialog, ZCFG_IDC_EXPORT_TARGET, target.c_str());
            Click(dialog, ZCFG_IDC_SELECT_ALL);
            DialogDriver::Press(dialog, IDOK);
            AnswerContaining(d, WideFromAnsi(target.c_str()), LibraryText(ZCFG_IDS_EXPORT_TITLE), IDYES);
            Answer(d, Failed(ZCFG_IDS_EXPORT_FAILED, target, ERROR_DISK_FULL), L"", IDOK);
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog, kWaitMs));
        });
        EXPECT_EQ(MyExport(nullptr), 0);
    }
    // Emptied first, so the checks can read the drive.
    drive.Empty();
    EXPECT_TRUE(LibraryFolder::ToBytes(zentri_test::ReadWholeFile(target)) == earlier) << "the earlier export changed";
    EXPECT_EQ(drive.folder().FileCount(), 1) << "a part stays";
}

TEST_F(ConfigDialogsTest, ExportWithoutStoreCloses) {
    int result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            // Without a store, two messages appear and then no export dialog; MyExport gives 0.
            Answer(d, LibraryText(ZCFG_IDS_NO_CONFIG), L"???", IDOK);
            Answer(d, LibraryText(ZCFG_IDS_NO_CONFIG_FOUND), L"", IDOK);
        });
        result = MyExport(nullptr);
    }
    EXPECT_EQ(result, 0);
}

}  // namespace
