/*
 * Counts one tick on both counters and picks an action; any reload clears both counters.
 */
#include "core/view/watchdog.h"

WatchdogAction WatchdogTick(int* idleSeconds, int* secondCounter) {
    const int idle = ++*idleSeconds;
    const int counter = ++*secondCounter;
    if (idle == 15) return WatchdogAction::CancelBlockingCall;
    if (idle > 30 || counter > 120) {
        *idleSeconds = 0;
        *secondCounter = 0;
        // Idle above 30 wins: idle 31 with counter 125 gives CancelAndReload.
        return idle > 30 ? WatchdogAction::CancelAndReload : WatchdogAction::Reload;
    }
    return WatchdogAction::None;
}
