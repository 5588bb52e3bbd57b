// The host program's command line and the commands the core sends its
// window, on plain values.
#pragma once

#include <cstddef>

struct HostOptions {
    int layout = 1;
    int callerId = 0;
    char logPath[260] = "";
};

// [layout] [-caller id] [-log file]; false for anything else.
bool ParseHostOptions(int argc, char** argv, HostOptions* out);

enum class HostAction {
    None,        // not a command of the core
    End,         // 999 (caller id 0) and 1004 (caller id 1): the core ends the process
    Layout,      // 2000, 2002..2009: open the frame again with this layout
    FullScreen,  // 2210: switch full screen and open the frame again
};

struct HostCommand {
    HostAction action;
    int layout;  // for Layout
};

HostCommand HostCommandOf(int command);
