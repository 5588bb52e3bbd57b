// A stand-in for an operator's event library: every call of its function is
// appended to the file named by the environment variable
// "ZENTRI_EVENT_DOUBLE_LOG" (see tests/support/event_double_log.h), so a
// test sees exactly which record, kind and bytes the core passed, on which
// thread, and whether another call was in progress at the same time.
//
// OnMotionEventSlow is the same function taking its time: it sleeps the
// milliseconds named by "ZENTRI_EVENT_DOUBLE_SLEEP_MS" (default 500) before
// it logs, like a library that sends a mail or writes to a slow share.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/view/camera_record.h"
#include "tests/support/event_double_log.h"

namespace {

volatile LONG g_inCall = 0;

int LogCall(CameraRecord* record, int kind, const uint8_t* jpeg, int length, int overlapping, DWORD sleptMs) {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(zentri_test::kEventDoubleLogVariable, path, sizeof path);
    if (n == 0 || n >= sizeof path) return 0;
    FILE* f = std::fopen(path, "ab");
    if (!f) return 0;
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
    const int overlapping = InterlockedIncrement(&g_inCall) > 1;
    const int r = LogCall(record, kind, jpeg, length, overlapping, 0);
    InterlockedDecrement(&g_inCall);
    return r;
}

extern "C" int __cdecl OnMotionEventSlow(CameraRecord* record, int kind, const uint8_t* jpeg, int length) {
    const int overlapping = InterlockedIncrement(&g_inCall) > 1;
    const DWORD ms = SleepMs();
    Sleep(ms);
    const int r = LogCall(record, kind, jpeg, length, overlapping || g_inCall > 1, ms);
    InterlockedDecrement(&g_inCall);
    return r;
}
