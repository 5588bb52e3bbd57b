// Publishing in real windows and files: the page, the ".cctv" file and the
// cabinet copy written by WriteWebPage, the chunked copy, and the "Web"
// dialog from the language library with the real save dialog, driven as an
// operator would: what is asked about files beside the page, and what a
// publish onto a drive without room leaves and says.
#include "core/publish/web_publish.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/publish/web_page.h"
#include "core/startup/module_folder.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_store.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/on_screen.h"
#include "tests/support/operator_window.h"
#include "tests/support/small_drive.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::DialogDriver;
using zentri_test::FileExists;
using zentri_test::ReadWholeFile;
using zentri_test::TempFolder;
using zentri_test::WriteWholeFile;

CameraRecord Camera(int id, const char* location) {
    CameraRecord r{};
    r.cameraType = 27;
    r.cameraId = id;
    r.httpPort = 8080;
    std::strcpy(r.host, "192.168.1.20");
    std::strcpy(r.location, location);
    std::strcpy(r.user, "YWRtaW4=");      // admin
    std::strcpy(r.password, "c2VjcmV0");  // secret
    r.lensType = 2;
    r.eventOn = 1;
    std::strcpy(r.eventLibrary, "notify.dll");
    std::strcpy(r.eventFunction, "OnMotion");
    return r;
}

// What a published camera file carries of this machine's event library:
// nothing (whoever imports the file gets the camera, not the code).
CameraRecord WithoutEventLibrary(CameraRecord r) {
    r.eventOn = 0;
    std::memset(r.eventLibrary, 0, sizeof r.eventLibrary);
    std::memset(r.eventFunction, 0, sizeof r.eventFunction);
    return r;
}

