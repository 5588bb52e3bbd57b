#include "core/widgets/maximized_frame.h"

void KeepMaximizedOnWorkArea(HWND frame, MINMAXINFO* info) {
    if (!info) return;
    RECT monitor{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work = monitor;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    // Asked before the window exists (at its creation) the frame has no
    // monitor yet: the primary one serves.
    HMONITOR m = frame ? MonitorFromWindow(frame, MONITOR_DEFAULTTOPRIMARY) : nullptr;
    if (m && GetMonitorInfoA(m, &mi)) {
        monitor = mi.rcMonitor;
        work = mi.rcWork;
    }
    if (work.right <= work.left || work.bottom <= work.top) work = monitor;
    // The position counts from the monitor's own corner.
    info->ptMaxPosition.x = work.left - monitor.left;
    info->ptMaxPosition.y = work.top - monitor.top;
    info->ptMaxSize.x = work.right - work.left;
    info->ptMaxSize.y = work.bottom - work.top;
    if (info->ptMaxTrackSize.x < info->ptMaxSize.x) info->ptMaxTrackSize.x = info->ptMaxSize.x;
    if (info->ptMaxTrackSize.y < info->ptMaxSize.y) info->ptMaxTrackSize.y = info->ptMaxSize.y;
}
