// The snapshot-pack viewer: its argument and marker rules, placement and
// restart line in tables; the viewer in this process (owner window,
// messages 1029, 1006 and 2024, the greyed pack command, the shortcut);
// and Kelpview.exe itself started as a pack starts it.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apps/kelpview/kelpview.h"
#include "apps/kelpview/kelpview_rules.h"
#include "core/view/camera_record.h"
#include "tests/picture_test_support.h"
#include "tests/support/caption_row.h"
#include "tests/support/screen_colour.h"
#include "tests/support/screen_text.h"
#include "tests/support/seen_when_moved.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/walkthrough_judge.h"

using zentri_test::FileExists;
using zentri_test::TempFolder;

namespace {

struct PathCase {
    const char* commandLine;
    const char* marker;  // null: no marker file
    const char* expected;
};

TEST(ViewerRules, ThePictureComesFromTheCommandLineOrTheMarker) {
    const PathCase cases[] = {
        {"\"C:\\snaps\\a b.360\" /x extra", nullptr, "C:\\snaps\\a b.360"},  // quoted: only the quoted path
        {"C:\\snaps\\a b.360", nullptr, "C:\\snaps\\a b.360"},               // unquoted: the whole line
        {"\"C:\\snaps\\open.360", nullptr, "C:\\snaps\\open.360"},           // no closing quote: the rest
        {"", "201102231405093Roof.360", "201102231405093Roof.360"},
        {"", "201102231405093Roof.360\r\n", "201102231405093Roof.360"},      // edited with a text editor
        {"", nullptr, ""},
        {"", "..\\..\\Windows\\win.ini", ""},                                 // plain file names only
        {"", "C:\\other\\x.360", ""},
        {"", "sub/x.360", ""},
        {"", "", ""},
        {"plain.360", "ignored.360", "plain.360"},                            // arguments before the marker
    };
    for (const PathCase& c : cases) {
        const bool found = c.marker != nullptr;
        const std::string marker = found ? c.marker : "";
        EXPECT_EQ(ViewerPicturePath(c.commandLine, found, marker.data(), marker.size()), c.expected)
            << "[" << c.commandLine << "] marker [" << marker << "]";
    }
    EXPECT_EQ(ViewerPicturePath(nullptr, true, "x.360", 5), "x.360");
}

TEST(ViewerRules, AMarkerIsReadNoFurtherThanAPathsLength) {
    // No zero byte within the first 260: the name is cut at 259 characters.
    std::string marker(400, 'n');
    const std::string name = MarkerFileName(marker.data(), marker.size());
    EXPECT_EQ(name.size(), 259u);
    marker = std::string("a.360") + '\0' + "..\\evil";
    EXPECT_EQ(MarkerFileName(marker.data(), marker.size()), "a.360");
    EXPECT_EQ(MarkerFileName(nullptr, 10), "");
    // A long command line is cut as well.
    const std::string longLine(600, 'p');
    EXPECT_EQ(ViewerPicturePath(longLine.c_str(), false, nullptr, 0).size(), 259u);
}

struct PlacementCase {
    const char* stored;
    ViewerPlacement expected;
};

TEST(ViewerRules, StoredPlacementIsUsedOnlyWhenItFitsTheScreen) {
    const int w = 1600, h = 1200;
    const ViewerPlacement fallback{100, 75, 1200, 960};
    const PlacementCase cases[] = {
        {"10 , 20 , 800 , 600 , 0", {10, 20, 800, 600}},
        {"10 20 800 600 1", {10, 20, 800, 600}},
        {"-1 , -1 , 400 , 350 , 0", {-1, -1, 400, 350}},
        {"1570 , 1170 , 1600 , 1200 , 0", {1570, 1170, 1600, 1200}},
        {"-2 , 20 , 800 , 600 , 0", fallback},
        {"1571 , 20 , 800 , 600 , 0", fallback},
        {"10 , 20 , 399 , 600 , 0", fallback},
        {"10 , 20 , 800 , 349 , 0", fallback},
        {"10 , 20 , 1601 , 600 , 0", fallback},
        {"10 , 20 , 800", fallback},
        {"", fallback},
        {"x", fallback},
    };
    for (const PlacementCase& c : cases) {
        const ViewerPlacement p = ViewerWindowPlacement(c.stored, w, h);
        EXPECT_EQ(p.x, c.expected.x) << c.stored;
        EXPECT_EQ(p.y, c.expected.y) << c.stored;
        EXPECT_EQ(p.width, c.expected.width) << c.stored;
        EXPECT_EQ(p.height, c.expected.height) << c.stored;
    }
}

TEST(ViewerRules, RestartLineAndShortcutName) {
    EXPECT_EQ(RestartCommandLine("C:\\P Q\\Kelpview.exe", ""), "\"C:\\P Q\\Kelpview.exe\"");
    EXPECT_EQ(RestartCommandLine("C:\\P\\Kelpview.exe", "x.360"), "\"C:\\P\\Kelpview.exe\" x.360");
    EXPECT_EQ(ShortcutPath("C:\\Desk", "C:\\P\\Kelpview.exe"), "C:\\Desk\\Kelpview.lnk");
    EXPECT_EQ(ShortcutPath("C:\\Desk\\", "C:\\P.Q\\Kelp.view.exe"), "C:\\Desk\\Kelp.lnk");
}

// ------------------------------------------------------------ helpers

std::string BinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string bin = path;
    return bin.substr(0, bin.find_last_of('\\'));
}

