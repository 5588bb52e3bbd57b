/*
 * Holds the module's caller id and an optional pinned id; CallerSection maps the pinned id to a
 * settings section while a CallerSectionPin lives, and the current id otherwise.
 */
#include "core/startup/caller_id.h"

namespace {

int g_callerId = kInitialCallerId;
int g_pinnedCallerId = -1;  // -1: no pin

}  // namespace

int GetCallerId() { return g_callerId; }

void SetCallerIdValue(int id) { g_callerId = id; }

const char* SettingsSectionFor(int callerId) {
    switch (callerId) {
        case 1: return "PCCTV";
        case 2: return "WCCTV";
        case 4: return "SCCTV";
        default: return "CCTV";
    }
}

const char* CallerSection() {
    return SettingsSectionFor(g_pinnedCallerId >= 0 ? g_pinnedCallerId : g_callerId);
}

// Pins nest: each restores the pin it replaced, and a negative id pins nothing.
CallerSectionPin::CallerSectionPin(int callerId) : previous_(g_pinnedCallerId) {
    g_pinnedCallerId = callerId;
}

CallerSectionPin::~CallerSectionPin() { g_pinnedCallerId = previous_; }
