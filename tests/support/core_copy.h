// A copy of the core library and its language library in a folder of the
// test's own, which is then the core's module folder ("User.dat",
// "Config.ure"), loaded as hosts load it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/view/root_password.h"
#include "tests/support/bin_file.h"
#include "tests/support/temp_folder.h"

namespace zentri_test {

constexpr char kCoreLibrary[] = "Halvornik_003906.dll";
constexpr char kLanguageLibrary[] = "Zentri360_003906.r";

// A copy of the core and its language library in a folder of the test's
// own, which is then the core's module folder ("User.dat", "Config.ure").
class CoreCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {kCoreLibrary, kLanguageLibrary})
            ASSERT_TRUE(CopyFileA(BinFile(name).c_str(), folder_.File(name).c_str(), FALSE)) << name;
    }

    // Loads the core after the test has put its files in place (the entry
    // reads "User.dat").
    void Load() {
        core_ = LoadLibraryA(folder_.File(kCoreLibrary).c_str());
        ASSERT_TRUE(core_);
        ASSERT_EQ(Get<int(__stdcall*)()>("HalvornikInit")(), 1);
        language_ = GetModuleHandleA(folder_.File(kLanguageLibrary).c_str());
        ASSERT_TRUE(language_);
    }

    void TearDown() override {
        if (core_) FreeLibrary(core_);
        // The core made its folder the current directory; a current
        // directory cannot be removed with the test's folder.
        std::string program = BinFile("");
        program.pop_back();
        SetCurrentDirectoryA(program.c_str());
    }

    template <typename F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(core_, name)));
    }

    std::wstring Text(int id) const {
        wchar_t buffer[301] = L"";
        LoadStringW(language_, id, buffer, 301);
        return buffer;
    }

    UserDataFile StoredUserData() const {
        UserDataFile f{};
        const auto bytes = ReadWholeFile(folder_.File("User.dat"));
        EXPECT_EQ(bytes.size(), kUserDataSize);
        if (bytes.size() == kUserDataSize) std::memcpy(&f, bytes.data(), sizeof f);
        return f;
    }

    void WriteLegacyPassword(const char* password) {
        UserDataFile f{};
        std::memset(f.unnamed0, 0x5A, sizeof f.unnamed0);
        std::strcpy(f.rootPassword, password);
        ASSERT_TRUE(WriteWholeFile(folder_.File("User.dat"), &f, sizeof f));
    }

    TempFolder folder_;
    HMODULE core_ = nullptr;
    HMODULE language_ = nullptr;
};

}  // namespace zentri_test
