// Every module takes its language library from its own folder, never from
// where the system's library search would look as well: the programs
// (Kelpview, ZentriUtil) and the libraries (the core, its web build, the
// configuration library) run from a folder of the test's own, while a
// library under the language library's name lies in the Windows folder, the
// system folder and the working directory. That library's entry leaves a
// mark when a process loads it; no mark may ever appear. With its own
// language library beside it each module starts; a module that reads only
// resources maps its library as data, so even a library of code in its
// place runs nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/on_screen.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::FileExists;
using zentri_test::TempFolder;

std::string BinFile(const std::string& name) {
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, sizeof folder);
    std::string path(folder);
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

std::string WindowsFolder() {
    char folder[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    return n && n < sizeof folder ? std::string(folder) : std::string();
}

std::string SystemFolder() {
    char folder[MAX_PATH];
    const UINT n = GetSystemDirectoryA(folder, sizeof folder);
    return n && n < sizeof folder ? std::string(folder) : std::string();
}

enum class Kind { Program, CoreLibrary, ConfigLibrary };

struct Module {
    const char* file;      // the program or library
    const char* language;  // its language library
    Kind kind;
    bool resourcesOnly;    // reads only resources from its language library
    std::vector<const char*> needs;  // what else it loads from its folder
};

const Module kModules[] = {
    {"Kelpview.exe", "Trovebox_003906.R", Kind::Program, true,
     {"Halvornik_003906.dll", "Zentri360_003906.r", "QvDib7.dll", "Qv_Varo4.dll", "ZentriIO64.dll"}},
    {"ZentriUtil.exe", "ZentriUtil.R", Kind::Program, true,
     {"Halvornik_003906.dll", "Zentri360_003906.r", "QvDib7.dll", "Qv_Varo4.dll", "ZentriIO64.dll", "QvLoad5.dll",
      "ZentriConfigure_003906.dll", "ZentriConfigure_003906.r"}},
    {"Halvornik_003906.dll", "Zentri360_003906.r", Kind::CoreLibrary, false,
     {"QvDib7.dll", "Qv_Varo4.dll", "ZentriIO64.dll"}},
    {"HalvornikWeb_003906.dll", "Zentri360Web_003906.r", Kind::CoreLibrary, false,
     {"QvDib7.dll", "Qv_Varo4.dll", "ZentriIO64.dll"}},
    {"ZentriConfigure_003906.dll", "ZentriConfigure_003906.r", Kind::ConfigLibrary, true, {}},
};

void PrintTo(const Module& m, std::ostream* out) { *out << m.file; }

struct Found {
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindVisibleTop(HWND window, LPARAM parameter) {
    auto* f = reinterpret_cast<Found*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == f->process && IsWindowVisible(window)) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

class LanguageSearch : public ::testing::TestWithParam<Module> {
protected:
    // A program started here may leave its window placement behind.
    zentri_test::SettingsKeys keys_{{"Panorama", "UtilPos"}};

    void SetUp() override {
        const Module& m = GetParam();
        for (const char* name : m.needs) ASSERT_TRUE(Copy(BinFile(name), program_.File(name))) << name;
        ASSERT_TRUE(Copy(BinFile(m.file), program_.File(m.file)));
        // A library of code under the language library's name wherever the
        // search would find it.
        for (const std::string& folder : {WindowsFolder(), SystemFolder(), work_.path()}) {
            ASSERT_FALSE(folder.empty());
            const std::string planted = folder + "\\" + m.language;
            Remove(planted);
            Remove(planted + ".loaded");
            ASSERT_TRUE(Copy(BinFile("ZentriMarker.dll"), planted)) << planted;
            planted_.push_back(planted);
        }
    }

    void TearDown() override {
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 3);
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        for (const std::string& planted : planted_) {
            Remove(planted);
            Remove(planted + ".loaded");
        }
        SetCurrentDirectoryA(BinFile("").c_str());
    }

    static bool Copy(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE); }
    static void Remove(const std::string& path) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }

    // The planted libraries that a process loaded.
    std::string Marks() const {
        std::string marks;
        for (const std::string& planted : planted_)
            if (FileExists(planted + ".loaded")) marks += " " + planted;
        return marks;
    }

    // Starts the module with the test's working directory as its own and
    // says whether it came up: a program shows a window and keeps running
    // (it is then ended), a library loads and starts.
    bool Starts() {
        const Module& m = GetParam();
        SetCurrentDirectoryA(work_.path().c_str());
        switch (m.kind) {
            case Kind::Program: {
                std::string line = "\"" + program_.File(m.file) + "\"";
                STARTUPINFOA si = {sizeof si};
                if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, work_.path().c_str(),
                                    &si, &process_)) {
                    ADD_FAILURE() << "cannot start " << m.file;
                    return false;
                }
                bool shown = false;
                for (int waited = 0; waited < 30000 && !shown; waited += 50) {
                    if (WaitForSingleObject(process_.hProcess, 50) == WAIT_OBJECT_0) break;
                    Found f{process_.dwProcessId, nullptr};
                    EnumWindows(FindVisibleTop, reinterpret_cast<LPARAM>(&f));
                    shown = f.window != nullptr;
                }
                DWORD code = STILL_ACTIVE;
                GetExitCodeProcess(process_.hProcess, &code);
                TerminateProcess(process_.hProcess, 3);
                WaitForSingleObject(process_.hProcess, 10000);
                CloseHandle(process_.hProcess);
                CloseHandle(process_.hThread);
                process_ = {};
                if (!shown) exitCode_ = code;
                return shown;
            }
            case Kind::CoreLibrary: {
                HMODULE core = LoadLibraryA(program_.File(m.file).c_str());
                if (!core) return false;
                auto init = reinterpret_cast<int(__stdcall*)()>(
                    reinterpret_cast<void*>(GetProcAddress(core, "HalvornikInit")));
                const bool started = init && init() == 1;
                FreeLibrary(core);
                return started;
            }
            case Kind::ConfigLibrary: {
                HMODULE config = LoadLibraryA(program_.File(m.file).c_str());
                if (config) FreeLibrary(config);
                return config != nullptr;
            }
        }
        return false;
    }

    TempFolder program_;  // the module's folder
    TempFolder work_;     // the working directory it is started in
    std::vector<std::string> planted_;
    PROCESS_INFORMATION process_ = {};
    DWORD exitCode_ = 0;
};

TEST_P(LanguageSearch, TakesItsLanguageLibraryFromItsOwnFolderOnly) {
    const Module& m = GetParam();
    // Without its own language library the module cannot start, and takes
    // none of the others.
    EXPECT_FALSE(Starts()) << m.file << " started without its language library";
    if (m.kind == Kind::Program) {
        EXPECT_EQ(exitCode_, 1u) << m.file;
    }
    EXPECT_EQ(Marks(), "") << m.file << " loaded a library through the search";

    // With it, the module starts, and still takes none of the others.
    ASSERT_TRUE(Copy(BinFile(m.language), program_.File(m.language)));
    EXPECT_TRUE(Starts()) << m.file << " did not start with its language library beside it";
    EXPECT_EQ(Marks(), "") << m.file << " loaded a library through the search";

    if (!m.resourcesOnly) return;
    // A module that reads only resources never runs its language library:
    // a library of code in its place leaves no mark either.
    const std::string own = program_.File(m.language);
    ASSERT_TRUE(Copy(BinFile("ZentriMarker.dll"), own));
    planted_.push_back(own);
    Starts();
    EXPECT_EQ(Marks(), "") << m.file << " ran the code of its language library";
}

INSTANTIATE_TEST_SUITE_P(Modules, LanguageSearch, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
