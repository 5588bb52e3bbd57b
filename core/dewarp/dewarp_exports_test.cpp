// The dewarping as hosts reach it: RebuildPanorama and UpdatePanorama
// exported by the core library render what the library's code renders.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/dewarp/dewarp_test_view.h"
#include "tests/support/core_copy.h"
#include "tests/support/temp_folder.h"

namespace {

using RebuildFn = void(__stdcall*)(ViewContext*);
using UpdateFn = int(__stdcall*)(ViewContext*);

// Both views get the same fisheye, layout mode and source pattern. Blue follows x, green follows y
// and red their XOR, so a map entry pointing at the wrong source pixel changes the output bytes.
void Scene(TestView& v) {
    v.SetFisheye(2, 230, 90);
    v->record.viewMode360 = 2;
    v.FillSource([](int x, int y) { return Bgr{uint8_t(x * 7), uint8_t(y * 3), uint8_t(x ^ y)}; });
}

TEST(DewarpExports, UpdatePanoramaThroughTheCoreLibrary) {
    zentri_test::TempFolder folder;
    // The library is copied into a temporary folder and loaded from there, so the exported
    // functions come from a separately loaded module rather than the code the test links against.
    const std::string copy = folder.File(zentri_test::kCoreLibrary);
    ASSERT_TRUE(CopyFileA(zentri_test::BinFile(zentri_test::kCoreLibrary).c_str(), copy.c_str(), FALSE));
    HMODULE core = LoadLibraryA(copy.c_str());
    ASSERT_TRUE(core);
    const auto rebuild = reinterpret_cast<RebuildFn>(reinterpret_cast<void*>(GetProcAddress(core, "RebuildPanorama")));
    const auto update = reinterpret_cast<UpdateFn>(reinterpret_cast<void*>(GetProcAddress(core, "UpdatePanorama")));
    ASSERT_TRUE(rebuild);
    ASSERT_TRUE(update);

    {
        TestView exported(320, 240, 640, 480), linked(320, 240, 640, 480);
        Scene(exported);
        Scene(linked);
        // Only the exported view gets a mutex; the TestView destructor closes it.
        exported->viewMutex = CreateMutexA(nullptr, FALSE, nullptr);
        rebuild(exported.get());
        EXPECT_TRUE(exported->engine);
        EXPECT_EQ(update(exported.get()), 1);
        RebuildPanorama(linked.get());
        EXPECT_EQ(UpdatePanorama(linked.get()), 1);
        // The exported and linked renderings must match byte for byte over the whole 32-bit
        // output.
        EXPECT_EQ(exported.Output(), linked.Output());
        // A null context makes UpdatePanorama return 0. RebuildPanorama is only required to
        // return.
        EXPECT_EQ(update(nullptr), 0);
        rebuild(nullptr);
    }
    // The inner block has already destroyed both views, so the module is unloaded only after their
    // engines and images are freed.
    FreeLibrary(core);
}

}  // namespace
