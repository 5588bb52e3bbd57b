// Exports of the start-up: caller id, settings and process-wide switches.
#include <windows.h>

#include <cstdint>

#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/startup/text_loaders.h"
#include "core/view/protected_actions.h"

namespace {

// A host's switch that turns recording off stops every camera's recording:
// asked for first while "Protected" is on (switching it on asks nothing).
bool RecordingSwitchAllowed(int value) { return value || !g_dvrRecording || ProtectedActionAllowed(nullptr); }

}  // namespace

extern "C" {

int __stdcall SetCallerID(int id) {
    EnsureHalvornikStarted();
    SetCallerIdValue(id);
    return id;
}

int __stdcall SetCallID(int id) {
    EnsureHalvornikStarted();
    SetCallerIdValue(id);
    return ReadShowSettings();
}

int __stdcall ReadShowSettingsExport() {
    EnsureHalvornikStarted();
    return ReadShowSettings();
}

// Flag 0 hands out the addresses of the two process-wide flags (valid for
// the life of the process); any other flag writes both to the caller's
// section.
int __stdcall GetSettings(int** showTime, int** showLocation, int flag) {
    EnsureHalvornikStarted();
    if (flag == 0) {
        if (showTime) *showTime = &g_showTime;
        if (showLocation) *showLocation = &g_showLocation;
    } else {
        WriteShowSettings();
    }
    return 1;
}

int __stdcall HalvornikSetDVR(int write, int value) {
    EnsureHalvornikStarted();
    const int previous = g_dvrRecording;
    if (write && RecordingSwitchAllowed(value)) {
        g_dvrRecording = value;
        WriteSettingSwitch(kSectionCCTV, kKeyDVR, value);
    }
    return previous;
}

int __stdcall EnableDVRRecording(int value) {
    EnsureHalvornikStarted();
    if (!RecordingSwitchAllowed(value)) return g_dvrRecording;
    g_dvrRecording = value;
    return value;
}

int __stdcall EnableMotionBlock(int value) {
    EnsureHalvornikStarted();
    gfMotionBlock = value;
    return value;
}

intptr_t __stdcall SetPackFlag(intptr_t value) {
    EnsureHalvornikStarted();
    g_packFlag = value;
    return value;
}

HWND __stdcall GetWndDVR() {
    EnsureHalvornikStarted();
    return g_dvrFrameWindow;
}

HWND __stdcall GetDVRWnd() {
    EnsureHalvornikStarted();
    return g_dvrFrameWindow;
}

HWND __stdcall GetSnapshotWnd() {
    EnsureHalvornikStarted();
    return g_snapshotFrameWindow;
}

int __stdcall UnloadLanguageResource() {
    EnsureHalvornikStarted();
    return FreeLanguageLibrary();
}

int __stdcall VehicleInspection() {
    EnsureHalvornikStarted();
    g_vehicleInspection = 1;
    return 1;
}

int __stdcall UsingWinINet() { return 0; }

}  // extern "C"
