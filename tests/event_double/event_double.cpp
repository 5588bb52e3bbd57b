// A stand-in for an operator's event library: every call of its function is
// appended to the file named by the environment variable
// "ZENTRI_EVENT_DOUBLE_LOG" (see tests/support/event_double_log.h), so a
// test sees exactly which record, kind and bytes the core passed.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "core/view/camera_record.h"
#include "tests/support/event_double_log.h"

extern "C" int __cdecl OnMotionEvent(CameraRecord* record, int kind, const uint8_t* jpeg,
                                                           int length) {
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
    std::fwrite(&entry, sizeof entry, 1, f);
    if (jpeg && length > 0) std::fwrite(jpeg, 1, static_cast<size_t>(length), f);
    std::fclose(f);
    return 7;
}