CameraRecord ReadRecord(const std::string& path) {
    CameraRecord r{};
    const auto bytes = ReadWholeFile(path);
    EXPECT_EQ(bytes.size(), sizeof r) << path;
    if (bytes.size() == sizeof r) std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

std::string ReadText(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned char> Pattern(size_t size) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    return bytes;
}

// The core's folder (the store and the cabinet) and the page's folder are
// folders of the test's own; the language library is the build's.
class WebPublish : public ::testing::Test {
protected:
    // The core's start-up as the program's own, with the build's language
    // library; the export then finds it done.
    static void SetUpTestSuite() {
        g_moduleHandle = GetModuleHandleA(nullptr);
        GetModuleFolder();
        ASSERT_EQ(EnsureHalvornikStarted(), 1);
    }

    void SetUp() override {
        char program[MAX_PATH];
        GetCurrentDirectoryA(sizeof program, program);
        program_ = program;
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", core_.path().c_str());
        cabinet_ = Pattern(70001);
        ASSERT_TRUE(WriteWholeFile(core_.File(kControlCabinet), cabinet_.data(), cabinet_.size()));
    }
    void TearDown() override { SetCurrentDirectoryA(program_.c_str()); }

    int Write(const CameraRecord& record, const std::string& path, bool keepPassword = false, int width = 640,
              int height = 480) {
        WebPageOptions options;
        options.pagePath = path.c_str();
        options.width = width;
        options.height = height;
        options.keepPassword = keepPassword;
        return WriteWebPage(nullptr, record, options);
    }

    TempFolder core_;
    TempFolder site_;
    std::string program_;
    std::vector<unsigned char> cabinet_;
};

TEST_F(WebPublish, WritesPageRecordAndCabinetWithoutThePassword) {
    const CameraRecord camera = Camera(7, "Lobby");
    ASSERT_EQ(Write(camera, site_.File("Lobby.html")), 1);

    EXPECT_EQ(ReadText(site_.File("Lobby.html")), BuildWebPageText(640, 480, "Lobby"));
    const CameraRecord published = ReadRecord(site_.File("Lobby.cctv"));
    CameraRecord expected = WithoutEventLibrary(camera);
    std::memset(expected.password, 0, sizeof expected.password);
    EXPECT_EQ(std::memcmp(&published, &expected, sizeof expected), 0)
        << "the record, its password and event library left out";
    EXPECT_EQ(published.eventOn, 0);
    EXPECT_STREQ(published.user, "YWRtaW4=") << "the account name stays";
    EXPECT_EQ(ReadWholeFile(site_.File(kControlCabinet)), cabinet_);
    EXPECT_EQ(site_.FileCount(), 3);
}

TEST_F(WebPublish, KeepsThePasswordOnlyWhenAsked) {
    const CameraRecord camera = Camera(7, "Lobby");
    ASSERT_EQ(Write(camera, site_.File("Lobby.html"), true), 1);
    const CameraRecord published = ReadRecord(site_.File("Lobby.cctv"));
    const CameraRecord expected = WithoutEventLibrary(camera);
    EXPECT_EQ(std::memcmp(&published, &expected, sizeof expected), 0);
}

TEST_F(WebPublish, NamesFollowTheLastDot) {
    ASSERT_EQ(Write(Camera(1, "North"), site_.File("Gate")), 1);
    EXPECT_TRUE(FileExists(site_.File("Gate.html")));
    EXPECT_TRUE(FileExists(site_.File("Gate.cctv")));
    EXPECT_NE(ReadText(site_.File("Gate.html")).find("value=\"Gate.cctv\""), std::string::npos);

    ASSERT_EQ(Write(Camera(2, "South"), site_.File("cam.south.htm")), 1);
    EXPECT_TRUE(FileExists(site_.File("cam.south.cctv")));
    EXPECT_NE(ReadText(site_.File("cam.south.htm")).find("value=\"cam.south.cctv\""), std::string::npos);
    EXPECT_FALSE(FileExists(site_.File("cam.cctv")));
}

// A page published into the core's own folder leaves the cabinet whole.
TEST_F(WebPublish, PageBesideTheCabinetLeavesItWhole) {
    ASSERT_EQ(Write(Camera(1, "Hall"), core_.File("Hall.html")), 1);
    EXPECT_EQ(ReadWholeFile(core_.File(kControlCabinet)), cabinet_);
}

TEST_F(WebPublish, MissingCabinetStillPublishes) {
    ASSERT_TRUE(DeleteFileA(core_.File(kControlCabinet).c_str()));
    ASSERT_EQ(Write(Camera(1, "Hall"), site_.File("Hall.html")), 1);
    EXPECT_FALSE(FileExists(site_.File(kControlCabinet)));
    EXPECT_EQ(site_.FileCount(), 2);
}

TEST_F(WebPublish, PathWithoutFolderIsRefused) {
    EXPECT_EQ(Write(Camera(1, "Hall"), "Hall.html"), 0);
}

// A page name that is also the name of the ".cctv" file or of the cabinet
// copy would have one overwrite the other: refused with a message before
// anything is written, and whatever was there stays.
TEST_F(WebPublish, PageNamesThatCollideAreRefused) {
    const CameraRecord camera = Camera(7, "Lobby");
    ASSERT_EQ(Write(camera, site_.File("Old.html")), 1);
    const auto oldPage = ReadWholeFile(site_.File("Old.html"));
    const auto oldCctv = ReadWholeFile(site_.File("Old.cctv"));
    ASSERT_EQ(site_.FileCount(), 3);

    std::vector<std::string> names = {"Lobby.cctv", "LOBBY.CCTV", "Lobby.cctv ", "Old.cctv", "Zentri360_003906.cab",
                                      "zentri360_003906.CAB.", "Lobby.html:stream"};
    // The cabinet copy's short name is another name of the same file.
    char shortPath[MAX_PATH] = "";
    if (GetShortPathNameA(site_.File(kControlCabinet).c_str(), shortPath, sizeof shortPath)) {
        const std::string alias = std::string(shortPath).substr(std::string(shortPath).rfind('\\') + 1);
        if (alias != kControlCabinet) names.push_back(alias);
    }
    for (const std::string& name : names) {
        std::wstring text, caption;
        int result = -1;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND box = d.WaitForWindow();
                ASSERT_TRUE(box);
                text = DialogDriver::MessageText(box);
                caption = DialogDriver::Caption(box);
                DialogDriver::Press(box, IDOK);
            });
            result = Write(camera, site_.File(name));
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(text, LoadResString(Z360_IDS_WEB_NAME_TAKEN));
        EXPECT_EQ(caption, LoadResString(Z360_IDS_TITLE));
        EXPECT_EQ(site_.FileCount(), 3) << "nothing written";
        EXPECT_EQ(ReadWholeFile(site_.File("Old.html")), oldPage);
        EXPECT_EQ(ReadWholeFile(site_.File("Old.cctv")), oldCctv);
        EXPECT_EQ(ReadWholeFile(site_.File(kControlCabinet)), cabinet_);
    }
    // Nor is the cabinet beside the core taken for a page.
    int result = -1;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            DialogDriver::Press(box, IDOK);
        });
        result = Write(camera, core_.File(kControlCabinet));
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadWholeFile(core_.File(kControlCabinet)), cabinet_);
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A page that cannot be made says so with its path and the system's words.
TEST_F(WebPublish, PageThatCannotBeCreatedIsReported) {
    const std::string path = site_.File("missing\\Hall.html");
    int result = -1;
    DialogDriver driver([&](DialogDriver& d) {
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        EXPECT_EQ(DialogDriver::Caption(box), L"File Create Fail !!");
        EXPECT_EQ(DialogDriver::MessageText(box), Wide(path) + L"\n" + zentri_test::SystemText(ERROR_PATH_NOT_FOUND));
        DialogDriver::Press(box, IDOK);
    });
    result = Write(Camera(1, "Hall"), path);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(site_.FileCount(), 0);
}