std::string DesktopFolder() {
    char desktop[MAX_PATH] = "";
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &list)) || !list) return {};
    SHGetPathFromIDListA(list, desktop);
    CoTaskMemFree(list);
    return desktop;
}

// Calls use(link, file) with a new shell link object and its file
// interface; false when the shell gives none.
template <class Use>
bool WithShellLink(Use&& use) {
    CoInitialize(nullptr);
    bool done = false;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            done = use(link, file);
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return done;
}

// A shortcut file as the shell reads it: its target as stored and its
// description, read without resolving or rewriting anything.
struct ShortcutSeen {
    bool loaded = false;
    std::string target, description;
};

ShortcutSeen ReadShortcutFile(const std::string& path) {
    ShortcutSeen seen;
    seen.loaded = WithShellLink([&](IShellLinkA* link, IPersistFile* file) {
        const std::wstring wide(path.begin(), path.end());
        char target[MAX_PATH] = "", description[MAX_PATH] = "";
        const bool read = SUCCEEDED(file->Load(wide.c_str(), STGM_READ)) &&
                          SUCCEEDED(link->GetPath(target, sizeof target, nullptr, SLGP_RAWPATH)) &&
                          SUCCEEDED(link->GetDescription(description, sizeof description));
        seen.target = target;
        seen.description = description;
        return read;
    });
    return seen;
}

// Another program's way of putting a shortcut at path.
bool MakeShortcut(const std::string& path, const std::string& target, const char* description) {
    return WithShellLink([&](IShellLinkA* link, IPersistFile* file) {
               const std::wstring wide(path.begin(), path.end());
               return SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link->SetDescription(description)) &&
                      SUCCEEDED(file->Save(wide.c_str(), TRUE));
           }) &&
           FileExists(path);
}

// Files in folder named "<name>." and more (a part and its lock): what a
// writer of name left beside it.
std::vector<std::string> PartsOf(const std::string& folder, const std::string& name) {
    std::vector<std::string> parts;
    for (const std::string& n : zentri_test::NamesIn(folder))
        if (n.size() > name.size() && _strnicmp(n.c_str(), (name + ".").c_str(), name.size() + 1) == 0)
            parts.push_back(n);
    return parts;
}

constexpr COLORREF kYard = RGB(255, 0, 255), kGate = RGB(0, 255, 255), kHall = RGB(255, 255, 0);

Bytes SnapshotBytes(const char* location, COLORREF colour) {
    // The settings trailer: the tag, then a record of a lens that needs no
    // dewarping.
    CameraRecord record{};
    record.lensType = 1;
    std::snprintf(record.location, sizeof record.location, "%s", location);
    // One colour, to tell the picture on the screen.
    BgrImage image;
    image.width = 320;
    image.height = 240;
    for (int i = 0; i < 320 * 240; ++i)
        image.pixels.insert(image.pixels.end(), {GetBValue(colour), GetGValue(colour), GetRValue(colour)});
    Bytes bytes = MakeJpeg(image, JpegMakeOptions{});
    const char tag[] = "Halvornik";
    bytes.insert(bytes.end(), tag, tag + 9);
    const auto* raw = reinterpret_cast<const unsigned char*>(&record);
    bytes.insert(bytes.end(), raw, raw + sizeof record);
    return bytes;
}

// ---------------------------------------------------- in this process

