// Every dialog of every language library, created (hidden) in a process in
// which the image library has registered its controls, as the modules
// create them: the controls that come up, their ids and classes, and the
// pictures the library supplies.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "imagelib/controls.h"
#include "resources/language_reader_test.h"
#include "resources/language_tables_test.h"

namespace langtest {
namespace {

// The controls' classes come from the image library, loaded once for the
// whole program, as a module that links it would.
class ImageLibrary : public ::testing::Environment {
public:
    void SetUp() override { module_ = LoadLibraryW(ProgramFolderPath(L"QvDib7.dll").c_str()); }
    static HMODULE module() { return module_; }

private:
    static inline HMODULE module_ = nullptr;
};
const auto* const kImageLibrary = ::testing::AddGlobalTestEnvironment(new ImageLibrary);

INT_PTR CALLBACK QuietDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

std::string StripName(const std::string& kind) {
    size_t colon = kind.find(':');
    return colon == std::string::npos ? kind : kind.substr(0, colon + 1);
}

struct Created {
    HWND dialog = nullptr;
    std::vector<HWND> children;
};

Created CreateHidden(HMODULE lib, const DialogSpec& d) {
    Created c;
    std::vector<uint8_t> bytes = ResourceBytes(lib, kRtDialog, Upper(Widen(d.name)).c_str());
    if (bytes.size() < 16) return c;
    // The style of a DLGTEMPLATEEX sits at offset 12: create it hidden.
    DWORD style;
    std::memcpy(&style, &bytes[12], 4);
    style &= ~static_cast<DWORD>(WS_VISIBLE);
    std::memcpy(&bytes[12], &style, 4);
    c.dialog = CreateDialogIndirectParamW(lib, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                          nullptr, QuietDialogProc, 0);
    for (HWND w = c.dialog ? GetWindow(c.dialog, GW_CHILD) : nullptr; w;
         w = GetWindow(w, GW_HWNDNEXT))
        c.children.push_back(w);
    return c;
}

class LanguageDialogs : public ::testing::TestWithParam<LibrarySpec> {};

TEST_P(LanguageDialogs, CreateHiddenWithTheirControls) {
    ASSERT_NE(ImageLibrary::module(), nullptr) << "QvDib7.dll beside the test";
    const LibrarySpec& spec = GetParam();
    HMODULE lib = LoadLanguageImage(spec.file);
    ASSERT_NE(lib, nullptr);
    for (const DialogSpec& d : spec.dialogs) {
        SCOPED_TRACE(d.name);
        Created c = CreateHidden(lib, d);
        ASSERT_NE(c.dialog, nullptr) << "error " << GetLastError();
        EXPECT_FALSE(IsWindowVisible(c.dialog));
        EXPECT_EQ(GetMenu(c.dialog) != nullptr, d.menu != nullptr);

        std::vector<std::pair<int, std::string>> got, want;
        int icons = 0, iconsShown = 0, bitmaps = 0, bitmapsShown = 0;
        for (HWND w : c.children) {
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
            int id = GetDlgCtrlID(w);
            if (id == 0xFFFF) id = -1;
            std::string kind = ControlKind(Upper(cls), style, L"");
            got.push_back({id, kind});
            if (kind.rfind("icon:", 0) == 0) {
                ++icons;
                iconsShown += SendMessageW(w, STM_GETIMAGE, IMAGE_ICON, 0) != 0;
            }
            if (kind.rfind("bitmap:", 0) == 0) {
                ++bitmaps;
                bitmapsShown += SendMessageW(w, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
            }
            // The controls are the image library's, alive in the dialog.
            if (kind == "spin") {
                EXPECT_EQ(SendMessageW(w, WM_SPIN_SETWRAP, 1, 0), 1) << id;
            }
            if (kind == "progress") {
                EXPECT_EQ(SendMessageW(w, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
            }
        }
        int wantIconsShown = 0, wantBitmaps = 0;
        for (const ControlSpec& s : d.controls) {
            want.push_back({s.id, StripName(s.kind)});
            std::string kind = s.kind;
            // A static naming a picture the library lacks stays empty.
            if (kind.rfind("icon:", 0) == 0 && kind != "icon:ROOT") ++wantIconsShown;
            if (kind.rfind("bitmap:", 0) == 0) ++wantBitmaps;
        }
        EXPECT_EQ(SortedKinds(got), SortedKinds(want));
        EXPECT_EQ(iconsShown, wantIconsShown) << icons << " icon statics";
        EXPECT_EQ(bitmaps, wantBitmaps);
        EXPECT_EQ(bitmapsShown, wantBitmaps);
        DestroyWindow(c.dialog);
    }
    FreeLibrary(lib);
}

INSTANTIATE_TEST_SUITE_P(All, LanguageDialogs, ::testing::ValuesIn(AllLibraries()),
                         [](const ::testing::TestParamInfo<LibrarySpec>& info) {
                             std::string n;
                             for (const wchar_t* p = info.param.file; *p; ++p)
                                 n += iswalnum(*p) ? static_cast<char>(*p) : '_';
                             return n;
                         });

TEST(LanguageDialogs, ModulesFindDialogsByNameInAnyCase) {
    ASSERT_NE(ImageLibrary::module(), nullptr);
    HMODULE lib = LoadLanguageImage(L"Zentri360_003906.r");
    ASSERT_NE(lib, nullptr);
    // The way the core opens its correction dialog (modeless and visible).
    HWND dialog = CreateDialogParamW(lib, L"hOrz3", nullptr, QuietDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(GetDlgItem(dialog, 3100), nullptr);
    DestroyWindow(dialog);
    FreeLibrary(lib);
}

}  // namespace
}  // namespace langtest
