// ResGetHFont of the core's language libraries: one cached bold Tahoma.
#include <windows.h>

#include <gtest/gtest.h>

#include "resources/language_reader_test.h"

namespace langtest {
namespace {

using ResGetHFontFn = HFONT(__cdecl*)(void);

// Arguments for one worker thread: the function to call, the shared event to wait on, and the slot
// that receives the returned handle. Each thread gets its own FontCall and slot, so no two threads
// write to the same memory.
struct FontCall {
    ResGetHFontFn get;
    HANDLE go;
    HFONT* out;
};

// Blocks until the shared event is set, so that all workers call ResGetHFont at nearly the same
// moment, then stores the handle that the call returned.
DWORD WINAPI CallWhenReleased(void* p) {
    auto* a = static_cast<FontCall*>(p);
    WaitForSingleObject(a->go, INFINITE);
    *a->out = a->get();
    return 0;
}


// A library whose code runs: the core's language library as the core loads it.
class CodeLibrary : public ScopedModule {
public:
    // LoadLibraryW runs the library's code, unlike a data-only load. A failed load leaves a null
    // handle, which the tests assert against.
    explicit CodeLibrary(const wchar_t* file)
        : ScopedModule(LoadLibraryW(ProgramFolderPath(file).c_str())) {}
};

class CoreFont : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(CoreFont, OneCachedBoldTahoma) {
    CodeLibrary lib(GetParam());
    ASSERT_NE(lib.get(), nullptr);
    auto get = reinterpret_cast<ResGetHFontFn>(
        reinterpret_cast<void*>(GetProcAddress(lib.get(), "ResGetHFont")));
    ASSERT_NE(get, nullptr);
    HFONT first = get();
    ASSERT_NE(first, nullptr);
    // A second call must return the identical handle, showing that the font is cached rather than
    // created again.
    EXPECT_EQ(get(), first);
    LOGFONTW lf{};
    // GetObjectW returns the number of bytes it wrote. Anything short of a full LOGFONTW means the
    // handle is not a live font.
    ASSERT_EQ(GetObjectW(first, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
    EXPECT_EQ(lf.lfHeight, 16);
    // 700 is FW_BOLD.
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
    EXPECT_EQ(lf.lfItalic, 0);
}

TEST_P(CoreFont, SameHandleFromManyThreadsAtOnce) {
    CodeLibrary lib(GetParam());
    auto get = reinterpret_cast<ResGetHFontFn>(
        reinterpret_cast<void*>(GetProcAddress(lib.get(), "ResGetHFont")));
    ASSERT_NE(get, nullptr);
    constexpr int kThreads = 8;
    HFONT fonts[kThreads] = {};
    // A manual-reset event that starts unset: once set it stays set and releases every waiting
    // thread, not just one.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FontCall args[kThreads];
    HANDLE threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        args[i] = {get, go, &fonts[i]};
        threads[i] = CreateThread(nullptr, 0, CallWhenReleased, &args[i], 0, nullptr);
        ASSERT_NE(threads[i], nullptr);
    }
    // The event is set only after all eight threads exist, so their first calls overlap and race
    // on creating the font.
    SetEvent(go);
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(go);
    for (HFONT f : fonts) EXPECT_EQ(f, fonts[0]);
    EXPECT_EQ(get(), fonts[0]);
}

INSTANTIATE_TEST_SUITE_P(Libraries, CoreFont,
                         ::testing::Values(L"Zentri360_003906.r", L"Zentri360Web_003906.r"));

// These libraries load the same way but must not export ResGetHFont.
TEST(LanguageLibraries, OnlyTheCoreLibrariesExportCode) {
    for (const wchar_t* file : {L"ZentriConfigure_003906.r", L"ZentriUtil.R", L"Trovebox_003906.R"}) {
        CodeLibrary lib(file);
        ASSERT_NE(lib.get(), nullptr);
        EXPECT_EQ(GetProcAddress(lib.get(), "ResGetHFont"), nullptr);
    }
}

}  // namespace
}  // namespace langtest
