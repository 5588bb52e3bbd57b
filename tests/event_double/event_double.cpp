// A stand-in for an operator's event library: every call of its function is
// appended to the file named by the environment variable
// "ZENTRI_EVENT_DOUBLE_LOG" (see tests/support/event_double_log.h), so a
// test sees exactly which record, kind and bytes the core passed, on which
// thread, and whether another call was in progress at the same time.
//
// OnMotionEventSlow is the same function taking its time: it sleeps the
// milliseconds named by "ZENTRI_EVENT_DOUBLE_SLEEP_MS" (default 500) before
// it logs, like a library that sends a mail or writes to a slow share.
//
// OnMotionEventHang logs its call and then never returns (a library stuck
// on a share that went away), unless the test that owns the process lets it
// go through the event kEventDoubleReleaseEvent names. OnMotionEventCrash
// logs its calls and faults (writes through a null pointer) in its third
// call and every call after it; OnMotionEventCrashOnce in its third call
// only, as a library that met one bad state and would go on working after
// it. Calls are counted over the whole process, whichever view makes them.
//
// OnMotionEventTerminateThread, OnMotionEventExitThread and
// OnMotionEventFreeAndExitThread log their call and then end the thread
// that called them, with TerminateThread, ExitThread and
// FreeLibraryAndExitThread (dropping one reference to this library), so
// the call never returns.
//
// Every function sets the event kEventDoubleEnteredEvent names, when a
// test made it, as it enters a call: the test then knows that a call is in
// progress.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/view/camera_record.h"
#include "tests/support/event_double_log.h"

namespace {

volatile LONG g_inCall = 0;
volatile LONG g_crashCalls = 0;
// Views that share the library call it from their own threads at once:
// each entry goes into the log whole, one after the other.
SRWLOCK g_logLock = SRWLOCK_INIT;

// The named event of a test for this process, or null when there is none.
HANDLE OpenProcessEvent(const char* prefix, bool create) {
    char name[96];
    std::snprintf(name, sizeof name, "%s%lu", prefix, GetCurrentProcessId());
    return create ? CreateEventA(nullptr, TRUE, FALSE, name) : OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
}

void MarkEntered() {
    if (HANDLE entered = OpenProcessEvent(zentri_test::kEventDoubleEnteredEvent, false)) {
        SetEvent(entered);
        CloseHandle(entered);
    }
}

int LogCall(CameraRecord* record, int kind, const uint8_t* jpeg, int length, int overlapping, DWORD sleptMs) {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(zentri_test::kEventDoubleLogVariable, path, sizeof path);
    if (n == 0 || n >= sizeof path) return 0;
    AcquireSRWLockExclusive(&g_logLock);
    FILE* f = std::fopen(path, "ab");
    if (!f) {
        ReleaseSRWLockExclusive(&g_logLock);
        return 0;
    }
    zentri_test::EventDoubleEntry entry{};
    entry.cameraId = record ? record->cameraId : -1;
    entry.kind = kind;
    entry.length = length;
    if (record) std::snprintf(entry.location, sizeof entry.location, "%.*s", 79, record->location);
    entry.threadId = GetCurrentThreadId();
    entry.overlapping = overlapping;
    entry.sleptMs = static_cast<int32_t>(sleptMs);
    std::fwrite(&entry, sizeof entry, 1, f);
    if (jpeg && length > 0) std::fwrite(jpeg, 1, static_cast<size_t>(length), f);
    std::fclose(f);
    ReleaseSRWLockExclusive(&g_logLock);
    return 7;
}

DWORD SleepMs() {
    char text[16];
    const DWORD n = GetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, text, sizeof text);
    if (n == 0 || n >= sizeof text) return 500;
    const long ms = std::strtol(text, nullptr, 10);
    return ms > 0 && ms < 60000 ? static_cast<DWORD>(ms) : 0;
}

}  // namespace

extern "C" int __cdecl OnMotionEvent(CameraRecord* record, int kind, const uint8_t* jpeg, int length) {
    MarkEntered();
    const int overlapping = InterlockedIncrement(&g_inCall) > 1;
    const int r = LogCall(record, kind, jpeg, length, overlapping, 0);
    InterlockedDecrement(&g_inCall);
    return r;
}

