// The host program's command line and the commands the core sends its
// window, on plain values.
#pragma once

#include <cstddef>
#include <vector>

#include "core/view/camera_record.h"
#include "core/view/camera_store.h"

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
    CameraList,  // 2011: the configuration library's camera list
    NewCamera,   // 2012: a new camera from the configuration library
    DvrSettings,   // 2013: the core's recording settings
    Backup,        // 2014: the core's backup of recordings
    RootPassword,  // 2015: the core's administrator password
};

struct HostCommand {
    HostAction action;
    int layout;  // for Layout
};

HostCommand HostCommandOf(int command);

// A command the host takes over by opening another frame: the views stop
// their cameras once the host has answered it (Layout and FullScreen).
bool ReplacesFrame(HostAction action);

// A new camera appended to the camera list "Config.ure" (3000-byte slots,
// each a record and 16 zero bytes), on plain bytes: `list` is the file as
// read (empty when there is none), `record` a whole camera record. A camera
// id already in the list is replaced by one above the highest. False, and
// `list` unchanged, when the list is not whole slots or the record is not
// a whole record.
bool AppendCameraSlot(std::vector<unsigned char>* list, const unsigned char* record, size_t recordSize);
