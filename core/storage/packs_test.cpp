// Packs: the names and file tables, the exact command lines of both tools
// (through a recording process runner that plays the tools' part), the
// work folder that keeps the program folder untouched, the failure paths,
// and a real snapshot pack built with the real tools, extracted under Wine
// and its viewer started on the packed snapshot. A real DVR pack is handed
// to a machine without recordings by pack_recipient_test.py.
#include <winsock2.h>  // before windows.h, as the view context needs it
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/picture/picture_defaults.h"
#include "core/picture/settings_trailer.h"
#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file_dialog.h"
#include "core/dvr/dvr_list.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/storage/pack_names.h"
#include "core/storage/packs.h"
#include "core/view/record_defaults.h"
#include "core/view/view_context.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/picture_test_support.h"
#include "tests/support/bin_file.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/operator_window.h"
#include "tests/support/screen_colour.h"
#include "tests/support/settings_file.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/start_process.h"

using zentri_test::DialogDriver;
using zentri_test::FileExists;
using zentri_test::TempFolder;

namespace {

// ---------------------------------------------------------------- names

struct NameCase {
    const char* chosen;
    const char* program;
    const char* base;
};

TEST(PackNames, ProgramAndBaseFollowTheChosenName) {
    const NameCase cases[] = {
        {"C:\\out\\gate.exe", "C:\\out\\gate.exe", "gate"},
        {"C:\\out\\gate", "C:\\out\\gate.exe", "gate"},                      // no extension: appended
        {"C:\\out\\gate.2011.exe", "C:\\out\\gate.2011.exe", "gate.2011"},   // only the last dot
        {"C:\\out\\gate.2011.zip", "C:\\out\\gate.2011.exe", "gate.2011"},
        {"C:\\my.packs\\gate", "C:\\my.packs\\gate.exe", "gate"},            // a folder's dot is no extension
        {"gate.pack", "gate.exe", "gate"},
    };
    for (const NameCase& c : cases) {
        const PackNames names = MakePackNames(c.chosen, "W:\\work");
        EXPECT_EQ(names.programPath, c.program) << c.chosen;
        EXPECT_EQ(names.baseName, c.base) << c.chosen;
        EXPECT_EQ(names.zipPath, std::string("W:\\work\\") + c.base + ".zip") << c.chosen;
        EXPECT_EQ(names.buildPath, std::string("W:\\work\\") + c.base + ".exe") << c.chosen;
    }
}

std::vector<std::string> TableNames(bool snapshot, bool loader) {
    std::vector<std::string> names;
    for (const PackFileRow& row : PackFileTable(snapshot, loader))
        names.push_back(row.name ? row.name : row.item == PackItem::kPackedFile ? "<packed>" : "?");
    return names;
}

TEST(PackNames, FileTablesOfBothPacks) {
    const std::vector<std::string> dvr = {"IJL15.DLL",    "ZentriIO64.DLL", "360.ico",       "Halvornik_003906.DLL",
                                          "Qv_Varo4.DLL", "QVDIB7.DLL",     "DVRZentri.exe", "<packed>",
                                          "ZentriDVR.dvr", "Zentri360_003906.R"};
    EXPECT_EQ(TableNames(false, false), dvr);
    EXPECT_EQ(TableNames(false, true), dvr) << "DVR packs never carry the picture loader";
    const std::vector<std::string> snapshot = {"IJL15.DLL",    "ZentriIO64.DLL", "Trovebox_003906.r",
                                               "Halvornik_003906.DLL", "Qv_Varo4.DLL", "QVDIB7.DLL",
                                               "Kelpview.exe", "<packed>",       "ZentriSnap.snap",
                                               "Zentri360_003906.R"};
    EXPECT_EQ(TableNames(true, false), snapshot);
    std::vector<std::string> picture = snapshot;
    picture.insert(picture.begin() + 6, "QvLoad5.DLL");
    EXPECT_EQ(TableNames(true, true), picture);
}

TEST(PackNames, QuotesInTextsCannotEndAValueEarly) {
    const std::string command = BuildSfxCommand("z.zip", "p.exe", true, "A \"B\"", "C", "D");
    EXPECT_NE(command.find("/title=\"A 'B'\" "), std::string::npos) << command;
}

// ------------------------------------------------ recorded command lines

struct Call {
    std::string program, commandLine, folder;
    int show;
};

// Plays the tools' part: records each call, looks at the work folder as
// the tool would see it, and writes the tool's output unless told not to.
class RecordingRunner : public PackProcessRunner {
public:
    int Run(const char* program, const char* commandLine, const char* folder, int show, DWORD* exitCode) override {
        calls.push_back({program, commandLine, folder, show});
        const bool zip = std::string(program).find(kZipTool) != std::string::npos;
        if (zip && whileZipping) whileZipping();
        // A start whose process ends before the tool begins (its loader
        // failed): a status of the system's, nothing written.
        if (zip && zipStartsThatEndAtOnce > 0) {
            --zipStartsThatEndAtOnce;
            *exitCode = 0xC0000142;
            return 1;
        }
        if (zip) {
            listFile = ReadText(std::string(folder) + "\\" + listName);
            packedCopy = ReadText(std::string(folder) + "\\" + packedName);
            WIN32_FIND_DATAA found;
            HANDLE h = FindFirstFileA((std::string(folder) + "\\*").c_str(), &found);
            workFiles.clear();
            if (h != INVALID_HANDLE_VALUE) {
                do {
                    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) workFiles.push_back(found.cFileName);
                } while (FindNextFileA(h, &found));
                FindClose(h);
            }
        }
        const int code = zip ? zipExit : sfxExit;
        const bool write = zip ? zipWrites : sfxWrites;
        if (write) {
            const std::string out = zip ? PackZipPath() : PackBuildPath();
            zentri_test::WriteWholeFile(out, zip ? "PK-archive" : "MZ-new-pack", zip ? 10 : 11);
        }
        *exitCode = static_cast<DWORD>(code);
        return started ? 1 : 0;
    }

