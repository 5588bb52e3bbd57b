// The core library alone in a folder of its own, without the FFmpeg
// libraries beside it: an RTSP view is created, shows no picture, sends
// nothing to its camera, keeps trying, and closes like any view.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/view/view_context.h"
#include "tests/rtsp_server/rtsp_server_client.h"
#include "tests/support/core_copy.h"

namespace {

using zentri_test::CoreCopyTest;

// Handles this thread's messages for at least the given time, in rounds 10 ms apart, so the view's
// window can be made and painted while its capture thread runs; it always runs at least one round.
void Pump(int milliseconds) {
    const DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    } while (GetTickCount() - start < static_cast<DWORD>(milliseconds));
}

using RtspNoLibrariesTest = CoreCopyTest;

TEST_F(RtspNoLibrariesTest, AnRtspViewWithoutTheVideoLibrariesShowsNoPictureAndCloses) {
    ASSERT_NE(rtsp_server::ControlPort(), 0) << "the RTSP cameras' controller is not running";
    const rtsp_server::Camera camera = rtsp_server::NewCamera("size=640x480");
    ASSERT_NE(camera.id, 0);
    // Both libraries must be missing from the copy's folder before the core is loaded, or the view
    // would find them and the test would not cover their absence.
    for (const char* name : {"avutil-57.dll", "avformat-59.dll"})
        ASSERT_EQ(GetFileAttributesA(folder_.File(name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    Load();

    CameraRecord record{};
    record.cameraType = 300;
    record.cameraId = 50;
    record.lensType = 1;
    record.sourceWidth = record.referenceWidth = 640;
    record.sourceHeight = record.referenceHeight = 480;
    std::snprintf(record.location, sizeof record.location, "No libraries");
    // For type 300 the host field carries the port and the path after the address.
    std::snprintf(record.host, sizeof record.host, "127.0.0.1:%d/jpeg", camera.port);

    HWND parent = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(parent);
    HWND view = CreateWindowExA(0, "Brenvik Halvornik Classic", "", WS_CHILD | WS_VISIBLE, 0, 0, 480, 360, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), core_, &record);
    ASSERT_TRUE(view);
    Pump(3000);
    // The view's context is read from the window's first extra slot.
    const auto* context = reinterpret_cast<const ViewContext*>(GetWindowLongPtrA(view, 0));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->currentFrame, nullptr) << "no picture";
    EXPECT_TRUE(context->threadHandle) << "its thread keeps trying";
    // Open returns before connecting when the libraries are not loaded, so the camera's server
    // records no request at all.
    EXPECT_TRUE(rtsp_server::Requests(camera).empty()) << "nothing was sent to the camera";

    // Closing the view must not wait out the thread's pause between attempts: three seconds bound
    // the whole destroy.
    const ULONGLONG start = GetTickCount64();
    DestroyWindow(view);
    EXPECT_LT(GetTickCount64() - start, 3000u);
    DestroyWindow(parent);
}

}  // namespace
