#include "platform/host/host_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool ParseInt(const char* text, int* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end || v < -1000 || v > 1000) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

bool ParseHostOptions(int argc, char** argv, HostOptions* out) {
    HostOptions o;
    bool layoutSeen = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-caller") == 0) {
            if (++i >= argc || !ParseInt(argv[i], &o.callerId)) return false;
        } else if (std::strcmp(a, "-log") == 0) {
            if (++i >= argc || std::strlen(argv[i]) >= sizeof o.logPath) return false;
            std::snprintf(o.logPath, sizeof o.logPath, "%s", argv[i]);
        } else if (!layoutSeen && ParseInt(a, &o.layout)) {
            layoutSeen = true;
        } else {
            return false;
        }
    }
    *out = o;
    return true;
}

HostCommand HostCommandOf(int command) {
    // The layouts of the views' "TrackMenu": 2000 one view, 2002..2009 four
    // to twenty-four (2001, two views, is not passed on by the views).
    static const int kLayouts[] = {4, 6, 9, 12, 15, 16, 20, 24};
    if (command == 999 || command == 1004) return {HostAction::End, 0};
    if (command == 2000) return {HostAction::Layout, 1};
    if (command >= 2002 && command <= 2009) return {HostAction::Layout, kLayouts[command - 2002]};
    if (command == 2210) return {HostAction::FullScreen, 0};
    return {HostAction::None, 0};
}