    static std::string ReadText(const std::string& path) {
        const std::vector<unsigned char> bytes = zentri_test::ReadWholeFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<Call> calls;
    std::string listName = kDVRListFile, packedName, listFile, packedCopy;
    std::vector<std::string> workFiles;
    int zipExit = 0, sfxExit = 0;
    bool zipWrites = true, sfxWrites = true, started = true;
    int zipStartsThatEndAtOnce = 0;
    // What happens elsewhere on the machine while the archive is made.
    std::function<void()> whileZipping;
};

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The text, where the pattern's one '*' (if any) stands for a serial of 8
// hexadecimal digits.
bool Matches(const std::wstring& text, const std::wstring& pattern) {
    const size_t star = pattern.find(L'*');
    if (star == std::wstring::npos) return text == pattern;
    if (text.size() != pattern.size() + 7 || text.compare(0, star, pattern, 0, star) != 0 ||
        text.compare(star + 8, std::wstring::npos, pattern, star + 1, std::wstring::npos) != 0)
        return false;
    for (size_t i = star; i < star + 8; ++i)
        if (!iswxdigit(text[i])) return false;
    return true;
}

std::string g_chosen;
const char* ChooseForTest(HWND) { return g_chosen.empty() ? nullptr : g_chosen.c_str(); }

// The message box that says how a pack went; the pack's progress window,
// shown while a slow pack runs, is passed over.
HWND WaitForOutcome(DialogDriver& d, int timeoutMs = 10000) {
    const DWORD start = GetTickCount();
    for (;;) {
        const int left = timeoutMs - static_cast<int>(GetTickCount() - start);
        if (left <= 0) return nullptr;
        HWND w = d.WaitForWindow(left);
        if (!w || !GetDlgItem(w, Z360_IDC_PACK_PROGRESS)) return w;
    }
}

const char* const kModuleFiles[] = {"IJL15.DLL",         "ZentriIO64.DLL", "360.ico",         "Halvornik_003906.DLL",
                                    "Qv_Varo4.DLL",      "QVDIB7.DLL",     "DVRZentri.exe",   "Zentri360_003906.R",
                                    "Trovebox_003906.r", "QvLoad5.DLL",    "Kelpview.exe"};

std::vector<std::pair<std::string, std::string>> FolderContents(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        files.emplace_back(found.cFileName, RecordingRunner::ReadText(folder + "\\" + found.cFileName));
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return files;
}

class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(savedModule_, g_moduleFolder, sizeof savedModule_);
        lstrcpynA(g_moduleFolder, program_.path().c_str(), sizeof g_moduleFolder);
        for (const char* name : kModuleFiles) Write(program_.File(name), std::string("module file ") + name);
        SetPackProcessRunner(&runner_);
        SetPackFileChooser(ChooseForTest);
        recording_ = data_.File("2011022314Gate.Z360");
        Write(recording_, "HALVORNIK recording bytes");
        lstrcpynA(g_packSourcePath, recording_.c_str(), sizeof g_packSourcePath);
        runner_.packedName = "2011022314Gate.Z360";
        g_chosen = data_.File("Gate pack.exe");
    }
    void TearDown() override {
        SetPackProcessRunner(nullptr);
        SetPackFileChooser(nullptr);
        std::memcpy(g_moduleFolder, savedModule_, sizeof savedModule_);
        g_chosen.clear();
    }
    static void Write(const std::string& path, const std::string& text) {
        ASSERT_TRUE(zentri_test::WriteWholeFile(path, text.data(), text.size())) << path;
    }

    // The language library, whose texts the dialogs and messages show, in
    // the program folder and loaded. True when loaded.
    bool LoadTheLanguageLibrary() {
        return CopyFileA(zentri_test::BinFile("Zentri360_003906.r").c_str(),
                         program_.File("Zentri360_003906.r").c_str(), FALSE) &&
               LoadLanguageLibrary("Zentri360_003906.r");
    }

    // The context of a picture window showing "roof.bmp" of the data folder.
    std::unique_ptr<ViewContext> RoofPicture() {
        const std::string picture = data_.File("roof.bmp");
        Write(picture, "BM picture");
        auto view = std::make_unique<ViewContext>();
        lstrcpynA(view->picturePath, picture.c_str(), sizeof view->picturePath);
        view->pictureMode = 1;
        return view;
    }

    // What a pack that reports its outcome said (a message box over its
    // owner), or "".
    std::wstring PackAndReadOutcome(const std::function<void()>& pack) {
        if (!LoadTheLanguageLibrary()) return L"<no language library>";
        std::wstring text;
        {
            DialogDriver driver([&](DialogDriver& d) {
                if (HWND box = WaitForOutcome(d)) {
                    text = DialogDriver::MessageText(box);
                    DialogDriver::Press(box, IDOK);
                }
            });
            pack();
        }
        FreeLanguageLibrary();
        return text;
    }

    // Packs as the player's export command does: the current item of a
    // stand-in of the "DVRFile" list, whose recordings lie in folder.
    std::wstring ExportFromTheList(const std::string& folder, const std::vector<const char*>& listed, int current) {
        dvrtest::FakeDrives drives;
        dvrtest::UseFolderAsOnlySlot(&drives, folder + "\\");
        // A stand-in of the dialog: its list 100 with the nodes as item data.
        HWND dialog = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        HWND list = CreateWindowA("LISTBOX", "", WS_CHILD | LBS_EXTENDEDSEL, 0, 0, 10, 10, dialog,
                                  reinterpret_cast<HMENU>(100), nullptr, nullptr);
        std::vector<DvrFileNode> nodes(listed.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            lstrcpynA(nodes[i].name, listed[i], sizeof nodes[i].name);
            const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nodes[i].name));
            SendMessageA(list, LB_SETITEMDATA, at, reinterpret_cast<LPARAM>(&nodes[i]));
        }
        SendMessageA(list, LB_SETCARETINDEX, current, FALSE);
        g_dvrFileDialog = dialog;
        const std::wstring text = PackAndReadOutcome([] { PackSelectedDVRFile(nullptr); });
        g_dvrFileDialog = nullptr;
        DestroyWindow(dialog);
        SetDVRNetworkStorage(0, "");
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
        return text;
    }

    TempFolder program_;
    TempFolder data_;
    RecordingRunner runner_;
    std::string recording_;
    char savedModule_[sizeof g_moduleFolder];
};