struct Script {
    int step = 0;
    bool packGreyed = false;
    bool ownerHidden = false;
    bool aboutShown = false;
    bool ownerDisabledByAbout = false;
    bool aboutClosedEnables = false;
    int restartAfterOtherThread = -1;
    int restartAfterPost = -1;
    int restartAfterOwnSend = -1;
    double shown = 0;
    int tries = 0;
};
Script g_script;

HWND FindAbout() { return FindWindowA(kSnapAboutClass, nullptr); }

// Runs inside the viewer's message loop, one step per tick.
void CALLBACK StepTimer(HWND, UINT, UINT_PTR id, DWORD) {
    Script& s = g_script;
    HWND owner = g_viewer.owner, frame = g_viewer.frame;
    switch (s.step) {
    case 0: {
        HMENU menu = GetMenu(frame);
        s.packGreyed = menu && (GetMenuState(menu, kCmdPack, MF_BYCOMMAND) & MF_GRAYED);
        s.ownerHidden = !IsWindowVisible(owner);
        // The frame asks for the about box.
        SendMessageA(owner, WM_COMMAND, kCmdAbout, 0);
        s.aboutShown = FindAbout() != nullptr;
        s.ownerDisabledByAbout = !IsWindowEnabled(owner);
        if (HWND about = FindAbout()) SendMessageA(about, WM_LBUTTONUP, 0, 0);
        break;
    }
    case 1: {
        s.aboutClosedEnables = !FindAbout() && IsWindowEnabled(owner);
        // 2024 from another thread, and posted: neither is taken.
        static const char argument[] = "x.360";
        std::atomic<bool> done{false};
        std::thread other([owner, &done] {
            SendMessageA(owner, WM_SNAPVIEWER_RESTART, 1, reinterpret_cast<LPARAM>(argument));
            done = true;
        });
        // The other thread's message is handled while this one looks for
        // messages.
        MSG m;
        for (int i = 0; i < 2000 && !done; ++i) {
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            Sleep(5);
        }
        other.join();
        s.restartAfterOtherThread = g_viewer.restart;
        PostMessageA(owner, WM_SNAPVIEWER_RESTART, 1, 0);
        break;
    }
    case 2:
        s.restartAfterPost = g_viewer.restart;
        SendMessageA(owner, WM_SNAPVIEWER_RESTART, 1, 0);
        s.restartAfterOwnSend = g_viewer.restart;
        SendMessageA(owner, WM_SNAPVIEWER_RESTART, 0, 0);
        break;
    case 3:
        s.shown = zentri_test::ScreenColourShare(frame, kHall);
        if (s.shown < 0.25 && ++s.tries < 50) return;  // not painted yet: again
        break;
    default:
        KillTimer(nullptr, id);
        // Closing the frame ends the viewer (1029 to the owner).
        PostMessageA(frame, WM_CLOSE, 0, 0);
        return;
    }
    ++s.step;
}

TEST(ViewerInProcess, OwnerMessagesAboutBoxAndTheShortcutWhenItEnds) {
    zentri_test::SettingsKeys keys{{"Panorama", "SnapPos"}};
    TempFolder folder;
    const std::string picture = folder.File("201102231405093Hall.360");
    ASSERT_TRUE(::WriteWholeFile(picture, SnapshotBytes("Hall", kHall)));
    const std::string shortcut = DesktopFolder() + "\\kelpview_test.lnk";
    DeleteFileA(shortcut.c_str());

    g_script = Script{};
    SetTimer(nullptr, 0, 300, StepTimer);
    const std::string line = "\"" + picture + "\" --ignored";
    const int code = SnapViewerMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(g_viewer.picturePath, picture.c_str());
    EXPECT_TRUE(g_script.packGreyed) << "the viewer cannot pack";
    EXPECT_TRUE(g_script.ownerHidden);
    EXPECT_TRUE(g_script.aboutShown);
    EXPECT_TRUE(g_script.ownerDisabledByAbout);
    EXPECT_TRUE(g_script.aboutClosedEnables);
    EXPECT_EQ(g_script.restartAfterOtherThread, 0) << "2024 sent from another thread is not taken";
    EXPECT_EQ(g_script.restartAfterPost, 0) << "a posted 2024 is not taken";
    EXPECT_EQ(g_script.restartAfterOwnSend, 1);
    EXPECT_EQ(g_viewer.restart, 0);
    EXPECT_GE(g_script.shown, 0.25) << "the picture given is shown";
    EXPECT_FALSE(IsWindow(g_viewer.owner));
    EXPECT_TRUE(FileExists(shortcut)) << shortcut;
    char target[MAX_PATH] = "";
    EXPECT_TRUE(SUCCEEDED(ReadShortcut(shortcut.c_str(), BinFolder().c_str(), target)));
    EXPECT_NE(std::string(target).find("kelpview_test"), std::string::npos) << target;
    DeleteFileA(shortcut.c_str());
}

