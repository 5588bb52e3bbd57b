// The language libraries are loaded from the loading module's folder only,
// as resource images unless their code is needed.
#include "resources/language_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/language_reader_test.h"
#include "tests/support/temp_folder.h"

namespace {

// A temporary folder made the current directory for the test's duration.
class CurrentDirectory {
public:
    // Saves the current directory into a fixed MAX_PATH buffer and switches to the new temporary
    // folder; the destructor switches back, so tests that follow see the old directory again.
    CurrentDirectory() {
        GetCurrentDirectoryA(MAX_PATH, previous_);
        SetCurrentDirectoryA(folder_.path().c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryA(previous_); }
    std::wstring File(const char* name) const {
        std::string path = folder_.File(name);
        return std::wstring(path.begin(), path.end());
    }

private:
    zentri_test::TempFolder folder_;
    char previous_[MAX_PATH];
};

// A different language library is copied under the utility's name into the current directory.
// String 5000 is listed for the utility library in language_tables_test.h but not for the Trovebox
// one, so a non-zero length shows the copy beside the executable was taken.
TEST(LanguageLoader, TakesTheLibraryBesideTheModuleNotTheCurrentDirectorys) {
    CurrentDirectory cwd;
    // A stranger under the utility's name in the current directory.
    ASSERT_TRUE(CopyFileW(zentri::ModuleFolderPath(nullptr, L"Trovebox_003906.R").c_str(),
                          cwd.File("ZentriUtil.R").c_str(), FALSE));
    langtest::ScopedModule lib(
        zentri::LoadLanguageLibrary(nullptr, L"ZentriUtil.R", zentri::LanguageLoad::kResourcesOnly));
    ASSERT_NE(lib.get(), nullptr);
    wchar_t title[100] = {};
    EXPECT_GT(LoadStringW(lib.get(), 5000, title, 100), 0) << "the utility's own title text";
}

// Mapped as a resource image, the library exposes no exports to GetProcAddress, yet FindResourceW
// still finds its dialog. Loaded with code, the same file does export ResGetHFont.
TEST(LanguageLoader, ResourceImagesRunNoCode) {
    langtest::ScopedModule image(zentri::LoadLanguageLibrary(nullptr, L"Zentri360_003906.r",
                                                             zentri::LanguageLoad::kResourcesOnly));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(GetProcAddress(image.get(), "ResGetHFont"), nullptr);
    EXPECT_NE(FindResourceW(image.get(), L"Source", langtest::kRtDialog), nullptr);

    langtest::ScopedModule running(
        zentri::LoadLanguageLibrary(nullptr, L"Zentri360_003906.r", zentri::LanguageLoad::kWithCode));
    ASSERT_NE(running.get(), nullptr);
    EXPECT_NE(GetProcAddress(running.get(), "ResGetHFont"), nullptr);
}

TEST(LanguageLoader, MissingLibraryGivesNull) {
    EXPECT_EQ(zentri::LoadLanguageLibrary(nullptr, L"NoSuchLanguage.r",
                                          zentri::LanguageLoad::kResourcesOnly),
              nullptr);
    EXPECT_EQ(zentri::LoadLanguageLibrary(nullptr, L"NoSuchLanguage.r", zentri::LanguageLoad::kWithCode),
              nullptr);
}

// An empty name returns the bare folder with its trailing backslash. kernel32 lives in the system
// folder, so its path differs from the executable's but still ends in a separator plus the name.
TEST(LanguageLoader, PathIsTheModulesFolder) {
    std::wstring exe = zentri::ModuleFolderPath(nullptr, L"");
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), L'\\');
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    std::wstring system = zentri::ModuleFolderPath(kernel, L"x.r");
    EXPECT_NE(system, exe + L"x.r");
    EXPECT_EQ(system.substr(system.size() - 4), L"\\x.r");
}

}  // namespace