extern "C" int __cdecl OnMotionEventSlow(CameraRecord* record, int kind, const uint8_t* jpeg, int length) {
    MarkEntered();
    const int overlapping = InterlockedIncrement(&g_inCall) > 1;
    const DWORD ms = SleepMs();
    Sleep(ms);
    const int r = LogCall(record, kind, jpeg, length, overlapping || g_inCall > 1, ms);
    InterlockedDecrement(&g_inCall);
    return r;
}

extern "C" int __cdecl OnMotionEventHang(CameraRecord* record, int kind, const uint8_t* jpeg, int length) {
    MarkEntered();
    const int overlapping = InterlockedIncrement(&g_inCall) > 1;
    LogCall(record, kind, jpeg, length, overlapping, zentri_test::kEventDoubleHungMs);
    // Made (not only opened) here, so that a release that came before the
    // call is not missed; without a test that releases it, it never is.
    HANDLE release = OpenProcessEvent(zentri_test::kEventDoubleReleaseEvent, true);
    if (release) {
        WaitForSingleObject(release, INFINITE);
        CloseHandle(release);
    } else {
        Sleep(INFINITE);
    }
    InterlockedDecrement(&g_inCall);
    return 0;
}

namespace {

int CrashingCall(CameraRecord* record, int kind, const uint8_t* jpeg, int length, bool onlyOnce) {
    MarkEntered();
    const int overlapping = InterlockedIncrement(&g_inCall) > 1;
    const LONG call = InterlockedIncrement(&g_crashCalls);
    const bool crash = onlyOnce ? call == 3 : call >= 3;
    LogCall(record, kind, jpeg, length, overlapping, crash ? zentri_test::kEventDoubleCrashedMs : 0);
    if (crash) {
        // Read through a volatile pointer, so that the store is a real
        // access violation and not a trap the compiler put in its place.
        int* volatile nowhere = nullptr;
        *nowhere = static_cast<int>(call);
    }
    InterlockedDecrement(&g_inCall);
    return 0;
}

}  // namespace

extern "C" int __cdecl OnMotionEventCrash(CameraRecord* record, int kind, const uint8_t* jpeg, int length) {
    return CrashingCall(record, kind, jpeg, length, false);
}

extern "C" int __cdecl OnMotionEventCrashOnce(CameraRecord* record, int kind, const uint8_t* jpeg, int length) {
    return CrashingCall(record, kind, jpeg, length, true);
}

namespace {

enum class ThreadEnd { Terminate, Exit, FreeAndExit };

[[noreturn]] void EndCallingThread(CameraRecord* record, int kind, const uint8_t* jpeg, int length, ThreadEnd how) {
    MarkEntered();
    const int overlapping = InterlockedIncrement(&g_inCall) > 1;
    LogCall(record, kind, jpeg, length, overlapping, zentri_test::kEventDoubleEndedThreadMs);
    InterlockedDecrement(&g_inCall);
    switch (how) {
        case ThreadEnd::Terminate: TerminateThread(GetCurrentThread(), 0); break;
        case ThreadEnd::Exit: ExitThread(0);
        case ThreadEnd::FreeAndExit: {
            HMODULE self = nullptr;
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(&EndCallingThread), &self);
            FreeLibraryAndExitThread(self, 0);
        }
    }
    ExitThread(0);
}

}  // namespace

extern "C" int __cdecl OnMotionEventTerminateThread(CameraRecord* record, int kind, const uint8_t* jpeg, int length) {
    EndCallingThread(record, kind, jpeg, length, ThreadEnd::Terminate);
}

extern "C" int __cdecl OnMotionEventExitThread(CameraRecord* record, int kind, const uint8_t* jpeg, int length) {
    EndCallingThread(record, kind, jpeg, length, ThreadEnd::Exit);
}

extern "C" int __cdecl OnMotionEventFreeAndExitThread(CameraRecord* record, int kind, const uint8_t* jpeg,
                                                      int length) {
    EndCallingThread(record, kind, jpeg, length, ThreadEnd::FreeAndExit);
}