// ------------------------------------------------- the walk, on screen

// Every window of its own that the snapshot frame's menu reaches in the
// viewer (the correction is the core's dialog, judged by the core's tests),
// as an operator meets it: on the screen above the frame, with the keyboard,
// closed with Esc (a question answered No with its key), and the frame
// has the keyboard again afterwards.
struct WalkStep {
    const char* what;
    int command;
    const char* className;
    bool question;  // a Yes/No question, answered No
};
struct WalkResult {
    zentri_walk::Judgement judgement;
    HWND foregroundAfter = nullptr;
};

// The snapshot list the core's frame floats over its title bar: a combo
// box owned by the frame.
BOOL CALLBACK FindOwnedList(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<std::pair<HWND, HWND>*>(p);
    if (GetWindow(w, GW_OWNER) == s->first && zentri_test::ClassOf(w) == "ComboBox" && IsWindowVisible(w)) {
        s->second = w;
        return FALSE;
    }
    return TRUE;
}

HWND SnapshotListOf(HWND frame) {
    std::pair<HWND, HWND> state{frame, nullptr};
    EnumThreadWindows(GetWindowThreadProcessId(frame, nullptr), FindOwnedList, reinterpret_cast<LPARAM>(&state));
    return state.second;
}

TEST(ViewerInProcess, EveryWindowItsMenuReachesIsSeenOnTopTakesTheKeyboardAndClosesWithEsc) {
    zentri_test::SettingsKeys keys{{"Panorama", "SnapPos"}};
    TempFolder folder;
    const std::string picture = folder.File("201102231405093Yard.360");
    Bytes bytes = SnapshotBytes("Yard", kYard);
    // A fisheye record, so that the correction has a lens to align.
    auto* record = reinterpret_cast<CameraRecord*>(bytes.data() + bytes.size() - sizeof(CameraRecord));
    record->lensType = 2;
    record->sourceWidth = 320;
    record->sourceHeight = 240;
    record->referenceWidth = 320;
    record->referenceHeight = 240;
    record->outerRadius = 110;
    record->innerRadius = 20;
    record->centerX = 160;
    record->centerY = 120;
    record->viewMode360 = 5;
    ASSERT_TRUE(::WriteWholeFile(picture, bytes));
    DeleteFileA((DesktopFolder() + "\\kelpview_test.lnk").c_str());

    const WalkStep steps[] = {
        {"about box", kCmdAbout, kSnapAboutClass, false},
        {"open picture dialog", 1603, "#32770", false},
    };
    std::vector<WalkResult> results;
    HWND frameSeen = nullptr;
    // The snapshot list on the screen (its place changes as it is moved
    // away) as the frame opens, after each window, and after a click in
    // the picture that follows the about box.
    std::vector<std::pair<std::string, double>> listSeen;
    const DWORD ui = GetCurrentThreadId();
    std::thread driver([&] {
        zentri_walk::Walk walk(ui);
        HWND frame = nullptr;
        for (int i = 0; i < 500 && !frame; ++i) {
            HWND found = FindWindowA("Brenvik Snapshot MainFrame", nullptr);
            if (found && IsWindowVisible(found)) frame = found;
            else Sleep(20);
        }
        frameSeen = frame;
        if (!frame) return;
        Sleep(500);
        zentri_walk::Walk::WaitForForeground(frame);
        const auto judgeList = [&](const std::string& when) {
            listSeen.emplace_back(when, zentri_test::SeenWhenMovedAway(SnapshotListOf(frame)));
        };
        judgeList("as the frame opens");
        for (const WalkStep& s : steps) {
            walk.Before();
            PostMessageA(frame, WM_COMMAND, s.command, 0);
            WalkResult r;
            HWND w = walk.WaitForNew(s.className);
            r.judgement = walk.Judge(w, frame);
            if (r.judgement.appeared) {
                if (s.question) {
                    zentri_test::RealInput::Key('N');
                    for (int waited = 0; waited < 10000 && IsWindow(w); waited += 20) Sleep(20);
                    r.judgement.closedByEsc = !IsWindow(w);
                } else {
                    r.judgement.closedByEsc = walk.EscCloses(w);
                }
            }
            r.foregroundAfter = zentri_walk::Walk::WaitForForeground(frame);
            results.push_back(r);
            // Whatever stayed open is closed, so the walk goes on.
            if (w && IsWindow(w)) {
                PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                PostMessageA(w, WM_CLOSE, 0, 0);
                for (int waited = 0; waited < 5000 && IsWindow(w); waited += 20) Sleep(20);
            }
            judgeList(std::string("after the ") + s.what);
            if (s.command == kCmdAbout) {
                // The operator clicks in the picture.
                RECT f{};
                GetWindowRect(frame, &f);
                const POINT at{f.left + 60, f.bottom - 60};
                zentri_test::RealInput::LeftDown(at);
                zentri_test::RealInput::LeftUp(at);
                judgeList("after the about box and a click in the picture");
            }
        }
        PostMessageA(frame, WM_CLOSE, 0, 0);
    });
    const std::string line = "\"" + picture + "\"";
    const int code = SnapViewerMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW);
    driver.join();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(frameSeen) << "the snapshot frame never showed";
    ASSERT_EQ(results.size(), sizeof steps / sizeof steps[0]);
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        const zentri_walk::Judgement& j = results[i].judgement;
        ASSERT_TRUE(j.appeared) << "no window opened";
        EXPECT_TRUE(j.insideScreen);
        EXPECT_GE(j.changedShare, 0.5) << "the screen does not show it";
        EXPECT_GE(j.placedShare, 0.9) << "another window covers it";
        EXPECT_TRUE(j.aboveOwner) << "under the snapshot frame";
        EXPECT_TRUE(j.keyboard) << "it does not have the keyboard";
        EXPECT_TRUE(j.closedByEsc) << "it stays open";
        EXPECT_EQ(results[i].foregroundAfter, frameSeen) << "the frame does not get the keyboard back";
    }
    for (const auto& [when, seen] : listSeen) EXPECT_GE(seen, 0.5) << "the snapshot list is not on the screen " << when;
    EXPECT_EQ(listSeen.size(), 4u) << "the walk went to its end";
    DeleteFileA((DesktopFolder() + "\\kelpview_test.lnk").c_str());
}

