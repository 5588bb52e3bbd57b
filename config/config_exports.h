// The exports of "ZentriConfigure_003906.dll", with the calling convention
// of each (part of the interface). Records that the library returns live in
// its static storage and are overwritten by the next call.
#pragma once

#include <windows.h>

#include "config/camera_catalogue.h"
#include "core/dvr/dvr_list.h"
#include "core/storage/whole_file.h"
#include "core/view/camera_record.h"

extern "C" {

// Stores the caller id (0 until set); under 128 new records get the
// 180-degree lens, under any other id the 360-degree fisheye. Returns it.
unsigned __stdcall ConfigSetCallerID(unsigned id);
// Frees the language library; the dialogs cannot be shown afterwards.
int __cdecl UnloadCFGLanguageResource();

// The camera list dialog over "Config.ure"; 1 when it closes normally.
int __stdcall Configure(HWND owner);
// Model picker, then the properties of the new camera; null when either is
// cancelled.
CameraRecord* __stdcall ConfigureCCTV(HWND owner);
// Edits the caller's record; 1 for OK (record changed), 0 for Cancel
// (record unchanged).
int __stdcall ModifyConfig(HWND owner, CameraRecord* record);
// A record for a picture of a given size; null for Cancel.
CameraRecord* __cdecl DialogConfigure(HWND owner);

// Appends the cameras of a camera file that the target does not hold yet
// (by hardware address), then normalises "Config.ure". 1 or 0.
int __stdcall MyImport(const char* source, const char* target);
// The export dialog; its result.
int __stdcall MyExport(HWND owner);

// The model catalogue (walk it to the row with an empty name).
CameraModel* __cdecl GetConfiguredCamera();
char* __cdecl Vendor(int id, const char* text);
void __cdecl SetConfigEditable();

// The recorded-file list of this library: nothing fills its drive table,
// so it is always empty.
DvrFileNode* __cdecl ConfigGetDVRInfo();
void __cdecl ConfigFreeDVRInfo();
}

// The dialog-free parts of the camera list, for the dialogs and the tests.
// Each makes the library's folder current and works on its "Config.ure".
void ScanHighestCameraId();
// 1 when the store was normalised or needed nothing, 0 when it cannot be
// opened, read or replaced; *failure (when given) then says which file could
// not be written and why (nothing for a store that is not there or cannot be
// read).
int NormalizeConfigFile(FileFailure* failure = nullptr);