// Nor can a ".cctv" file where a folder has its name: said with its path
// and the system's words, and nothing is written.
TEST_F(WebPublish, CctvThatCannotBeCreatedIsReported) {
    ASSERT_TRUE(CreateDirectoryA(site_.File("Hall.cctv").c_str(), nullptr));
    const std::string cctv = site_.File("Hall.cctv");
    int result = -1;
    DialogDriver driver([&](DialogDriver& d) {
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        const std::wstring text = DialogDriver::MessageText(box);
        EXPECT_EQ(text.rfind(L"File Create Fail !!!\n\n" + Wide(cctv) + L"\n", 0), 0u) << Narrow(text);
        EXPECT_EQ(DialogDriver::Caption(box), Wide(cctv));
        DialogDriver::Press(box, IDOK);
    });
    result = Write(Camera(1, "Hall"), site_.File("Hall.html"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(site_.FileCount(), 0);
}

TEST(CopyFileChunked, CopiesEverySize) {
    TempFolder folder;
    for (size_t size : {size_t{0}, size_t{1}, size_t{29999}, size_t{30000}, size_t{30001}, size_t{90001}}) {
        const auto bytes = Pattern(size);
        ASSERT_TRUE(WriteWholeFile(folder.File("in"), bytes.data(), bytes.size()));
        ASSERT_EQ(CopyFileChunked(folder.File("in").c_str(), folder.File("out").c_str()), 1) << size;
        EXPECT_EQ(ReadWholeFile(folder.File("out")), bytes) << size;
    }
    EXPECT_EQ(CopyFileChunked(folder.File("absent").c_str(), folder.File("out2").c_str()), 0);
    EXPECT_FALSE(FileExists(folder.File("out2"))) << "nothing is created without a source";
    EXPECT_EQ(CopyFileChunked(folder.File("in").c_str(), folder.File("no\\such\\out").c_str()), 0);
    // A file copied onto itself stays as it was.
    EXPECT_EQ(CopyFileChunked(folder.File("in").c_str(), folder.File("in").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(folder.File("in")), Pattern(90001));
    // Only the source and the copy are left: no part beside the copy.
    std::vector<std::string> names = zentri_test::NamesIn(folder.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in", "out"}));
}

// ---- The "Web" dialog -------------------------------------------------

std::string Text(HWND dialog, int id) {
    char buffer[MAX_PATH] = "";
    DialogDriver::Send(GetDlgItem(dialog, id), WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::vector<std::string> ListItems(HWND dialog) {
    std::vector<std::string> items;
    HWND list = GetDlgItem(dialog, Z360_IDC_CAMERA_LIST);
    const LRESULT n = DialogDriver::Send(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[128] = "";
        DialogDriver::Send(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Opens the save dialog with 717, types a name into it and presses OK; the
// save dialog (null when none opened).
HWND TypeInSaveDialog(DialogDriver& d, HWND dialog, const std::string& path) {
    DialogDriver::Press(dialog, Z360_IDC_WEB_CHOOSE_FILE);
    HWND save = d.WaitForWindow();
    if (!save) return nullptr;
    EXPECT_EQ(DialogDriver::Caption(save), L"Create HTML Web Page");
    DialogDriver::TypeFileName(save, path);
    DialogDriver::Press(save, IDOK);
    return save;
}

// The same, where nothing is asked: the dialog closes with the name.
void ChooseFile(DialogDriver& d, HWND dialog, const std::string& path) {
    HWND save = TypeInSaveDialog(d, dialog, path);
    ASSERT_TRUE(save);
    ASSERT_TRUE(DialogDriver::WaitClosed(save));
}

class WebDialog : public WebPublish {
protected:
    void SetUp() override {
        WebPublish::SetUp();
        ASSERT_TRUE(zentri_test::WriteCameraStore(core_.File(kCameraStoreFile),
                                                  {Camera(3, "Yard"), Camera(1, "Lobby"), Camera(2, "Gate")}));
    }
};

TEST_F(WebDialog, OpensWithTheStoreCamerasAndDefaultSize) {
    INT_PTR result = 0;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(ListItems(dialog), (std::vector<std::string>{"Gate", "Lobby", "Yard"}));
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_GETCURSEL, 0, 0), 0);
            EXPECT_EQ(Text(dialog, Z360_IDC_SPIN_OVAL_TEXT), "HTML File");
            EXPECT_EQ(Text(dialog, Z360_IDC_SPIN_A_TEXT), "640");
            EXPECT_EQ(Text(dialog, Z360_IDC_SPIN_B_TEXT), "480");
            EXPECT_FALSE(Enabled(dialog, Z360_IDC_WEB_GENERATE));
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_WEB_KEEP_PASSWORD), BM_GETCHECK, 0, 0),
                      BST_UNCHECKED);
            DialogDriver::Press(dialog, Z360_IDC_EXIT);
        });
        result = GenerateWebPage(nullptr);
    }
    EXPECT_EQ(result, -1);
}

// The spins step the page size in fours, from 120 to 2048.
TEST_F(WebDialog, PageSizeMovesInStepsOfFour) {
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow();
        ASSERT_TRUE(dialog);
        const std::pair<int, const char*> cases[] = {{33, "132"}, {30, "120"}, {512, "2048"}, {161, "644"}};
        for (const auto& [value, shown] : cases) {
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_SPIN_A), WM_SPIN_SETVALUE, value, 1);
            EXPECT_EQ(Text(dialog, Z360_IDC_SPIN_A_TEXT), shown);
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_SPIN_B), WM_SPIN_SETVALUE, value, 1);
            EXPECT_EQ(Text(dialog, Z360_IDC_SPIN_B_TEXT), shown);
        }
        // A click on the lower arrow steps once, and the size follows.
        HWND spin = GetDlgItem(dialog, Z360_IDC_SPIN_B);
        RECT r;
        GetClientRect(spin, &r);
        const LPARAM lower = MAKELPARAM(r.right / 2, r.bottom - 2);
        DialogDriver::Send(spin, WM_LBUTTONDOWN, MK_LBUTTON, lower);
        DialogDriver::Send(spin, WM_LBUTTONUP, 0, lower);
        const int height = std::stoi(Text(dialog, Z360_IDC_SPIN_B_TEXT));
        EXPECT_LT(height, 644);
        EXPECT_EQ(height % 4, 0);
        EXPECT_GE(height, 120);
        DialogDriver::Press(dialog, Z360_IDC_EXIT);
    });
    GenerateWebPage(nullptr);
}