// The viewer's window maximised by its box, as the screen shows it: its
// caption and boxes and its snapshot list on the screen, the maximised flag
// kept for the next opening; its restore box puts it back where it was.
// Judged from a second thread while the viewer runs its loop (the
// program's classes are registered once a process: one viewer here; the
// snapshot frame's own tests open it again).
struct TitleBarSeen {
    bool opened = false;
    bool zoomed = false;
    double caption = 0;
    bool boxes = false;
    bool onWorkArea = false;
    bool listOnScreen = false;
    double listSeen = 0;
    bool restoredWhereItWas = false;
};

TEST(ViewerInProcess, MaximisedByItsBoxTheWindowKeepsItsTitleBarOnTheScreen) {
    zentri_test::SettingsKeys keys{{"Panorama", "SnapPos"}};
    TempFolder folder;
    const std::string picture = folder.File("201102231405093Yard.360");
    ASSERT_TRUE(::WriteWholeFile(picture, SnapshotBytes("Yard", kYard)));
    TitleBarSeen t;
    std::string stored;
    std::thread driver([&] {
        HWND frame = nullptr;
        for (int i = 0; i < 500 && !frame; ++i) {
            HWND found = FindWindowA("Brenvik Snapshot MainFrame", nullptr);
            if (found && IsWindowVisible(found)) frame = found;
            else Sleep(20);
        }
        if (!frame) return;
        t.opened = true;
        zentri_walk::Walk::WaitForForeground(frame);
        RECT normal{};
        GetWindowRect(frame, &normal);
        zentri_test::ClickBox(frame, HTMAXBUTTON);
        for (int waited = 0; waited < 10000 && !IsZoomed(frame); waited += 20) Sleep(20);
        t.zoomed = IsZoomed(frame) != 0;
        for (int waited = 0; waited < 5000 && t.caption < 0.6; waited += 100) {
            t.caption = zentri_test::CaptionShownShare(frame);
            if (t.caption < 0.6) Sleep(100);
        }
        t.boxes = zentri_test::BoxOnScreen(frame, HTCLOSE) && zentri_test::BoxOnScreen(frame, HTMAXBUTTON) &&
                  zentri_test::BoxOnScreen(frame, HTMINBUTTON);
        t.onWorkArea = zentri_test::OnWorkArea(frame);
        HWND list = SnapshotListOf(frame);
        RECT l{};
        t.listOnScreen = list && GetWindowRect(list, &l) && zentri_test::Within(l, zentri_test::ScreenRect());
        t.listSeen = zentri_test::SeenWhenMovedAway(list);
        stored = zentri_test::GetKey("Panorama", "SnapPos");
        zentri_test::ClickBox(frame, HTMAXBUTTON);
        // The maximised state goes before the frame has moved back: wait for
        // both, for a bounded time.
        RECT r{};
        for (int waited = 0; waited < 10000; waited += 20) {
            GetWindowRect(frame, &r);
            if (!IsZoomed(frame) && EqualRect(&r, &normal)) break;
            Sleep(20);
        }
        t.restoredWhereItWas = !IsZoomed(frame) && EqualRect(&r, &normal);
        PostMessageA(frame, WM_CLOSE, 0, 0);
    });
    const std::string line = "\"" + picture + "\"";
    EXPECT_EQ(SnapViewerMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW), 0);
    driver.join();
    ASSERT_TRUE(t.opened) << "the viewer's window never showed";
    EXPECT_TRUE(t.zoomed) << "its box maximises it";
    EXPECT_GE(t.caption, 0.6) << "the caption is not on the screen";
    EXPECT_TRUE(t.boxes) << "the caption's boxes are not on the screen";
    EXPECT_TRUE(t.onWorkArea);
    EXPECT_TRUE(t.listOnScreen) << "the snapshot list runs off the screen";
    EXPECT_GE(t.listSeen, 0.5) << "the snapshot list is not on the screen";
    EXPECT_EQ(stored.substr(stored.size() > 2 ? stored.size() - 2 : 0), " 1") << stored;
    EXPECT_TRUE(t.restoredWhereItWas) << "its restore box does not put it back where it was";
    DeleteFileA((DesktopFolder() + "\\kelpview_test.lnk").c_str());
}