// The snapshot pack's real save dialog, as the operator types into it. The
// pack is written under the chosen name with ".exe": another program's
// file there, which the dialog did not ask about, is asked about before
// anything is written (No opens the dialog again with the name typed, and
// Cancel there leaves the file and starts no tool; the question met as the
// operator meets it and left with Esc ends the pack the same way; Yes
// packs over it). A
// file that comes to a name nobody was asked about while the pack is made
// is not replaced: the pack fails and says which file and why.
TEST_F(PackTest, ASnapshotPackReplacesOnlyAFileTheOperatorSaidYesTo) {
    ASSERT_TRUE(LoadTheLanguageLibrary());
    SetPackFileChooser(nullptr);
    const auto view = RoofPicture();
    const std::string other = data_.File("roof.exe");
    const std::string late = data_.File("late.exe");
    const std::string anotherProgram = "another program's file";
    Write(other, anotherProgram);
    const std::wstring title = LoadResString(Z360_IDS_PACK_SNAPSHOT);

    struct Case {
        const char* name;
        const char* typed;
        int answer;        // to the question about roof.exe; 0: none is asked
        bool comesMeanwhile;  // late.exe is written by another program while the pack is made
    };
    const Case cases[] = {
        {"another name typed, No, then Cancel", "roof.pdf", IDNO, false},
        {"another name typed, the question left with Esc", "roof.pdf", IDCANCEL, false},
        {"a new name, and a file comes to it meanwhile", "late.exe", 0, true},
        {"another name typed, Yes", "roof.pdf", IDYES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner_ = RecordingRunner{};
        runner_.listName = kSnapListFile;
        runner_.packedName = "roof.bmp";
        if (c.comesMeanwhile) runner_.whileZipping = [&] { Write(late, "came meanwhile"); };
        std::wstring asked, askedUnder, shownAgain, outcome;
        std::string met = "<not met>";
        int result = -1;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND save = d.WaitForWindow();
                if (!save || DialogDriver::Caption(save) != title) return;
                const std::string typed = data_.File(c.typed);
                DialogDriver::TypeFileName(save, typed);
                DialogDriver::Press(save, IDOK);
                if (c.answer) {
                    HWND question = d.WaitForWindow();
                    if (!question) return;
                    asked = DialogDriver::MessageText(question);
                    askedUnder = DialogDriver::Caption(question);
                    if (c.answer == IDCANCEL) {
                        // On the screen, holding the keyboard; real Tab and Esc.
                        met = zentri_test::OperatorMeets(question);
                        if (!d.NoWindowFor(500)) outcome = L"<a window after Esc>";
                        return;
                    }
                    DialogDriver::Press(question, c.answer);
                    if (c.answer == IDNO) {
                        HWND again = d.WaitForWindow();
                        if (!again) return;
                        shownAgain = DialogDriver::FileNameShown(again);
                        DialogDriver::Press(again, IDCANCEL);
                        if (!d.NoWindowFor(500)) outcome = L"<a window after Cancel>";
                        return;
                    }
                }
                if (HWND said = WaitForOutcome(d)) {
                    outcome = DialogDriver::MessageText(said);
                    DialogDriver::Press(said, IDOK);
                }
            });
            result = PackSnapshots(view.get(), nullptr);
        }
        if (c.answer) {
            EXPECT_EQ(Narrow(asked), other + " already exists.\nDo you want to replace it?");
            EXPECT_EQ(askedUnder, title);
        }
        if (c.answer == IDCANCEL) {
            EXPECT_EQ(met, "");
            EXPECT_EQ(result, 0);
            EXPECT_EQ(outcome, L"");
            EXPECT_TRUE(runner_.calls.empty()) << "a tool was started";
            EXPECT_EQ(RecordingRunner::ReadText(other), anotherProgram);
        } else if (c.answer == IDNO) {
            EXPECT_EQ(result, 0);
            EXPECT_NE(Narrow(shownAgain).find("roof.pdf"), std::string::npos) << "the name typed is not shown again";
            EXPECT_EQ(outcome, L"");
            EXPECT_TRUE(runner_.calls.empty()) << "a tool was started";
            EXPECT_EQ(RecordingRunner::ReadText(other), anotherProgram);
        } else if (c.comesMeanwhile) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Narrow(outcome).rfind("Export failed.\n\n" + late + "\n", 0), 0u) << Narrow(outcome);
            EXPECT_TRUE(outcome.find(zentri_test::SystemText(ERROR_ALREADY_EXISTS)) != std::wstring::npos ||
                        outcome.find(zentri_test::SystemText(ERROR_FILE_EXISTS)) != std::wstring::npos)
                << Narrow(outcome);
            EXPECT_EQ(RecordingRunner::ReadText(late), "came meanwhile");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(outcome, L"Export succeeded.");
            EXPECT_EQ(RecordingRunner::ReadText(other), "MZ-new-pack");
        }
        EXPECT_FALSE(FileExists(data_.File("roof.pdf")));
    }
    FreeLanguageLibrary();
}

