// The built language libraries against what their modules ask of them:
// every resource tagged 1033, the version block, the exact sets of dialogs,
// menus, strings and pictures, the dialog templates control by control, the
// menus item by item, and the format texts' conversions.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "resources/language_reader_test.h"
#include "resources/language_tables_test.h"
#include "resources/text_format.h"

namespace langtest {
namespace {

// A language library as the modules load it: a resource image.
class Library : public ScopedModule {
public:
    explicit Library(const wchar_t* file) : ScopedModule(LoadLanguageImage(file)) {}
};

std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Integer resource ids become "#" and their decimal value, so MAKEINTRESOURCEW(6) gives L"#6", and
// string names pass through unchanged. StringIdsOf relies on this "#n" form when it reads string
// block numbers back.
std::wstring NameOf(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
    return name;
}

// Every resource in a module, nested as type, then name, then language. The ordered maps and sets
// make whole inventories and name sets comparable with EXPECT_EQ.
struct Inventory {
    std::map<std::wstring, std::map<std::wstring, std::set<WORD>>> byType;  // type -> name -> langs
};

// The innermost of three enumeration callbacks. The Inventory pointer travels as the LONG_PTR
// param through types, then names, then languages, and each callback returns TRUE so enumeration
// never stops early.
BOOL CALLBACK OnLang(HMODULE, LPCWSTR type, LPCWSTR name, WORD lang, LONG_PTR param) {
    auto* inv = reinterpret_cast<Inventory*>(param);
    inv->byType[NameOf(type)][NameOf(name)].insert(lang);
    return TRUE;
}
BOOL CALLBACK OnName(HMODULE h, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    EnumResourceLanguagesW(h, type, name, OnLang, param);
    return TRUE;
}
BOOL CALLBACK OnType(HMODULE h, LPWSTR type, LONG_PTR param) {
    EnumResourceNamesW(h, type, OnName, param);
    return TRUE;
}

// The return value of EnumResourceTypesW is ignored. A module without resources just yields an
// empty map, which EveryResourceIsTagged1033 rejects.
Inventory TakeInventory(HMODULE h) {
    Inventory inv;
    EnumResourceTypesW(h, OnType, reinterpret_cast<LONG_PTR>(&inv));
    return inv;
}

// Returns an empty set when the type is absent, so a library expected to hold none of that type
// still compares equal.
std::set<std::wstring> NamesOf(const Inventory& inv, LPCWSTR type) {
    std::set<std::wstring> out;
    auto it = inv.byType.find(NameOf(type));
    if (it == inv.byType.end()) return out;
    for (const auto& [name, langs] : it->second) out.insert(name);
    return out;
}

// A string table block holds 16 slots, and block b covers ids (b-1)*16 to (b-1)*16+15. For
// example, block "#3", slot 5 gives id 37. Empty slots are not counted as strings.
std::set<int> StringIdsOf(HMODULE h, const Inventory& inv) {
    std::set<int> ids;
    for (const std::wstring& block : NamesOf(inv, kRtString)) {
        int b = std::stoi(block.substr(1));
        std::wstring texts[16];
        std::vector<uint8_t> bytes = ResourceBytes(h, kRtString, MAKEINTRESOURCEW(b));
        EXPECT_TRUE(StringBlock(bytes, texts)) << "string block " << b;
        for (int i = 0; i < 16; ++i)
            if (!texts[i].empty()) ids.insert((b - 1) * 16 + i);
    }
    return ids;
}

// The structure of a menu in the notation of language_tables_test.h.
std::string MenuStructure(HMENU menu) {
    // Writes items separated by spaces: a popup becomes its own structure in brackets, a separator
    // becomes "-", and a command becomes its id, e.g. "100 - [200 201]". The popup test comes
    // first, so a popup is never read as a command. On a failed lookup it returns the text so far
    // plus " <error>", which makes the comparison fail visibly.
    std::string s;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof(mi);
        mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu, i, TRUE, &mi)) return s + " <error>";
        if (!s.empty()) s += ' ';
        if (mi.hSubMenu)
            s += "[" + MenuStructure(mi.hSubMenu) + "]";
        else if (mi.fType & MFT_SEPARATOR)
            s += "-";
        else
            s += std::to_string(mi.wID);
    }
    return s;
}

// Collects command ids depth first in menu order. Popups contribute only their contents, and
// separators contribute nothing.
void MenuCommands(HMENU menu, std::vector<int>* out) {
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof(mi);
        mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        GetMenuItemInfoW(menu, i, TRUE, &mi);
        if (mi.hSubMenu)
            MenuCommands(mi.hSubMenu, out);
        else if (!(mi.fType & MFT_SEPARATOR))
            out->push_back(static_cast<int>(mi.wID));
    }
}