// ------------------------------------------------------- the program

// The visible snapshot frame of a process (state: its id, the frame found).
BOOL CALLBACK FindProcessFrame(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(p);
    DWORD id = 0;
    char cls[64];
    GetWindowThreadProcessId(w, &id);
    if (id == s->first && GetClassNameA(w, cls, sizeof cls) && lstrcmpA(cls, "Brenvik Snapshot MainFrame") == 0 &&
        IsWindowVisible(w)) {
        s->second = w;
        return FALSE;
    }
    return TRUE;
}

class ViewerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bin = BinFolder();
        for (const char* name : {"Kelpview.exe", "Halvornik_003906.dll", "QvDib7.dll", "ZentriIO64.dll",
                                 "Zentri360_003906.r", "Trovebox_003906.R", "Qv_Varo4.dll"}) {
            if (!FileExists(bin + "\\" + name)) continue;
            ASSERT_TRUE(CopyFileA((bin + "\\" + name).c_str(), folder_.File(name).c_str(), FALSE)) << name;
        }
    }
    void TearDown() override {
        if (process_) {
            TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
        DeleteFileA((DesktopFolder() + "\\Kelpview.lnk").c_str());
    }

    bool Start(const std::string& arguments) {
        const std::string program = folder_.File("Kelpview.exe");
        std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.path().c_str(),
                            &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        processId_ = pi.dwProcessId;
        return true;
    }

    HWND WaitForFrame() {
        for (int i = 0; i < 600; ++i) {
            std::pair<DWORD, HWND> state{processId_, nullptr};
            EnumWindows(FindProcessFrame, reinterpret_cast<LPARAM>(&state));
            if (state.second) return state.second;
            if (WaitForSingleObject(process_, 100) == WAIT_OBJECT_0) return nullptr;
        }
        return nullptr;
    }

    static double WaitForColour(HWND frame, COLORREF colour) {
        double share = 0;
        for (int i = 0; i < 100 && share < 0.25; ++i) {
            share = zentri_test::ScreenColourShare(frame, colour);
            if (share < 0.25) Sleep(100);
        }
        return share;
    }

    DWORD CloseAndWait(HWND frame) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        DWORD code = 99;
        if (WaitForSingleObject(process_, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(process_, &code);
        return code;
    }

    zentri_test::SettingsKeys keys_{{"Panorama", "SnapPos"}};
    TempFolder folder_;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

TEST_F(ViewerProgram, StartedWithoutArgumentsItOpensThePictureNamedByTheMarker) {
    ASSERT_TRUE(::WriteWholeFile(folder_.File("201102231405093Gate.360"), SnapshotBytes("Gate", kGate)));
    ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File("ZentriSnap.snap"), "201102231405093Gate.360", 23));
    ASSERT_TRUE(Start(""));
    HWND frame = WaitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_GE(WaitForColour(frame, kGate), 0.25) << "the marker's picture is shown";
    EXPECT_EQ(CloseAndWait(frame), 0u);
    EXPECT_TRUE(FileExists(DesktopFolder() + "\\Kelpview.lnk")) << "each end leaves the desktop shortcut";
}

