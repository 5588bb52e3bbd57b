// The cameras of "Config.ure" in memory, for the tool bar's camera menu:
// the store's slots (StoreSlotCount), read once per RunHalvornik.
#pragma once

#include "core/view/camera_store.h"

struct CameraList {
    StoreSlot* slots;  // null when empty
    int count;         // slots read
};
extern CameraList g_cameraList;

// Reads every slot of "Config.ure" in the module folder (made the current
// directory first), replacing the previous list. A missing file, or one
// too short to hold a slot, leaves the list empty.
void LoadCameraConfigFile();
void FreeCameraConfigArray();
