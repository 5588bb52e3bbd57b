// The calls that the event library double (tests/event_double) records:
// one entry per call, followed by the JPEG bytes it was given, in the file
// named by the environment variable kEventDoubleLogVariable.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zentri_test {

constexpr char kEventDoubleLogVariable[] = "ZENTRI_EVENT_DOUBLE_LOG";
constexpr char kEventDoubleLibrary[] = "ZentriEventDouble.dll";
constexpr char kEventDoubleFunction[] = "OnMotionEvent";
// The same, sleeping kEventDoubleSleepVariable milliseconds (default 500)
// in every call before it logs.
constexpr char kEventDoubleSlowFunction[] = "OnMotionEventSlow";
constexpr char kEventDoubleSleepVariable[] = "ZENTRI_EVENT_DOUBLE_SLEEP_MS";
// Logs its call and never returns, unless the test releases it: the
// manual-reset event named kEventDoubleReleaseEvent followed by the decimal
// id of the process that called. Its entry's sleptMs is kEventDoubleHungMs.
constexpr char kEventDoubleHangFunction[] = "OnMotionEventHang";
constexpr char kEventDoubleReleaseEvent[] = "ZentriEventDoubleRelease.";
constexpr int32_t kEventDoubleHungMs = -1;
// Logs its calls and faults in the third and every later call (after
// logging it, with sleptMs kEventDoubleCrashedMs).
constexpr char kEventDoubleCrashFunction[] = "OnMotionEventCrash";
constexpr int32_t kEventDoubleCrashedMs = -2;
// The same, faulting in its third call only (the calls counted over the
// process, whichever view makes them).
constexpr char kEventDoubleCrashOnceFunction[] = "OnMotionEventCrashOnce";
// Log their call and then end the thread that called them (the call never
// returns): with TerminateThread, ExitThread, and FreeLibraryAndExitThread
// (which drops one reference to the library). Their entries' sleptMs is
// kEventDoubleEndedThreadMs.
constexpr char kEventDoubleTerminateThreadFunction[] = "OnMotionEventTerminateThread";
constexpr char kEventDoubleExitThreadFunction[] = "OnMotionEventExitThread";
constexpr char kEventDoubleFreeAndExitThreadFunction[] = "OnMotionEventFreeAndExitThread";
constexpr int32_t kEventDoubleEndedThreadMs = -3;
// Set by every function as it enters a call, when the test made it: the
// manual-reset event named kEventDoubleEnteredEvent followed by the decimal
// id of the calling process.
constexpr char kEventDoubleEnteredEvent[] = "ZentriEventDoubleEntered.";

struct EventDoubleEntry {
    int32_t cameraId;
    int32_t kind;
    int32_t length;
    char location[80];
    uint32_t threadId;    // the thread that called
    int32_t overlapping;  // 1: another call was in progress meanwhile
    int32_t sleptMs;      // the slow function's sleep
};
static_assert(sizeof(EventDoubleEntry) == 104);

struct EventDoubleCall {
    EventDoubleEntry entry;
    std::vector<uint8_t> bytes;
};

// The calls recorded in a log file's bytes; stops at a cut entry.
inline std::vector<EventDoubleCall> ParseEventDoubleLog(const std::vector<unsigned char>& log) {
    std::vector<EventDoubleCall> calls;
    size_t at = 0;
    while (log.size() - at >= sizeof(EventDoubleEntry)) {
        EventDoubleCall call;
        std::memcpy(&call.entry, &log[at], sizeof call.entry);
        at += sizeof call.entry;
        const size_t n = call.entry.length > 0 ? static_cast<size_t>(call.entry.length) : 0;
        if (log.size() - at < n) break;
        call.bytes.assign(log.begin() + static_cast<std::ptrdiff_t>(at), log.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        calls.push_back(std::move(call));
    }
    return calls;
}

}  // namespace zentri_test
