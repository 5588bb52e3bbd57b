// The view's connection watchdog: one tick a second (timer 902) counts the
// seconds without data (idleSeconds, cleared by the capture thread whenever
// data arrives) and the seconds since the capture thread last passed a frame
// or a loop head (secondCounter, cleared there).
#pragma once

enum class WatchdogAction {
    None,
    CancelBlockingCall,  // 15 seconds without data: only cancel
    CancelAndReload,     // above 30 seconds without data
    Reload,              // above 120 seconds without a frame
};

// One tick: counts both, decides, and clears both counters on a reload.
WatchdogAction WatchdogTick(int* idleSeconds, int* secondCounter);

constexpr unsigned kWatchdogTimer = 902;  // IDT_WATCHDOG
constexpr unsigned kWatchdogPeriodMs = 1000;