// The real save dialog of each kind of pack, and the messages over it,
// name what is packed: a snapshot pack's its own title, a DVR pack's the
// title it always had. A folder at the name the program is written under
// ("report.exe", for "report.pdf" typed, or for "report", which the dialog
// itself asks about replacing) is refused when the name is chosen, with the
// folder's name and the system's reason, and the dialog opens again with
// the name typed; nothing is built and no tool starts. There a file of
// another program at the program's name is asked about, and Cancel ends
// the pack.
TEST_F(PackTest, TheSaveDialogNamesWhatIsPackedAndRefusesAFolderAtTheProgramsName) {
    ASSERT_TRUE(LoadTheLanguageLibrary());
    SetPackFileChooser(nullptr);
    const auto view = RoofPicture();
    const std::string folder = data_.File("report.exe");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string other = data_.File("roof.exe");
    Write(other, "another program's file");
    const std::vector<std::string> before = {"2011022314Gate.Z360", "report.exe", "roof.bmp", "roof.exe"};

    struct Case {
        const char* name;
        int title;
        const wchar_t* packed;  // what the title names
        std::function<int()> pack;
        const char* typed;  // the program's name is "report.exe" for each
        bool dialogAsks;    // the dialog asks itself about replacing "report.exe" (Yes)
    };
    const Case cases[] = {
        {"a DVR pack", Z360_IDS_PACK_DVR, L"DVR files", [] { return PackDVRFile(nullptr); }, "report.pdf", false},
        {"a snapshot pack", Z360_IDS_PACK_SNAPSHOT, L"snapshot", [&] { return PackSnapshots(view.get(), nullptr); },
         "report", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner_ = RecordingRunner{};
        const std::wstring title = LoadResString(c.title);
        EXPECT_NE(title.find(c.packed), std::wstring::npos) << Narrow(title);
        std::wstring saveTitle, refused, refusedUnder, againTitle, shownAgain, askedUnder;
        int result = -1;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND save = d.WaitForWindow();
                if (!save) return;
                saveTitle = DialogDriver::Caption(save);
                const std::string typed = data_.File(c.typed);
                DialogDriver::Send(DialogDriver::FileNameBox(save), WM_SETTEXT, 0,
                                   reinterpret_cast<LPARAM>(typed.c_str()));
                DialogDriver::Press(save, IDOK);
                HWND box = d.WaitForWindow();
                if (box && c.dialogAsks) {
                    DialogDriver::Press(box, IDYES);
                    box = d.WaitForWindow();
                }
                if (!box) return;
                refused = DialogDriver::MessageText(box);
                refusedUnder = DialogDriver::Caption(box);
                DialogDriver::Press(box, IDOK);
                HWND again = d.WaitForWindow();
                if (!again) return;
                againTitle = DialogDriver::Caption(again);
                wchar_t name[MAX_PATH] = L"";
                GetWindowTextW(DialogDriver::FileNameBox(again), name, MAX_PATH);
                shownAgain = name;
                const std::string roof = data_.File("roof.pdf");
                DialogDriver::Send(DialogDriver::FileNameBox(again), WM_SETTEXT, 0,
                                   reinterpret_cast<LPARAM>(roof.c_str()));
                DialogDriver::Press(again, IDOK);
                HWND question = d.WaitForWindow();
                if (!question) return;
                askedUnder = DialogDriver::Caption(question);
                DialogDriver::Press(question, IDCANCEL);
            });
            result = c.pack();
        }
        EXPECT_EQ(saveTitle, title);
        EXPECT_EQ(refused, Wide(folder) + L"\n" + zentri_test::SystemText(ERROR_ALREADY_EXISTS)) << Narrow(refused);
        EXPECT_EQ(refusedUnder, title);
        EXPECT_EQ(againTitle, title) << "the dialog did not open again";
        EXPECT_NE(Narrow(shownAgain).find(c.typed), std::string::npos) << "the name typed is not shown again";
        EXPECT_EQ(askedUnder, title);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(runner_.calls.empty()) << "a tool was started";
        // Nothing built: the folder (empty), the other program's file and
        // nothing more.
        EXPECT_EQ(zentri_test::NamesIn(data_.path()), before);
        EXPECT_EQ(zentri_test::NamesIn(folder), std::vector<std::string>{});
        EXPECT_EQ(RecordingRunner::ReadText(other), "another program's file");
    }
    FreeLanguageLibrary();
}

TEST_F(PackTest, ADVRPackRunsBothToolsWithTheirExactCommandLines) {
    ASSERT_EQ(PackDVRFile(nullptr), 1);
    ASSERT_EQ(runner_.calls.size(), 2u);
    const std::string work = PackWorkFolder();
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(runner_.calls[0].program, program_.File("BRENVIKZIP.exe"));
    EXPECT_EQ(runner_.calls[0].commandLine,
              "BRENVIKZIP -9 -q -v -j \"" + work + "\\Gate pack.zip\" \"IJL15.DLL\" \"ZentriIO64.DLL\" \"360.ico\" "
              "\"Halvornik_003906.DLL\" \"Qv_Varo4.DLL\" \"QVDIB7.DLL\" \"DVRZentri.exe\" \"2011022314Gate.Z360\" "
              "\"ZentriDVR.dvr\" \"Zentri360_003906.R\" ");
    EXPECT_EQ(runner_.calls[0].folder, work);
    EXPECT_EQ(runner_.calls[0].show, SW_HIDE);
    EXPECT_EQ(runner_.calls[1].program, program_.File("makesfx.exe"));
    EXPECT_EQ(runner_.calls[1].commandLine,
              "makesfx /zip=\"" + work + "\\Gate pack.zip\" /sfx=\"" + work + "\\Gate pack.exe\" /exec=\"DVRZentri.exe\" "
              "/title=\"Zentri DVR Player\" /intro=\"Zentri360 Surveillance\n\nPanoramic video surveillance by Zentri.\n"
              "Web: http://www.zentri360.example\nMail: mailto:support@zentri360.example\" "
              "/website=\"http://www.zentri360.example\" /icon=\"360.ico\" /overwrite /autoextract "
              "/defaultpath=\"$targetdir$\\ZentriDVR\"");
    EXPECT_EQ(runner_.calls[1].folder, work);
    // The list file names the recording, no line end; the packed bytes are
    // the recording's.
    EXPECT_EQ(runner_.listFile, "2011022314Gate.Z360");
    EXPECT_EQ(runner_.packedCopy, "HALVORNIK recording bytes");
    // The finished program is where it was asked for; the work folder is gone.
    EXPECT_EQ(RecordingRunner::ReadText(g_chosen), "MZ-new-pack");
    EXPECT_FALSE(FileExists(work));
}

