// The system dialogs behind Qv_Varo4's font and file helpers, opened on
// the display and answered from a second thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commonlib/qv_varo4.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/temp_folder.h"

using zentri_test::DialogDriver;

namespace {

// Callback for EnumFontFamiliesExA. Out carries the vector passed as LPARAM. Only TrueType faces
// whose name does not start with '@' are kept, and returning 1 lets the enumeration go on.
int CALLBACK CollectFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM out) {
    if ((type & TRUETYPE_FONTTYPE) && font->lfFaceName[0] != '@')
        reinterpret_cast<std::vector<std::string>*>(out)->push_back(font->lfFaceName);
    return 1;
}

// The scalable faces of the screen, sorted.
std::vector<std::string> ScalableFaces() {
    std::vector<std::string> faces;
    HDC dc = GetDC(nullptr);
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    // With DEFAULT_CHARSET and an empty face name, a face is reported once for each character set
    // it supports, so the list is sorted and deduplicated below.
    EnumFontFamiliesExA(dc, &all, CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, dc);
    std::sort(faces.begin(), faces.end());
    // std::unique drops only adjacent repeats, so it relies on the sort before it.
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

TEST(GetSelectFont, FontDialogOpensFromTheGivenFontAndOkGivesANewFont) {
    // A face the dialog lists (it falls back to its first for a missing one):
    // the last, so that a dialog ignoring the given font shows.
    std::vector<std::string> faces = ScalableFaces();
    ASSERT_FALSE(faces.empty());
    // Bold and italic at 20 pixels of character height, so the weight and italic checks below
    // compare values other than the defaults.
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, TRUE, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, faces.back().c_str());
    HFONT chosen = nullptr;
    std::wstring caption;
    {
        // The lambda answers the dialog from the driver's thread while GetSelectFont waits in the
        // modal dialog on this one. The braces end the driver's lifetime before the results are
        // read.
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_NE(dialog, nullptr);
            caption = DialogDriver::Caption(dialog);
            DialogDriver::Press(dialog, IDOK);
            ASSERT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        chosen = GetSelectFont(nullptr, font);
    }
    EXPECT_FALSE(caption.empty());
    ASSERT_NE(chosen, nullptr);
    // A fresh handle is expected even when nothing changed, since OK builds a new font from the
    // dialog's LOGFONT.
    EXPECT_NE(chosen, font);
    LOGFONTA given{}, got{};
    GetObjectA(font, sizeof given, &given);
    GetObjectA(chosen, sizeof got, &got);
    EXPECT_STREQ(got.lfFaceName, given.lfFaceName);
    EXPECT_EQ(got.lfItalic, given.lfItalic);
    EXPECT_EQ(got.lfWeight, given.lfWeight);
    DeleteObject(chosen);
    DeleteObject(font);

    // Preset to a non-null value, so a null afterwards shows that the call wrote it.
    HFONT cancelled = reinterpret_cast<HFONT>(1);
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_NE(dialog, nullptr);
            DialogDriver::Press(dialog, IDCANCEL);
        });
        // A null font makes GetSelectFont start from the stock system font.
        cancelled = GetSelectFont(nullptr, nullptr);  // from the system font
    }
    EXPECT_EQ(cancelled, nullptr);
}

TEST(FileDialogs, OpenReturnsThePathChosenAndCancelGivesNull) {
    zentri_test::TempFolder temp;
    const std::string file = temp.File("picture.bmp");
    ASSERT_TRUE(zentri_test::WriteWholeFile(file, "BM", 2));
    LPSTR chosen = nullptr;
    std::wstring caption;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_NE(dialog, nullptr);
            caption = DialogDriver::Caption(dialog);
            HWND box = DialogDriver::FileNameBox(dialog);
            ASSERT_NE(box, nullptr);
            // Typing the full path into the file name box and pressing OK picks the file without
            // browsing.
            DialogDriver::Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
            DialogDriver::Press(dialog, IDOK);
        });
        // The filter is pairs of description and pattern separated by nulls. The literal's own
        // terminator supplies the closing double null.
        chosen = MyGetOpenFile(nullptr, "Bitmap\0*.bmp\0", "Pick a picture");
    }
    EXPECT_EQ(caption, L"Pick a picture");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(lstrcmpiA(chosen, file.c_str()), 0) << chosen;
    // The path comes back in the same buffer that GetMarquelDIR returns, not in a new allocation.
    EXPECT_EQ(chosen, GetMarquelDIR()) << "one shared buffer";

    LPSTR name = reinterpret_cast<LPSTR>(1);
    LPSTR saved = reinterpret_cast<LPSTR>(1);
    {
        DialogDriver driver([&](DialogDriver& d) {
            // Two dialogs open one after the other, from GetDIBName and then MyGetSaveFileEx, and
            // this one thread cancels both.
            for (int i = 0; i < 2; ++i) {
                HWND dialog = d.WaitForWindow();
                ASSERT_NE(dialog, nullptr);
                DialogDriver::Press(dialog, IDCANCEL);
                ASSERT_TRUE(DialogDriver::WaitClosed(dialog));
            }
        });
        name = GetDIBName(nullptr);
        saved = MyGetSaveFileEx(nullptr, "All\0*.*\0", ".", nullptr);
    }
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(saved, nullptr);
}

}  // namespace