// Each TEST_P below runs once for every LibrarySpec returned by AllLibraries().
class LanguageLibrary : public ::testing::TestWithParam<LibrarySpec> {};

TEST_P(LanguageLibrary, LoadsByFullPathAsResourceImage) {
    Library lib(GetParam().file);
    // The failure message shows the full path the library was looked for at.
    ASSERT_NE(lib.get(), nullptr) << Narrow(ProgramFolderPath(GetParam().file));
}

// Two rules apply here. Only the listed resource types may appear, and every resource must carry
// exactly the language set {1033}, so a second language copy of any resource fails.
TEST_P(LanguageLibrary, EveryResourceIsTagged1033) {
    Library lib(GetParam().file);
    ASSERT_NE(lib.get(), nullptr);
    Inventory inv = TakeInventory(lib.get());
    ASSERT_FALSE(inv.byType.empty());
    const std::set<std::wstring> allowedTypes = {
        NameOf(kRtDialog), NameOf(kRtMenu),       NameOf(kRtString), NameOf(kRtBitmap),
        NameOf(kRtIcon),   NameOf(kRtGroupIcon), NameOf(kRtVersion)};
    for (const auto& [type, names] : inv.byType) {
        EXPECT_TRUE(allowedTypes.count(type)) << "unexpected resource type " << Narrow(type);
        for (const auto& [name, langs] : names)
            EXPECT_EQ(langs, std::set<WORD>{kLang1033}) << Narrow(type) << "/" << Narrow(name);
    }
}

