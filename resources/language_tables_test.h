// What each language library must hold, written down from the modules that
// use it: dialogs with their controls, menus by command id, string ids with
// the conversions their callers pass, pictures. The ids are typed here on
// purpose (not taken from the id headers), so a wrong id in a header or a
// script shows up.
//
// Control kinds: "push", "defpush", "check", "radio", "group", "label",
// "preview", "icon:NAME", "bitmap:NAME", "spin", "progress", "droplist",
// "edit ..." (password, readonly, upper), "list ..." (sort, multi, extended,
// ownerfixed, strings, nointegral); any kind may end in " hidden" or
// " disabled". Every list box notifies its parent.
#ifndef ZENTRI_RESOURCES_LANGUAGE_TABLES_TEST_H
#define ZENTRI_RESOURCES_LANGUAGE_TABLES_TEST_H

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace langtest {

// `kind` uses the strings that ControlKind in language_reader_test.h builds. For example, {1306,
// "edit readonly upper"} is what that function returns for a visible, enabled EDIT with
// ES_READONLY and ES_UPPERCASE and without ES_PASSWORD.
struct ControlSpec {
    // A template item id of 0xFFFFFFFF reads back as -1 through ParseDialogTemplate's cast to int.
    int id;  // -1 for labels, groups and pictures without id
    const char* kind;
};

// Pairs a control id with literal text. DialogSpec uses it both for texts and for the alignment
// words.
struct TextSpec {
    int id;
    const wchar_t* text;
};

// The fields line up with DialogTemplate: cx and cy with its size, pointSize and face with the
// font block read only under DS_SETFONT or DS_SHELLFONT, and menu with its menu name. The two
// flags are set per dialog; "Stop" has neither a caption nor a system menu, and "ExportCamera" has
// a caption only.
struct DialogSpec {
    const char* name;  // as the module asks for it
    int cx, cy;        // dialog units
    int pointSize;
    const char* face;
    bool caption;
    bool sysMenu;
    const char* menu;            // nullptr: none
    const wchar_t* exactCaption;  // nullptr: any text in the library's language
    std::vector<ControlSpec> controls;
    std::vector<TextSpec> initialTexts;  // texts the module relies on at creation
    std::vector<TextSpec> alignment;     // L"right" or L"centre" for given statics
};

// For example, "[1603 936 - 909] 1006" is one popup holding 1603, 936, a separator and 909,
// followed by command 1006 at the top level. A bracket inside a bracket nests a popup.
struct MenuSpec {
    const char* name;
    // "[...]" a popup, "-" a separator, a number a command.
    const char* structure;
};

// `conversions` holds one letter per argument, space separated, in call order; "s s s s" for 2052
// means four arguments. mustContain, when set, is a literal that must occur somewhere in the text.
struct StringSpec {
    int id;
    const char* conversions;         // what the caller passes; "" none
    const wchar_t* mustContain;      // nullptr: only non-empty
};

// In both libraries that set menuCommandsWithoutText, each id listed occurs in that library's
// menus and none occurs in its strings.
struct LibrarySpec {
    const wchar_t* file;
    std::vector<DialogSpec> dialogs;
    std::vector<MenuSpec> menus;
    std::vector<StringSpec> strings;  // every string of the library, no more
    std::vector<const char*> bitmaps;
    std::vector<const char*> icons;
    std::vector<int> menuCommandsWithoutText;  // menu items the module names by the menu alone
};

// Keeps test names and failure messages short.
inline void PrintTo(const LibrarySpec& spec, std::ostream* os) {
    // gtest prints a LibrarySpec parameter through this function. Each wchar_t is cut to a char,
    // which leaves the ASCII file names of AllLibraries unchanged.
    for (const wchar_t* p = spec.file; *p; ++p) *os << static_cast<char>(*p);
}

// Inclusive at both ends: Range(913, 918) gives six specs, 913 to 918, each with no conversions
// and only a non-empty text required. When first is greater than last, the result is empty.
inline std::vector<StringSpec> Range(int first, int last) {
    std::vector<StringSpec> v;
    for (int id = first; id <= last; ++id) v.push_back({id, "", nullptr});
    return v;
}

// Concatenates the parts in the order given and keeps duplicates, so the result follows the parts
// rather than the ids; the core list places 932 to 934 after 938.
inline std::vector<StringSpec> Join(std::initializer_list<std::vector<StringSpec>> parts) {
    std::vector<StringSpec> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// A macro so that adjacent-literal concatenation can splice it inside a menu string, as in "["
// LT_SNAP_MODES "]". It is the ViewBox list of the same ids without 2658 and without the trailing
// "- 2660".
#define LT_SNAP_MODES \
    "2657 2659 931 2662 2661 2671 2672 2673 2656 2668 - 2670 2665 2655 2666 2669 2667 2664"

// The parameter rows shared by the two wide-angle correction dialogs.
inline std::vector<ControlSpec> WideRows() {
    // Its five bitmap entries, DOV, VERT, HORZ, OFFSET and DISTANCE, are exactly the names
    // CoreLibrary puts in lib.bitmaps. The list is returned by value, so each caller can extend
    // its own copy.
    return {{1425, "label"}, {1228, "spin"}, {1229, "label"}, {1426, "label"}, {1230, "spin"},
            {1231, "label"}, {1427, "label"}, {1232, "spin"}, {1233, "label"}, {1428, "label"},
            {1234, "spin"}, {1235, "label"}, {1429, "label"}, {1236, "spin"}, {1237, "label"},
            {1423, "label"}, {1224, "spin"}, {1225, "label"}, {-1, "bitmap:DOV"},
            {-1, "bitmap:VERT"}, {-1, "bitmap:HORZ"}, {-1, "bitmap:OFFSET"},
            {-1, "bitmap:DISTANCE"}, {1, "push"}, {2, "push"}, {111, "push"}, {-1, "group"},
            {-1, "group"}, {362, "preview"}, {865, "check"}, {858, "radio"}, {859, "radio"},
            {2664, "radio"}, {2665, "radio"}, {2670, "radio"}, {1401, "check"}, {1402, "check"}};
}

// Each id is the label right after a spin in WideRows: 1229 after 1228, 1231 after 1230, 1233
// after 1232, 1235 after 1234, 1237 after 1236 and 1225 after 1224.
inline std::vector<TextSpec> WideInitialTexts() {
    return {{1229, L"180"}, {1231, L"120"}, {1233, L"120"},
            {1235, L"0"},   {1237, L"0"},   {1225, L"0"}};
}

// Both lists are taken by value and b is appended after a, so WideRows itself is never changed.
// hOrz2 is WideRows plus two groups and eleven radios.
inline std::vector<ControlSpec> With(std::vector<ControlSpec> a, std::vector<ControlSpec> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The file name is a parameter because AllLibraries builds this one spec for both
// Zentri360_003906.r and Zentri360Web_003906.r.
inline LibrarySpec CoreLibrary(const wchar_t* file) {
    LibrarySpec lib;
    lib.file = file;
    const char* shell = "MS Shell Dlg";
    // Names are written as the module asks for them, case included ("hOrz", "hOrz2"). "DVRFile"
    // and "Playback" name the menu "DVRLIST", which lib.menus spells "DVRList"; Windows matches
    // resource names without regard to case, so both refer to one menu.
    lib.dialogs = {
        {"Source", 172, 124, 8, shell, true, true, nullptr, nullptr,
         {{-1, "group"}, {103, "list sort"}, {1, "push"}, {2, "push"}}, {}, {}},
        {"Cruise", 157, 61, 8, shell, true, true, nullptr, nullptr,
         {{-1, "label"}, {1220, "spin"}, {1221, "label"}, {-1, "group"}, {1, "push"}, {2, "push"}},
         {}, {}},
        {"ExportCamera", 172, 105, 8, shell, true, false, nullptr, nullptr,
         {{-1, "group"}, {103, "list multi"}}, {}, {}},
        {"hOrz", 300, 297, 8, shell, true, true, nullptr, nullptr,
         {{1, "push"}, {111, "push"}, {2, "push"}, {-1, "group"}, {1422, "label"}, {1220, "spin"},
          {1221, "label"}, {1421, "label"}, {1222, "spin"}, {1223, "label"}, {-1, "group"},
          {362, "preview"}, {-1, "label"}, {1224, "spin"}, {1225, "label"}, {1401, "check"},
          {1402, "check"}, {2657, "radio"}, {2668, "radio"}, {2662, "radio"}},
         {}, {}},
        {"hOrz2", 396, 276, 8, shell, true, true, nullptr, nullptr,
         With(WideRows(), {{-1, "group"}, {-1, "group"}, {801, "radio"}, {802, "radio"},
                           {803, "radio"}, {804, "radio"}, {805, "radio"}, {806, "radio"},
                           {807, "radio"}, {852, "radio"}, {853, "radio"}, {854, "radio"},
                           {855, "radio"}}),
         WideInitialTexts(), {}},
        {"hOrz21", 401, 208, 8, shell, true, true, nullptr, nullptr, WideRows(),
         WideInitialTexts(), {}},
        {"hOrz3", 301, 324, 8, shell, true, true, nullptr, nullptr,
         {{1, "push"}, {2, "push"}, {111, "push"}, {-1, "group"}, {1422, "label"}, {1220, "spin"},
          {1221, "label"}, {-1, "group"}, {362, "preview"}, {-1, "label"}, {1224, "spin"},
          {1225, "label"}, {1401, "check"}, {1402, "check"}, {2657, "radio"}, {2668, "radio"},
          {2662, "radio"}, {3108, "check"}, {-1, "group"}, {1436, "label"}, {3100, "spin"},
          {3104, "label"}, {1437, "label"}, {3101, "spin"}, {3105, "label"}, {1438, "label"},
          {3102, "spin"}, {3106, "label"}, {-1, "label"}, {1421, "label"}, {1222, "spin"},
          {1223, "label"}},
         {}, {}},
        {"DVRFile", 195, 218, 8, shell, true, true, "DVRLIST", nullptr,
         {{100, "list multi extended"}}, {}, {}},
        {"Playback", 333, 205, 8, shell, true, true, "DVRLIST", nullptr,
         {{-1, "group"}, {-1, "label"}, {1306, "edit readonly upper"}, {1307, "push"},
          {1304, "list sort multi extended"}, {1310, "list sort extended hidden"}, {2, "push"}},
         {}, {}},
        {"DVR", 187, 129, 8, shell, true, true, nullptr, nullptr,
         {{-1, "group"}, {1801, "radio"}, {1803, "radio"}, {1, "push"}, {2, "push"},
          {1804, "push"}, {1806, "check"}, {1805, "check"}, {-1, "group"}, {363, "check"}},
         {}, {}},
        {"Advance", 256, 143, 8, shell, true, true, nullptr, nullptr,
         {{-1, "group"}, {1, "push"}, {2, "push"}, {1850, "radio"}, {1851, "radio"},
          {1852, "push"}, {1853, "edit"}, {1854, "label"}, {1855, "label"}, {1856, "push"},
          {1857, "check"}},
         {}, {}},
        {"Backup", 333, 231, 8, shell, true, true, nullptr, nullptr,
         {{-1, "group"}, {1304, "list sort extended"}, {1310, "list sort extended hidden"},
          {-1, "label"}, {1306, "edit readonly upper"}, {1307, "push"},
          {1305, "list sort multi extended"}, {1303, "push"}, {1, "push"}, {930, "push"},
          {2, "push"}, {1302, "label"}, {1300, "progress"}, {1301, "label"}, {1308, "label"},
          {1309, "check"}},
         {}, {{1301, L"right"}}},
        {"Pack", 240, 66, 8, shell, true, true, nullptr, nullptr,
         {{2, "push"}, {-1, "label"}, {1320, "label"}, {1321, "progress"}, {-1, "icon:BACKUP"}}, {}, {}},
        {"Stop", 224, 31, 8, shell, false, false, nullptr, nullptr,
         {{2, "push"}, {-1, "label"}, {-1, "icon:BACKUP"}}, {}, {}},
        {"Root", 279, 107, 8, shell, true, true, nullptr, nullptr,
         {{-1, "label"}, {3400, "edit password"}, {-1, "label"}, {3401, "edit password"},
          {-1, "label"}, {3402, "edit password"}, {-1, "group"}, {1, "push"}, {2, "push"},
          {-1, "icon:HALVORNIK"}, {363, "check"}},
         {}, {}},
        {"Check", 222, 60, 8, shell, true, true, nullptr, nullptr,
         {{-1, "label"}, {3400, "edit password"}, {-1, "group"}, {1, "defpush"}, {2, "push"},
          {-1, "icon:ROOT"}},
         {}, {}},
        {"Web", 250, 155, 8, shell, true, true, nullptr, nullptr,
         {{-1, "group"}, {103, "list sort"}, {1225, "label"}, {1220, "spin"}, {-1, "label"},
          {1221, "label"}, {1222, "spin"}, {-1, "label"}, {1223, "label"}, {718, "check"},
          {104, "push"}, {107, "push"}, {717, "push"}},
         {}, {}},
        {"Mask", 272, 108, 8, shell, true, true, nullptr, nullptr,
         {{-1, "label"}, {1220, "spin"}, {1221, "label"}, {-1, "group"}, {-1, "label"},
          {111, "push"}, {2, "push"}, {1, "push"}, {3452, "push"}},
         {}, {}},
        {"Event", 214, 107, 8, shell, true, true, nullptr, nullptr,
         {{-1, "group"}, {-1, "label"}, {2612, "edit"}, {-1, "label"}, {2613, "edit"}, {1, "push"},
          {2, "push"}, {2614, "check"}, {-1, "label"}, {2615, "label"}, {2618, "push"}},
         {}, {}},
        {"MaskZone", 232, 216, 8, shell, true, true, nullptr, L"maskzo",
         {{-1, "group"}, {301, "radio"}, {302, "radio"}, {303, "radio"}, {304, "radio"},
          {305, "radio"}, {306, "radio"}, {307, "radio"}, {308, "radio"}, {-1, "group"},
          {-1, "group"}, {-1, "label"}, {1, "push"}, {2, "push"}},
         {}, {}},
        {"Balance", 357, 157, 8, shell, true, true, nullptr, nullptr,
         {{350, "spin"}, {351, "label"}, {352, "spin"}, {353, "label"}, {354, "spin"},
          {355, "label"}, {356, "spin"}, {357, "label"}, {358, "spin"}, {359, "label"},
          {-1, "label"}, {-1, "label"}, {-1, "label"}, {-1, "label"}, {-1, "label"},
          {-1, "group"}, {-1, "group"}, {-1, "group"}, {362, "preview"}, {1315, "check"},
          {1, "push"}, {2, "push"}},
         {}, {}},
    };
    // HostMenu's last popup holds TrackMenu's two popups followed by a separator and 2210.
    // ViewBox's last popup has the same shape, but its first nested popup lacks 2000.
    lib.menus = {
        {"ViewBox",
         "[903 2011 2012 918 - 909 938 - 2015 - 907] [1901 - 905 900] "
         "[2657 2658 2659 931 2662 2661 2671 2672 2673 2656 2668 - 2670 2665 2655 2666 2669 2667 "
         "2664 - 2660] [910 - 2013 2014] [[2002 2004 2007] [2001 2003 2005 2006 2008 2009] - 2210]"},
        {"TrackMenu", "[2000 2002 2004 2007] [2001 2003 2005 2006 2008 2009]"},
        {"HostMenu", "[2011 2012 - 2015] [2013 2014] [[2000 2002 2004 2007] [2001 2003 2005 2006 2008 2009] - 2210]"},
        {"Snap", "[1603 936 - 909 - 2057] [" LT_SNAP_MODES "] 1006 907"},
        {"DVR", "[1603 2026 - 920 - 909 938 - 907] [1900 1901 - " LT_SNAP_MODES " - 1701 1606]"},
        {"Picture",
         "[2720 2064 - 2057 - 909 938 - 907] [" LT_SNAP_MODES
         "] [2202 2203 2207 - 2205 2204 2206 2302 2305]"},
        {"DVRList", "[2026 920 - 907] 930 [2063]"},
    };
    // By the rule on the field, this is the whole string table of the library. 2668 sits alone
    // between Range(2650, 2667) and Range(2669, 2673), so the run 2650 to 2673 is complete with
    // one required text inside it.
    lib.strings = Join({
        {{1, "", nullptr}, {111, "", nullptr}, {880, "", nullptr}, {881, "", nullptr},
         {882, "", nullptr}, {900, "", nullptr}, {901, "", nullptr}, {903, "", nullptr},
         {905, "", nullptr}, {907, "", nullptr}, {908, "", nullptr}, {909, "", nullptr},
         {912, "", nullptr}},
        Range(913, 918),
        {{931, "", nullptr}, {935, "", nullptr}, {937, "", nullptr}, {938, "", nullptr}},
        Range(932, 934),
        {{1000, "", nullptr}, {1001, "", nullptr}, {1002, "", nullptr}, {1003, "", nullptr},
         {1008, "", nullptr}, {1009, "", nullptr}, {1010, "", nullptr}, {1311, "", nullptr},
         {1603, "", nullptr}, {1606, "", nullptr}, {1701, "", nullptr}, {1901, "", nullptr}},
        {{2050, "s", nullptr}, {2052, "s s s s", nullptr}, {8054, "s s s", nullptr},
         {2100, "", nullptr}, {2325, "", nullptr}},
        {{2054, "", nullptr}, {2055, "", nullptr}, {2056, "", nullptr}, {2060, "", nullptr},
         {2061, "", nullptr}, {2101, "", nullptr}, {2102, "", nullptr}},
        {{2070, "s", nullptr}, {2071, "", nullptr}, {2072, "", nullptr}, {2073, "s s", nullptr}, {2074, "s", nullptr},
         {2075, "s", nullptr}, {2076, "", nullptr}, {2077, "", L"Snapshot"}},
        {{2301, "", nullptr}, {2304, "", nullptr}},
        {{2085, "", nullptr}},
        Range(2306, 2309),
        {{2311, "", nullptr}, {2318, "", nullptr}, {2319, "", nullptr}, {2320, "", nullptr},
         {2321, "", nullptr}, {2322, "", nullptr}, {2327, "", nullptr}, {2553, "", nullptr}, {2554, "", nullptr},
         {2555, "", nullptr}, {2764, "", nullptr}, {2800, "", nullptr}, {2328, "", nullptr}, {2329, "", nullptr},
         {2338, "", nullptr}, {2339, "", L"New Camera..."}, {2340, "", nullptr}, {2341, "", nullptr}, {2011, "", nullptr}, {2012, "", L"New Camera..."},
         {2013, "", L"DVR &Settings..."}, {2014, "", L"&Backup..."}, {2015, "", L"Administrator &Password..."},
         {2210, "", L"&Full Screen"},
         {2400, "", nullptr}, {2401, "", nullptr}},
        Range(2600, 2602),
        {{2616, "", nullptr}, {2617, "", nullptr}},
        Range(2650, 2667),
        {{2668, "", L"360\u00B0"}},
        Range(2669, 2673),
        Range(2700, 2706),
        {{2708, "", nullptr}, {2709, "", nullptr}, {2750, "", nullptr}, {2751, "", nullptr},
         {2760, "", nullptr}, {2761, "", nullptr}},
        Range(3020, 3022),
        {{3190, "", nullptr}},
        Range(3200, 3205),
        Range(3210, 3213),
        {{3215, "", L"Auto-Pan On"}, {3216, "", L"Auto-Pan Off"}, {3217, "", L"Patro On"},
         {3218, "", L"Patro Off"}, {3220, "", nullptr}},
        Range(3231, 3238),
        Range(3241, 3248),
        {{3260, "", nullptr}, {3261, "", nullptr}, {3262, "", nullptr}, {3264, "", nullptr},
         {3265, "", nullptr}},
    });
    lib.bitmaps = {"DISTANCE", "DOV", "HORZ", "OFFSET", "VERT"};
    // BACKUP is used by the Pack and Stop dialogs and HALVORNIK by Root.
    lib.icons = {"BACKUP", "HALVORNIK"};
    // Items whose text lives in the menu alone (the module never asks for it).
    lib.menuCommandsWithoutText = {910,  920,  930,  936,  1006, 1900, 2000, 2001, 2002,
                                   2003, 2004, 2005, 2006, 2007, 2008, 2009, 2026, 2057,
                                   2063, 2064, 2202, 2203, 2204, 2205, 2206, 2207, 2302,
                                   2305, 2720};
    return lib;
}

// The file name is fixed, unlike CoreLibrary's. The spec has no menus, bitmaps or icons, and its
// dialogs mix 8 and 10 point fonts, with Video2100 alone in Tahoma.
inline LibrarySpec ConfigureLibrary() {
    LibrarySpec lib;
    lib.file = L"ZentriConfigure_003906.r";
    // Check here repeats the core library's Check entry field for field. Export is the only dialog
    // that sets initial text and alignment, both on control 1221.
    lib.dialogs = {
        {"Configure", 242, 99, 10, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "group"}, {103, "list nointegral"}, {100, "push"}, {101, "push"}, {102, "push"},
          {104, "push"}, {107, "push"}},
         {}, {}},
        {"New1", 253, 199, 10, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "group"}, {-1, "label"}, {112, "list sort ownerfixed strings nointegral"},
          {-1, "label"}, {103, "list nointegral"}, {364, "label"}, {1, "push"}, {2, "push"},
          {114, "push"}},
         {}, {}},
        // The camera's picture size: two edits and their labels in the lens
        // group, which grows the dialog by one row.
        {"Video2100", 331, 264, 10, "Tahoma", true, true, nullptr, nullptr,
         {{-1, "group"}, {1, "push"}, {2, "push"}, {722, "push"}, {2619, "push"}, {-1, "label"},
          {108, "edit disabled"}, {-1, "label"}, {109, "edit"}, {-1, "label"}, {110, "edit"},
          {721, "label disabled"}, {720, "edit disabled"}, {-1, "label"}, {521, "edit"},
          {-1, "label"}, {1220, "spin"}, {1221, "label"}, {-1, "group"}, {-1, "label"},
          {631, "droplist"}, {-1, "label"}, {723, "edit"}, {-1, "label"}, {724, "edit"},
          {-1, "group"}, {-1, "label"}, {640, "edit"}, {-1, "label"},
          {641, "edit password"}, {-1, "label"}, {710, "edit"}},
         {}, {}},
        {"NewConfigure", 171, 120, 8, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "group"}, {-1, "label"}, {113, "droplist"}, {-1, "label"}, {521, "edit"},
          {-1, "label"}, {522, "edit"}, {-1, "label"}, {523, "edit"}, {2, "push"}, {1, "push"}},
         {}, {}},
        {"Export", 214, 167, 8, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "group"}, {103, "list multi nointegral"}, {6, "push"}, {7, "push"}, {1307, "push"},
          {1221, "label"}, {1, "push"}, {2, "push"}},
         {{1221, L"C:\\Config.ure"}}, {{1221, L"centre"}}},
        {"New", 276, 107, 10, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "group"}, {103, "list"}, {1, "push"}, {2, "push"}}, {}, {}},
        {"Check", 222, 60, 8, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "label"}, {3400, "edit password"}, {-1, "group"}, {1, "defpush"}, {2, "push"},
          {-1, "icon:ROOT"}},
         {}, {}},
    };
    // 2332 is the only entry here whose conversion list uses "u". The required text of 1025 is a
    // single space.
    lib.strings = Join({
        Range(1020, 1024),
        {{1025, "", L" "}},
        Range(2201, 2209),
        {{2212, "", nullptr}},
        Range(2300, 2303),
        {{2305, "", nullptr}},
        {{2315, "", nullptr}},
        {{2330, "", nullptr}, {2331, "s", nullptr}, {2332, "u", nullptr}, {2333, "", nullptr},
         {2334, "", nullptr}, {2335, "s", nullptr}, {2336, "s", nullptr}, {2337, "", nullptr}},
        {{2400, "", nullptr}},
    });
    return lib;
}