TEST_F(WebDialog, GeneratesThePageOfTheSelectedCamera) {
    const std::string page = site_.File("Entrance");
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow();
        ASSERT_TRUE(dialog);
        DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_SETCURSEL, 1, 0);  // Lobby
        DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_SPIN_A), WM_SPIN_SETVALUE, 200, 1);
        DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_SPIN_B), WM_SPIN_SETVALUE, 150, 1);
        ChooseFile(d, dialog, page);
        EXPECT_EQ(Text(dialog, Z360_IDC_SPIN_OVAL_TEXT), page + ".html");
        EXPECT_TRUE(Enabled(dialog, Z360_IDC_WEB_GENERATE));
        DialogDriver::Press(dialog, Z360_IDC_WEB_GENERATE);
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        EXPECT_EQ(DialogDriver::Caption(box), L"OK");
        EXPECT_EQ(DialogDriver::MessageText(box), std::wstring(LoadResString(Z360_IDS_PAGE_CREATED)));
        DialogDriver::Press(box, IDNO);  // not opened in a browser
        ASSERT_TRUE(DialogDriver::WaitClosed(box));
        DialogDriver::Press(dialog, Z360_IDC_EXIT);
    });
    GenerateWebPage(nullptr);
    EXPECT_EQ(ReadText(page + ".html"), BuildWebPageText(800, 600, "Entrance"));
    const CameraRecord published = ReadRecord(page + ".cctv");
    EXPECT_STREQ(published.location, "Lobby");
    EXPECT_EQ(published.password[0], '\0');
    EXPECT_EQ(published.eventOn, 0) << "the store's camera calls notify.dll; the published one calls nothing";
    EXPECT_EQ(published.eventLibrary[0], '\0');
    EXPECT_EQ(published.eventFunction[0], '\0');
    EXPECT_EQ(ReadWholeFile(site_.File(kControlCabinet)), cabinet_);
}

