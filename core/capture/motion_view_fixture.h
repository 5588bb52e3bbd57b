// Live views that record on motion, for the tests of motion on real view
// windows: the recording switch on, one view in the layout, the test's own
// recording folder and a host window for the views.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "core/capture/camera_window_table.h"
#include "core/capture/view_capture_test_support.h"
#include "core/startup/core_state.h"
#include "core/view/view_window.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/core_in_process.h"
#include "tests/support/recording_folder.h"

namespace capture_test {

class MotionViewFixture : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        savedSwitch_ = g_dvrRecording;
        savedLayout_ = g_layoutCount;
        g_dvrRecording = 1;
        g_layoutCount = 1;
        ClearCameraWindowTable();
        // Made after the core started, which read the recording drives.
        recordings_ = std::make_unique<zentri_test::RecordingFolder>();
        parent_ = MakeHost(40, 40, 700, 560);
    }
    void TearDown() override {
        CoreInProcessTest::TearDown();  // the views stop their cameras
        recordings_.reset();
        ClearCameraWindowTable();
        g_dvrRecording = savedSwitch_;
        g_layoutCount = savedLayout_;
    }

    // View 0 of the host, showing the record's camera.
    HWND LiveView(const CameraRecord& record) {
        return Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 640, 480,
                                    parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle,
                                    const_cast<CameraRecord*>(&record)));
    }

    HWND parent_ = nullptr;
    std::unique_ptr<zentri_test::RecordingFolder> recordings_;
    int savedSwitch_ = 0;
    int savedLayout_ = 0;
};

}  // namespace capture_test
