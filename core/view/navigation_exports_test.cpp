// Navigation as hosts and the picture utility reach it: the core library's
// exports steer a view context, refuse what is no view and re-lens a record.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/dewarp/dewarp_test_view.h"
#include "tests/support/core_copy.h"
#include "tests/support/temp_folder.h"

namespace {

using MoveFn = int(__stdcall*)(ViewContext*, int, int, double);
using ZoomFn = int(__stdcall*)(ViewContext*, int, int, int);
using ChangeFn = int(__stdcall*)(ViewContext*, CameraRecord*);
using LensFn = int(__stdcall*)(CameraRecord*, int);
using SelectFn = CameraRecord*(__stdcall*)(HWND);

template <typename F>
F Export(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(NavigationExports, StepsThroughTheCoreLibrary) {
    zentri_test::TempFolder folder;
    const std::string copy = folder.File(zentri_test::kCoreLibrary);
    ASSERT_TRUE(CopyFileA(zentri_test::BinFile(zentri_test::kCoreLibrary).c_str(), copy.c_str(), FALSE));
    HMODULE core = LoadLibraryA(copy.c_str());
    ASSERT_TRUE(core);
    const auto move = Export<MoveFn>(core, "MYZENTRIMoveViewPosition");
    const auto zoom = Export<ZoomFn>(core, "MYZENTRIZoom");
    const auto change = Export<ChangeFn>(core, "ChangeCamera");
    const auto lens = Export<LensFn>(core, "SetLensType");
    ASSERT_TRUE(move && zoom && change && lens);
    EXPECT_TRUE(Export<SelectFn>(core, "SelectCamera"));

    {
        TestView view(320, 240, 640, 480);
        view.SetFisheye(2, 230, 90);
        view->record.viewMode360 = 2;
        const double pan = view->record.presets360[4].pan;
        // Mode 2 moves sub-view 4 whatever index is passed.
        EXPECT_EQ(move(view.get(), 1112, 0, 0), 0);
        EXPECT_DOUBLE_EQ(view->record.presets360[4].pan, pan + 3);
        EXPECT_EQ(view->subViewDirty[4], 1);
        EXPECT_EQ(move(view.get(), 1115, 0, 0), 1115) << "not a move: returned, nothing moves";
        EXPECT_DOUBLE_EQ(view->record.presets360[4].pan, pan + 3);
        EXPECT_EQ(move(view.get(), 1110, 4, 10), 0) << "automatic panning passes its step";
        EXPECT_DOUBLE_EQ(view->record.presets360[4].pan, pan - 7);
        const double z = view->record.presets360[4].zoom;
        EXPECT_EQ(zoom(view.get(), 1, 0, 4), 1);
        EXPECT_DOUBLE_EQ(view->record.presets360[4].zoom, z - 3.5);
        EXPECT_EQ(zoom(view.get(), 3, 0, 4), 0) << "neither in nor out";
        EXPECT_EQ(move(nullptr, 1110, 0, 0), 0);
        EXPECT_EQ(zoom(nullptr, 1, 0, 0), 0);

        // A plain picture and a PTZ camera have no sub-views to move.
        for (int type : {1, 10}) {
            view->record.lensType = type;
            const CameraRecord before = view->record;
            move(view.get(), 1110, 0, 0);
            zoom(view.get(), 2, 0, 0);
            EXPECT_EQ(std::memcmp(&before, &view->record, sizeof before), 0) << type;
        }

        // A context that no view registered owns no record: ChangeCamera
        // refuses a record that names none; SetLensType just sets the type.
        CameraRecord record = view->record;
        record.ownerView = 0;
        EXPECT_EQ(change(view.get(), &record), 0);
        EXPECT_EQ(lens(&record, 8), 1);
        EXPECT_EQ(record.lensType, 8);
    }
    FreeLibrary(core);
}

}  // namespace