// Keeping the password asks first; declining the warning unticks the box.
TEST_F(WebDialog, PasswordKeptOnlyAfterTheWarning) {
    const std::string page = site_.File("Yard.html");
    DialogDriver driver([&](DialogDriver& d) {
        HWND dialog = d.WaitForWindow();
        ASSERT_TRUE(dialog);
        HWND box = GetDlgItem(dialog, Z360_IDC_WEB_KEEP_PASSWORD);
        for (int answer : {IDCANCEL, IDOK}) {
            PostMessageA(box, BM_CLICK, 0, 0);
            HWND warning = d.WaitForWindow();
            ASSERT_TRUE(warning);
            EXPECT_EQ(DialogDriver::MessageText(warning), std::wstring(LoadResString(Z360_IDS_WEB_PASSWORD_WARNING)));
            DialogDriver::Press(warning, answer);
            ASSERT_TRUE(DialogDriver::WaitClosed(warning));
            EXPECT_EQ(DialogDriver::Send(box, BM_GETCHECK, 0, 0), answer == IDOK ? BST_CHECKED : BST_UNCHECKED);
        }
        DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_SETCURSEL, 2, 0);  // Yard
        ChooseFile(d, dialog, page);
        DialogDriver::Press(dialog, Z360_IDC_WEB_GENERATE);
        HWND done = d.WaitForWindow();
        ASSERT_TRUE(done);
        DialogDriver::Press(done, IDNO);
        ASSERT_TRUE(DialogDriver::WaitClosed(done));
        DialogDriver::Press(dialog, Z360_IDC_EXIT);
    });
    GenerateWebPage(nullptr);
    const CameraRecord published = ReadRecord(site_.File("Yard.cctv"));
    EXPECT_STREQ(published.location, "Yard");
    EXPECT_STREQ(published.password, "c2VjcmV0");
}