// Dialogs and strings only; with no menus, menuCommandsWithoutText stays empty. String 5000 is the
// one language_loader_test.cpp reads to tell this library from the Trovebox one copied under its
// name.
inline LibrarySpec UtilLibrary() {
    LibrarySpec lib;
    lib.file = L"ZentriUtil.R";
    lib.dialogs = {
        {"Annotate", 288, 57, 8, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "group"}, {108, "edit"}, {2, "push"}, {1, "push"}}, {}, {}},
        {"Lang", 214, 145, 8, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "group"}, {1010, "list ownerfixed"}, {1, "push"}, {2, "push"}}, {}, {}},
    };
    // Many required texts are key names, such as L"Ctrl+Q" for 907 and L"F7" for 938. 8096 takes
    // three arguments and must keep the literal "(%d X %d)".
    lib.strings = Join({
        {{907, "", L"Ctrl+Q"}, {909, "", nullptr}, {931, "", nullptr}, {938, "", L"F7"},
         {1006, "", L"Ctrl+A"}, {1020, "", nullptr}, {1069, "", nullptr}, {2057, "", nullptr},
         {2064, "", nullptr}, {2065, "", L"F4"}},
        Range(2202, 2207),
        {{2302, "", nullptr}, {2305, "", nullptr}},
        Range(2655, 2662),
        Range(2664, 2673),
        {{3040, "", nullptr}, {3041, "", L"\"Administrator\""}, {3042, "s", nullptr}, {3043, "", nullptr},
         {3044, "s", nullptr}, {3045, "", nullptr}, {3046, "u", nullptr}, {3047, "s", nullptr},
         {3048, "s", nullptr}, {3049, "", nullptr}},
        {{5000, "", nullptr}, {8000, "", L"Ctrl+L"}, {8001, "", L"Ctrl+W"},
         {8002, "", L"Ctrl+U"}, {8004, "", L"F1"}, {8005, "", L"F5"}, {8006, "", nullptr},
         {8007, "", nullptr}, {8008, "", nullptr}, {8050, "", L"Ctrl+M"},
         {8051, "", L"Ctrl+C"}, {8053, "", L"F8"}, {8054, "", nullptr},
         {8096, "d d s", L"(%d X %d)"}, {8097, "", nullptr}, {8098, "", nullptr}},
    });
    return lib;
}