// Files of the program folder that share a name with the pack's files are
// neither packed in place of them nor deleted; a zip beside the chosen
// name is not added to or removed.
TEST_F(PackTest, NothingInTheProgramFolderOrBesideThePackIsPackedOrDeleted) {
    Write(program_.File("2011022314Gate.Z360"), "an older file of the same name");
    Write(program_.File("_Gate pack.exe"), "someone's program");
    Write(program_.File("ZentriDVR.dvr"), "someone's list");
    Write(data_.File("Gate pack.zip"), "someone's archive");
    const auto programBefore = FolderContents(program_.path());
    const auto dataBefore = FolderContents(data_.path());

    ASSERT_EQ(PackDVRFile(nullptr), 1);
    EXPECT_EQ(runner_.packedCopy, "HALVORNIK recording bytes") << "the chosen recording is packed";
    EXPECT_EQ(runner_.listFile, "2011022314Gate.Z360");
    EXPECT_EQ(FolderContents(program_.path()), programBefore);
    auto dataAfter = FolderContents(data_.path());
    auto expected = dataBefore;
    expected.emplace_back("Gate pack.exe", "MZ-new-pack");
    std::sort(dataAfter.begin(), dataAfter.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dataAfter, expected);
}

TEST_F(PackTest, MissingProgramFilesAreLeftOutButThePlayerIsNeeded) {
    DeleteFileA(program_.File("IJL15.DLL").c_str());
    DeleteFileA(program_.File("Qv_Varo4.DLL").c_str());
    ASSERT_EQ(PackDVRFile(nullptr), 1);
    EXPECT_EQ(runner_.calls[0].commandLine.find("IJL15"), std::string::npos);
    EXPECT_EQ(runner_.calls[0].commandLine.find("Qv_Varo4"), std::string::npos);

    runner_.calls.clear();
    DeleteFileA(program_.File("DVRZentri.exe").c_str());
    EXPECT_EQ(PackDVRFile(nullptr), 0) << "a pack that cannot play its recording is no pack";
    EXPECT_TRUE(runner_.calls.empty());
    EXPECT_FALSE(FileExists(PackWorkFolder()));
}

struct FailureCase {
    const char* what;
    int zipExit;
    bool zipWrites;
    int sfxExit;
    bool sfxWrites;
    size_t calls;
};

// Success needs both tools to end with 0 and leave their output; on any
// failure an existing file of the chosen name stays as it was.
TEST_F(PackTest, AToolThatFailsOrWritesNothingFailsThePack) {
    const FailureCase cases[] = {
        {"zip exits 12", 12, true, 0, true, 1},
        {"zip writes no archive", 0, false, 0, true, 1},
        {"makesfx exits 2", 0, true, 2, true, 2},
        {"makesfx writes no program", 0, true, 0, false, 2},
    };
    for (const FailureCase& c : cases) {
        Write(g_chosen, "the pack made yesterday");
        runner_ = RecordingRunner{};
        runner_.packedName = "2011022314Gate.Z360";
        runner_.zipExit = c.zipExit;
        runner_.zipWrites = c.zipWrites;
        runner_.sfxExit = c.sfxExit;
        runner_.sfxWrites = c.sfxWrites;
        EXPECT_EQ(PackDVRFile(nullptr), 0) << c.what;
        EXPECT_EQ(runner_.calls.size(), c.calls) << c.what;
        EXPECT_EQ(RecordingRunner::ReadText(g_chosen), "the pack made yesterday") << c.what;
        EXPECT_FALSE(FileExists(PackWorkFolder())) << c.what;
    }
}

