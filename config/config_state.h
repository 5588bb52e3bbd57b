// The configuration library's process-wide state. Every dialog edits the one
// static CurrentRecord; the exports copy a caller's record into it and back,
// or return copies of it that the next call overwrites. All of it is used
// from the host's user-interface thread only (the dialogs are modal there).
#pragma once

#include <cstdint>

#include "core/view/camera_record.h"

extern CameraRecord g_currentRecord;
extern CameraRecord g_cctvResult;       // what ConfigureCCTV returns
extern CameraRecord g_newConfigResult;  // what DialogConfigure returns

// Highest camera id of "Config.ure" as last scanned; new cameras count on
// from it across calls.
extern int g_cameraIdCounter;
// The camera list has changes that are not saved.
extern bool g_listModified;
// The properties dialog edits a camera being created (its default names
// follow the chosen model) rather than an existing one.
extern bool g_newRecordMode;
// Type code of the chosen catalogue model, or of the record being edited.
extern int g_chosenTypeCode;

// Stored by the Vendor and SetConfigEditable exports for hosts; nothing in
// the library reads them.
constexpr int kVendorTextMax = 31;
extern int g_vendorId;
extern char g_vendorText[kVendorTextMax + 1];
extern bool g_configEditable;

// NextCameraId: the record gets the counter + 2, then the counter moves on.
// False, with record and counter unchanged, when that id would leave the
// camera ids' range.
bool NextCameraId(CameraRecord* record);
