// Loading the image library registers its classes; freeing it removes them,
// so that it can be loaded again in the same process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "imagelib/controls.h"

namespace {

// Builds the library's path next to the running program; with no backslash in the path the prefix
// is empty and only the file name is used.
std::wstring LibraryPath() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L'\\') + 1) + L"QvDib7.dll";
}

// The forwarding class is left out: it is not global, so it is looked up with the library's own
// handle instead.
const char* const kGlobalClasses[] = {QVDIB_CLASS_PROGRESS, QVDIB_CLASS_GRADIENT,
                                      QVDIB_CLASS_PAINT_DIB, QVDIB_CLASS_SPIN,
                                      QVDIB_CLASS_PREVIEW, QVDIB_CLASS_SHOW_COLOR};

bool Registered(const char* name) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(GetModuleHandleA(nullptr), name, &wc) != 0;
}

TEST(ControlsStartup, UnloadingRemovesTheClassesAndReloadingRestoresThem) {
    // The library must not already be in the process, or the first checks would find its classes.
    ASSERT_EQ(GetModuleHandleW(L"QvDib7.dll"), nullptr) << "this program must not link the library";
    for (const char* name : kGlobalClasses) EXPECT_FALSE(Registered(name)) << name;
    // Two rounds show that a load after a free registers the classes again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HMODULE lib = LoadLibraryW(LibraryPath().c_str());
        ASSERT_NE(lib, nullptr);
        for (const char* name : kGlobalClasses) EXPECT_TRUE(Registered(name)) << name;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        EXPECT_TRUE(GetClassInfoExA(lib, QVDIB_CLASS_ACTIVEX_CHILD, &wc));
        HWND spin = CreateWindowExA(0, QVDIB_CLASS_SPIN, "", WS_POPUP, 0, 0, 20, 40, nullptr,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(SendMessageA(spin, WM_SPIN_SETWRAP, 1, 0), 1);
        DestroyWindow(spin);
        ASSERT_TRUE(FreeLibrary(lib));
        EXPECT_EQ(GetModuleHandleW(L"QvDib7.dll"), nullptr);
        for (const char* name : kGlobalClasses) EXPECT_FALSE(Registered(name)) << name;
        // After the free the spin class is gone, so creating a window of it fails.
        EXPECT_EQ(CreateWindowExA(0, QVDIB_CLASS_SPIN, "", WS_POPUP, 0, 0, 20, 40, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr),
                  nullptr);
    }
}

}  // namespace