// A tool whose process ends before it begins (a loaded system now and then
// fails to start one: its loader ends with a status of its own and nothing
// is written) is started again, a few times; a tool that never gets going
// fails the pack with the status it ended with.
TEST_F(PackTest, AToolWhoseProcessEndsBeforeItBeginsIsStartedAgain) {
    runner_.zipStartsThatEndAtOnce = 2;
    EXPECT_EQ(PackDVRFile(nullptr), 1);
    ASSERT_EQ(runner_.calls.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(runner_.calls[i].program, program_.File("BRENVIKZIP.exe"));
    EXPECT_EQ(RecordingRunner::ReadText(g_chosen), "MZ-new-pack");

    runner_ = RecordingRunner{};
    runner_.packedName = "2011022314Gate.Z360";
    runner_.zipStartsThatEndAtOnce = 5;
    Write(g_chosen, "the pack made yesterday");
    const std::wstring text = ExportFromTheList(data_.path(), {"2011022314Gate.Z360"}, 0);
    EXPECT_EQ(runner_.calls.size(), 3u) << "started again without end";
    EXPECT_EQ(RecordingRunner::ReadText(g_chosen), "the pack made yesterday");
    EXPECT_EQ(text, L"Export failed.\n\n" + Wide(PackZipPath()) + L"\nBRENVIKZIP ended with exit code 0xC0000142.");
}

TEST_F(PackTest, AMissingRecordingACancelledDialogOrAMissingToolMakeNoPack) {
    DeleteFileA(recording_.c_str());
    EXPECT_EQ(PackDVRFile(nullptr), 0);
    EXPECT_FALSE(LastPackCancelled());
    EXPECT_TRUE(runner_.calls.empty());

    Write(recording_, "HALVORNIK recording bytes");
    g_chosen.clear();
    EXPECT_EQ(PackDVRFile(nullptr), 0);
    EXPECT_TRUE(LastPackCancelled());
    EXPECT_TRUE(runner_.calls.empty());

    // The real runner, with no zip command in the program folder.
    g_chosen = data_.File("Gate pack.exe");
    SetPackProcessRunner(nullptr);
    EXPECT_EQ(PackDVRFile(nullptr), 0);
    EXPECT_FALSE(FileExists(g_chosen));
    EXPECT_FALSE(FileExists(PackWorkFolder()));
}

TEST_F(PackTest, ASnapshotPackCarriesTheViewerAndReportsTheOutcome) {
    ASSERT_TRUE(LoadTheLanguageLibrary());
    const auto view = RoofPicture();
    runner_.listName = kSnapListFile;
    runner_.packedName = "roof.bmp";

    std::wstring text;
    int result;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = WaitForOutcome(d);
            if (!box) return;
            text = DialogDriver::MessageText(box);
            DialogDriver::Press(box, IDOK);
        });
        result = PackSnapshots(view.get(), nullptr);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text, L"Export succeeded.");
    ASSERT_EQ(runner_.calls.size(), 2u);
    const std::string work = PackWorkFolder();
    EXPECT_EQ(runner_.calls[0].commandLine,
              "BRENVIKZIP -9 -q -v -j \"" + work + "\\Gate pack.zip\" \"IJL15.DLL\" \"ZentriIO64.DLL\" "
              "\"Trovebox_003906.r\" \"Halvornik_003906.DLL\" \"Qv_Varo4.DLL\" \"QVDIB7.DLL\" \"QvLoad5.DLL\" "
              "\"Kelpview.exe\" \"roof.bmp\" \"ZentriSnap.snap\" \"Zentri360_003906.R\" ");
    EXPECT_NE(runner_.calls[1].commandLine.find(" /exec=\"Kelpview.exe\" "), std::string::npos);
    EXPECT_EQ(runner_.listFile, "roof.bmp");
    EXPECT_EQ(runner_.packedCopy, "BM picture");

    // A failed pack says so.
    runner_ = RecordingRunner{};
    runner_.zipExit = 18;
    text.clear();
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = WaitForOutcome(d);
            if (!box) return;
            text = DialogDriver::MessageText(box);
            DialogDriver::Press(box, IDOK);
        });
        result = PackSnapshots(view.get(), nullptr);
    }
    EXPECT_EQ(result, 0);
    const std::wstring zip(PackZipPath().begin(), PackZipPath().end());
    EXPECT_EQ(text, L"Export failed.\n\n" + zip + L"\nBRENVIKZIP ended with exit code 18.");
    FreeLanguageLibrary();
}

// The player's export command packs the current recording of the
// "DVRFile" list (its slot folder and name) and says how it went.
TEST_F(PackTest, TheExportCommandPacksTheListsCurrentRecording) {
    Write(data_.File("2011022315Yard.Z360"), "the other recording");
    runner_.packedName = "2011022315Yard.Z360";
    const std::wstring text = ExportFromTheList(data_.path(), {"2011022314Gate.Z360", "2011022315Yard.Z360"}, 1);
    EXPECT_EQ(text, L"Export succeeded.");
    EXPECT_EQ(runner_.packedCopy, "the other recording");
    EXPECT_EQ(runner_.listFile, "2011022315Yard.Z360");
}

