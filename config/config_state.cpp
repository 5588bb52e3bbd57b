/*
 * Defines the library's shared globals, which start at zero or empty, and NextCameraId.
 */
#include "config/config_state.h"

#include <cstdint>

CameraRecord g_currentRecord = {};
CameraRecord g_cctvResult = {};
CameraRecord g_newConfigResult = {};
int g_cameraIdCounter = 0;
bool g_listModified = false;
bool g_newRecordMode = false;
int g_chosenTypeCode = 0;
int g_vendorId = 0;
char g_vendorText[kVendorTextMax + 1] = "";
bool g_configEditable = false;

bool NextCameraId(CameraRecord* record) {
    // Tested before adding, so counter + 2 cannot overflow; e.g. a counter of 5 gives id 7 and
    // becomes 6.
    if (g_cameraIdCounter > INT32_MAX - 2) return false;
    record->cameraId = g_cameraIdCounter + 2;
    ++g_cameraIdCounter;
    return true;
}