// The desktop at the viewer's shortcut name before it runs, and what the
// viewer leaves there when it ends: its own shortcut where there was none
// or its own (refreshed); any other file of that name (another program's
// shortcut, the viewer of another pack's, a file that is no shortcut)
// byte for byte as it was. No part of a shortcut stays on the desktop.
struct ShortcutCase {
    const char* what;
    enum { kNothing, kOwn, kOtherProgram, kOtherViewer, kNoShortcut } before;
    bool viewersOwnAfter;
};

TEST_F(ViewerProgram, ItsShortcutIsMadeOrRefreshedButNeverReplacesAnotherFile) {
    ASSERT_TRUE(::WriteWholeFile(folder_.File("201102231405093Gate.360"), SnapshotBytes("Gate", kGate)));
    ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File("ZentriSnap.snap"), "201102231405093Gate.360", 23));
    const std::string desktop = DesktopFolder();
    const std::string shortcut = desktop + "\\Kelpview.lnk";
    const std::string program = folder_.File("Kelpview.exe");
    TempFolder otherPack;
    const ShortcutCase cases[] = {
        {"no file of that name", ShortcutCase::kNothing, true},
        {"its own shortcut of an earlier day", ShortcutCase::kOwn, true},
        {"another program's shortcut", ShortcutCase::kOtherProgram, false},
        {"the shortcut of another pack's viewer", ShortcutCase::kOtherViewer, false},
        {"a file that is no shortcut", ShortcutCase::kNoShortcut, false},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(shortcut.c_str());
        switch (c.before) {
        case ShortcutCase::kNothing: break;
        case ShortcutCase::kOwn:
            ASSERT_TRUE(MakeShortcut(shortcut, program, "Kelpview of an earlier day"));
            break;
        case ShortcutCase::kOtherProgram:
            ASSERT_TRUE(MakeShortcut(shortcut, "C:\\windows\\notepad.exe", "Notes"));
            break;
        case ShortcutCase::kOtherViewer:
            ASSERT_TRUE(MakeShortcut(shortcut, otherPack.File("Kelpview.exe"), kShortcutDescription));
            break;
        case ShortcutCase::kNoShortcut: ASSERT_TRUE(zentri_test::WriteWholeFile(shortcut, "my notes", 8)); break;
        }
        const std::vector<unsigned char> before = zentri_test::ReadWholeFile(shortcut);
        ASSERT_TRUE(Start(""));
        HWND frame = WaitForFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(CloseAndWait(frame), 0u);
        CloseHandle(process_);
        process_ = nullptr;
        const ShortcutSeen seen = ReadShortcutFile(shortcut);
        if (c.viewersOwnAfter) {
            EXPECT_TRUE(seen.loaded) << "no whole shortcut at " << shortcut;
            EXPECT_TRUE(lstrcmpiA(seen.target.c_str(), program.c_str()) == 0) << seen.target;
            EXPECT_EQ(seen.description, kShortcutDescription);
        } else {
            EXPECT_TRUE(zentri_test::ReadWholeFile(shortcut) == before) << "the file at " << shortcut << " changed";
        }
        EXPECT_EQ(PartsOf(desktop, "Kelpview.lnk"), std::vector<std::string>{});
    }
}