// Every pack that fails says, over the window that asked, which file and
// why: the tool that failed or wrote nothing (and which file it was to
// write), a recording deleted after it was listed, a player or tool that
// is not there, a library or a snapshot pack's icon that is there and
// cannot be read (a pack without it would not run), a name the pack
// refuses, a work folder that cannot be made. A file of the chosen name
// stays as it was.
TEST_F(PackTest, EveryFailedPackSaysWhichFileAndWhy) {
    const std::string name = "2011022314Gate.Z360";
    // On a drive of the tests' own: a folder short enough for the name.
    const std::string longName = std::string(236, 'x') + ".bmp";
    const std::string noTemp = "C:\\nowhere-" + std::to_string(GetCurrentProcessId());
    const std::string tooLongChoice = data_.path() + "\\" + std::string(259 - data_.path().size() - 12, 'p') + ".exe";
    // A picture of that name, packed from its snapshot window.
    auto view = std::make_unique<ViewContext>();
    lstrcpynA(view->picturePath, ("P:\\" + longName).c_str(), sizeof view->picturePath);
    const std::function<void()> packSnapshot = [&] { PackSnapshots(view.get(), nullptr); };
    const auto roof = RoofPicture();
    const std::function<void()> packRoof = [&] { PackSnapshots(roof.get(), nullptr); };
    // A program file held by another program, shared with no one: it is
    // there, and cannot be read.
    HANDLE held = INVALID_HANDLE_VALUE;
    const auto hold = [&](const char* name) {
        held = CreateFileA(program_.File(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<std::wstring()> said;  // the lines after "Export failed."
        std::function<void()> pack = nullptr; // the export from the list, if not given
    } cases[] = {
        {"zip exits 12", [&] { runner_.zipExit = 12; },
         [] { return Wide(PackZipPath()) + L"\nBRENVIKZIP ended with exit code 12."; }},
        {"zip writes no archive", [&] { runner_.zipWrites = false; },
         [] { return Wide(PackZipPath()) + L"\nBRENVIKZIP ended without writing this file."; }},
        {"makesfx exits 2", [&] { runner_.sfxExit = 2; },
         [] { return Wide(PackBuildPath()) + L"\nmakesfx ended with exit code 2."; }},
        {"makesfx writes no program", [&] { runner_.sfxWrites = false; },
         [] { return Wide(PackBuildPath()) + L"\nmakesfx ended without writing this file."; }},
        {"the recording deleted after it was listed", [&] { DeleteFileA(recording_.c_str()); },
         [&] { return Wide(recording_) + L"\n" + zentri_test::SystemText(ERROR_FILE_NOT_FOUND); }},
        {"no player in the program folder", [&] { DeleteFileA(program_.File("DVRZentri.exe").c_str()); },
         [&] { return Wide(program_.File("DVRZentri.exe")) + L"\n" + zentri_test::SystemText(ERROR_FILE_NOT_FOUND); }},
        {"a library that cannot be read", [&] { hold("Qv_Varo4.DLL"); },
         [&] { return Wide(program_.File("Qv_Varo4.DLL")) + L"\n" + zentri_test::SystemText(ERROR_SHARING_VIOLATION); }},
        {"a snapshot pack's icon that cannot be read", [&] { hold("360.ico"); },
         [&] { return Wide(program_.File("360.ico")) + L"\n" + zentri_test::SystemText(ERROR_SHARING_VIOLATION); },
         packRoof},
        {"no zip command in the program folder", [&] { SetPackProcessRunner(nullptr); },
         [&] { return Wide(program_.File("BRENVIKZIP.exe")) + L"\n" + zentri_test::SystemText(ERROR_FILE_NOT_FOUND); }},
        {"a work folder that cannot be made",
         [&] {
             SetEnvironmentVariableA("TMP", (noTemp + "\\").c_str());
             SetEnvironmentVariableA("TEMP", (noTemp + "\\").c_str());
         },
         [&] { return Wide(noTemp + "\\ZentriPack*") + L"\n" + zentri_test::SystemText(ERROR_PATH_NOT_FOUND); }},
        {"a picture name the pack refuses", [] {},
         [&] { return Wide("P:\\" + longName) + L"\n" + zentri_test::SystemText(ERROR_FILENAME_EXCED_RANGE); },
         packSnapshot},
        {"a chosen name too long for the pack", [&] { g_chosen = tooLongChoice; },
         [&] { return Wide(tooLongChoice) + L"\n" + zentri_test::SystemText(ERROR_FILENAME_EXCED_RANGE); }},
    };
    ASSERT_EQ(GetDriveTypeA("P:\\"), static_cast<UINT>(DRIVE_FIXED)) << "the tests' drive P: (test_drives.py) is not mapped";
    ASSERT_TRUE(zentri_test::WriteWholeFile("P:\\" + longName, "recording", 9));
    char savedTmp[MAX_PATH] = "", savedTemp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", savedTmp, sizeof savedTmp);
    GetEnvironmentVariableA("TEMP", savedTemp, sizeof savedTemp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(g_chosen, "the pack made yesterday");
        runner_ = RecordingRunner{};
        runner_.packedName = name;
        c.arrange();
        const std::wstring text =
            c.pack ? PackAndReadOutcome(c.pack) : ExportFromTheList(data_.path(), {name.c_str()}, 0);
        EXPECT_TRUE(Matches(text, L"Export failed.\n\n" + c.said())) << Narrow(text) << "\n" << Narrow(c.said());
        EXPECT_EQ(RecordingRunner::ReadText(data_.File("Gate pack.exe")), "the pack made yesterday");
        EXPECT_FALSE(FileExists(PackWorkFolder()));
        // As it was for the next case.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        SetEnvironmentVariableA("TMP", savedTmp);
        SetEnvironmentVariableA("TEMP", savedTemp);
        SetPackProcessRunner(&runner_);
        Write(program_.File("DVRZentri.exe"), "module file DVRZentri.exe");
        Write(recording_, "HALVORNIK recording bytes");
        g_chosen = data_.File("Gate pack.exe");
    }
    DeleteFileA(("P:\\" + longName).c_str());
}

// The work folders the next pack finds under the temporary folder: those
// of packs that have gone are removed at once, whatever locks they left;
// the folder of a pack still running stays, also in the moment it is being
// made (its lock beside it taken, the one inside not yet), and the folder of
// a running pack that knew only the lock inside.
TEST_F(PackTest, TheNextPackRemovesTheWorkOfPacksThatHaveGoneOnly) {
    TempFolder temp;
    char savedTmp[MAX_PATH] = "", savedTemp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", savedTmp, sizeof savedTmp);
    GetEnvironmentVariableA("TEMP", savedTemp, sizeof savedTemp);
    SetEnvironmentVariableA("TMP", (temp.path() + "\\").c_str());
    SetEnvironmentVariableA("TEMP", (temp.path() + "\\").c_str());
    struct Case {
        const char* what;
        const char* folder;
        bool besideHeld, besideLeft, insideHeld, insideLeft;
        bool stays;
    } cases[] = {
        {"a running pack making its folder", "ZentriPack0000000a", true, false, false, false, true},
        {"a running pack", "ZentriPack0000000b", true, false, true, false, true},
        {"a running pack with the lock inside alone", "ZentriPack0000000c", false, false, true, false, true},
        {"a killed pack", "ZentriPack0000000d", false, false, false, true, false},
        {"a power cut", "ZentriPack0000000e", false, true, false, true, false},
        {"a folder without locks", "ZentriPack0000000f", false, false, false, false, false},
    };
    // A lock file, held open (shared with no one) or left closed.
    std::vector<HANDLE> held;
    auto lock = [&](const std::string& path, DWORD flags, bool hold) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, flags, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        if (hold) {
            held.push_back(h);
        } else {
            CloseHandle(h);
        }
        return true;
    };
    for (const Case& c : cases) {
        const std::string folder = temp.File(c.folder);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        Write(folder + "\\2011022314Gate.Z360", "a copy");
        if (c.besideHeld || c.besideLeft) {
            ASSERT_TRUE(lock(folder + ".lock", FILE_ATTRIBUTE_HIDDEN | (c.besideHeld ? FILE_FLAG_DELETE_ON_CLOSE : 0),
                             c.besideHeld))
                << c.what;
        }
        if (c.insideHeld || c.insideLeft) {
            ASSERT_TRUE(lock(folder + "\\in-use.lock", FILE_ATTRIBUTE_NORMAL, c.insideHeld)) << c.what;
        }
    }
    EXPECT_EQ(PackDVRFile(nullptr), 1);
    for (const Case& c : cases) EXPECT_EQ(FileExists(temp.File(c.folder)), c.stays) << c.what;
    for (HANDLE h : held) CloseHandle(h);
    SetEnvironmentVariableA("TMP", savedTmp);
    SetEnvironmentVariableA("TEMP", savedTemp);
}

// ------------------------------------------------------ a real pack

std::string BinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string bin = path;
    bin.erase(bin.find_last_of('\\'));
    return bin;
}