TEST_F(WebPublish, DialogWithoutStoreShowsAnEmptyList) {
    DialogDriver driver([&](DialogDriver& d) {
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        EXPECT_EQ(DialogDriver::Caption(box), L"???");
        EXPECT_EQ(DialogDriver::MessageText(box), std::wstring(LoadResString(Z360_IDS_NO_CONFIG)));
        DialogDriver::Press(box, IDOK);
        HWND dialog = d.WaitForWindow();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(ListItems(dialog).empty());
        // Generating with no camera does nothing.
        EnableWindow(GetDlgItem(dialog, Z360_IDC_WEB_GENERATE), TRUE);
        DialogDriver::Press(dialog, Z360_IDC_WEB_GENERATE);
        EXPECT_TRUE(d.NoWindowFor(300));
        DialogDriver::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(GenerateWebPage(nullptr), -1);
    EXPECT_EQ(site_.FileCount(), 0);
}

// ---- Files beside the page, and a drive without room --------------------

// A message box as the operator meets it.
struct Shown {
    std::wstring text;
    std::wstring caption;
    bool overWeb = false;  // owned by the "Web" dialog
    int focused = 0;       // the control that holds the keyboard: the default button
};

Shown Read(HWND box, HWND web) {
    Shown shown{DialogDriver::MessageText(box), DialogDriver::Caption(box), GetWindow(box, GW_OWNER) == web, 0};
    for (int waited = 0; waited < 3000 && !shown.focused; waited += 20) {
        HWND focus = zentri_test::FocusOf(box);
        if (focus && IsChild(box, focus))
            shown.focused = GetDlgCtrlID(focus);
        else
            Sleep(20);
    }
    return shown;
}

std::vector<std::string> SortedNamesIn(const std::string& folder) {
    std::vector<std::string> names = zentri_test::NamesIn(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> BytesOf(const CameraRecord& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(bytes, bytes + sizeof record);
}

class WebFiles : public WebDialog {
protected:
    void SetUp() override {
        WebDialog::SetUp();
        created_ = LoadResString(Z360_IDS_PAGE_CREATED);
        failed_ = LoadResString(Z360_IDS_PUBLISH_FAILED);
    }

    // Presses Generate and reads every message box up to the outcome: the
    // success text (answered No: not opened in a browser) or the failure
    // text.
    std::vector<Shown> Generate(DialogDriver& d, HWND dialog) {
        std::vector<Shown> said;
        width_ = std::stoi(Text(dialog, Z360_IDC_SPIN_A_TEXT));
        height_ = std::stoi(Text(dialog, Z360_IDC_SPIN_B_TEXT));
        DialogDriver::Press(dialog, Z360_IDC_WEB_GENERATE);
        while (HWND box = d.WaitForWindow()) {
            said.push_back(Read(box, dialog));
            const bool created = said.back().text == created_;
            DialogDriver::Press(box, created ? IDNO : IDOK);
            DialogDriver::WaitClosed(box);
            if (created || said.back().text.rfind(failed_, 0) == 0) break;
        }
        return said;
    }

    std::wstring created_, failed_;
    // The page size of the last Generate.
    int width_ = 0, height_ = 0;
};

// The page goes with a ".cctv" file of its name, which the save dialog does
// not ask about. Another camera's "cam.cctv" beside the page chosen (typed
// "cam", or chosen as "cam.html") is asked about over the "Web" dialog, No
// the default: No opens the save dialog again with the name, and Cancel
// there leaves the file byte for byte; so does the question met as the
// operator meets it and left with Esc; Yes replaces it with the page's. A
// page that the save dialog asked about and the operator confirmed takes
// its own ".cctv" file along unasked. A file that comes to the ".cctv" name
// after the choice is never replaced: the publish fails, saying which file
// and why, and every file stays as it was.
TEST_F(WebFiles, AnotherCamerasFileBesideThePageIsReplacedOnlyWhenTheOperatorSaysYes) {
    enum Answer { kNotAsked, kNoThenCancel, kEsc, kYes };
    struct Case {
        const char* name;
        const char* typed;
        bool pageThere;  // an earlier cam.html: the save dialog asks about it (Yes)
        bool cctvThere;  // another camera's cam.cctv
        Answer answer;   // to the question about cam.cctv
        bool cctvComes;  // another camera's cam.cctv is written after the choice
    };
    const Case cases[] = {
        {"cam typed, No, then Cancel", "cam", false, true, kNoThenCancel, false},
        {"cam.html chosen, No, then Cancel", "cam.html", false, true, kNoThenCancel, false},
        {"cam.html chosen, the question left with Esc", "cam.html", false, true, kEsc, false},
        {"cam typed, Yes", "cam", false, true, kYes, false},
        {"cam.html chosen, Yes", "cam.html", false, true, kYes, false},
        {"a confirmed page replaces its own .cctv file", "cam.html", true, true, kNotAsked, false},
        {"cam typed, the confirmed page replaces its own .cctv file", "cam", true, true, kNotAsked, false},
        {"a .cctv file comes after the choice", "cam", false, false, kNotAsked, true},
        {"a .cctv file comes after a confirmed page was chosen", "cam.html", true, false, kNotAsked, true},
    };
    const std::vector<unsigned char> other = BytesOf(Camera(9, "Other"));
    const std::string earlierPage = "<html>another camera's page</html>";
    const std::string page = site_.File("cam.html"), cctv = site_.File("cam.cctv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : zentri_test::NamesIn(site_.path())) DeleteFileA(site_.File(name).c_str());
        if (c.pageThere) {
            ASSERT_TRUE(WriteWholeFile(page, earlierPage.data(), earlierPage.size()));
        }
        if (c.cctvThere) {
            ASSERT_TRUE(WriteWholeFile(cctv, other.data(), other.size()));
        }
        bool dialogAsked = false, nothingMore = false, generateEnabled = false;
        Shown question;
        std::string met = "<not met>", shownName;
        std::wstring shownAgain;
        std::vector<Shown> said;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND dialog = d.WaitForWindow();
                ASSERT_TRUE(dialog);
                DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_SETCURSEL, 1, 0);  // Lobby
                HWND save = TypeInSaveDialog(d, dialog, site_.File(c.typed));
                ASSERT_TRUE(save);
                if (c.pageThere) {
                    // The save dialog's own question, about the page.
                    HWND own = d.WaitForWindow();
                    ASSERT_TRUE(own);
                    dialogAsked = GetWindow(own, GW_OWNER) == save;
                    DialogDriver::Press(own, IDYES);
                }
                ASSERT_TRUE(DialogDriver::WaitClosed(save));
                if (c.answer != kNotAsked) {
                    HWND box = d.WaitForWindow();
                    ASSERT_TRUE(box);
                    question = Read(box, dialog);
                    if (c.answer == kEsc) {
                        // On the screen, holding the keyboard; real Tab and Esc.
                        met = zentri_test::OperatorMeets(box);
                    } else {
                        DialogDriver::Press(box, c.answer == kYes ? IDYES : IDNO);
                    }
                    ASSERT_TRUE(DialogDriver::WaitClosed(box));
                    if (c.answer == kNoThenCancel) {
                        HWND again = d.WaitForWindow();
                        ASSERT_TRUE(again);
                        shownAgain = DialogDriver::FileNameShown(again);
                        DialogDriver::Press(again, IDCANCEL);
                        ASSERT_TRUE(DialogDriver::WaitClosed(again));
                    }
                }
                nothingMore = d.NoWindowFor(500);
                shownName = Text(dialog, Z360_IDC_SPIN_OVAL_TEXT);
                generateEnabled = Enabled(dialog, Z360_IDC_WEB_GENERATE);
                if (c.cctvComes) {
                    EXPECT_TRUE(WriteWholeFile(cctv, other.data(), other.size()));
                }
                if (generateEnabled) said = Generate(d, dialog);
                DialogDriver::Press(dialog, Z360_IDC_EXIT);
            });
            GenerateWebPage(nullptr);
        }
        if (c.pageThere) {
            EXPECT_TRUE(dialogAsked) << "the save dialog did not ask about the page";
        }
        if (c.answer != kNotAsked) {
            EXPECT_EQ(Narrow(question.text), cctv + " already exists.\nDo you want to replace it?");
            EXPECT_EQ(question.caption, L"Create HTML Web Page");
            EXPECT_TRUE(question.overWeb) << "not asked over the Web dialog";
            EXPECT_EQ(question.focused, IDNO) << "No is not the default";
        }
        EXPECT_TRUE(nothingMore) << "more was asked";
        for (const Shown& s : said) {
            EXPECT_TRUE(s.overWeb) << Narrow(s.text);
            if (c.cctvComes) {
                EXPECT_NE(s.text, created_);
            }
        }
        const std::vector<std::string> names = SortedNamesIn(site_.path());
        if (c.answer == kNoThenCancel || c.answer == kEsc) {
            if (c.answer == kEsc) {
                EXPECT_EQ(met, "");
            }
            if (c.answer == kNoThenCancel) {
                EXPECT_NE(Narrow(shownAgain).find("cam.html"), std::string::npos)
                    << "the name is not shown again: " << Narrow(shownAgain);
            }
            EXPECT_EQ(shownName, "HTML File") << "a name was chosen";
            EXPECT_FALSE(generateEnabled);
            EXPECT_EQ(ReadWholeFile(cctv), other) << "cam.cctv was changed";
            EXPECT_EQ(names, std::vector<std::string>{"cam.cctv"});
        } else if (c.cctvComes) {
            ASSERT_EQ(said.size(), 2u) << "the .cctv file's own message and the failure";
            const std::wstring why = zentri_test::SystemText(ERROR_ALREADY_EXISTS);
            EXPECT_EQ(said[0].text, L"File Create Fail !!!\n\n" + Wide(cctv) + L"\n" + why) << Narrow(said[0].text);
            EXPECT_EQ(said[1].text, failed_ + L"\n\n" + Wide(cctv) + L"\n" + why) << Narrow(said[1].text);
            EXPECT_EQ(ReadWholeFile(cctv), other) << "cam.cctv was replaced";
            if (c.pageThere) {
                EXPECT_EQ(ReadText(page), earlierPage) << "cam.html was replaced";
            }
            const std::vector<std::string> kept =
                c.pageThere ? std::vector<std::string>{"cam.cctv", "cam.html"} : std::vector<std::string>{"cam.cctv"};
            EXPECT_EQ(names, kept);
        } else {
            EXPECT_EQ(shownName, page);
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].text, created_);
            EXPECT_EQ(ReadText(page), BuildWebPageText(width_, height_, "cam"));
            EXPECT_STREQ(ReadRecord(cctv).location, "Lobby");
            EXPECT_EQ(ReadWholeFile(site_.File(kControlCabinet)), cabinet_);
            EXPECT_EQ(names, (std::vector<std::string>{kControlCabinet, "cam.cctv", "cam.html"}));
        }
    }
}

