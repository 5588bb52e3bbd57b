// A dialog made from a template, after its procedure set its texts: a label
// whose text runs past it grows into the free room beside it, never over
// the control next to it; a dialog off the work area comes back onto it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/view/fitted_dialogs.h"
#include "tests/support/on_screen.h"

namespace {

constexpr int kRoomy = 101, kCramped = 102, kNeighbour = 103;
const wchar_t kLongText[] = L"A label whose text is much longer than its place";

// A DLGTEMPLATEEX, each part on its 32-bit boundary as the dialog manager
// wants it.
class Template {
public:
    Template(int cx, int cy, int items) {
        Word(1);
        Word(0xFFFF);
        Dword(0);
        Dword(0);
        Dword(WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME);
        Word(static_cast<WORD>(items));
        for (int v : {0, 0, cx, cy}) Word(static_cast<WORD>(v));
        Word(0);
        Word(0);
        Text(L"Labels");
        Word(8);
        Word(FW_NORMAL);
        bytes_.push_back(0);
        bytes_.push_back(DEFAULT_CHARSET);
        Text(L"MS Shell Dlg");
    }
    void Item(WORD atom, DWORD style, int x, int y, int cx, int cy, int id, const wchar_t* text) {
        while (bytes_.size() % 4) bytes_.push_back(0);
        Dword(0);
        Dword(0);
        Dword(WS_CHILD | WS_VISIBLE | style);
        for (int v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
        Dword(static_cast<DWORD>(id));
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_()); }

private:
    const void* words_() const {
        aligned_.assign((bytes_.size() + 3) / 4, 0);
        std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
        return aligned_.data();
    }
    void Word(WORD v) {
        bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Dword(DWORD v) {
        Word(static_cast<WORD>(v & 0xFFFF));
        Word(static_cast<WORD>(v >> 16));
    }
    void Text(const wchar_t* t) {
        for (; *t; ++t) Word(static_cast<WORD>(*t));
        Word(0);
    }
    std::vector<uint8_t> bytes_;
    mutable std::vector<uint32_t> aligned_;
};

// The procedure sets the labels' texts, as the product's procedures do.
INT_PTR CALLBACK SetTexts(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    SetDlgItemTextW(dialog, kRoomy, kLongText);
    SetDlgItemTextW(dialog, kCramped, kLongText);
    return TRUE;
}

RECT RectIn(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int TextWidth(HWND label) {
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, kLongText, static_cast<int>(wcslen(kLongText)), &size);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return size.cx;
}

TEST(FittedDialogTest, LabelsGrowIntoTheirFreeRoomAndTheDialogStaysOnTheWorkArea) {
    Template t(260, 60, 3);
    t.Item(0x0082, SS_LEFT, 7, 7, 30, 8, kRoomy, L"");
    t.Item(0x0082, SS_LEFT, 7, 27, 30, 8, kCramped, L"");
    t.Item(0x0081, ES_AUTOHSCROLL | WS_BORDER, 60, 25, 100, 12, kNeighbour, L"");
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.get(), nullptr, SetTexts, 0);
    ASSERT_TRUE(dialog);
    FitLabelsToText(dialog);
    const RECT roomy = RectIn(dialog, kRoomy), cramped = RectIn(dialog, kCramped);
    const RECT neighbour = RectIn(dialog, kNeighbour);
    EXPECT_GE(roomy.right - roomy.left, TextWidth(GetDlgItem(dialog, kRoomy))) << "the label with room shows its text";
    EXPECT_LE(cramped.right, neighbour.left) << "the label grew over the control beside it";
    EXPECT_GT(cramped.right - cramped.left, MulDiv(30, LOWORD(GetDialogBaseUnits()), 4) / 2);

    // Put off the work area, it comes back whole.
    SetWindowPos(dialog, nullptr, -400, -300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    KeepOnWorkArea(dialog);
    RECT r{};
    GetWindowRect(dialog, &r);
    EXPECT_TRUE(zentri_test::Within(r, zentri_test::WorkArea()));
    DestroyWindow(dialog);
}

}  // namespace