struct FrameSearch {
    DWORD ownProcess;
    HWND found;
};

BOOL CALLBACK FindForeignSnapFrame(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<FrameSearch*>(param);
    char cls[64];
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->ownProcess && GetClassNameA(window, cls, sizeof cls) &&
        lstrcmpA(cls, "Brenvik Snapshot MainFrame") == 0 && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::string DesktopShortcut() {
    char desktop[MAX_PATH] = "";
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &list)) || !list) return {};
    SHGetPathFromIDListA(list, desktop);
    CoTaskMemFree(list);
    return std::string(desktop) + "\\Kelpview.lnk";
}

TEST(RealPack, ASnapshotPackExtractsAndItsViewerShowsThePackedSnapshot) {
    zentri_test::SettingsKeys keys{{"Panorama", "SnapPos"}};
    TempFolder program, data;
    const std::string bin = BinFolder();
    for (const char* name : {"Halvornik_003906.dll", "QvDib7.dll", "Qv_Varo4.dll", "ZentriIO64.dll",
                             "Trovebox_003906.R", "Zentri360_003906.r", "Kelpview.exe", "BRENVIKZIP.exe",
                             "makesfx.exe", "360.ico"}) {
        if (!FileExists(bin + "\\" + name) && std::string(name) == "Qv_Varo4.dll") continue;
        ASSERT_TRUE(CopyFileA((bin + "\\" + name).c_str(), program.File(name).c_str(), FALSE)) << name;
    }
    char saved[sizeof g_moduleFolder];
    std::memcpy(saved, g_moduleFolder, sizeof saved);
    lstrcpynA(g_moduleFolder, program.path().c_str(), sizeof g_moduleFolder);
    ASSERT_TRUE(LoadLanguageLibrary("Zentri360_003906.r"));

    // A ".360" snapshot: a JPEG with the settings trailer.
    CameraRecord record{};
    SetPictureLensDefaults(&record, 320, 240, 4);
    record.lensType = 1;
    std::snprintf(record.location, sizeof record.location, "%s", "Packed Roof");
    // One colour that no other picture shows, to tell it on the screen.
    BgrImage magenta;
    magenta.width = 320;
    magenta.height = 240;
    for (int i = 0; i < 320 * 240; ++i) magenta.pixels.insert(magenta.pixels.end(), {255, 0, 255});
    Bytes snapshot = MakeJpeg(magenta, JpegMakeOptions{});
    uint8_t trailer[kTrailerSize];
    MakeTrailerBytes(record, trailer);
    snapshot.insert(snapshot.end(), trailer, trailer + sizeof trailer);
    const std::string picture = data.File("201102231405093Roof.360");
    ASSERT_TRUE(::WriteWholeFile(picture, snapshot));
    auto view = std::make_unique<ViewContext>();
    lstrcpynA(view->picturePath, picture.c_str(), sizeof view->picturePath);
    g_chosen = data.File("roof pack.exe");
    SetPackFileChooser(ChooseForTest);

    int result;
    {
        DialogDriver driver([](DialogDriver& d) {
            if (HWND box = WaitForOutcome(d, 120000)) DialogDriver::Press(box, IDOK);
        });
        result = PackSnapshots(view.get(), nullptr);
    }
    SetPackFileChooser(nullptr);
    FreeLanguageLibrary();
    std::memcpy(g_moduleFolder, saved, sizeof saved);
    ASSERT_EQ(result, 1);
    ASSERT_TRUE(FileExists(g_chosen));
    EXPECT_FALSE(FileExists(PackWorkFolder()));
    EXPECT_FALSE(FileExists(data.File("roof pack.zip")));

    // Started as a person would start it: it extracts beside itself and
    // starts the viewer there.
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(zentri_test::StartProcess(g_chosen.c_str(), "\"" + g_chosen + "\"", 0, data.path().c_str(), &pi))
        << "error " << GetLastError();
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    const std::string extracted = data.path() + "\\ZentriDVR";
    EXPECT_EQ(::ReadWholeFile(extracted + "\\201102231405093Roof.360"), snapshot);
    EXPECT_EQ(RecordingRunner::ReadText(extracted + "\\ZentriSnap.snap"), "201102231405093Roof.360");
    EXPECT_TRUE(FileExists(extracted + "\\Kelpview.exe"));

    FrameSearch search{GetCurrentProcessId(), nullptr};
    for (int i = 0; i < 600 && !search.found; ++i) {
        EnumWindows(FindForeignSnapFrame, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(100);
    }
    ASSERT_TRUE(search.found) << "the viewer shows no snapshot frame";
    DWORD viewerId = 0;
    GetWindowThreadProcessId(search.found, &viewerId);
    HANDLE viewer = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, viewerId);
    ASSERT_TRUE(viewer);
    // The frame shows the packed snapshot.
    double share = 0;
    for (int i = 0; i < 100 && share < 0.25; ++i) {
        share = zentri_test::ScreenColourShare(search.found, RGB(255, 0, 255));
        if (share < 0.25) Sleep(100);
    }
    EXPECT_GE(share, 0.25) << "the packed picture is not on the screen";
    PostMessageA(search.found, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(viewer, 30000), WAIT_OBJECT_0) << "closing the frame ends the viewer";
    CloseHandle(viewer);
    const std::string shortcut = DesktopShortcut();
    EXPECT_TRUE(FileExists(shortcut)) << shortcut;
    DeleteFileA(shortcut.c_str());
}

}  // namespace
