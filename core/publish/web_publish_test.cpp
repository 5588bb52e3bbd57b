// Publishing in real windows and files: the page, the ".cctv" file and the
// cabinet copy written by WriteWebPage, the chunked copy, and the "Web"
// dialog from the language library driven as an operator would.
#include "core/publish/web_publish.h"

#include <gtest/gtest.h>

#include <windows.h>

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

TEST_F(WebPublish, PageThatCannotBeCreatedIsReported) {
    const std::string path = site_.File("missing\\Hall.html");
    int result = -1;
    DialogDriver driver([&](DialogDriver& d) {
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        EXPECT_EQ(DialogDriver::Caption(box), L"File Create Fail !!");
        EXPECT_EQ(DialogDriver::MessageText(box), std::wstring(path.begin(), path.end()));
        DialogDriver::Press(box, IDOK);
    });
    result = Write(Camera(1, "Hall"), path);
    EXPECT_EQ(result, 0);
}

TEST_F(WebPublish, CctvThatCannotBeCreatedIsReported) {
    ASSERT_TRUE(CreateDirectoryA(site_.File("Hall.cctv").c_str(), nullptr));
    const std::string cctv = site_.File("Hall.cctv");
    int result = -1;
    DialogDriver driver([&](DialogDriver& d) {
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        EXPECT_EQ(DialogDriver::MessageText(box), L"File Create Fail !!!");
        EXPECT_EQ(DialogDriver::Caption(box), std::wstring(cctv.begin(), cctv.end()));
        DialogDriver::Press(box, IDOK);
    });
    result = Write(Camera(1, "Hall"), site_.File("Hall.html"));
    EXPECT_EQ(result, 0);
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

// Types a name into the save dialog that 717 opens and accepts it.
void ChooseFile(DialogDriver& d, HWND dialog, const std::string& path) {
    DialogDriver::Press(dialog, Z360_IDC_WEB_CHOOSE_FILE);
    HWND save = d.WaitForWindow();
    ASSERT_TRUE(save);
    EXPECT_EQ(DialogDriver::Caption(save), L"Create HTML Web Page");
    // The file name box: an edit (edt1) or a combo box (cmb13) by dialog style.
    for (int id : {0x480, 0x47c}) DialogDriver::SetText(save, id, path.c_str());
    DialogDriver::Press(save, IDOK);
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

}  // namespace