// Its Check dialog differs from the core one in size (220 by 59 against 222 by 60) and in the
// password edit's id, 2103 instead of 3400.
inline LibrarySpec TroveboxLibrary() {
    LibrarySpec lib;
    lib.file = L"Trovebox_003906.R";
    lib.dialogs = {
        {"Check", 220, 59, 8, "MS Shell Dlg", true, true, nullptr, nullptr,
         {{-1, "label"}, {2103, "edit password"}, {-1, "group"}, {1, "defpush"}, {2, "push"},
          {-1, "icon:ROOT"}},
         {}, {}},
    };
    // The first popup ends with the two popups that also make up TrackMenu. The second holds two
    // nested popups and command 1080, and 1006 and 1004 sit at the top level.
    lib.menus = {
        {"PUBZENTRI",
         "[903 [1041 1042 1008] 2210 [2000 2002 2004 2007] [2001 2003 2005 2006 2008 2009]] "
         "[[1101 1100] [1110 1112 1113 1111] 1080] 1006 1004"},
    };
    // A plain list, with no Join; 1020 is the only string here that takes arguments, three of
    // them.
    lib.strings = {{1000, "", nullptr}, {1004, "", nullptr}, {1006, "", nullptr},
                   {1020, "s s s", nullptr}, {2400, "", nullptr}};
    lib.menuCommandsWithoutText = {903,  1008, 1041, 1042, 1080, 1100, 1101, 1110, 1111,
                                   1112, 1113, 2000, 2001, 2002, 2003, 2004, 2005, 2006,
                                   2007, 2008, 2009, 2210};
    return lib;
}

// Five specs, with CoreLibrary built twice, once for each core file, so any change to it applies
// to both builds.
inline std::vector<LibrarySpec> AllLibraries() {
    return {CoreLibrary(L"Zentri360_003906.r"), CoreLibrary(L"Zentri360Web_003906.r"),
            ConfigureLibrary(), UtilLibrary(), TroveboxLibrary()};
}

}  // namespace langtest

#endif
