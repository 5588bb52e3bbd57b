// The cameras of "Config.ure" in memory, for the tool bar's camera menu:
// whole 3000-byte slots as stored, read once per RunHalvornik.
#pragma once

#include "core/view/camera_store.h"

struct CameraList {
    StoreSlot* slots;  // null when empty
    int count;         // whole slots read
};
extern CameraList g_cameraList;

// Reads every whole slot of "Config.ure" in the module folder (made the
// current directory first), replacing the previous list. A missing or
// short file leaves the list empty.
void LoadCameraConfigFile();
void FreeCameraConfigArray();