TEST_P(LanguageLibrary, CarriesVersion3_0_0_97) {
    Library lib(GetParam().file);
    std::vector<uint8_t> v = ResourceBytes(lib.get(), kRtVersion, MAKEINTRESOURCEW(1));
    ASSERT_GE(v.size(), sizeof(VS_FIXEDFILEINFO));
    const VS_FIXEDFILEINFO* info = nullptr;
    // Scans 4-byte-aligned offsets for the VS_FIXEDFILEINFO signature 0xFEEF04BD. It stops at the
    // last offset where a whole structure still fits.
    for (size_t off = 0; off + sizeof(VS_FIXEDFILEINFO) <= v.size(); off += 4) {
        DWORD sig;
        std::memcpy(&sig, &v[off], 4);
        if (sig == 0xFEEF04BD) {
            info = reinterpret_cast<const VS_FIXEDFILEINFO*>(&v[off]);
            break;
        }
    }
    ASSERT_NE(info, nullptr);
    // MS 0x00030000 means major 3, minor 0. LS 97 means build 0, private part 97.
    EXPECT_EQ(info->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(info->dwFileVersionLS, 97u);
    EXPECT_EQ(info->dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(info->dwProductVersionLS, 97u);
}

TEST_P(LanguageLibrary, HoldsExactlyItsDialogsMenusAndPictures) {
    const LibrarySpec& spec = GetParam();
    Library lib(spec.file);
    ASSERT_NE(lib.get(), nullptr);
    Inventory inv = TakeInventory(lib.get());
    std::set<std::wstring> dialogs, menus, bitmaps, icons;
    // Dialog and menu names from the spec are upper-cased before comparison, while bitmap and icon
    // names must already be listed as stored. Icons are checked by group icon name, because the
    // single icon images carry numeric ids.
    for (const auto& d : spec.dialogs) dialogs.insert(Upper(Widen(d.name)));
    for (const auto& m : spec.menus) menus.insert(Upper(Widen(m.name)));
    for (const char* b : spec.bitmaps) bitmaps.insert(Widen(b));
    for (const char* i : spec.icons) icons.insert(Widen(i));
    // Names are stored upper case, which is how the resource functions
    // match them whatever case a module writes.
    EXPECT_EQ(NamesOf(inv, kRtDialog), dialogs);
    EXPECT_EQ(NamesOf(inv, kRtMenu), menus);
    EXPECT_EQ(NamesOf(inv, kRtBitmap), bitmaps);
    EXPECT_EQ(NamesOf(inv, kRtGroupIcon), icons);
    // Looks up each resource again by the spec's own spelling, so a mixed-case name must still
    // resolve.
    for (const auto& d : spec.dialogs)
        EXPECT_NE(FindResourceW(lib.get(), Widen(d.name).c_str(), kRtDialog), nullptr) << d.name;
    for (const auto& m : spec.menus)
        EXPECT_NE(FindResourceW(lib.get(), Widen(m.name).c_str(), kRtMenu), nullptr) << m.name;
}

TEST_P(LanguageLibrary, HoldsExactlyItsStrings) {
    const LibrarySpec& spec = GetParam();
    Library lib(spec.file);
    ASSERT_NE(lib.get(), nullptr);
    std::set<int> want;
    // A spec listing the same id twice fails here, before the set comparison could hide the
    // duplicate.
    for (const auto& s : spec.strings) EXPECT_TRUE(want.insert(s.id).second) << "twice: " << s.id;
    EXPECT_EQ(StringIdsOf(lib.get(), TakeInventory(lib.get())), want);
    for (const auto& s : spec.strings) {
        std::wstring text;
        ASSERT_TRUE(StringText(lib.get(), s.id, &text)) << s.id;
        // mustContain is optional. When set, the loaded text must contain it as a substring.
        if (s.mustContain) {
            EXPECT_NE(text.find(s.mustContain), std::wstring::npos) << s.id << ": " << Narrow(text);
        }
    }
}

TEST_P(LanguageLibrary, FormatTextsHaveExactlyTheirCallersConversions) {
    const LibrarySpec& spec = GetParam();
    Library lib(spec.file);
    ASSERT_NE(lib.get(), nullptr);
    for (const auto& s : spec.strings) {
        std::wstring text;
        ASSERT_TRUE(StringText(lib.get(), s.id, &text)) << s.id;
        std::string got;
        // FormatConversions writes the text's conversions into got, and the result must equal
        // exactly what the spec says the caller passes.
        EXPECT_TRUE(zentri::FormatConversions(text.c_str(), &got)) << s.id;
        EXPECT_EQ(got, s.conversions) << "string " << s.id << ": " << Narrow(text);
    }
}

TEST_P(LanguageLibrary, MenusHaveTheirItemsInOrder) {
    const LibrarySpec& spec = GetParam();
    Library lib(spec.file);
    ASSERT_NE(lib.get(), nullptr);
    for (const auto& m : spec.menus) {
        // Modules pass the name in whatever case they like.
        std::wstring name = Widen(m.name);
        HMENU menu = LoadMenuW(lib.get(), name.c_str());
        ASSERT_NE(menu, nullptr) << m.name;
        EXPECT_EQ(MenuStructure(menu), m.structure) << m.name;
        DestroyMenu(menu);
    }
}

TEST_P(LanguageLibrary, MenuCommandsHaveTheirTexts) {
    const LibrarySpec& spec = GetParam();
    Library lib(spec.file);
    ASSERT_NE(lib.get(), nullptr);
    std::set<int> exempt(spec.menuCommandsWithoutText.begin(), spec.menuCommandsWithoutText.end());
    std::set<int> used;
    for (const auto& m : spec.menus) {
        // The rule checked here: every command id in every menu must have a string with that same
        // id, unless the id is exempt.
        HMENU menu = LoadMenuW(lib.get(), Widen(m.name).c_str());
        ASSERT_NE(menu, nullptr);
        std::vector<int> ids;
        MenuCommands(menu, &ids);
        DestroyMenu(menu);
        for (int id : ids) {
            used.insert(id);
            std::wstring text;
            if (!exempt.count(id)) {
                EXPECT_TRUE(StringText(lib.get(), id, &text)) << m.name << " command " << id;
            }
        }
    }
    // The exemptions are menu commands, not a way around the rule.
    for (int id : exempt) EXPECT_TRUE(used.count(id)) << "exempt but in no menu: " << id;
}

TEST_P(LanguageLibrary, DialogTemplatesMatchTheirModules) {
    const LibrarySpec& spec = GetParam();
    Library lib(spec.file);
    ASSERT_NE(lib.get(), nullptr);
    for (const DialogSpec& d : spec.dialogs) {
        SCOPED_TRACE(d.name);
        DialogTemplate t =
            ParseDialogTemplate(ResourceBytes(lib.get(), kRtDialog, Upper(Widen(d.name)).c_str()));
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.cx, d.cx);
        EXPECT_EQ(t.cy, d.cy);
        EXPECT_EQ(t.pointSize, d.pointSize);
        EXPECT_EQ(t.face, Widen(d.face));
        EXPECT_EQ((t.style & WS_CAPTION) == WS_CAPTION, d.caption);
        EXPECT_EQ((t.style & WS_SYSMENU) != 0, d.sysMenu);
        // Every dialog must be a popup with a modal frame, whatever its other styles.
        EXPECT_TRUE(t.style & WS_POPUP);
        EXPECT_TRUE(t.style & DS_MODALFRAME);
        EXPECT_EQ(t.menu, d.menu ? Widen(d.menu) : L"");
        if (d.caption) {
            EXPECT_FALSE(t.caption.empty());
        }
        if (d.exactCaption) {
            EXPECT_EQ(t.caption, d.exactCaption);
        }
        std::vector<std::pair<int, std::string>> got, want;
        // Controls are compared as sorted (id, kind) pairs, so template order does not matter but
        // counts and duplicates do.
        for (const TemplateItem& item : t.items)
            got.push_back({item.id, ControlKind(item.cls, item.style, item.text)});
        for (const ControlSpec& c : d.controls) want.push_back({c.id, c.kind});
        EXPECT_EQ(SortedKinds(got), SortedKinds(want));
        for (const TextSpec& text : d.initialTexts) {
            // Only the first item with the id is checked.
            auto it = std::find_if(t.items.begin(), t.items.end(),
                                   [&](const TemplateItem& i) { return i.id == text.id; });
            ASSERT_NE(it, t.items.end()) << text.id;
            EXPECT_EQ(it->text, text.text) << text.id;
        }
        for (const TextSpec& align : d.alignment) {
            auto it = std::find_if(t.items.begin(), t.items.end(),
                                   [&](const TemplateItem& i) { return i.id == align.id; });
            ASSERT_NE(it, t.items.end()) << align.id;
            // Any alignment text other than "right" expects SS_CENTER. The style is masked with
            // SS_TYPEMASK because the static control type lives in those low bits alongside other
            // flags.
            DWORD want_type = std::wstring(align.text) == L"right" ? SS_RIGHT : SS_CENTER;
            EXPECT_EQ(it->style & SS_TYPEMASK, want_type) << align.id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, LanguageLibrary, ::testing::ValuesIn(AllLibraries()),
                         [](const ::testing::TestParamInfo<LibrarySpec>& info) {
                             // Test names may hold only letters, digits and '_', so
                             // "Zentri360_003906.r" becomes "Zentri360_003906_r". Any '?' produced
                             // by Narrow is replaced as well.
                             std::string n = Narrow(info.param.file);
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(LanguageLibraries, MixedCaseNamesFindUpperCaseTemplates) {
    Library lib(L"Zentri360_003906.r");
    ASSERT_NE(lib.get(), nullptr);
    EXPECT_NE(FindResourceW(lib.get(), L"hOrz3", kRtDialog), nullptr);
    EXPECT_NE(FindResourceA(lib.get(), "hOrz3", RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceW(lib.get(), L"horz21", kRtDialog), nullptr);
    EXPECT_NE(FindResourceW(lib.get(), L"ViewBox", kRtMenu), nullptr);
    // A name with no template must not match, which shows the lookups above are not matching
    // loosely.
    EXPECT_EQ(FindResourceW(lib.get(), L"hOrz4", kRtDialog), nullptr);
}

TEST(LanguageLibraries, TextsAreFoundWhateverTheUserLanguage) {
    // The libraries hold texts of any language under the tag 1033, so a
    // plain lookup must find them on a system set up for another language.
    Library lib(L"Zentri360_003906.r");
    ASSERT_NE(lib.get(), nullptr);
    LANGID before = GetThreadUILanguage();
    SetThreadUILanguage(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    wchar_t text[300] = {};
    // Both lookups are captured before the thread language is restored, and checked only
    // afterwards, so no failure can leave the thread in Japanese.
    int n = LoadStringW(lib.get(), 2668, text, 300);
    HRSRC dlg = FindResourceW(lib.get(), L"Source", kRtDialog);
    SetThreadUILanguage(before);
    EXPECT_GT(n, 0);
    EXPECT_NE(std::wstring(text).find(L"360\u00B0"), std::wstring::npos);
    EXPECT_NE(dlg, nullptr);
}

TEST(LanguageLibraries, ConfigurationLibraryLacksTheTextItAsksFor2200) {
    // The camera list asks for 2200 and shows what it gets: nothing.
    Library lib(L"ZentriConfigure_003906.r");
    ASSERT_NE(lib.get(), nullptr);
    // Pre-filled with "x" so the buffer is not empty before the call. Only the returned length of
    // 0 is checked.
    wchar_t text[300] = L"x";
    EXPECT_EQ(LoadStringW(lib.get(), 2200, text, 300), 0);
}

}  // namespace
}  // namespace langtest
