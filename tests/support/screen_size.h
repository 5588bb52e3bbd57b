// A smaller screen for the length of a test: the display is switched to
// another mode (1024 x 768, 800 x 600) as an operator's display would be,
// and switched back when the test ends, also when it fails. Each test that
// shows windows has a Wine environment (its own display) of its own, so
// no other test sees the change.
//
// The work area the test's own process reports (SPI_GETWORKAREA) is
// brought in line with the new screen; the system keeps the one the
// process started with otherwise, while every other process, and the
// monitor's own work area, follow the mode.
#pragma once

#include <windows.h>

namespace zentri_test {

class ScreenSize {
public:
    ScreenSize(int width, int height) {
        original_.cx = GetSystemMetrics(SM_CXSCREEN);
        original_.cy = GetSystemMetrics(SM_CYSCREEN);
        ok_ = Switch(width, height);
    }
    ~ScreenSize() {
        if (original_.cx > 0 && original_.cy > 0) Switch(original_.cx, original_.cy);
    }
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;

    // The display took the mode.
    bool ok() const { return ok_; }

private:
    static bool Switch(int width, int height) {
        if (GetSystemMetrics(SM_CXSCREEN) != width || GetSystemMetrics(SM_CYSCREEN) != height) {
            DEVMODEA mode{};
            mode.dmSize = sizeof mode;
            mode.dmPelsWidth = static_cast<DWORD>(width);
            mode.dmPelsHeight = static_cast<DWORD>(height);
            mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
            if (ChangeDisplaySettingsExA(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr) != DISP_CHANGE_SUCCESSFUL)
                return false;
        }
        for (int waited = 0; waited < 5000; waited += 20) {
            if (GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height) break;
            Sleep(20);
        }
        MONITORINFO info{};
        info.cbSize = sizeof info;
        HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        if (!monitor || !GetMonitorInfoA(monitor, &info)) return false;
        SystemParametersInfoA(SPI_SETWORKAREA, 0, &info.rcWork, 0);
        return GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height;
    }

    SIZE original_{};
    bool ok_ = false;
};

}  // namespace zentri_test