// Another program holds the viewer's own shortcut open as the viewer ends
// (a second viewer reading it at the same moment): the viewer refreshes it
// once it is free.
TEST_F(ViewerProgram, ItsOwnShortcutHeldOpenAsItEndsIsRefreshedOnceFree) {
    ASSERT_TRUE(::WriteWholeFile(folder_.File("201102231405093Gate.360"), SnapshotBytes("Gate", kGate)));
    ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File("ZentriSnap.snap"), "201102231405093Gate.360", 23));
    const std::string shortcut = DesktopFolder() + "\\Kelpview.lnk";
    const std::string program = folder_.File("Kelpview.exe");
    ASSERT_TRUE(MakeShortcut(shortcut, program, "Kelpview of an earlier day"));
    ASSERT_TRUE(Start(""));
    HWND frame = WaitForFrame();
    ASSERT_TRUE(frame);
    // Read by another, who lets others read and write it but not replace it.
    HANDLE held = CreateFileA(shortcut.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    for (int i = 0; i < 3000 && IsWindow(frame); ++i) Sleep(10);
    Sleep(150);  // the viewer's first tries meet the file held
    CloseHandle(held);
    ASSERT_EQ(WaitForSingleObject(process_, 30000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(process_, &code);
    EXPECT_EQ(code, 0u);
    const ShortcutSeen seen = ReadShortcutFile(shortcut);
    EXPECT_TRUE(seen.loaded) << "a whole shortcut";
    EXPECT_TRUE(lstrcmpiA(seen.target.c_str(), program.c_str()) == 0) << seen.target;
    EXPECT_EQ(seen.description, kShortcutDescription) << "refreshed";
    EXPECT_EQ(PartsOf(DesktopFolder(), "Kelpview.lnk"), std::vector<std::string>{});
}

TEST_F(ViewerProgram, AQuotedPathWithFurtherArgumentsOpensOnlyThatPath) {
    TempFolder other;
    const std::string picture = other.File("201102231405093Yard.360");
    ASSERT_TRUE(::WriteWholeFile(picture, SnapshotBytes("Yard", kYard)));
    ASSERT_TRUE(Start("\"" + picture + "\" /restart now"));
    HWND frame = WaitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_GE(WaitForColour(frame, kYard), 0.25) << "the quoted picture is shown";
    EXPECT_EQ(CloseAndWait(frame), 0u);
}

// A picture annotated in the picture utility holds its text as UTF-16 over
// the record's location: the viewer shows it whole over the picture, as
// it shows a camera's name.
TEST_F(ViewerProgram, AnAnnotationReadsWholeOverThePicture) {
    zentri_test::SettingsKeys shown{{"CCTV", "ShowLocation"}, {"SCCTV", "ShowLocation"}};  // absent: shown
    const wchar_t kText[] = L"Gate north";
    Bytes bytes = SnapshotBytes("", RGB(0, 0, 96));
    auto* record = reinterpret_cast<CameraRecord*>(bytes.data() + bytes.size() - sizeof(CameraRecord));
    auto* units = reinterpret_cast<unsigned char*>(record->location);
    for (size_t i = 0; kText[i]; ++i) {
        units[2 * i] = static_cast<unsigned char>(kText[i] & 0xFF);
        units[2 * i + 1] = static_cast<unsigned char>(kText[i] >> 8);
    }
    const std::string picture = folder_.File("201102231405093Gate.360");
    ASSERT_TRUE(::WriteWholeFile(picture, bytes));
    ASSERT_TRUE(Start("\"" + picture + "\""));
    HWND frame = WaitForFrame();
    ASSERT_TRUE(frame);
    const int whole = zentri_test::DefaultFontWidth(kText);
    RECT band{0, 0, 300, 16};
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&band), 2);
    int end = 0;
    for (int waited = 0; waited < 10000 && std::abs(end - whole) > 3; waited += 100) {
        Sleep(100);
        end = zentri_test::InkRightEnd(band, RGB(255, 255, 255));
    }
    EXPECT_NEAR(end, whole, 3) << "the text on the screen ends where \"Gate north\" ends";
    EXPECT_EQ(CloseAndWait(frame), 0u);
}

TEST_F(ViewerProgram, WithoutItsLanguageLibraryItEndsWithCode1) {
    ASSERT_TRUE(DeleteFileA(folder_.File("Trovebox_003906.R").c_str()));
    ASSERT_TRUE(Start(""));
    ASSERT_EQ(WaitForSingleObject(process_, 30000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(process_, &code);
    EXPECT_EQ(code, 1u);
}

}  // namespace