// A publish onto a drive without room for it (the tests' small drive,
// filled for real: no room, room for the page alone, or for the page and
// its ".cctv" file, not for the cabinet): the operator is told over the
// "Web" dialog which file did not fit and that the disk is full, and never
// that the page was made; the drive keeps no part and no cut file, and an
// earlier page, ".cctv" file and cabinet of those names (the cabinet of
// other bytes, replaced once asked) are there byte for byte. With room for
// all three, the page is made.
TEST_F(WebFiles, APublishOntoAFullDriveLeavesTheEarlierFilesAndSaysWhichFileAndWhy) {
    ASSERT_GE(zentri_test::FreeBytesOn(zentri_test::kSmallDrive), 0)
        << "the tests' small drive R: (test_drives.py) is not mapped";
    ASSERT_EQ(zentri_test::NamesIn("R:"), std::vector<std::string>{}) << "R: is not empty";
    struct Emptied {
        ~Emptied() { zentri_test::EmptySmallDrive(); }
    } emptied;
    struct Case {
        const char* name;
        bool earlier;         // an earlier gate.html, gate.cctv and a cabinet of other bytes
        int freeBlocks;       // of 4096 bytes left on the drive
        const char* failing;  // the file that does not fit; null: all fit
    };
    const Case cases[] = {
        {"no room", false, 0, "gate.html"},
        {"room for the page alone", false, 1, "gate.cctv"},
        {"no room for the cabinet", false, 2, kControlCabinet},
        {"earlier files, no room", true, 0, "gate.html"},
        {"earlier files, room for the page alone", true, 1, "gate.cctv"},
        {"earlier files, no room for the cabinet", true, 2, kControlCabinet},
        {"earlier files, room for all", true, 24, nullptr},
    };
    const std::string drive = zentri_test::kSmallDrive;
    const std::string page = drive + "gate.html", cctv = drive + "gate.cctv", cabinet = drive + kControlCabinet;
    const std::string earlierPage = "<html>yesterday's page</html>";
    const std::vector<unsigned char> earlierCctv = BytesOf(Camera(9, "Yesterday"));
    const std::vector<unsigned char> earlierCabinet(5000, 0xC3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zentri_test::EmptySmallDrive();
        std::vector<std::string> earlier = {"filler.bin"};
        if (c.earlier) {
            ASSERT_TRUE(WriteWholeFile(page, earlierPage.data(), earlierPage.size()));
            ASSERT_TRUE(WriteWholeFile(cctv, earlierCctv.data(), earlierCctv.size()));
            ASSERT_TRUE(WriteWholeFile(cabinet, earlierCabinet.data(), earlierCabinet.size()));
            earlier = {kControlCabinet, "filler.bin", "gate.cctv", "gate.html"};
        }
        ASSERT_EQ(zentri_test::FillSmallDrive("filler.bin", c.freeBlocks * int64_t{4096}), "");
        std::vector<Shown> asked, said;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND dialog = d.WaitForWindow();
                ASSERT_TRUE(dialog);
                DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_CAMERA_LIST), LB_SETCURSEL, 1, 0);  // Lobby
                HWND save = TypeInSaveDialog(d, dialog, page);
                ASSERT_TRUE(save);
                if (c.earlier) {
                    // The save dialog asks about the page, and the cabinet of
                    // other bytes is asked about after it: Yes to both.
                    for (int question = 0; question < 2; ++question) {
                        HWND box = d.WaitForWindow();
                        ASSERT_TRUE(box);
                        asked.push_back(Read(box, dialog));
                        DialogDriver::Press(box, IDYES);
                        ASSERT_TRUE(DialogDriver::WaitClosed(box));
                    }
                }
                ASSERT_TRUE(DialogDriver::WaitClosed(save));
                if (d.NoWindowFor(300)) said = Generate(d, dialog);
                DialogDriver::Press(dialog, Z360_IDC_EXIT);
            });
            GenerateWebPage(nullptr);
        }
        if (c.earlier) {
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(Narrow(asked[1].text), cabinet + " already exists.\nDo you want to replace it?");
            EXPECT_TRUE(asked[1].overWeb);
        }
        ASSERT_FALSE(said.empty()) << "nothing was said";
        for (const Shown& s : said) EXPECT_TRUE(s.overWeb) << Narrow(s.text);
        if (c.failing) {
            // Said over the Web dialog: the file and that the disk is full.
            EXPECT_EQ(said.back().text, failed_ + L"\n\n" + Wide(drive + c.failing) + L"\n" +
                                            zentri_test::SystemText(ERROR_DISK_FULL))
                << Narrow(said.back().text);
            for (const Shown& s : said) EXPECT_NE(s.text, created_) << "said to be made";
            // On the drive: the earlier files as they were, and nothing else.
            EXPECT_EQ(SortedNamesIn("R:"), earlier);
            if (c.earlier) {
                EXPECT_EQ(ReadText(page), earlierPage) << "the earlier page was changed";
                EXPECT_EQ(ReadWholeFile(cctv), earlierCctv) << "the earlier .cctv file was changed";
                EXPECT_EQ(ReadWholeFile(cabinet), earlierCabinet) << "the earlier cabinet was changed";
            }
        } else {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].text, created_);
            const std::vector<std::string> published = {kControlCabinet, "filler.bin", "gate.cctv", "gate.html"};
            EXPECT_EQ(SortedNamesIn("R:"), published);
            EXPECT_EQ(ReadText(page), BuildWebPageText(width_, height_, "gate"));
            EXPECT_STREQ(ReadRecord(cctv).location, "Lobby");
            EXPECT_EQ(ReadWholeFile(cabinet), cabinet_);
        }
    }
}

}  // namespace
