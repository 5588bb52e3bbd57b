// "zentrirc.ini" in a Windows folder whose drive is full: the real programs
// that write it leave it byte for byte, so [DVR] "Protected" stays on, and
// the dialog that sets "Protected" says which file was not written and why.
// Run by tests/support/small_windows_drive.py, which gives the test's Wine
// environment a Windows folder on a small drive of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/startup/profile_file.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/bin_file.h"
#include "tests/support/core_copy.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/fill_drive.h"
#include "tests/support/process_window.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::DialogDriver;
using zentri_test::TempFolder;

constexpr char kUtilFrameClass[] = "ZentriTool Main class";

std::string Bytes(const std::string& path) {
    const auto bytes = zentri_test::ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// As the core reads it at its next start: from the file, not from what
// this process's profile functions kept of it.
std::string ProtectedOnDisk() {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "zentrirc.ini");
    char text[32];
    const DWORD n = GetPrivateProfileStringA("DVR", "Protected", "<absent>", text, sizeof text, "zentrirc.ini");
    return std::string(text, n);
}

// The settings file of a site as the profile functions write it, with
// "Protected" on after the other sections, two bytes short of a page of
// the drive: any key added before it moves it onto a page the drive no
// longer has.
std::string EarlierSettings() {
    std::string text = "; settings of this site\r\n\r\n[Panorama]\r\nFullScreen=0\r\n\r\n[Notes]\r\n";
    const std::string tail = "\r\n[DVR]\r\nProtected=1\r\n";
    text += "pad=" + std::string(4096 - 2 - text.size() - tail.size() - 6, 'x') + "\r\n" + tail;
    return text;
}

class FullWindowsDriveTest : public zentri_test::CoreCopyTest {
protected:
    void SetUp() override {
        ULARGE_INTEGER total{};
        windows_ = WindowsFolderFile("");
        ASSERT_TRUE(GetDiskFreeSpaceExA(windows_.c_str(), nullptr, &total, nullptr));
        if (total.QuadPart > (64u << 20))
            GTEST_SKIP() << "the Windows folder is not on a small drive of its own "
                            "(small_windows_drive.py mounts one when run as root)";
        CoreCopyTest::SetUp();
        settings_ = WindowsFolderFile("zentrirc.ini");
        earlier_ = EarlierSettings();
        ASSERT_EQ(earlier_.size(), 4094u);
        ASSERT_TRUE(zentri_test::WriteWholeFile(settings_, earlier_.data(), earlier_.size()));
        Fill();
    }

    void TearDown() override {
        if (!filler_.empty()) DeleteFileA(filler_.c_str());
        if (!settings_.empty()) DeleteFileA(settings_.c_str());
        CoreCopyTest::TearDown();
    }

    void Fill() {
        filler_ = windows_ + "zentri_filler." + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(zentri_test::FillDrive(filler_, windows_)) << "the drive is not full";
    }

    std::string windows_, settings_, earlier_, filler_;
};

// The picture utility, started and closed by its operator: at its close it
// keeps its window's placement in [Panorama], before [DVR].
TEST_F(FullWindowsDriveTest, ThePictureUtilityLeavesTheSettingsFileAsItWas) {
    TempFolder program;
    for (const char* name : {"ZentriUtil.exe", "ZentriUtil.R", "Halvornik_003906.dll", "Zentri360_003906.r",
                             "ZentriConfigure_003906.dll", "ZentriConfigure_003906.r", "QvDib7.dll", "QvLoad5.dll",
                             "Qv_Varo4.dll", "ZentriIO64.dll"})
        ASSERT_TRUE(CopyFileA(zentri_test::BinFile(name).c_str(), program.File(name).c_str(), FALSE)) << name;
    std::string line = "\"" + program.File("ZentriUtil.exe") + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, program.path().c_str(),
                               &startup, &process));
    HWND frame = nullptr;
    for (int waited = 0; waited < 30000 && !(frame && IsWindowVisible(frame)); waited += 50) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
        Sleep(50);
        frame = zentri_test::WindowOfProcess(process.dwProcessId, kUtilFrameClass);
    }
    EXPECT_TRUE(frame) << "the utility showed no frame";
    if (frame) PostMessageA(frame, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 3);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_TRUE(ended) << "the utility did not end";

    EXPECT_TRUE(Bytes(settings_) == earlier_) << "zentrirc.ini was changed:\n" << Bytes(settings_).substr(3900);
    EXPECT_EQ(ProtectedOnDisk(), "1");
}

// The Root dialog with "Protected" turned off by its operator: the write
// fails, the message over the dialog names the file and the reason, and
// "Protected" stays on in the file.
TEST_F(FullWindowsDriveTest, TheRootDialogSaysWhyProtectedWasNotWritten) {
    Load();
    std::wstring message;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_PROTECTED), BM_GETCHECK, 0, 0), BST_CHECKED);
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_NEW, "Abc123");
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_CONFIRM, "Abc123");
            DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_PROTECTED), BM_SETCHECK, BST_UNCHECKED, 0);
            DialogDriver::Press(dialog, IDOK);
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box) << "no message said that the settings were not written";
            message = DialogDriver::MessageText(box);
            EXPECT_EQ(GetWindow(box, GW_OWNER), dialog) << "the message is not over the dialog";
            DialogDriver::Press(box, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(box));
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        EXPECT_EQ(Get<INT_PTR(__stdcall*)(HWND)>("SetRootPassword")(nullptr), 0);
    }
    const std::wstring file(settings_.begin(), settings_.end());
    EXPECT_NE(message.find(file), std::wstring::npos) << std::string(message.begin(), message.end());
    EXPECT_NE(message.find(zentri_test::SystemText(ERROR_DISK_FULL)), std::wstring::npos)
        << std::string(message.begin(), message.end());
    EXPECT_TRUE(Bytes(settings_) == earlier_) << "zentrirc.ini was changed:\n" << Bytes(settings_).substr(3900);
    EXPECT_EQ(ProtectedOnDisk(), "1");
}

}  // namespace
