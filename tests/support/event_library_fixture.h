// A program folder of the test's own for the event library: the core's
// module folder points at it, it holds the event library double and a
// camera store "Config.ure", and the double's calls go to a log file in it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/motion/event_library.h"
#include "core/startup/module_folder.h"
#include "core/view/camera_store.h"
#include "core/view/record_text.h"
#include "core/view/view_context.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/event_double_log.h"
#include "tests/support/temp_folder.h"

namespace zentri_test {

class EventLibraryFolder : public ::testing::Test {
protected:
    static constexpr int kCameraId = 31;

    void SetUp() override {
        std::snprintf(savedFolder_, sizeof savedFolder_, "%s", g_moduleFolder);
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, sizeof exe);
        *std::strrchr(exe, '\\') = '\0';
        binFolder_ = exe;
        ASSERT_TRUE(CopyFileA((binFolder_ + "\\" + kEventDoubleLibrary).c_str(),
                              folder_.File(kEventDoubleLibrary).c_str(), FALSE));
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder_.path().c_str());
        SetEnvironmentVariableA(kEventDoubleLogVariable, folder_.File("events.log").c_str());
        view_.reset(new ViewContext);
        std::memset(view_.get(), 0, sizeof(ViewContext));
        CameraRecord& r = view_->record;
        r.cameraId = kCameraId;
        r.cameraType = 61;
        r.motionSensitivity = 15;
        r.eventOn = 1;
        SetFieldText(r.location, "Loading bay");
        SetFieldText(r.eventLibrary, kEventDoubleLibrary);
        SetFieldText(r.eventFunction, kEventDoubleFunction);
        view_->viewMutex = CreateMutexA(nullptr, FALSE, nullptr);
    }

    void TearDown() override {
        if (view_) {
            // Ends the view's event worker before the library goes.
            UnloadViewEventLibrary(*view_);
            if (view_->viewMutex) CloseHandle(view_->viewMutex);
        }
        SetEnvironmentVariableA(kEventDoubleLogVariable, nullptr);
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", savedFolder_);
    }

    // Writes a store of these records (one slot each).
    void WriteStore(const std::vector<CameraRecord>& records) {
        ASSERT_TRUE(WriteCameraStore(folder_.File(kCameraStoreFile), records));
    }

    // A store whose slot for the camera is the view's own record.
    void StoreTheViewsRecord() {
        CameraRecord other{};
        other.cameraId = kCameraId + 1;
        WriteStore({other, view_->record});
    }

    std::vector<EventDoubleCall> Calls() const { return ParseEventDoubleLog(ReadWholeFile(folder_.File("events.log"))); }

    TempFolder folder_;
    std::string binFolder_;
    char savedFolder_[300];
    std::unique_ptr<ViewContext> view_;
};

}  // namespace zentri_test
